// corvane-cli eject: unmounts the connected PSP and powers it off, so that it leaves USB mode.
#include <cstdio>

#include "cli/Cli.h"
#include "core/TextBuffer.h"
#include "resources/StringIds.h"
#include "sync/StickKind.h"
#include "sync/SyncManager.h"

using namespace syncing;

namespace cli {

// Mounts PSPs and ejects the stick that cSyncManager has as its drive, telling the user the
// outcome in resource texts. Results go to stdout and failures to stderr, with paths passed
// through Printable before they are shown. A successful mount is followed by a Rescan, so that the
// manager looks again before its caller asks it for a stick. The eject command starts the engine
// first and needs a connected stick before it hands over to EjectAndSay, which the sync command
// also uses.
void MountPresentPsp() {
    cMountReport report = MountPresentPsps();
    core::cTextBuffer line(512);
    for (const std::u16string& point : report.mounted) {
        const std::u16string shown = Wide(Printable(point));
        std::printf("%s\n", Utf8(line.FormatString(IDS_MOUNTED_PSP_FMT, shown)).c_str());
    }
    for (const std::u16string& device : report.failed) {
        const std::u16string shown = Wide(Printable(device));
        std::fprintf(stderr, "%s\n", Utf8(line.FormatString(IDS_MOUNT_FAILED_FMT, shown)).c_str());
    }
    if (!report.mounted.empty()) cSyncManager::Instance()->Rescan();
}

int EjectAndSay() {
    // The root is copied before the eject, because the message below still names it afterwards.
    std::u16string root = cSyncManager::Instance()->GetDrive();
    cEjectReport report = EjectStick(root);
    core::cTextBuffer line(512);
    const std::u16string shown = Wide(Printable(root));
    line.FormatString(report.textId, shown);
    std::FILE* to = report.ok ? stdout : stderr;
    std::fprintf(to, "%s\n", Utf8(line.View()).c_str());
    // The detail is an extra line for a refusal only; it follows the message to stderr.
    if (!report.ok && !report.detail.empty()) std::fprintf(to, "(%s)\n", Printable(report.detail).c_str());
    return report.ok ? kExitOk : kExitRefused;
}

}  // namespace cli

namespace {

int RunEject(cli::cContext& context) {
    if (!context.args.empty()) return cli::UsageError("eject takes no arguments", "eject");
    cli::StartEngine(context);
    cSyncManager* manager = cSyncManager::Instance();
    if (!manager->IsConnected()) {
        std::printf("%s\n", cli::Text(IDS_NO_PSP_CONNECTED).c_str());
        return cli::kExitNoStick;
    }
    return cli::EjectAndSay();
}

const cli::cRegistrar reg(
    {"eject", "unmount the connected PSP and power it off",
     "Usage: corvane-cli eject\n"
     "Unmounts the connected PSP's Memory Stick and powers the PSP's USB drive off, so that\n"
     "the PSP leaves USB mode and can be unplugged. Exit 0 when it was ejected (or only\n"
     "unmounted, which the message says), 1 when it could not be (files still open, not\n"
     "allowed, no answer, or the stick is a plain folder such as an ExtraStick folder, which\n"
     "has nothing to eject), 3 when no PSP is connected.\n",
     &RunEject});

}  // namespace
