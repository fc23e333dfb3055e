// corvane-cli sync: one whole sync of the connected stick, waited for.
#include <csignal>
#include <cstdio>

#include "cli/Cli.h"
#include "core/Config.h"
#include "resources/StringIds.h"
#include "sync/SyncManager.h"

namespace {

void OnInterrupt(int) {
    cSyncManager::Existing()->SetCancel(true);
}

int RunSync(cli::cContext& context) {
    if (!context.args.empty()) return cli::UsageError("sync takes no arguments", "sync");
    cli::StartEngine(context);
    cSyncManager* manager = cSyncManager::Instance();
    if (!manager->IsConnected()) {
        std::printf("%s\n", cli::Text(IDS_NO_PSP_CONNECTED).c_str());
        return cli::kExitNoStick;
    }
    struct sigaction action {};
    action.sa_handler = &OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    if (!manager->StartSync()) return cli::kExitRefused;  // the first-sync warning was refused
    manager->WaitForSync();
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    return manager->IsCancelled() ? cli::kExitRefused : cli::kExitOk;
}

const cli::cRegistrar reg({"sync", "sync the connected stick now",
                           "Usage: corvane-cli [--yes] sync\n"
                           "Finds the stick, prepares it and syncs it, printing each status line. The first\n"
                           "sync of a stick asks before it takes the stick over (--yes accepts; without a\n"
                           "terminal and without --yes it is refused). Ctrl+C cancels.\n"
                           "Exit 0 on \"Sync Successful\", 1 when cancelled or refused, 3 with no stick.\n",
                           &RunSync});

}  // namespace
