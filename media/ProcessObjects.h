// The engine's process-wide objects, made in one fixed order by each program's main (and by
// the tests' worlds) and ended in reverse: the settings store first, because everything reads
// it; the sync manager, which installs itself as the store's stick locator and joins its sync
// thread when it ends; the movie queue, which reads the store and joins its worker when it
// ends. A program adds its own objects after these (the tray app's core).
#pragma once

#include "core/Config.h"
#include "core/Singleton.h"
#include "media/MovieConvert.h"
#include "sync/SyncManager.h"

class cProcessObjects {
public:
    cProcessObjects() = default;
    cProcessObjects(const cProcessObjects&) = delete;
    cProcessObjects& operator=(const cProcessObjects&) = delete;

private:
    // Members are made in this order and destroyed in the reverse one.
    core::cLifetime<core::cConfig> m_config;
    core::cLifetime<cSyncManager> m_syncManager;
    core::cLifetime<cMovieConvert> m_movieConvert;
};
