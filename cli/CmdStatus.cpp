// corvane-cli status: the sticks that could be synced and the one that would be.
#include <cstdio>

#include "cli/Cli.h"
#include "core/Settings.h"
#include "core/TextBuffer.h"
#include "resources/StringIds.h"
#include "sync/StickKind.h"
#include "sync/SyncManager.h"

using namespace syncing;

namespace {

// Prints the sticks found, the one the sync manager uses, its free space and its last sync. It
// mounts PSPs before it asks for candidates, so that one mounted by this very run can appear in
// the list. Candidates and refused drives are listed before the connection is tested, so they show
// even when the command ends with kExitNoStick. The lines after that test rely on a connected
// stick.
int RunStatus(cli::cContext& context) {
    if (!context.args.empty()) return cli::UsageError("status takes no arguments", "status");
    cli::StartEngine(context);
    cli::MountPresentPsp();
    cSyncManager* manager = cSyncManager::Instance();
    std::vector<cStickCandidate> candidates = manager->FindCandidates();
    if (candidates.empty()) std::printf("%s\n", cli::Text(IDS_NO_STICK_FOUND).c_str());
    // Each candidate says what it is: a PSP is named as such.
    for (const cStickCandidate& c : candidates) {
        // The folder text is the starting value, so the kFolder case has nothing to set.
        unsigned kind = IDS_STICK_KIND_FOLDER;
        switch (StickKindAt(c.root)) {
            case eStickKind::kPsp:
                kind = IDS_STICK_KIND_PSP;
                break;
            case eStickKind::kOtherDrive:
                kind = IDS_STICK_KIND_OTHER_DRIVE;
                break;
            case eStickKind::kFolder:
                break;
        }
        std::printf("Stick: %s (%s, %s)\n", cli::Printable(c.root).c_str(), cli::Text(kind).c_str(),
                    c.formatted ? "formatted" : "not formatted for the PSP");
    }
    // A drive with the marker that is not a PSP is named too, with why it is not used.
    for (const std::u16string& root : RefusedSticks()) {
        core::cTextBuffer refused(512);
        // Printable prepares the path for display and Wide turns its result back into UTF-16,
        // which FormatString is given here.
        const std::u16string shown = cli::Wide(cli::Printable(root));
        refused.FormatString(IDS_STICK_NOT_PSP_FMT, shown);
        std::printf("%s\n  (corvane-cli config set AcceptOtherSticks True Corvane)\n",
                    cli::Utf8(refused.View()).c_str());
    }
    // An empty candidate list does not return by itself; this test decides the exit code.
    if (!manager->IsConnected()) {
        std::printf("%s\n%s\n", cli::Text(IDS_NO_PSP_CONNECTED).c_str(),
                    cli::Text(IDS_CONNECT_PSP_TO_SYNC).c_str());
        return cli::kExitNoStick;
    }
    std::printf("Chosen: %s\n", cli::Printable(manager->GetDrive()).c_str());
    // The PSP cannot read it, and a sync refuses it.
    if (manager->StickIsExFat()) std::printf("%s\n", cli::Text(IDS_STICK_IS_EXFAT).c_str());
    core::cTextBuffer line(256);
    line.FormatString(IDS_SPACE_AVAILABLE_FMT, core::FormatSize(static_cast<int64_t>(manager->FreeSpace())));
    // Printed now, because the same buffer is filled again with the sync time below.
    std::printf("%s\n", cli::Utf8(line.View()).c_str());
    // Zero stands for never synced, so it gets a text of its own and does not reach FormatTime as
    // if it were a time.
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
     "Lists every folder that could be a Memory Stick with what it is (a Sony PSP, another\n"
     "USB drive, a folder), the one that is chosen, its free space and its last sync. A USB\n"
     "drive holding MEMSTICK.IND that is not a PSP is named and left alone unless\n"
     "AcceptOtherSticks is set. Exit 0 when a stick is connected, 3 when none is.\n",
     &RunStatus});

}  // namespace
