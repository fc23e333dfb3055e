// What every tray core test starts from: the stick folder listed as ExtraStick_0, no first-sync
// question and no update check, a sync without its pauses, and a tray that is there.
#pragma once

#include <QTimer>
#include <ctime>
#include <filesystem>
#include <string>

#include "app/TrayIcon.h"
#include "core/Config.h"
#include "platform/Text.h"
#include "resources/dialogs/DialogIds.h"
#include "sync/SyncManager.h"
#include "tests/ui/QtSupport.h"
#include "ui/MessageBox.h"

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

// Starts a sync and answers the first message box it shows with button (OK, or IDCANCEL for
// "No"). False when the sync did not start (a first sync refused, say), or did not end with a
// box shown within ten seconds.
struct cShownBox {
    std::u16string title, text;
};
inline bool SyncAnsweringTheBox(cShownBox& shown, int button = IDOK) {
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&shown, button] {
        if (ui::cMessageBoxDialog* box = ui::cMessageBoxDialog::Instance()) {
            shown.title = box->Static(IDC_MESSAGE_TITLE).GetText();
            shown.text = box->Static(IDC_MESSAGE_TEXT).GetText();
            box->Button(button).Click();
        }
    });
    timer.start(5);
    const bool started = syncing::cSyncManager::Instance()->StartSync();
    const bool ended =
        started &&
        PumpUntil(
            [&shown] { return !syncing::cSyncManager::Instance()->IsSyncing() && !shown.title.empty(); },
            10000);
    timer.stop();
    return ended;
}

}  // namespace testsupport
