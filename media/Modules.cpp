/*
 * Binds each media module's key to a function that creates the module on demand; registering
 * constructs none.
 */
#include "media/Modules.h"

#include <memory>

#include "media/Backup.h"
#include "media/Bookmarks.h"
#include "media/Movies.h"
#include "media/Music.h"
#include "media/Photos.h"
#include "sync/SyncManager.h"

using namespace syncing;

namespace media {

namespace {
// Returning the base pointer gives every instantiation one function type, so differing module
// classes fit the same registration call.
template <class T>
std::unique_ptr<iSyncModule> Make() {
    return std::make_unique<T>();
}
}  // namespace

void RegisterMediaModules() {
    RegisterSyncModule(kModuleMusic, &Make<cSyncMusic>);
    RegisterSyncModule(kModulePhotos, &Make<cSyncPhotos>);
    RegisterSyncModule(kModuleBookmarks, &Make<cSyncBookmarks>);
    RegisterSyncModule(kModuleBackup, &Make<cSyncBackup>);
    RegisterSyncModule(kModuleMovies, &Make<cSyncMovies>);
}

}  // namespace media
