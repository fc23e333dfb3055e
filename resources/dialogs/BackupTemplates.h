// The control tables of the Backup page, the Backup Options dialog and the Restore dialog.
#pragma once

#include "resources/dialogs/Templates.h"

namespace resources {

extern const cControlTemplate kBackupControls[];
extern const size_t kBackupControlCount;
extern const cControlTemplate kBackupOptionsControls[];
extern const size_t kBackupOptionsControlCount;
extern const cControlTemplate kRestoreControls[];
extern const size_t kRestoreControlCount;

}  // namespace resources
