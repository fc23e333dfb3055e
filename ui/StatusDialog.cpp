/*
 * Registers its window with the core, then shows the sync's present state once, since later
 * updates come from the core.
 */
#include "ui/StatusDialog.h"

#include "resources/StringIds.h"
#include "resources/dialogs/DialogIds.h"
#include "sync/SyncManager.h"
#include "ui/CoreLink.h"

namespace ui {

bool cStatusDialog::OnInitDialog(LParam) {
    iCoreLink& core = CoreLink();
    core.SetStatusWindow(m_window);
    cSyncManager* sync = cSyncManager::Instance();
    if (!sync->IsConnected()) {
        core.SetStatusIds(0, IDS_CONNECT_PSP_TO_SYNC);
    } else if (sync->IsSyncing()) {
        Static(IDC_STATUS_TEXT).SetText(sync->GetStatusText());
    } else {
        core.SetLastSync(0);
    }
    cProgress progress = Progress(IDC_SYNC_PROGRESS);
    progress.SetRange(0, 1024);
    if (sync->IsBusy()) {
        progress.SetMarquee(true);
    } else {
        // The position is used unscaled, so GetDone has to count in 1024ths: 512 is half the bar.
        progress.SetPos(sync->GetDone());
    }
    ShowWindow(m_window);
    return true;
}

bool cStatusDialog::OnDestroy() {
    // Withdrawn before the window goes, so the core is not left with a dead handle.
    CoreLink().SetStatusWindow(0);
    return iDialog::OnDestroy();
}

}  // namespace ui
