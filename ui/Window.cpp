/*
 * Keeps a table of numbered windows and carries messages to their procedures on top of Qt's
 * widgets and event loop. Qt events, timers and calls from other threads all end in SendNow, which
 * looks the number up again at delivery, so a message to a destroyed window yields 0. The table
 * has no lock. Many operations therefore hop to the window thread through RunOnWindowThread, while
 * the plain lookups leave the choice of thread to the caller. Destroying a window stops its
 * timers, takes its owned windows along and erases its record, and only then lets Qt delete the
 * widget.
 */
#include "ui/Window.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <mutex>

#include "resources/dialogs/DialogIds.h"
#include "ui/Backend.h"

namespace ui {
namespace backend {
namespace {

// Owns the records. It is unguarded, so it may be read or changed on the window thread only.
std::map<Window, std::unique_ptr<cWindowRecord>> g_records;
// Numbers start at 1 because 0 means "no window", and they count upwards, so a stale number finds
// nothing rather than a newer window.
Window g_nextId = 1;

// Guards g_openHook alone, because Open reads the hook on whichever thread calls it.
std::mutex g_openLock;
OpenHook g_openHook;

}  // namespace

// The pointer is borrowed and dies when DestroyWindow erases the record. Look it up again after
// any call that can run a window procedure.
cWindowRecord* Find(Window window) {
    auto it = g_records.find(window);
    return it == g_records.end() ? nullptr : it->second.get();
}

// Takes ownership and writes the new number into the record. Nothing can be sent to a window
// before this, since SendNow finds its procedure through the table.
Window Register(std::unique_ptr<cWindowRecord> record) {
    Window id = g_nextId++;
    record->id = id;
    g_records[id] = std::move(record);
    return id;
}

// Calls the procedure directly on the current thread, so it belongs on the window thread; Send and
// Post are the ways in from elsewhere. An unknown window and one without a procedure both answer
// 0.
LResult SendNow(Window window, unsigned message, WParam w, LParam l) {
    cWindowRecord* record = Find(window);
    if (!record || !record->proc) return 0;
    WindowProc proc = record->proc;  // the record may go while the procedure runs
    return proc(window, message, w, l);
}

namespace {
// The dialog font's average character width and height, as dialog units are measured.
QSize BaseUnits() {
    QFontMetrics metrics(QApplication::font());
    // The average is taken over the 52 letters, and adding 26, half of 52, rounds to the nearest
    // pixel: a total of 370 gives 396 / 52 = 7.
    int width =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return QSize((width + 26) / 52, metrics.height());
}
}  // namespace

// A horizontal unit is a quarter of the average character width. With a width of 7, 50 units give
// 350 / 4 = 87 pixels, the fraction being dropped; multiplying before dividing keeps the loss
// below one pixel.
int UnitsToPixelsX(int units) {
    return units * BaseUnits().width() / 4;
}
// A vertical unit is an eighth of the font height: with a height of 16, 14 units give 224 / 8 = 28
// pixels.
int UnitsToPixelsY(int units) {
    return units * BaseUnits().height() / 8;
}

// Reads up to the terminating zero; a null pointer gives a null QString.
QString ToQString(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}
// The length is passed along, so zero characters inside the text survive, unlike in the pointer
// overload.
QString ToQString(const std::u16string& text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}
std::u16string FromQString(const QString& text) {
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

namespace {

struct cKeyCode {
    int qt;
    int key;
};
// Searched from the top in both directions. Return and Enter share VK_RETURN, so ToQtKey answers
// Key_Return, the earlier entry; swapping them would change the name KeyName shows.
const cKeyCode kKeyCodes[] = {
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB},       {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},   {Qt::Key_Escape, VK_ESCAPE}, {Qt::Key_Space, VK_SPACE},
    {Qt::Key_PageUp, VK_PRIOR},   {Qt::Key_PageDown, VK_NEXT}, {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},      {Qt::Key_Left, VK_LEFT},     {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},    {Qt::Key_Down, VK_DOWN},     {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
};

}  // namespace

// Gives 0 for a key that has no code here, such as a punctuation mark. The table goes first, then
// F1 to F12 by offset (F5 becomes VK_F1 + 4), then letters and digits.
int ToKeyCode(int qtKey) {
    if (qtKey == Qt::Key_Backtab) return VK_TAB;  // its Shift is among the modifiers
    for (const cKeyCode& k : kKeyCodes)
        if (k.qt == qtKey) return k.key;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return VK_F1 + (qtKey - Qt::Key_F1);
    // Qt names a character key by its character; only letters and digits keep it (upper-case),
    // so that no punctuation mark reads as one of the codes above ('.' is 0x2E).
    if (qtKey > 0 && qtKey <= 0xFFFF && QChar(char16_t(qtKey)).isLetterOrNumber())
        return QChar(char16_t(qtKey)).toUpper().unicode();
    return 0;
}

int ToKeyModifiers(Qt::KeyboardModifiers modifiers) {
    int flags = 0;
    if (modifiers & Qt::AltModifier) flags |= MOD_ALT;
    if (modifiers & Qt::ControlModifier) flags |= MOD_CONTROL;
    if (modifiers & Qt::ShiftModifier) flags |= MOD_SHIFT;
    // The number pad is no modifier of the layer's; any other one counts as the logo key.
    if (modifiers & ~(Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier))
        flags |= MOD_WIN;
    return flags;
}

// The reverse of ToKeyCode for the table and F1 to F12. Other codes pass unchanged, which suits
// letters and digits because Qt numbers those keys by their upper-case character too.
int ToQtKey(int key) {
    for (const cKeyCode& k : kKeyCodes)
        if (k.key == key) return k.qt;
    if (key >= VK_F1 && key < VK_F1 + 12) return Qt::Key_F1 + (key - VK_F1);
    return key;
}

void cDialogWidget::closeEvent(QCloseEvent* event) {
    // The dialog decides: the base OnClose destroys the window, modal classes end the dialog.
    event->ignore();
    // The procedure may destroy the window during this call. The widget outlives it because
    // DestroyWindow deletes with deleteLater.
    SendNow(m_window, WM_CLOSE);
}

void cDialogWidget::changeEvent(QEvent* event) {
    // A page embedded in another window is not a top-level window, so isWindow() keeps it from
    // reporting its parent's activation as its own.
    if (event->type() == QEvent::ActivationChange && isWindow())
        SendNow(m_window, WM_ACTIVATE, isActiveWindow() ? WA_ACTIVE : WA_INACTIVE);
    QDialog::changeEvent(event);
}

void cDialogWidget::keyPressEvent(QKeyEvent* event) {
    // Escape and Enter become IDCANCEL and the default button (or IDOK), as in a dialog box.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Escape) {
            SendNow(m_window, WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED));
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // IDOK stands unless a visible control carries the default mark; if several do, the
            // last one visited wins.
            int id = IDOK;
            if (cWindowRecord* record = Find(m_window))
                for (auto& [controlId, control] : record->controls)
                    if (control->property("corvaneDefault").toBool() && control->isVisible()) id = controlId;
            QWidget* control = ControlOf(m_window, id);
            // A disabled button swallows Enter, while an id without a control is still sent, so a
            // dialog with no OK button can handle IDOK.
            if (!control || control->isEnabled()) SendNow(m_window, WM_COMMAND, MakeWParam(id, BN_CLICKED));
            return;
        }
    }
    // Skips QDialog's own handler on purpose, since that one acts on Escape and Enter by itself.
    QWidget::keyPressEvent(event);
}

void cDialogWidget::reject() {
    // Only the dialog's own handling ends it; Qt's default would hide it behind its back.
}

void cDialogWidget::dragEnterEvent(QDragEnterEvent* event) {
    if (!m_acceptFiles || !event->mimeData()->hasUrls()) return;
    // One local file is enough to accept the drag; dropEvent leaves out the entries that are not
    // local.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
}

void cDialogWidget::dropEvent(QDropEvent* event) {
    if (!m_acceptFiles) return;
    cDropFiles drop;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) drop.paths.push_back(FromQString(url.toLocalFile()));
    if (drop.paths.empty()) return;
    QPoint point = event->position().toPoint();
    drop.x = point.x();
    drop.y = point.y();
    event->acceptProposedAction();
    // The procedure gets a pointer to a local variable, valid only during this call, so it must
    // copy any paths it wants to keep.
    SendNow(m_window, WM_DROPFILES, reinterpret_cast<WParam>(&drop));
}

}  // namespace backend

using namespace backend;

bool IsWindowThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void RunOnWindowThread(const std::function<void()>& f) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // The direct call is required, not just quicker: a blocking queued call to the current thread
    // would wait for itself forever.
    if (QThread::currentThread() == app->thread()) {
        f();
        return;
    }
    // Handled by the window thread's event loop, also inside a modal dialog's loop. Should the
    // application object go first, Qt releases the waiting caller.
    QMetaObject::invokeMethod(app, f, Qt::BlockingQueuedConnection);
}

// From another thread the caller blocks until the procedure returns, so w and l may point to the
// caller's locals. Without an application object the result stays 0.
LResult Send(Window window, unsigned message, WParam w, LParam l) {
    if (!window) return 0;
    if (IsWindowThread()) return SendNow(window, message, w, l);
    LResult result = 0;
    RunOnWindowThread([&] { result = SendNow(window, message, w, l); });
    return result;
}

bool PostToWindowThread(std::function<void()> f) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return false;
    return QMetaObject::invokeMethod(app, std::move(f), Qt::QueuedConnection);
}

// True means only that the message was queued. The values are copied, but whatever w or l point to
// must still exist at delivery; if the window has gone by then, the message is dropped.
bool Post(Window window, unsigned message, WParam w, LParam l) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !window) return false;
    return QMetaObject::invokeMethod(
        app, [=] { SendNow(window, message, w, l); }, Qt::QueuedConnection);
}

Window CreateMessageWindow(WindowProc proc) {
    if (!IsWindowThread()) return 0;
    auto record = std::make_unique<cWindowRecord>();
    record->proc = proc;
    record->object = new QObject();
    Window window = Register(std::move(record));
    // Sent after Register so that the procedure can already use its window number. An answer of -1
    // refuses creation, and the window is then taken down with the usual destroy messages.
    if (SendNow(window, WM_CREATE) == -1) {
        DestroyWindow(window);
        return 0;
    }
    return window;
}

bool DestroyWindow(Window window) {
    if (!IsWindowThread()) {
        bool result = false;
        RunOnWindowThread([&] { result = DestroyWindow(window); });
        return result;
    }
    cWindowRecord* record = Find(window);
    // The destroying flag makes a nested call for the same window, for instance from its
    // WM_DESTROY handler, return false instead of starting over.
    if (!record || record->destroying) return false;
    record->destroying = true;
    for (auto& [id, timer] : record->timers) timer->stop();
    SendNow(window, WM_DESTROY);
    // The numbers are collected first because each nested DestroyWindow erases from g_records,
    // which would upset a running loop over it.
    std::vector<Window> owned;
    for (auto& [id, other] : g_records)
        if (other->parent == window) owned.push_back(id);
    for (Window child : owned) DestroyWindow(child);
    SendNow(window, WM_NCDESTROY);
    // Looked up afresh because the procedures called above may have changed the table.
    record = Find(window);
    if (!record) return true;
    if (record->modalLoop) {
        record->ended = true;
        // quit() only asks the loop to end. The code waiting in it resumes after this function has
        // erased the record, so it cannot count on finding the record again.
        record->modalLoop->quit();
    }
    QObject* object = record->object;
    QWidget* widget = record->widget;
    if (record->keyHook) {
        // Also from inside the hook itself: it is deleted once control is back in the event loop.
        qApp->removeEventFilter(record->keyHook.get());
        record->keyHook.release()->deleteLater();
    }
    g_records.erase(window);
    // Deleted once control is back in the event loop: the window may be destroyed from inside
    // one of its own event handlers.
    if (widget) {
        // A desktop dialog the window opened (choosing a file or folder) ends with it, as its
        // own dialogs do: it answers "cancelled" to the code that waits for it.
        // It is no longer the window's child either: whoever made it deletes it (the desktop
        // dialogs live on their opener's stack), not the window's deletion under its loop.
        for (QDialog* dialog : widget->findChildren<QDialog*>()) {
            if (dynamic_cast<cDialogWidget*>(dialog) || !dialog->isVisible()) continue;
            dialog->reject();
            dialog->setParent(nullptr, dialog->windowFlags());
        }
        widget->hide();
        widget->deleteLater();
    } else if (object) {
        object->deleteLater();
    }
    return true;
}

// Answers false as soon as destruction begins, although the window still receives WM_DESTROY and
// WM_NCDESTROY after that.
bool IsWindow(Window window) {
    bool result = false;
    RunOnWindowThread([&] {
        cWindowRecord* record = Find(window);
        result = record && !record->destroying;
    });
    return result;
}

// Reads the table on the calling thread without a hop, as do GetWindowData, SetWindowData,
// WidgetOf and ControlOf, so call these on the window thread.
Window ParentOf(Window window) {
    cWindowRecord* record = Find(window);
    return record ? record->parent : 0;
}

void SetTimer(Window window, unsigned id, int milliseconds) {
    RunOnWindowThread([=] {
        cWindowRecord* record = Find(window);
        if (!record || !record->object) return;
        // A reference into the map: a new id creates a null entry, which is filled just below. An
        // existing timer is kept and start() begins its interval anew.
        QTimer*& timer = record->timers[id];
        if (!timer) {
            timer = new QTimer(record->object);
            // Captures the window number, not the record, so nothing dangles. The timer repeats
            // until KillTimer or the window's end.
            QObject::connect(timer, &QTimer::timeout, [=] { SendNow(window, WM_TIMER, id); });
        }
        timer->start(milliseconds);
    });
}

void KillTimer(Window window, unsigned id) {
    RunOnWindowThread([=] {
        cWindowRecord* record = Find(window);
        if (!record) return;
        auto it = record->timers.find(id);
        if (it == record->timers.end()) return;
        it->second->stop();
        // Deleted later because KillTimer may be called from this timer's own WM_TIMER. Erasing
        // the entry lets a following SetTimer create a fresh timer.
        it->second->deleteLater();
        record->timers.erase(it);
    });
}

bool HasTimer(Window window, unsigned id) {
    bool result = false;
    RunOnWindowThread([&] {
        cWindowRecord* record = Find(window);
        // The count test comes first so that asking about an unknown id does not insert a null
        // timer.
        result = record && record->timers.count(id) && record->timers[id]->isActive();
    });
    return result;
}

void* GetWindowData(Window window) {
    cWindowRecord* record = Find(window);
    return record ? record->data : nullptr;
}

void SetWindowData(Window window, void* data) {
    if (cWindowRecord* record = Find(window)) record->data = data;
}

QWidget* WidgetOf(Window window) {
    cWindowRecord* record = Find(window);
    return record ? record->widget : nullptr;
}

QWidget* ControlOf(Window dialog, int id) {
    cWindowRecord* record = Find(dialog);
    if (!record) return nullptr;
    auto it = record->controls.find(id);
    return it == record->controls.end() ? nullptr : it->second;
}

void SetForegroundWindow(Window window) {
    RunOnWindowThread([=] {
        QWidget* widget = WidgetOf(window);
        if (!widget) return;
        // For a page this is the top-level window around it, since only that can be raised and
        // activated.
        QWidget* top = widget->window();
        top->show();
        // Clears the minimized bit alone, so a maximized window comes back maximized.
        top->setWindowState(top->windowState() & ~Qt::WindowMinimized);
        top->raise();
        top->activateWindow();
    });
}

void ShowWindow(Window window, bool show) {
    RunOnWindowThread([=] {
        if (QWidget* widget = WidgetOf(window)) {
            if (show)
                widget->show();
            else
                widget->hide();
        }
    });
}

namespace {
// Right and bottom lie one past the last pixel, whereas QRect::right() is the last pixel: left 10
// and width 100 give 110 here, 109 there.
cRect ToRect(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
}  // namespace

cRect GetWindowRect(Window window) {
    cRect rect;
    RunOnWindowThread([&] {
        if (QWidget* widget = WidgetOf(window)) rect = ToRect(widget->frameGeometry());
    });
    return rect;
}

cRect GetClientRect(Window window) {
    cRect rect;
    RunOnWindowThread([&] {
        if (QWidget* widget = WidgetOf(window)) rect = {0, 0, widget->width(), widget->height()};
    });
    return rect;
}

void MoveWindow(Window window, int x, int y) {
    RunOnWindowThread([=] {
        if (QWidget* widget = WidgetOf(window)) widget->move(x, y);
    });
}

void SetFixedHeight(Window window, int height) {
    RunOnWindowThread([=] {
        if (QWidget* widget = WidgetOf(window)) widget->setFixedHeight(height);
    });
}

cRect GetWorkArea() {
    cRect rect;
    RunOnWindowThread([&] {
        if (QScreen* screen = QApplication::primaryScreen()) rect = ToRect(screen->availableGeometry());
    });
    return rect;
}

void KeepOnScreen(Window window) {
    RunOnWindowThread([=] {
        QWidget* widget = WidgetOf(window);
        if (!widget) return;
        QScreen* screen = widget->screen() ? widget->screen() : QApplication::primaryScreen();
        if (!screen) return;
        const QRect area = screen->availableGeometry();
        const QRect frame = widget->frameGeometry();
        int dx = 0, dy = 0;
        // Right before left, so the left edge wins when the window is too wide. With an area of 0
        // to 1919, a frame from 1800 to 2099 moves by -180; one from 100 to 2299 first gets -380,
        // then -100, and starts at 0. The vertical steps work alike.
        if (frame.right() > area.right()) dx = area.right() - frame.right();
        if (frame.left() + dx < area.left()) dx = area.left() - frame.left();
        if (frame.bottom() > area.bottom()) dy = area.bottom() - frame.bottom();
        if (frame.top() + dy < area.top()) dy = area.top() - frame.top();
        if (dx || dy) widget->move(widget->pos() + QPoint(dx, dy));
    });
}

namespace {

// Watches every key press of the program for the keys of one window.
class cKeyHookFilter : public QObject {
public:
    cKeyHookFilter(QWidget* window, KeyHook hook) : m_window(window), m_hook(std::move(hook)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A filter on the application sees events for all objects, including those that are not
        // widgets, so the type is tested before the cast below.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
            QApplication::activeModalWidget())
            return false;
        if (static_cast<QWidget*>(watched)->window() != m_window) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        int modifiers = ToKeyModifiers(key->modifiers());
        if (key->key() == Qt::Key_Backtab) modifiers |= MOD_SHIFT;  // Shift+Tab, whatever Qt reports
        return m_hook(ToKeyCode(key->key()), modifiers);
    }

private:
    QWidget* m_window;
    KeyHook m_hook;
};

}  // namespace

void SetWindowKeyHook(Window window, KeyHook hook) {
    RunOnWindowThread([&] {
        cWindowRecord* record = Find(window);
        if (!record) return;
        // The old filter is removed even when the new hook is null or the window has no widget, so
        // a window never has two.
        if (record->keyHook) qApp->removeEventFilter(record->keyHook.get());
        record->keyHook.reset();
        if (!hook || !record->widget) return;
        record->keyHook = std::make_unique<cKeyHookFilter>(record->widget, std::move(hook));
        qApp->installEventFilter(record->keyHook.get());
    });
}

std::u16string KeyName(int key, int modifiers) {
    Qt::KeyboardModifiers qt;
    if (modifiers & MOD_ALT) qt |= Qt::AltModifier;
    if (modifiers & MOD_CONTROL) qt |= Qt::ControlModifier;
    if (modifiers & MOD_SHIFT) qt |= Qt::ShiftModifier;
    if (modifiers & MOD_WIN) qt |= Qt::MetaModifier;
    return FromQString(
        QKeySequence(QKeyCombination(qt, Qt::Key(ToQtKey(key)))).toString(QKeySequence::NativeText));
}

// The result has one entry per text, in the same order, 0 included, so callers can match by index.
// "Open", "Options", "Print" give O, P, R: the second finds O taken, the third P.
std::vector<int> ChooseLetterKeys(const std::vector<std::u16string>& texts) {
    std::vector<int> letters;
    for (const std::u16string& text : texts) {
        int chosen = 0;
        for (QChar c : ToQString(text)) {
            if (!c.isLetter()) continue;
            const int key = c.toUpper().unicode();
            if (std::find(letters.begin(), letters.end(), key) == letters.end()) {
                chosen = key;
                break;
            }
        }
        letters.push_back(chosen);
    }
    return letters;
}

// Pushes onto Qt's cursor stack, so each call needs its own EndBusyCursor, on early exits too.
void BeginBusyCursor() {
    QApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
}

void EndBusyCursor() {
    QApplication::restoreOverrideCursor();
}

void SetOpenHook(OpenHook hook) {
    std::lock_guard guard(g_openLock);
    g_openHook = std::move(hook);
}

namespace {
bool Open(const std::u16string& target, const QUrl& url) {
    {
        std::lock_guard guard(g_openLock);
        // The hook runs on the caller's thread with the lock held, so it must not call SetOpenHook
        // itself. It gets the text as it was passed in, and its answer becomes the result.
        if (g_openHook) return g_openHook(target);
    }
    bool result = false;
    RunOnWindowThread([&] { result = QDesktopServices::openUrl(url); });
    return result;
}
}  // namespace

bool OpenPath(const std::u16string& path) {
    if (path.empty()) return false;
    return Open(path, QUrl::fromLocalFile(ToQString(path)));
}

bool OpenUrl(const std::u16string& url) {
    QUrl parsed(ToQString(url), QUrl::StrictMode);
    QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        parsed.host().isEmpty())
        return false;
    return Open(url, parsed);
}

}  // namespace ui
