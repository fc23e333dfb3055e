// Which folders count as a Memory Stick, and what each one is. A PSP in USB mode always counts.
// A folder named as ExtraStick_N counts as the user's own choice, whatever is mounted there. Any
// other removable or USB drive holding MEMSTICK.IND (a USB stick, a card reader) counts only
// once the user has said so (AcceptOtherSticks), so that a stray marker file on a stick is not
// taken for a PSP.
#pragma once

#include <string>
#include <vector>

namespace syncing {

enum class eStickKind {
    kFolder,      // a plain folder (an ExtraStick folder that is no drive of its own)
    kOtherDrive,  // a removable or USB drive that is not a PSP
    kPsp,         // a PSP in USB mode
};

// The settings (section Corvane) that decide about sticks, read through the settings table.
bool AcceptOtherSticks();
bool MountPspOnConnect();
bool EjectAfterSync();

eStickKind StickKindAt(const std::u16string& root);
// Whether a removable mount (one of platform::RemovableMounts) may be a stick: a PSP, or any
// drive once AcceptOtherSticks is on.
bool TakesRemovableMount(const std::string& mount);
// Removable mounts holding MEMSTICK.IND that are left out because they are not PSPs and the
// user has not accepted other drives; in path order. ExtraStick folders are never among them.
std::vector<std::u16string> RefusedSticks();
// Mounts every present PSP volume that is not mounted, when MountPsp is on; what was mounted
// (mount points) and, for each one that failed, its device. Logged either way.
struct cMountReport {
    std::vector<std::u16string> mounted;
    std::vector<std::u16string> failed;
};
cMountReport MountPresentPsps();

// Ejects the stick at root (unmount, then power off) and says how it went: textId is a format
// of the string table with one %s for the stick's root (IDS_EJECTED_FMT when it was ejected),
// detail the system's own words when it failed. ok means the stick may be unplugged now.
struct cEjectReport {
    bool ok = false;
    bool notAVolume = false;  // a plain folder: nothing to eject (the action is not offered)
    unsigned textId = 0;
    std::u16string detail;
};
cEjectReport EjectStick(const std::u16string& root);
// Whether root can be ejected at all: the eject action is greyed out when not.
bool CanEjectStick(const std::u16string& root);

}  // namespace syncing
