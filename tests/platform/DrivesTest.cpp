/*
 * Feeds a hand-written mount table to RemovableMountsFrom, with UsbOnly deciding which devices
 * count as removable, so the result does not depend on the machine's own drives.
 */
#include <gtest/gtest.h>

#include "platform/Drives.h"

using namespace platform;

namespace {
bool UsbOnly(const std::string& device) {
    return device == "8:17" || device == "179:1";
}
}  // namespace

TEST(Drives, RemovableMountsFromTheMountTable) {
    // UsbOnly accepts 8:17 and 179:1; the escape \040 must come back as a space, and short or
    // empty lines are skipped.
    const std::string mountinfo =
        "22 1 8:2 / / rw,relatime shared:1 - ext4 /dev/sda2 rw\n"
        "25 22 0:21 / /proc rw shared:12 - proc proc rw\n"
        "40 22 8:17 / /media/me/PSP\\040STICK rw,nosuid shared:30 - vfat /dev/sdb1 rw\n"
        "41 22 179:1 / /run/media/me/card rw shared:31 - vfat /dev/mmcblk0p1 rw\n"
        "short line\n"
        "\n";
    std::vector<std::string> mounts = RemovableMountsFrom(mountinfo, &UsbOnly);
    EXPECT_EQ(mounts, (std::vector<std::string>{"/media/me/PSP STICK", "/run/media/me/card"}));
    EXPECT_TRUE(RemovableMountsFrom("", &UsbOnly).empty());
    EXPECT_FALSE(IsRemovableDevice("999:999"));  // no such device
}
