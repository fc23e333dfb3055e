// For tests that drive sync modules themselves: the sync manager's run with the settings as
// they are now, so that what the modules did (failures, cancel) reads from the manager as it
// does after a sync.
#pragma once

#include "sync/SyncManager.h"
#include "sync/SyncRun.h"

namespace testsupport {

inline syncing::cSyncRun& ModuleRun() {
    syncing::cSyncRun& run = syncing::cSyncManager::Instance()->Run();
    run.SetSettings(syncing::ReadRunSettings());
    return run;
}

}  // namespace testsupport
