#include "ui/CorvaneDialog.h"

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <iterator>

#include "core/Config.h"
#include "core/Settings.h"
#include "core/TextBuffer.h"
#include "resources/StringIds.h"
#include "resources/dialogs/DialogIds.h"
#include "resources/dialogs/Templates.h"
#include "sync/SyncManager.h"
#include "ui/Art.h"
#include "ui/Backend.h"
#include "ui/ControlWidgets.h"
#include "ui/CoreLink.h"
#include "ui/Pages.h"

namespace ui {
namespace {

struct cPageButton {
    unsigned command;
    unsigned icon;
    unsigned text;
    unsigned templateId;
};

// The tool bar, in order; the first is pressed when the window opens.
const cPageButton kPageButtons[] = {
    {IDC_PAGE_STATUS, 196, IDS_PAGE_STATUS, IDD_STATUS},
    {IDC_PAGE_MUSIC, 197, IDS_PAGE_MUSIC, IDD_MUSIC},
    {IDC_PAGE_PHOTOS, 194, IDS_PAGE_PHOTOS, IDD_PHOTOS},
    {IDC_PAGE_MOVIES, 195, IDS_PAGE_MOVIES, IDD_MOVIES},
    {IDC_PAGE_BOOKMARKS, 243, IDS_PAGE_BOOKMARKS, IDD_BOOKMARKS},
    {IDC_PAGE_BACKUP, 198, IDS_PAGE_BACKUP, IDD_BACKUP},
    {IDC_PAGE_ADVANCED, 200, IDS_PAGE_ADVANCED, IDD_ADVANCED},
};

const cPageButton* FindButton(unsigned command) {
    for (const cPageButton& b : kPageButtons)
        if (b.command == command) return &b;
    return nullptr;
}

constexpr int kBorderHeight = 1;

// Page keys of the main window, also while a control inside a page has the keyboard. Modal
// dialogs keep their own keys.
class cPageKeyFilter : public QObject {
public:
    cPageKeyFilter(QWidget* window, std::function<bool(QKeyEvent*)> handle)
        : m_window(window), m_handle(std::move(handle)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
            QApplication::activeModalWidget())
            return false;
        if (static_cast<QWidget*>(watched)->window() != m_window) return false;
        return m_handle(static_cast<QKeyEvent*>(event));
    }

private:
    QWidget* m_window;
    std::function<bool(QKeyEvent*)> m_handle;
};

// A taller page (or a remembered place) must not put the window's foot below the screen's
// work area: the window moves up (and left) as far as it needs to.
void KeepInsideScreen(QWidget* widget) {
    QScreen* screen = widget->screen() ? widget->screen() : QApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = widget->frameGeometry();
    int dx = 0, dy = 0;
    if (frame.right() > area.right()) dx = area.right() - frame.right();
    if (frame.left() + dx < area.left()) dx = area.left() - frame.left();
    if (frame.bottom() > area.bottom()) dy = area.bottom() - frame.bottom();
    if (frame.top() + dy < area.top()) dy = area.top() - frame.top();
    if (dx || dy) widget->move(widget->pos() + QPoint(dx, dy));
}

// For each page name, the first letter that no earlier page took, as the Qt key of Alt+letter.
std::vector<int> ChoosePageLetters(const std::vector<QString>& names) {
    std::vector<int> letters;
    for (const QString& name : names) {
        int chosen = 0;
        for (QChar c : name) {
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

}  // namespace

cToolBar cCorvaneDialog::ToolBar() const {
    return cToolBar(m_window, IDC_TOOLBAR);
}

bool cCorvaneDialog::OnInitDialog(LParam) {
    iCoreLink& core = CoreLink();
    core.SetMainWindow(m_window);
    cSyncManager* sync = cSyncManager::Instance();
    core::cConfig* config = core::cConfig::Instance();

    m_templateWidth = WidgetOf(m_window)->width();
    // The tool bar of pages, in one check group.
    CreateToolBar(m_window, IDC_TOOLBAR);
    cToolBar bar = ToolBar();
    std::vector<QString> names;
    for (const cPageButton& b : kPageButtons) {
        core::cTextBuffer text(64);
        text.LoadString(b.text);
        bar.AddButton(b.command, b.icon, text.TextOrEmpty());
        names.push_back(QString::fromUtf16(text.TextOrEmpty()));
    }
    m_pageLetters = ChoosePageLetters(names);
    for (size_t i = 0; i < std::size(kPageButtons); ++i)
        if (m_pageLetters[i])
            bar.SetButtonTip(kPageButtons[i].command,
                             names[i] + QStringLiteral(" (") +
                                 QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(m_pageLetters[i])))
                                     .toString(QKeySequence::NativeText) +
                                 QStringLiteral(")"));
    m_pageKeys = std::make_unique<cPageKeyFilter>(WidgetOf(m_window), [this](QKeyEvent* key) {
        return PressPageKey(key->key() | int(key->modifiers()));
    });
    qApp->installEventFilter(m_pageKeys.get());
    if (QWidget* widget = bar.Widget()) {
        // Every page's button shows: a language with longer names widens the window.
        if (widget->sizeHint().width() > m_templateWidth) {
            m_templateWidth = widget->sizeHint().width();
            backend::WidenDialog(WidgetOf(m_window), m_templateWidth);
        }
        widget->resize(WidgetOf(m_window)->width(), widget->sizeHint().height());
    }
    if (core::settings::kFirmwareVersion.Get() == 0) bar.EnableButton(IDC_PAGE_BOOKMARKS, false);

    static bool pagesRegistered = false;
    if (!pagesRegistered) {
        RegisterPages();
        pagesRegistered = true;
    }
    ShowPage(IDC_PAGE_STATUS);

    if (sync->IsConnected()) {
        if (sync->IsSyncing()) {
            core::cTextBuffer text(64);
            Button(IDC_SYNC_NOW).SetText(text.LoadString(IDS_CANCEL));
            // The line the sync showed last; its later ones reach this window as they come.
            const std::u16string line = core.StatusLine();
            if (line.empty())
                core.SetStatusIds(IDS_PREPARING_TO_SYNC, 0);
            else
                Static(IDC_STATUS_TEXT).SetText(line);
        } else {
            core.ShowFreeSpace();
        }
        Button(IDC_SYNC_NOW).Enable(true);
    } else {
        core.SetStatusIds(IDS_NO_PSP_CONNECTED, 0);
        Button(IDC_SYNC_NOW).Enable(false);
    }

    // The remembered place; a coordinate off the work area becomes 50, a negative one leaves the
    // window where the template centred it.
    int x = core::settings::kWindowX.Get();
    int y = core::settings::kWindowY.Get();
    QWidget* widget = WidgetOf(m_window);
    if (x >= 0 && y >= 0) {
        QRect area = QApplication::primaryScreen()->availableGeometry();
        if (x >= area.left() + area.width()) x = 50;
        if (y >= area.top() + area.height()) y = 50;
        widget->move(x, y);
    }
    KeepInsideScreen(widget);

    if (config->IsUsingProfiles() && !sync->IsConnected()) core.EnablePageButtons(false);

    widget->setWindowIcon(QIcon(ArtIcon(IDI_CORVANE, 16)));
    // The banner fills the rectangle the template gives it, whatever size the dialog font makes
    // that: its art is scaled to it.
    cStatic banner = Static(IDC_BANNER);
    const cRect place = banner.Rect();
    banner.SetArt(IDB_BANNER);
    if (auto* label = qobject_cast<QLabel*>(banner.Widget())) {
        label->setScaledContents(true);
        label->resize(place.right - place.left, place.bottom - place.top);
    }
    widget->show();
    KeepInsideScreen(widget);  // again, now that the window's frame is known
    return true;
}

void cCorvaneDialog::ShowPage(unsigned command) {
    if (m_currentPage) {
        if (QWidget* page = WidgetOf(m_currentPage)) page->hide();
        DestroyWindow(m_currentPage);
        m_currentPage = 0;
    }
    const cPageButton* button = FindButton(command);
    if (!button) return;
    PageOpener opener = FindPage(command);
    if (!opener) opener = &CreatePlaceholderPage;
    m_currentPage = opener(m_window, button->templateId, 0);
    m_currentCommand = command;
    ToolBar().CheckButton(command);
    QWidget* page = WidgetOf(m_currentPage);
    QWidget* widget = WidgetOf(m_window);
    if (page && widget) {
        // As wide as the template, or as the page when its texts needed more; as tall as the page.
        const int width = std::max(m_templateWidth, page->geometry().right() + 1);
        if (width != widget->width()) backend::WidenDialog(widget, width);
        // A page narrower than the window stretches to it, as its lists and lines reach its edge.
        if (page->width() < width) backend::WidenDialog(page, width);
        widget->setFixedHeight(page->geometry().bottom() + 1 + 2 * kBorderHeight);
        KeepInsideScreen(widget);
    }
}

void cCorvaneDialog::StepPage(int step) {
    cToolBar bar = ToolBar();
    const int count = int(std::size(kPageButtons));
    int at = 0;
    for (int i = 0; i < count; ++i)
        if (kPageButtons[i].command == bar.CheckedButton()) at = i;
    for (int tried = 1; tried < count; ++tried) {
        const unsigned command = kPageButtons[((at + step * tried) % count + count) % count].command;
        if (bar.IsButtonEnabled(command)) {
            bar.Press(command);
            return;
        }
    }
}

bool cCorvaneDialog::PressPageKey(int combination) {
    const int key = combination & ~int(Qt::KeyboardModifierMask);
    const Qt::KeyboardModifiers modifiers =
        Qt::KeyboardModifiers(combination & int(Qt::KeyboardModifierMask)) & ~Qt::KeypadModifier;
    const bool back = key == Qt::Key_Backtab || key == Qt::Key_PageUp ||
                      (key == Qt::Key_Tab && (modifiers & Qt::ShiftModifier));
    if ((modifiers & ~Qt::ShiftModifier) == Qt::ControlModifier &&
        (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_PageDown || key == Qt::Key_PageUp)) {
        if ((key == Qt::Key_PageDown || key == Qt::Key_PageUp) && (modifiers & Qt::ShiftModifier))
            return false;
        StepPage(back ? -1 : 1);
        return true;
    }
    if (modifiers != Qt::AltModifier || !key) return false;
    for (size_t i = 0; i < m_pageLetters.size() && i < std::size(kPageButtons); ++i)
        if (m_pageLetters[i] == key) {
            if (ToolBar().IsButtonEnabled(kPageButtons[i].command)) ToolBar().Press(kPageButtons[i].command);
            return true;
        }
    return false;
}

// A page shows one profile's choices and stores them when it closes: it closes while the
// store still names the profile it read, and opens again once the new one is in place.
void cCorvaneDialog::ProfileChanging() {
    if (!m_currentPage || m_currentCommand == IDC_PAGE_STATUS) return;
    m_pageToReopen = m_currentCommand;
    ShowPage(IDC_PAGE_STATUS);
}

void cCorvaneDialog::ProfileChanged() {
    if (!m_pageToReopen || !ToolBar().IsButtonEnabled(m_pageToReopen)) return;
    const unsigned command = m_pageToReopen;
    m_pageToReopen = 0;
    if (m_currentCommand == IDC_PAGE_STATUS) ShowPage(command);
}

bool cCorvaneDialog::OnDestroy() {
    if (m_pageKeys) qApp->removeEventFilter(m_pageKeys.get());
    m_pageKeys.reset();
    if (m_currentPage) DestroyWindow(m_currentPage);
    m_currentPage = 0;
    if (QWidget* widget = WidgetOf(m_window)) {
        core::settings::kWindowX.Set(widget->pos().x());
        core::settings::kWindowY.Set(widget->pos().y());
    }
    ClearStaticImage(IDC_BANNER);
    CoreLink().SetMainWindow(0);
    return iDialog::OnDestroy();
}

bool cCorvaneDialog::OnCommand(int, int id, Window) {
    if (id == IDC_SYNC_NOW) {
        cSyncManager* sync = cSyncManager::Instance();
        if (sync->IsSyncing()) {
            sync->SetCancel(true);
            Button(IDC_SYNC_NOW).Enable(false);  // until the sync has ended
        } else {
            sync->StartSync();
        }
        return true;
    }
    if (FindButton(unsigned(id))) {
        m_pageToReopen = 0;  // the user chose where to be
        ShowPage(unsigned(id));
        return true;
    }
    return false;
}

bool cCorvaneDialog::OnActivate(int, Window) {
    if (m_currentPage) Send(m_currentPage, UM_OWNER_ACTIVATED);
    return false;
}

bool cCorvaneDialog::OnSyncState(bool syncing) {
    if (m_currentPage && IsWindow(m_currentPage)) Send(m_currentPage, UM_SYNC_STATE, 0, syncing ? 1 : 0);
    core::cTextBuffer text(64);
    Button(IDC_SYNC_NOW).SetText(text.LoadString(syncing ? IDS_CANCEL : IDS_SYNC_NOW));
    Button(IDC_SYNC_NOW).Enable(true);
    return false;
}

bool cCorvaneDialog::OnSizing(int, cRect* rect) {
    // The window keeps its size: the proposed rectangle becomes the current one.
    if (QWidget* widget = WidgetOf(m_window); widget && rect) {
        QRect r = widget->frameGeometry();
        *rect = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    return true;
}

LResult cCorvaneDialog::OnCtlColorStatic(cStaticLook* look, int controlId) {
    if (controlId != IDC_STATUS_TEXT) return 0;
    // The status line is written over the banner: white bold text, no background of its own.
    look->fontHeight = 15;
    look->fontWeight = 700;
    look->hasTextColor = true;
    look->textColor = 0xFFFFFF;
    look->transparent = true;
    return 1;
}

LResult cCorvaneDialog::HandleMessage(Window window, unsigned message, WParam w, LParam l) {
    switch (message) {
        case UM_BUSY_ON: {
            QWidget* widget = WidgetOf(m_window);
            cProgress busy = Progress(IDC_BUSY_BAR);
            if (widget) {
                busy.Move(widget->width() / 2 - 50, widget->height() / 2);
                busy.Resize(100, 16);
            }
            busy.SetMarquee(true);
            busy.Show(true);
            if (QWidget* bar = busy.Widget()) bar->raise();
            return 1;
        }
        case UM_BUSY_OFF:
            Progress(IDC_BUSY_BAR).Show(false);
            Progress(IDC_BUSY_BAR).SetMarquee(false);
            return 1;
        case UM_STATUS_TEXT:
            Static(IDC_STATUS_TEXT).SetText(reinterpret_cast<const char16_t*>(w));
            return 1;
        case UM_ENABLE_BUTTON:
            ToolBar().EnableButton(unsigned(w), l != 0);
            return 1;
        case UM_PROFILE_CHANGING:
            ProfileChanging();
            return 1;
        case UM_PROFILE_CHANGED:
            ProfileChanged();
            return 1;
        default:
            return iDialog::HandleMessage(window, message, w, l);
    }
}

}  // namespace ui
