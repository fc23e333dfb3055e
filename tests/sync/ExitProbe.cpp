// Reaches the sync manager before the settings store and returns: the process must end,
// however the singletons' destruction is ordered at exit.
#include "sync/SyncManager.h"

int main() {
    cSyncManager::Instance();
    return 0;
}
