// corvane-cli status: the sticks that could be synced and the one that would be.
#include <cstdio>

#include "cli/Cli.h"
#include "core/Settings.h"
#include "core/TextBuffer.h"
#include "resources/StringIds.h"
#include "sync/SyncManager.h"

namespace {

int RunStatus(cli::cContext& context) {
    if (!context.args.empty()) return cli::UsageError("status takes no arguments", "status");
    cli::StartEngine(context);
    cSyncManager* manager = cSyncManager::Instance();
    std::vector<cStickCandidate> candidates = manager->FindCandidates();
    if (candidates.empty()) std::printf("%s\n", cli::Text(IDS_NO_STICK_FOUND).c_str());
    for (const cStickCandidate& c : candidates)
        std::printf("Stick: %s (%s)\n", cli::Printable(c.root).c_str(),
                    c.formatted ? "formatted" : "not formatted for the PSP");
    if (!manager->IsConnected()) {
        std::printf("%s\n%s\n", cli::Text(IDS_NO_PSP_CONNECTED).c_str(),
                    cli::Text(IDS_CONNECT_PSP_TO_SYNC).c_str());
        return cli::kExitNoStick;
    }
    std::printf("Chosen: %s\n", cli::Printable(manager->GetDrive()).c_str());
    core::cTextBuffer line(256);
    line.FormatString(IDS_SPACE_AVAILABLE_FMT, core::FormatSize(static_cast<int64_t>(manager->FreeSpace())));
    std::printf("%s\n", cli::Utf8(line.View()).c_str());
    int32_t last = core::settings::kLastSync.Get();
    if (last == 0)
        line.LoadString(IDS_LAST_SYNC_NEVER);
    else
        line.FormatTime(IDS_LAST_SYNC_TIME_FMT, last);
    std::printf("%s\n", cli::Utf8(line.View()).c_str());
    return cli::kExitOk;
}

const cli::cRegistrar reg(
    {"status", "the connected stick, its free space and last sync",
     "Usage: corvane-cli status\n"
     "Lists every folder that could be a Memory Stick, the one that is chosen, its free\n"
     "space and its last sync. Exit 0 when a stick is connected, 3 when none is.\n",
     &RunStatus});

}  // namespace
