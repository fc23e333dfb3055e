/*
 * Lays out the Backup page and its two dialogs as separate constant tables, each followed by a row
 * count for users who see only the extern declarations.
 */
#include "resources/dialogs/BackupTemplates.h"

#include <iterator>

#include "resources/dialogs/BackupIds.h"
#include "resources/dialogs/PhotosIds.h"

namespace resources {

// The list ends at 4 + 232 = 236, and so does the Options button at 186 + 50; keep both edges
// together when resizing.
const cControlTemplate kBackupControls[] = {
    {IDC_BACKUP_SYNC, kControlCheckBox, u"Backup game saves to this computer", 0x50010003, 4, 3, 133, 10},
    {IDC_BACKUP_LIST, kControlListView, u"", 0x50810104, 4, 16, 232, 131},
    {IDC_BACKUP_RESTORE, kControlButton, u"Restore...", 0x58010000, 132, 151, 50, 14},
    {IDC_BACKUP_OPTIONS, kControlButton, u"Options...", 0x50010000, 186, 151, 50, 14},
    {IDC_BACKUP_REMOVE, kControlButton, u"", 0x58010040, 4, 151, 17, 14, IDI_MEDIA_REMOVE},
};
const size_t kBackupControlCount = std::size(kBackupControls);

// Id 1 on the Close button has the value of IDOK.
const cControlTemplate kBackupOptionsControls[] = {
    {1, kControlButton, u"Close", 0x50010001, 97, 28, 50, 14},
    {-1, kControlStatic, u"Backups to keep:", 0x50020000, 7, 7, 56, 12},
    {IDC_BACKUPS_TO_KEEP, kControlCombo, u"", 0x50210003, 68, 7, 79, 65},
};
const size_t kBackupOptionsControlCount = std::size(kBackupOptionsControls);

// Ids 1 and 2 match IDOK and IDCANCEL. The status caption repeats IDS_RESTORE_CONNECT_PSP, and the
// header has the form of IDS_RESTORE_HEADER_FMT filled with "Save Game".
const cControlTemplate kRestoreControls[] = {
    {1, kControlButton, u"Restore", 0x58010001, 196, 126, 50, 14},
    {2, kControlButton, u"Cancel", 0x50010000, 139, 126, 50, 14},
    {IDC_RESTORE_STATUS, kControlStatic, u"Connect a PSP to perform a restore.", 0x50020200, 5, 126, 123, 14},
    {IDC_RESTORE_LIST, kControlListView, u"", 0x50810809, 4, 34, 242, 86},
    {IDC_RESTORE_HEADER, kControlStatic, u"Restore \"Save Game\"?", 0x50020200, 5, 3, 242, 13},
    {-1, kControlStatic, u"Select the game save backup that you wish to restore to the PSP:", 0x50020000, 5,
     20, 235, 8},
};
const size_t kRestoreControlCount = std::size(kRestoreControls);

}  // namespace resources
