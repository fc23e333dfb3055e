// The process-wide objects a test world holds, for the layers the test executable links:
// CORVANE_WORLD_OBJECTS is 1 for the settings store alone, 2 with the sync manager, 3 with the
// movie queue (the engine of media/ProcessObjects.h) and 4 with the tray app's core. They are
// made in the programs' order and end in reverse, so each test starts from fresh objects.
#include <memory>

#include "tests/support/TestWorld.h"

#if CORVANE_WORLD_OBJECTS >= 1
#include "core/Config.h"
#include "core/Singleton.h"
#endif
#if CORVANE_WORLD_OBJECTS >= 2
#include "sync/SyncManager.h"
#endif
#if CORVANE_WORLD_OBJECTS >= 3
#include "media/ProcessObjects.h"
#endif
#if CORVANE_WORLD_OBJECTS >= 4
#include "app/CorvCore.h"
#endif

namespace {

struct cWorldObjects {
#if CORVANE_WORLD_OBJECTS >= 3
    cProcessObjects engine;
#else
    core::cLifetime<core::cConfig> config;
#if CORVANE_WORLD_OBJECTS >= 2
    core::cLifetime<cSyncManager> syncManager;
#endif
#endif
#if CORVANE_WORLD_OBJECTS >= 4
    core::cLifetime<cCorvCore> corvCore;
#endif
};

const bool g_registered = [] {
    testsupport::SetWorldObjectsFactory(
        [] { return std::shared_ptr<void>(std::make_shared<cWorldObjects>()); });
    return true;
}();

}  // namespace
