// corvane-cli sync: one whole sync of the connected stick, waited for, or with --dry-run what
// it would do.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "core/Config.h"
#include "core/TextBuffer.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "sync/StickKind.h"
#include "sync/SyncManager.h"
#include "sync/SyncPlan.h"

using namespace syncing;

namespace {

// Runs on Ctrl+C or SIGTERM during a sync and only passes on the wish to cancel. RunSync goes on
// waiting in WaitForSync and does the reporting afterwards. RunSync must have called Instance()
// before this is installed, as the result of Existing() is used without a null test.
void OnInterrupt(int) {
    cSyncManager::Existing()->SetCancel(true);
}

struct cSyncOptions {
    bool dryRun = false;
    bool list = false;
    std::string error;  // an argument that is not one of them
};

// Reads the arguments without printing or changing anything, because it runs twice: from
// WritesNothing before the engine exists, and again in RunSync. Only the first unknown argument is
// kept for the message.
cSyncOptions ReadOptions(const std::vector<std::string>& args) {
    cSyncOptions options;
    for (const std::string& arg : args) {
        if (arg == "--dry-run" || arg == "-n")
            options.dryRun = true;
        else if (arg == "--list")
            options.list = true;
        else if (options.error.empty())
            options.error = "unknown argument '" + arg + "'";
    }
    // Tested after the loop so that the order does not matter: "--list --dry-run" is as good as
    // "--dry-run --list". An unknown argument found earlier keeps its own message.
    if (options.error.empty() && options.list && !options.dryRun)
        options.error = "--list goes with --dry-run";
    return options;
}

// Called by main before any setting is touched, so that settings writes are already held when the
// engine starts. Errors are ignored here; RunSync reads the same arguments again and reports them.
bool WritesNothing(const cli::cContext& context) {
    return ReadOptions(context.args).dryRun;
}

// Small counts in bytes, as the size format has no unit for them.
std::string Size(int64_t bytes) {
    // 1023 gives "1023 B"; from 1024 on FormatSize chooses the unit.
    return bytes < 1024 ? std::to_string(bytes) + " B" : cli::Utf8(core::FormatSize(bytes));
}

// "3 files (1.2 MB)"
std::string Files(size_t count, int64_t bytes) {
    // Only a count of one takes the singular, so an empty list reads "0 files (0 B)".
    return std::to_string(count) + (count == 1 ? " file (" : " files (") + Size(bytes) + ")";
}

// kModuleBackup has no case and falls to the default, "Saved games".
const char* ModuleName(eModuleKind kind) {
    switch (kind) {
        case kModuleMusic:
            return "Music";
        case kModulePhotos:
            return "Photos";
        case kModuleMovies:
            return "Movies";
        case kModuleBookmarks:
            return "Bookmarks";
        default:
            return "Saved games";
    }
}

// The verb is padded to eight columns, which fits the longest one used, "back up" or "replace"
// with seven letters, so the paths line up.
void PrintPaths(const char* verb, const std::vector<cPlannedFile>& files) {
    for (const cPlannedFile& f : files)
        std::printf("    %-8s %s (%s)\n", verb, cli::Printable(f.path).c_str(), Size(f.bytes).c_str());
}

// Prints what a sync would do now and writes nothing: 0, or 1 when the sync would be refused.
int DryRun(cSyncManager* manager, bool list) {
    // Tested before planning, so a stick formatted this way gets its own message and no plan is
    // made for it.
    if (manager->StickIsExFat()) {
        std::printf("%s\n", cli::Text(IDS_STICK_IS_EXFAT).c_str());
        return cli::kExitRefused;
    }
    cSyncPlan plan;
    // RunSync has already seen a connected stick, but planning can still fail, and that is
    // reported as no stick with its own exit code.
    if (!manager->PlanSync(plan)) {
        std::printf("%s\n", cli::Text(IDS_NO_PSP_CONNECTED).c_str());
        return cli::kExitNoStick;
    }
    std::printf("Dry run of the sync of %s: nothing is written.\n",
                cli::Printable(manager->GetDrive()).c_str());
    for (const cModulePlan& m : plan.modules) {
        const std::string folder = cli::Printable(m.folder);
        // A module without a preview has no counts to show, so it is named and skipped before its
        // file lists are used.
        if (!m.previewed) {
            std::printf("%s: not previewed (the bookmarks file is made by the sync itself)\n",
                        ModuleName(m.kind));
            continue;
        }
        // A backup goes the other way, from the stick to the computer, so its files are all in
        // copies and no replace or delete count is printed.
        if (m.kind == kModuleBackup) {
            std::printf("%s (%s): back up %s to the computer\n", ModuleName(m.kind), folder.c_str(),
                        Files(m.copies.size(), cModulePlan::Bytes(m.copies)).c_str());
            if (list) PrintPaths("back up", m.copies);
            continue;
        }
        std::printf("%s (%s): copy %s, replace %s, delete %s\n", ModuleName(m.kind), folder.c_str(),
                    Files(m.copies.size(), cModulePlan::Bytes(m.copies)).c_str(),
                    Files(m.replaces.size(), cModulePlan::Bytes(m.replaces)).c_str(),
                    Files(m.deletes.size(), cModulePlan::Bytes(m.deletes)).c_str());
        if (list) {
            PrintPaths("copy", m.copies);
            PrintPaths("replace", m.replaces);
            PrintPaths("delete", m.deletes);
        }
    }
    // Files the plan leaves out are listed with their reasons but do not change the exit code of
    // the dry run.
    if (!plan.failures.empty()) {
        std::printf("Left out of the sync:\n");
        for (const cSyncFailure& f : plan.failures)
            std::printf("  %s: %s\n", cli::Printable(platform::WithoutRawBytes(f.path)).c_str(),
                        cli::Printable(f.reason).c_str());
    }
    if (manager->FirstSyncNeeded())
        std::printf("First sync of this stick (it asks first): %s\n",
                    cli::Utf8(FirstSyncDeletesText(plan)).c_str());
    std::printf("Space needed on the stick: %s\n", Size(plan.neededBytes).c_str());
    // FreeAfter() can be below zero when the sync does not fit; the line then shows 0 B.
    std::printf("Free now: %s; free after the sync: %s\n", Size(plan.freeBytes).c_str(),
                Size(plan.FreeAfter() > 0 ? plan.FreeAfter() : 0).c_str());
    // Tested last, so the counts above are printed even for a sync that would be refused. The text
    // sets the needed size against the free space plus what the deletions give back: with 100 MB
    // free and 50 MB deleted it speaks of 150 MB.
    if (plan.tooLarge) {
        core::cTextBuffer text(1024);
        text.FormatString(IDS_SYNC_TOO_LARGE_TEXT, core::FormatSize(plan.neededBytes),
                          core::FormatSize(plan.freeBytes + plan.deletedBytes));
        std::printf("%s\n%s\n", cli::Text(IDS_SYNC_TOO_LARGE_TITLE).c_str(), cli::Utf8(text.View()).c_str());
        return cli::kExitRefused;
    }
    return cli::kExitOk;
}

int RunSync(cli::cContext& context) {
    const cSyncOptions options = ReadOptions(context.args);
    // Bad arguments end the run before the engine starts and a stick is looked for.
    if (!options.error.empty()) return cli::UsageError(options.error, "sync");
    cli::StartEngine(context);
    cli::MountPresentPsp();
    cSyncManager* manager = cSyncManager::Instance();
    // Asked only after the engine has scanned and a present PSP has been mounted; earlier, a stick
    // still to be mounted could be missed.
    if (!manager->IsConnected()) {
        std::printf("%s\n", cli::Text(IDS_NO_PSP_CONNECTED).c_str());
        return cli::kExitNoStick;
    }
    // Branches off before the signal handlers are installed, so Ctrl+C in a dry run simply ends
    // the program.
    if (options.dryRun) return DryRun(manager, options.list);
    // The braces zero the flags, so SA_RESTART is not set and a blocking system call broken off by
    // the signal can return instead of being resumed. The handlers are in place before StartSync,
    // so an early Ctrl+C is a cancel too.
    struct sigaction action {};
    action.sa_handler = &OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    if (!manager->StartSync()) return cli::kExitRefused;  // the first-sync warning was refused
    manager->WaitForSync();
    // The run is over and there is nothing left to cancel: from here Ctrl+C ends the program as
    // usual, also while the failures are listed or the stick is ejected.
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
    // The default covers a cancelled run and every other result without a case of its own; all of
    // them give exit code 1.
    switch (manager->LastResult()) {
        case eSyncResult::kSuccessful:
            // The sync is what was asked for: an eject that fails afterwards is said, not failed.
            if (EjectAfterSync() && CanEjectStick(manager->GetDrive())) cli::EjectAndSay();
            return cli::kExitOk;
        case eSyncResult::kFinishedWithErrors:
            return cli::kExitSyncErrors;
        default:
            return cli::kExitRefused;
    }
}

// The last field, WritesNothing, is what lets main hold back settings writes for a dry run.
const cli::cRegistrar reg({"sync", "sync the connected stick now, or show what a sync would do",
                           "Usage: corvane-cli [--yes] sync [--dry-run [--list]]\n"
                           "Finds the stick, prepares it and syncs it, printing each status line. The first\n"
                           "sync of a stick asks before it takes the stick over (--yes accepts; without a\n"
                           "terminal and without --yes it is refused). Ctrl+C cancels.\n"
                           "When files could not be synced, the run ends \"Sync Finished with Errors\" and\n"
                           "lists each with the reason. A stick formatted exFAT, which the PSP cannot read,\n"
                           "is refused.\n"
                           "Exit 0 on \"Sync Successful\", 1 when cancelled or refused, 3 with no stick,\n"
                           "4 when it finished with errors. With EjectAfterSync set, a successful sync\n"
                           "ends by ejecting the PSP (see corvane-cli eject --help).\n"
                           "\n"
                           "  -n, --dry-run  do the sync's planning only (load the choices, look at the\n"
                           "                 stick, check the size) and print, for each part, how many\n"
                           "                 files (and bytes) would be copied, replaced and deleted,\n"
                           "                 the space needed and the space free after. Nothing is\n"
                           "                 written anywhere: not the stick (not even .corvane or\n"
                           "                 autorun.inf), not the settings, not the backups. Exit 0, or\n"
                           "                 1 when the sync would be refused as too large.\n"
                           "  --list         with --dry-run, every path as well.\n",
                           &RunSync, &WritesNothing});

}  // namespace
