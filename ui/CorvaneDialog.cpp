#include "ui/CorvaneDialog.h"

#include <algorithm>
#include <iterator>

#include "core/Config.h"
#include "core/Settings.h"
#include "core/TextBuffer.h"
#include "resources/StringIds.h"
#include "resources/dialogs/DialogIds.h"
#include "resources/dialogs/Templates.h"
#include "sync/SyncManager.h"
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

    m_templateWidth = GetClientRect(m_window).right;
    // The tool bar of pages, in one check group.
    CreateToolBar(m_window, IDC_TOOLBAR);
    cToolBar bar = ToolBar();
    std::vector<std::u16string> names;
    for (const cPageButton& b : kPageButtons) {
        core::cTextBuffer text(64);
        text.LoadString(b.text);
        bar.AddButton(b.command, b.icon, text.TextOrEmpty());
        names.emplace_back(text.TextOrEmpty());
    }
    m_pageLetters = ChooseLetterKeys(names);
    for (size_t i = 0; i < std::size(kPageButtons); ++i)
        if (m_pageLetters[i])
            bar.SetButtonTip(kPageButtons[i].command,
                             names[i] + u" (" + KeyName(m_pageLetters[i], MOD_ALT) + u")");
    SetWindowKeyHook(m_window, [this](int key, int modifiers) { return PressPageKey(key, modifiers); });
    if (bar.Exists()) {
        // Every page's button shows: a language with longer names widens the window.
        if (bar.NeededWidth() > m_templateWidth) {
            m_templateWidth = bar.NeededWidth();
            SetDialogWidth(m_window, m_templateWidth);
        }
        bar.Resize(GetClientRect(m_window).right, bar.Height());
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
    if (x >= 0 && y >= 0) {
        const cRect area = GetWorkArea();
        if (x >= area.right) x = 50;
        if (y >= area.bottom) y = 50;
        MoveWindow(m_window, x, y);
    }
    KeepOnScreen(m_window);

    if (config->IsUsingProfiles() && !sync->IsConnected()) core.EnablePageButtons(false);

    SetWindowIcon(m_window, IDI_CORVANE);
    // The banner fills the rectangle the template gives it, whatever size the dialog font makes
    // that: its art is scaled to it.
    Static(IDC_BANNER).SetArtStretched(IDB_BANNER);
    ShowWindow(m_window);
    KeepOnScreen(m_window);  // again, now that the window's frame is known
    return true;
}

void cCorvaneDialog::ShowPage(unsigned command) {
    if (m_currentPage) {
        ShowWindow(m_currentPage, false);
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
    if (m_currentPage && m_window) {
        // As wide as the template, or as the page when its texts needed more; as tall as the page.
        const cRect page = GetWindowRect(m_currentPage);
        const int width = std::max(m_templateWidth, page.right);
        if (width != GetClientRect(m_window).right) SetDialogWidth(m_window, width);
        // A page narrower than the window stretches to it, as its lists and lines reach its edge.
        if (GetClientRect(m_currentPage).right < width) SetDialogWidth(m_currentPage, width);
        SetFixedHeight(m_window, GetWindowRect(m_currentPage).bottom + 2 * kBorderHeight);
        KeepOnScreen(m_window);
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

bool cCorvaneDialog::PressPageKey(int key, int modifiers) {
    const bool back = key == VK_PRIOR || (key == VK_TAB && (modifiers & MOD_SHIFT));
    if ((modifiers & ~MOD_SHIFT) == MOD_CONTROL && (key == VK_TAB || key == VK_NEXT || key == VK_PRIOR)) {
        if ((key == VK_NEXT || key == VK_PRIOR) && (modifiers & MOD_SHIFT)) return false;
        StepPage(back ? -1 : 1);
        return true;
    }
    if (modifiers != MOD_ALT || !key) return false;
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
    SetWindowKeyHook(m_window, nullptr);
    if (m_currentPage) DestroyWindow(m_currentPage);
    m_currentPage = 0;
    if (m_window) {
        const cRect place = GetWindowRect(m_window);
        core::settings::kWindowX.Set(place.left);
        core::settings::kWindowY.Set(place.top);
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
    if (rect && m_window) *rect = GetWindowRect(m_window);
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
            cProgress busy = Progress(IDC_BUSY_BAR);
            if (m_window) {
                const cRect client = GetClientRect(m_window);
                busy.Move(client.right / 2 - 50, client.bottom / 2);
                busy.Resize(100, 16);
            }
            busy.SetMarquee(true);
            busy.Show(true);
            busy.Raise();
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
