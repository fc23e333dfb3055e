// What every tray core test starts from: the stick folder listed as ExtraStick_0, no first-sync
// question and no update check, a sync without its pauses, and a tray that is there.
#pragma once

#include <ctime>
#include <filesystem>

#include "app/TrayIcon.h"
#include "core/Config.h"
#include "platform/Text.h"
#include "sync/SyncManager.h"

namespace testsupport {

inline void PrepareCoreWorld(const std::filesystem::path& stick) {
    core::cConfig* config = core::cConfig::Instance();
    config->Reload();
    config->SetString(u"ExtraStick_0", core::kSectionCorvane, platform::FromUtf8(stick.string()).c_str());
    config->SetBool(u"FirstSync", core::kSectionCorvane, false);
    config->SetBool(u"CheckForUpdates", core::kSectionCorvane, false);
    config->SetInt(u"LastUpdateCheck", core::kSectionCorvane, static_cast<int32_t>(time(nullptr) / 86400));
    config->Reload();
    syncing::cSyncManager::Instance()->SetWaitScale(0);
    app::cTrayIcon::SetAvailableOverride(1);
}

}  // namespace testsupport
