/*
 * Shows the saves that have backups as tiles and lets the user restore or remove them, with a
 * second small dialog for how many backups to keep. FillList reads the tiles from the backup
 * folders and stores each save's folder name in the last column; restoring and removing use that
 * name, not the title or the row number, to tell which save is meant. Both dialogs store a changed
 * setting at once, so closing them has nothing left to save. While a sync runs, the page's sync
 * check box is disabled.
 */
#include "ui/BackupDialog.h"

#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/TextBuffer.h"
#include "imaging/Picture.h"
#include "imaging/Png.h"
#include "media/Backup.h"
#include "media/ParamSfo.h"
#include "resources/StringIds.h"
#include "resources/dialogs/BackupIds.h"
#include "resources/dialogs/DialogIds.h"
#include "resources/dialogs/PhotosIds.h"
#include "sync/SyncManager.h"
#include "ui/MessageBox.h"
#include "ui/RestoreDialog.h"

namespace ui {
namespace {

// Columns: the title and two lines under it, then the save's folder name for the actions.
enum eColumn { kColumnTitle = 0, kColumnDescription = 1, kColumnLastBackup = 2, kColumnSave = 3 };

// Backspace counts as well as Delete.
bool IsRemoveKey(int key) {
    return key == VK_DELETE || key == VK_BACK;
}

}  // namespace

bool cBackupDialog::OnInitDialog(LParam) {
    CheckIfConfigSet(core::settings::kSyncBackup, IDC_BACKUP_SYNC);
    // A page opened in the middle of a sync has to start out in the state that OnSyncState sets
    // when a sync begins.
    if (cSyncManager::Instance()->IsSyncing()) Button(IDC_BACKUP_SYNC).Enable(false);
    cListView list = ListView(IDC_BACKUP_LIST);
    // The columns carry no heading or width, as the tiles only use them as slots for text. They
    // have to exist before FillList sets the sub-items.
    for (int column = 0; column <= kColumnSave; ++column) list.AddColumn(u"", 0);
    list.SetImageSize(kIconWidth, kIconHeight);
    list.SetTileView(true);
    FillList();
    // Sorts by the keys FillList made from the titles, so it comes after the filling, here and in
    // RemoveSelected.
    list.Sort(&CompareSortKeys, 0);
    SetButtonIcon(IDC_BACKUP_REMOVE, IDI_MEDIA_REMOVE);
    ShowWindow(m_window);
    return true;
}

// The save's icon, scaled to the tile; -1 (a tile without a picture) when it cannot be made,
// rather than another save's icon.
int cBackupDialog::AddIcon(const std::u16string& pngPath) {
    imaging::cPngDecoder png;
    imaging::PNG_Init(png);
    // Stays -1 on each failing path. The branches set it rather than return, so that PNG_Free
    // below is reached in every case.
    int index = -1;
    if (!imaging::PNG_LoadFile(png, core::NarrowCopy(pngPath).c_str())) {
        core::Log(u"Could not load png");
    } else if (!imaging::PNG_Decode(png)) {
        core::Log(u"Could not decode png");
    } else if (imaging::BitmapPtr bitmap = imaging::PNG_CreateBitmap(png)) {
        // If the scaling fails, the tile goes without a picture and nothing is logged.
        if (imaging::BitmapPtr scaled = imaging::ScaleBitmap(*bitmap, kIconWidth, kIconHeight))
            index = ListView(IDC_BACKUP_LIST).AddImage(*scaled);
    } else {
        core::Log(u"Could not decode png");
    }
    imaging::PNG_Free(png);
    return index;
}

void cBackupDialog::FillList() {
    cListView list = ListView(IDC_BACKUP_LIST);
    for (const std::u16string& save : BackedUpSaves()) {
        const int32_t latest = NewestBackupSet(save.c_str());
        // A save without a usable newest set gets no tile. The number serves twice below: it picks
        // the set's folder and is shown as the time of the backup.
        if (latest <= 0) continue;
        const std::u16string folder = BackupSetFolder(save.c_str(), latest);
        cParamSfo sfo;
        // Title and description come from this file, so a save whose PARAM.SFO cannot be read is
        // left out. A missing icon, by contrast, only costs the tile its picture.
        if (!sfo.Read(core::JoinPath({folder, u"PARAM.SFO"}).c_str())) continue;
        const int icon = AddIcon(core::JoinPath({folder, u"ICON0.PNG"}));
        const int row = list.InsertRow(-1, sfo.GetTitle(), MakeSortKey(sfo.GetTitle()), icon);
        const char16_t* description = sfo.GetSaveTitle();
        core::cTextBuffer none(128);
        list.SetSubItem(row, kColumnDescription,
                        *description ? description : none.LoadString(IDS_NO_DESCRIPTION));
        core::cTextBuffer when(128);
        list.SetSubItem(row, kColumnLastBackup, when.FormatTime(IDS_LAST_BACKUP_TIME_FMT, latest));
        // The folder the backups are in names the save: the PARAM.SFO's own directory entry
        // could name another save's folder.
        list.SetSubItem(row, kColumnSave, save.c_str());
    }
}

void cBackupDialog::EnableRowButtons(bool enable) {
    Button(IDC_BACKUP_RESTORE).Enable(enable);
    Button(IDC_BACKUP_REMOVE).Enable(enable);
}

void cBackupDialog::OpenRestore(int row) {
    // Reached with a negative row when nothing is selected or the double click hit no tile.
    if (row < 0) return;
    // This local copy has to outlive the dialog, which gets only a pointer to its characters.
    const std::u16string save = ListView(IDC_BACKUP_LIST).GetSubItem(row, kColumnSave);
    if (save.empty()) return;
    cRestoreDialog::DoModal(m_window, IDD_RESTORE, reinterpret_cast<LParam>(save.c_str()));
}

void cBackupDialog::RemoveSelected() {
    cListView list = ListView(IDC_BACKUP_LIST);
    const int row = list.GetSelection();
    if (row < 0) return;
    cMessageBoxRequest question(IDS_REMOVE_BACKUP_TITLE, IDS_REMOVE_BACKUP_TEXT);
    question.SetYesNo();
    // Any answer but 1 leaves the backups, the list and the buttons unchanged.
    if (question.Show(m_window) != 1) return;
    const std::u16string save = list.GetSubItem(row, kColumnSave);
    cSyncBackup backup;
    if (backup.RemoveBackups(save.c_str())) {
        // Found again by the save's name: the row number is from before the question.
        for (int at = 0; at < list.Count(); ++at)
            if (list.GetSubItem(at, kColumnSave) == save) {
                list.DeleteRow(at);
                // A save has one tile, and the rows after the deleted one have moved up, so the
                // search ends here.
                break;
            }
    } else {
        core::LogAlways(u"Could not remove the backups of " + save);
        // Some of the backups may be gone: the tiles show what is left.
        list.DeleteAll();
        // FillList adds every icon again, so the old images go together with the rows; otherwise
        // the image list would grow with each refill.
        list.ClearImages();
        FillList();
        list.Sort(&CompareSortKeys, 0);
        cMessageBoxRequest(IDS_REMOVE_FAILED_TITLE, IDS_REMOVE_BACKUP_FAILED_TEXT).Show(m_window);
    }
    // The tile that was acted on is gone or the list was rebuilt, so both buttons wait for the
    // next click on a tile.
    EnableRowButtons(false);
}

bool cBackupDialog::OnCommand(int, int id, Window) {
    switch (id) {
        case IDC_BACKUP_RESTORE:
            OpenRestore(ListView(IDC_BACKUP_LIST).GetSelection());
            return true;
        case IDC_BACKUP_SYNC:
            // Stores the state of the box as it is after the click.
            core::settings::kSyncBackup.Set(Button(IDC_BACKUP_SYNC).IsChecked());
            return true;
        case IDC_BACKUP_OPTIONS:
            cBackupOptions::DoModal(m_window, IDD_BACKUP_OPTIONS, 0);
            return true;
        case IDC_BACKUP_REMOVE:
            RemoveSelected();
            return true;
        default:
            return false;
    }
}

LResult cBackupDialog::OnNotify(int id, const cNotify* notify) {
    if (id != IDC_BACKUP_LIST || !notify) return 0;
    switch (notify->code) {
        case LVN_KEYDOWN:
            // Works even while the Remove button is disabled, because RemoveSelected checks the
            // selection itself.
            if (IsRemoveKey(notify->key)) RemoveSelected();
            break;
        case NM_DBLCLK:
            OpenRestore(notify->item);
            // Runs once the restore dialog has closed. A double click beside the tiles opens
            // nothing and disables the buttons.
            EnableRowButtons(notify->item >= 0);
            break;
        case NM_CLICK:
        case NM_RCLICK:
            EnableRowButtons(notify->item >= 0);
            break;
        default:
            break;
    }
    return 0;
}

bool cBackupDialog::OnSyncState(bool syncing) {
    // Keeps the setting from being changed on this page during a sync.
    Button(IDC_BACKUP_SYNC).Enable(!syncing);
    return true;
}

bool cBackupOptions::OnInitDialog(LParam) {
    // The position in this list is what gets stored: 0 keeps all, 1 the last 10, 2 the last 25, 3
    // the last 50. Reordering the entries would change the meaning of settings already saved. The
    // final 0 ends the list.
    static const unsigned kChoices[] = {IDS_KEEP_ALL_BACKUPS, IDS_KEEP_LAST_10, IDS_KEEP_LAST_25,
                                        IDS_KEEP_LAST_50, 0};
    FillComboFromStrings(IDC_BACKUPS_TO_KEEP, kChoices);
    Combo(IDC_BACKUPS_TO_KEEP).SetSelection(core::settings::kBackupsToKeep.Get());
    ShowWindow(m_window);
    return true;
}

bool cBackupOptions::OnClose() {
    EndDialog(m_window, 0);
    return false;
}

bool cBackupOptions::OnCommand(int code, int id, Window) {
    // Escape arrives as IDCANCEL and closes the box as "Close" does.
    if (id == IDOK || id == IDCANCEL) {
        // Closing by Escape does not undo a choice, since the setting was stored when the
        // selection changed.
        OnClose();
        return true;
    }
    if (id == IDC_BACKUPS_TO_KEEP && code == CBN_SELCHANGE) {
        core::settings::kBackupsToKeep.Set(Combo(IDC_BACKUPS_TO_KEEP).GetSelection());
        return true;
    }
    return false;
}

}  // namespace ui
