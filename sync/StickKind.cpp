/*
 * Decides which folders and drives may serve as a stick, and mounts and ejects them through the
 * platform layer. The settings are read afresh on each call, so a change takes effect at the next
 * question. Roots are UTF-16 here and are turned into native paths for each platform call.
 * Mounting and ejecting return reports rather than throwing or showing anything themselves, and
 * both write their outcome to the log.
 */
#include "sync/StickKind.h"

#include <algorithm>

#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "platform/Drives.h"
#include "platform/Text.h"
#include "platform/Volumes.h"
#include "resources/StringIds.h"
#include "sync/SyncManager.h"

using namespace core;

namespace syncing {

bool AcceptOtherSticks() {
    return settings::kAcceptOtherSticks.Get();
}

bool MountPspOnConnect() {
    return settings::kMountPsp.Get();
}

bool EjectAfterSync() {
    return settings::kEjectAfterSync.Get();
}

eStickKind StickKindAt(const std::u16string& root) {
    switch (platform::VolumeKindAt(NativePath(root))) {
        case platform::eVolumeKind::kPsp:
            return eStickKind::kPsp;
        case platform::eVolumeKind::kRemovable:
            return eStickKind::kOtherDrive;
        case platform::eVolumeKind::kFolder:
            // A plain folder shares the return below the switch, so a volume kind without a case
            // of its own also counts as a folder.
            break;
    }
    return eStickKind::kFolder;
}

bool TakesRemovableMount(const std::string& mount) {
    // With the setting on, the volume isn't even queried.
    return AcceptOtherSticks() || platform::VolumeKindAt(mount) == platform::eVolumeKind::kPsp;
}

std::vector<std::u16string> RefusedSticks() {
    std::vector<std::u16string> refused;
    // Once other drives are accepted nothing is refused, so the mounts need no scan.
    if (AcceptOtherSticks()) return refused;
    std::vector<std::u16string> extra = ExtraStickFolders();
    for (const std::string& mount : platform::RemovableMounts()) {
        std::u16string root = platform::FromNativeName(mount);
        // Compared as exact text: the folder must be spelled just as the mount point is to be
        // skipped here.
        if (std::find(extra.begin(), extra.end(), root) != extra.end()) continue;
        // A drive without the marker file isn't reported, since it doesn't look like a stick in
        // the first place.
        if (!DriveFileExists(root.c_str(), u"MEMSTICK.IND")) continue;
        if (platform::VolumeKindAt(mount) != platform::eVolumeKind::kPsp) refused.push_back(root);
    }
    std::sort(refused.begin(), refused.end());
    return refused;
}

cMountReport MountPresentPsps() {
    cMountReport report;
    // With the setting off the report is empty, the same as when no PSP was waiting to be mounted.
    if (!MountPspOnConnect()) return report;
    for (const platform::cUnmountedVolume& volume : platform::UnmountedPspVolumes()) {
        platform::cVolumeOutcome outcome = platform::MountVolume(volume.device);
        std::u16string device = platform::FromUtf8(volume.device);
        if (outcome.result == platform::eVolumeResult::kDone) {
            // The mount point is reported as it is, so that it can still be opened; only the
            // logged text has its raw bytes replaced.
            std::u16string point = platform::FromNativeName(outcome.mountPoint);
            LogAlways(u"Mounted the PSP " + device + u" at " + platform::WithoutRawBytes(point));
            report.mounted.push_back(point);
        } else {
            LogAlways(u"The PSP " + device + u" could not be mounted: " +
                      platform::FromUtf8(outcome.message));
            report.failed.push_back(device);
        }
    }
    return report;
}

bool CanEjectStick(const std::u16string& root) {
    // The empty root is ruled out first, so the platform is never asked about an empty path.
    return !root.empty() && platform::CanEject(NativePath(root));
}

cEjectReport EjectStick(const std::u16string& root) {
    cEjectReport report;
    platform::cVolumeOutcome outcome = platform::EjectVolume(NativePath(root));
    report.detail = platform::FromUtf8(outcome.message);
    // Each case picks the message for the user. ok becomes true only for kDone; the other cases
    // leave it false.
    switch (outcome.result) {
        case platform::eVolumeResult::kDone:
            // Unmounted but still powered is safe to unplug once the PSP leaves USB mode; the
            // text says so.
            report.ok = true;
            report.textId = outcome.poweredOff ? IDS_EJECTED_FMT : IDS_EJECT_NOT_POWERED_OFF_FMT;
            break;
        // Kept apart from real failures by its own flag, so a caller can tell that there was
        // nothing to eject.
        case platform::eVolumeResult::kNotAVolume:
            report.notAVolume = true;
            report.textId = IDS_EJECT_NOT_A_VOLUME_FMT;
            break;
        case platform::eVolumeResult::kBusy:
            report.textId = IDS_EJECT_BUSY_FMT;
            break;
        case platform::eVolumeResult::kNotPermitted:
            report.textId = IDS_EJECT_NOT_PERMITTED_FMT;
            break;
        case platform::eVolumeResult::kTimedOut:
            report.textId = IDS_EJECT_TIMED_OUT_FMT;
            break;
        case platform::eVolumeResult::kFailed:
            report.textId = IDS_EJECT_FAILED_FMT;
            break;
    }
    // Logs success and failure alike, with the system's message in brackets when there is one.
    std::u16string line = u"Eject " + platform::WithoutRawBytes(root) + (report.ok ? u": done" : u": failed");
    if (!report.detail.empty()) line += u" (" + report.detail + u")";
    LogAlways(line);
    return report;
}

}  // namespace syncing
