#include "ui/CorvaneDialog.h"

#include <QApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <iterator>

#include "core/Config.h"
#include "core/TextBuffer.h"
#include "resources/StringIds.h"
#include "resources/dialogs/DialogIds.h"
#include "resources/dialogs/Templates.h"
#include "sync/SyncManager.h"
#include "ui/Art.h"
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

}  // namespace

cToolBar cCorvaneDialog::ToolBar() const {
    return cToolBar(m_window, IDC_TOOLBAR);
}

bool cCorvaneDialog::OnInitDialog(LParam) {
    iCoreLink& core = CoreLink();
    core.SetMainWindow(m_window);
    cSyncManager* sync = cSyncManager::Instance();
    core::cConfig* config = core::cConfig::Instance();

    // The tool bar of pages, in one check group.
    CreateToolBar(m_window, IDC_TOOLBAR);
    cToolBar bar = ToolBar();
    for (const cPageButton& b : kPageButtons) {
        core::cTextBuffer text(64);
        text.LoadString(b.text);
        bar.AddButton(b.command, b.icon, text.TextOrEmpty());
    }
    if (QWidget* widget = bar.Widget())
        widget->resize(WidgetOf(m_window)->width(), widget->sizeHint().height());
    if (config->GetInt(u"FirmwareVersion", core::kSectionCorvane, 1) == 0)
        bar.EnableButton(IDC_PAGE_BOOKMARKS, false);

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
    int x = config->GetInt(u"WindowX", core::kSectionCorvane, -1);
    int y = config->GetInt(u"WindowY", core::kSectionCorvane, -1);
    QWidget* widget = WidgetOf(m_window);
    if (x >= 0 && y >= 0) {
        QRect area = QApplication::primaryScreen()->availableGeometry();
        if (x >= area.left() + area.width()) x = 50;
        if (y >= area.top() + area.height()) y = 50;
        widget->move(x, y);
    }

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
    if (page && widget) widget->setFixedHeight(page->geometry().bottom() + 1 + 2 * kBorderHeight);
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
    if (m_currentPage) DestroyWindow(m_currentPage);
    m_currentPage = 0;
    if (QWidget* widget = WidgetOf(m_window)) {
        core::cConfig* config = core::cConfig::Instance();
        config->SetInt(u"WindowX", core::kSectionCorvane, widget->pos().x());
        config->SetInt(u"WindowY", core::kSectionCorvane, widget->pos().y());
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
