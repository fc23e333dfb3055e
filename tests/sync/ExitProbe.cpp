// Makes the objects as a program's main does, starts nothing, and returns: the process must
// end, the sync manager letting go of the store before the store ends.
#include "core/Config.h"
#include "core/Singleton.h"
#include "sync/SyncManager.h"

int main() {
    core::cLifetime<core::cConfig> config;
    core::cLifetime<cSyncManager> manager;
    return cSyncManager::Instance() && core::cConfig::Instance() ? 0 : 1;
}
