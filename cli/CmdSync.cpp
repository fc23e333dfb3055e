// corvane-cli sync: one whole sync of the connected stick, waited for.
#include <csignal>
#include <cstdio>
#include <vector>

#include "cli/Cli.h"
#include "core/Config.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "sync/StickKind.h"
#include "sync/SyncManager.h"

using namespace syncing;

namespace {

// Runs one sync from start to end and turns its outcome into an exit code. RunSync mounts PSPs,
// needs a connected stick, starts the sync and blocks until it is over; then it prints the
// failures and, after a success, may eject the stick. Ctrl+C does not end the process meanwhile:
// this handler asks the manager to cancel, and RunSync goes on to report the result. The handler
// uses the manager that RunSync obtained before installing it.
void OnInterrupt(int) {
    cSyncManager::Existing()->SetCancel(true);
}

int RunSync(cli::cContext& context) {
    if (!context.args.empty()) return cli::UsageError("sync takes no arguments", "sync");
    cli::StartEngine(context);
    // Comes before the connection test, so that a PSP mounted here can be the stick that is found.
    cli::MountPresentPsp();
    cSyncManager* manager = cSyncManager::Instance();
    if (!manager->IsConnected()) {
        std::printf("%s\n", cli::Text(IDS_NO_PSP_CONNECTED).c_str());
        return cli::kExitNoStick;
    }
    struct sigaction action {};
    action.sa_handler = &OnInterrupt;
    sigemptyset(&action.sa_mask);
    // Installed before StartSync, so that an interrupt while the sync is being started also goes
    // to SetCancel.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    if (!manager->StartSync()) return cli::kExitRefused;  // the first-sync warning was refused
    manager->WaitForSync();
    // From here Ctrl+C ends the process again, so it can cut short the report and the eject.
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    // Every file that did not make it, with why; a cancelled run lists what failed before it.
    std::vector<cSyncFailure> failures = manager->Failures();
    if (!failures.empty()) {
        std::printf("%s\n", cli::Text(IDS_SYNC_ERRORS_TEXT).c_str());
        for (const cSyncFailure& f : failures)
            std::printf("  %s: %s\n", platform::ToUtf8(platform::WithoutRawBytes(f.path)).c_str(),
                        platform::ToUtf8(f.reason).c_str());
        std::fflush(stdout);
    }
    switch (manager->LastResult()) {
        case eSyncResult::kSuccessful:
            // The sync is what was asked for: an eject that fails afterwards is said, not failed.
            if (EjectAfterSync() && CanEjectStick(manager->GetDrive())) cli::EjectAndSay();
            return cli::kExitOk;
        case eSyncResult::kFinishedWithErrors:
            return cli::kExitSyncErrors;
        // Cancelled runs and any other result share the refused code.
        default:
            return cli::kExitRefused;
    }
}

const cli::cRegistrar reg({"sync", "sync the connected stick now",
                           "Usage: corvane-cli [--yes] sync\n"
                           "Finds the stick, prepares it and syncs it, printing each status line. The first\n"
                           "sync of a stick asks before it takes the stick over (--yes accepts; without a\n"
                           "terminal and without --yes it is refused). Ctrl+C cancels.\n"
                           "When files could not be synced, the run ends \"Sync Finished with Errors\" and\n"
                           "lists each with the reason. A stick formatted exFAT, which the PSP cannot read,\n"
                           "is refused.\n"
                           "Exit 0 on \"Sync Successful\", 1 when cancelled or refused, 3 with no stick,\n"
                           "4 when it finished with errors. With EjectAfterSync set, a successful sync\n"
                           "ends by ejecting the PSP (see corvane-cli eject --help).\n",
                           &RunSync});

}  // namespace
