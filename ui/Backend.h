// The Qt side of the dialog layer, shared by its source files: the window records and the widget
// that stands for a dialog. Nothing outside ui/ includes this.
#pragma once

#include <QDialog>
#include <QPointer>
#include <map>
#include <memory>
#include <vector>

#include "resources/dialogs/Templates.h"
#include "ui/Window.h"

class QEventLoop;
class QTimer;

namespace ui::backend {

struct cWindowRecord {
    Window id = 0;
    Window parent = 0;
    WindowProc proc = nullptr;
    QPointer<QObject> object;  // the widget, or the message window's plain object
    QWidget* widget = nullptr;
    void* data = nullptr;
    const resources::cDialogTemplate* dialogTemplate = nullptr;
    std::map<int, QWidget*> controls;
    std::map<unsigned, QTimer*> timers;
    std::unique_ptr<QObject> keyHook;  // the event filter of SetWindowKeyHook
    QEventLoop* modalLoop = nullptr;
    int endCode = 0;
    bool ended = false;
    bool destroying = false;
};

cWindowRecord* Find(Window window);
// Called on the window thread only.
Window Register(std::unique_ptr<cWindowRecord> record);
LResult SendNow(Window window, unsigned message, WParam w = 0, LParam l = 0);

// Dialog units of the dialog font to pixels.
int UnitsToPixelsX(int units);
int UnitsToPixelsY(int units);

// The widget of a dialog: turns Qt's events into the dialog's messages.
class cDialogWidget : public QDialog {
public:
    explicit cDialogWidget(QWidget* parent) : QDialog(parent) {}
    Window m_window = 0;
    bool m_acceptFiles = false;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reject() override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// A look's font size in pixels, scaled up with a desktop font larger than 8 points.
int ScaledFontPixels(int pixels);
// The width a one-line text, check box or push button needs for its text, and the height a
// wrapped text needs at its width (0 for controls without text).
int NeededTextWidth(QWidget* control);
int NeededTextHeight(QWidget* control);
// Gives every text of a built dialog the room it needs: wrapped texts grow taller and push
// what lies below them down, one-line texts widen and push their row apart (packed back from
// the dialog's edge), and the dialog grows to hold the result.
void FitDialog(QWidget* dialog);
// Makes a dialog wider (or narrower again): controls that reached its right edge stretch (lists, fields,
// lines, pictures, wrapped texts) or move along (the rest), except those in placed.
void WidenDialog(QWidget* dialog, int width, const std::vector<QWidget*>& placed = {});
// A push button whose new text is wider than the button widens within its dialog.
void RefitButton(QWidget* button);

// The tooltip of a button that shows only the icon iconId (empty for an icon without one).
QString IconTip(unsigned iconId);

// Applies a filled-in look to a control or to the dialog's background.
void ApplyLook(QWidget* widget, const cStaticLook& look, bool background);

// Qt's key codes and modifiers as the layer's VK_ codes and MOD_ flags, and back.
int ToKeyCode(int qtKey);
int ToKeyModifiers(Qt::KeyboardModifiers modifiers);
int ToQtKey(int key);

QString ToQString(const char16_t* text);
QString ToQString(const std::u16string& text);
std::u16string FromQString(const QString& text);

}  // namespace ui::backend
