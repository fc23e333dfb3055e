// Removable volumes: whether a mounted stick is a PSP in USB mode, the PSPs that are present but
// not mounted, mounting one, and ejecting one (unmount, then power the drive off) so that the
// PSP leaves USB mode cleanly.
//
// Identity comes from udev (libudev): the ID_MEDIA_PLAYER=sony_psp label that media-player-info
// gives a PSP, or, where no udev daemon filled in its database, the same test on the SCSI
// vendor and model strings the label is made from, read from sysfs. Mounting and ejecting go
// through GIO's volume monitor (udisks2 through gvfs on a desktop), which asks the user's
// permission the way the desktop does. Every GIO call runs on the caller's thread in a main
// context of its own and gives up after its time-out, so no engine thread waits forever on a
// volume service that does not answer.
#pragma once

#include <string>
#include <vector>

namespace platform {

// What a block device says about itself.
struct cDeviceIdentity {
    bool known = false;        // the device was found
    bool usb = false;          // it hangs off a USB device
    bool removable = false;    // its disk is removable or on USB
    std::string mediaPlayer;   // udev's ID_MEDIA_PLAYER, empty when unlabelled
    std::string vendor;        // the disk's SCSI vendor string, blanks trimmed
    std::string model;         // the disk's SCSI model string, blanks trimmed
    std::string usbVendorId;   // four hex digits ("054c" is Sony), empty off USB
    std::string usbProductId;  // four hex digits
};

// A PSP in USB mode: labelled sony_psp, or a disk whose vendor begins with "Sony" (any case)
// and whose model holds "PSP", the rule the label itself is made by.
bool IsPsp(const cDeviceIdentity& identity);

// The identity of the block device at a device node ("/dev/sdb1").
cDeviceIdentity IdentityOfDevice(const std::string& devnode);
// Tests: a stand-in for the udev lookup by device node, since no PSP can be plugged in on
// demand. nullptr goes back to udev.
using IdentityLookup = cDeviceIdentity (*)(const std::string& devnode);
void SetIdentityLookup(IdentityLookup lookup);

// What a stick's root folder is.
enum class eVolumeKind {
    kFolder,     // not the root of a mounted removable or USB file system
    kRemovable,  // the root of a removable or USB file system that is not a PSP
    kPsp,        // the root of a PSP's file system
};
eVolumeKind VolumeKindAt(const std::string& root);
// The same against a mount-table text (lines of /proc/self/mountinfo), for tests.
eVolumeKind VolumeKindFrom(const std::string& mountinfo, const std::string& root,
                           bool (*isRemovable)(const std::string& majorMinor));

// A volume GIO knows of that is a PSP and is not mounted.
struct cUnmountedVolume {
    std::string device;  // its device node, the handle MountVolume takes
    std::string name;    // what the desktop calls it
};

// How a mount or an eject went.
enum class eVolumeResult {
    kDone,
    kNotAVolume,    // the folder is no volume GIO can mount, unmount or eject
    kBusy,          // files on it are still open
    kNotPermitted,  // the system refused (no right to do it, or the user said no)
    kTimedOut,      // the volume service did not answer in time
    kFailed,        // anything else; the message says what
};
struct cVolumeOutcome {
    eVolumeResult result = eVolumeResult::kFailed;
    std::string message;      // the system's own words when it failed (UTF-8), else empty
    std::string mountPoint;   // MountVolume: where the volume is mounted now
    bool poweredOff = false;  // EjectVolume: the drive was powered off (or its medium ejected)
};

// Milliseconds a GIO call may take before it is given up. Mounting or ejecting may wait for
// the user to type a password in the desktop's dialog, hence the long default.
inline constexpr int kVolumeTimeoutMs = 60000;

// Present, unmounted PSP volumes. Empty where no volume service runs: a bare GIO only knows the
// file systems listed in fstab.
std::vector<cUnmountedVolume> UnmountedPspVolumes(int timeoutMs = kVolumeTimeoutMs);
// Mounts the volume at device (one of UnmountedPspVolumes).
cVolumeOutcome MountVolume(const std::string& device, int timeoutMs = kVolumeTimeoutMs);
// Whether root is the root of a mount GIO can unmount or eject: what the eject action is
// offered for. A plain folder (an ExtraStick folder) is not.
bool CanEject(const std::string& root, int timeoutMs = kVolumeTimeoutMs);
// Unmounts the file system whose root is root, then powers its drive off (or ejects the drive
// where it cannot be powered off). Done when it was unmounted; poweredOff says whether the
// second step happened too.
cVolumeOutcome EjectVolume(const std::string& root, int timeoutMs = kVolumeTimeoutMs);

}  // namespace platform
