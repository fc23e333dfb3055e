#include "ui/RestoreDialog.h"

#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/TextBuffer.h"
#include "media/Backup.h"
#include "media/ParamSfo.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "resources/dialogs/BackupIds.h"
#include "resources/dialogs/DialogIds.h"
#include "sync/SyncManager.h"
#include "ui/MessageBox.h"

namespace ui {
namespace {

enum eColumn { kColumnDescription = 0, kColumnDate = 1, kColumnStamp = 2 };

// One line per backup: line breaks of the detail would break the row.
std::u16string OneLine(std::u16string text) {
    for (char16_t& c : text) {
        if (c == u'\r')
            c = u' ';
        else if (c == u'\n')
            c = u'/';
    }
    return text;
}

bool CanRestore() {
    cSyncManager* sync = cSyncManager::Instance();
    return sync->IsConnected() && !sync->IsSyncing();
}

const char16_t* ColumnTitle(core::cTextBuffer& text, unsigned id, const char16_t* fallback) {
    return text.LoadString(id) ? text.Text() : fallback;
}

}  // namespace

bool cRestoreDialog::OnInitDialog(LParam init) {
    if (const auto* name = reinterpret_cast<const char16_t*>(init)) m_saveDirectory = name;
    cListView list = ListView(IDC_RESTORE_LIST);
    core::cTextBuffer title(64);
    list.AddColumn(ColumnTitle(title, IDS_COLUMN_DESCRIPTION, u"Description"), 229);
    list.AddColumn(ColumnTitle(title, IDS_COLUMN_DATE, u"Date"), 120);
    list.AddColumn(ColumnTitle(title, IDS_COLUMN_STAMP, u"Stamp"), 0);

    // BackupSets refuses a name that is not one folder, so nothing outside the tree is read.
    for (int32_t set : BackupSets(m_saveDirectory.c_str())) {
        cParamSfo sfo;
        const std::u16string folder = BackupSetFolder(m_saveDirectory.c_str(), set);
        if (!sfo.Read(core::JoinPath({folder, u"PARAM.SFO"}).c_str())) continue;
        const char16_t* detail = *sfo.GetSaveDetail() ? sfo.GetSaveDetail() : sfo.GetTitle();
        const int row = list.InsertRow(-1, OneLine(detail).c_str());
        core::cTextBuffer text(128);
        list.SetSubItem(row, kColumnDate, text.FormatTime(IDS_BACKUP_DATE_FMT, set));
        list.SetSubItem(row, kColumnStamp, text.Format(u"%d", set));
        m_title = sfo.GetTitle();
    }
    if (!m_title.empty()) {
        core::cTextBuffer header(320);
        Static(IDC_RESTORE_HEADER).SetText(header.FormatString(IDS_RESTORE_HEADER_FMT, m_title));
    }
    SetTimer(m_window, kTimerId, kTimerMilliseconds);
    OnTimer(kTimerId);
    ShowWindow(m_window);
    return true;
}

bool cRestoreDialog::OnClose() {
    EndDialog(m_window, 0);
    return false;
}

bool cRestoreDialog::OnDestroy() {
    KillTimer(m_window, kTimerId);
    return iDialog::OnDestroy();
}

// The status line says why "Restore" cannot be used; only a click on a row enables it.
bool cRestoreDialog::OnTimer(unsigned id) {
    if (id != kTimerId) return false;
    cSyncManager* sync = cSyncManager::Instance();
    if (!sync->IsConnected()) {
        Button(IDOK).Enable(false);
        Static(IDC_RESTORE_STATUS).SetText(core::cTextBuffer(256).LoadString(IDS_RESTORE_CONNECT_PSP));
    } else if (sync->IsSyncing()) {
        Button(IDOK).Enable(false);
        Static(IDC_RESTORE_STATUS).SetText(core::cTextBuffer(256).LoadString(IDS_RESTORE_WAIT_FOR_SYNC));
    } else {
        Static(IDC_RESTORE_STATUS).SetText(u"");
    }
    return true;
}

LResult cRestoreDialog::OnNotify(int id, const cNotify* notify) {
    if (id != IDC_RESTORE_LIST || !notify) return 0;
    if (notify->code == NM_CLICK || notify->code == NM_DBLCLK || notify->code == NM_RCLICK)
        Button(IDOK).Enable(notify->item >= 0 && CanRestore());
    return 0;
}

void cRestoreDialog::Restore() {
    cMessageBoxRequest question(IDS_RESTORE_CONFIRM_TITLE, IDS_RESTORE_CONFIRM_TEXT);
    question.SetYesNo();
    if (question.Show(m_window) != 1) return;
    const int row = ListView(IDC_RESTORE_LIST).GetSelection();
    if (row < 0) return;
    // The stick may have gone, or a sync begun, while the question was open.
    if (!CanRestore()) return;
    const int64_t stamp = ReadSetNumber(ListView(IDC_RESTORE_LIST).GetSubItem(row, kColumnStamp));
    cSyncBackup backup;
    std::unique_ptr<cSyncRun> run = cSyncManager::Instance()->RunForRestore();
    if (!run || !backup.Restore(*run, m_saveDirectory.c_str(), int32_t(stamp))) {
        core::LogAlways(u"Restore of " + m_saveDirectory + u" (" + platform::FromUtf8(std::to_string(stamp)) +
                        u") failed");
        // The dialog stays open: the user sees that nothing was restored and may try again.
        cMessageBoxRequest(IDS_RESTORE_FAILED_TITLE, IDS_RESTORE_FAILED_TEXT).Show(m_window);
        return;
    }
    OnClose();
}

bool cRestoreDialog::OnCommand(int, int id, Window) {
    if (id == IDCANCEL) {
        OnClose();
        return true;
    }
    if (id == IDOK) {
        // Enter reaches here too; the button's state decides, as a click would.
        if (Button(IDOK).IsEnabled()) Restore();
        return true;
    }
    return false;
}

}  // namespace ui
