// Removable volumes: a PSP's identity, and mounting and ejecting through GIO. The GIO calls run
// against the volume monitor of tests/support/TestVolumeMonitor.c, which GIO loads as a module;
// only udev's answer for a device node is stood in for, since no PSP can be plugged in here.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "core/Config.h"
#include "core/Settings.h"
#include "platform/DeviceMonitor.h"
#include "platform/Volumes.h"
#include "sync/StickKind.h"
#include "tests/support/TestVolumes.h"
#include "tests/support/TestWorld.h"

using namespace syncing;

namespace fs = std::filesystem;
using testsupport::TestWorld;

namespace {

class VolumesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::kTestVolumeModules);
        platform::SetIdentityLookup(&testsupport::FakeUdev);
        setenv("CORVANE_TEST_VOLUMES", control.c_str(), 1);
    }
    void TearDown() override {
        platform::SetIdentityLookup(nullptr);
        unsetenv("CORVANE_TEST_VOLUMES");
    }
    // One volume: its device, whether it is mounted and how it behaves; its mount root is a
    // folder of the world holding the stick's marker.
    std::string Volume(const std::string& device, bool mounted, const std::string& behaviour) {
        fs::path root = world.Root() / ("mnt-" + fs::path(device).filename().string());
        fs::create_directories(root / "PSP");
        TestWorld::WriteFile(root / "MEMSTICK.IND", "");
        lines += device + "\t" + fs::path(device).filename().string() + "\t" + root.string() + "\t" +
                 (mounted ? "1" : "0") + "\t" + behaviour + "\n";
        TestWorld::WriteFile(control, lines);
        return root.string();
    }
    std::string Log() { return fs::exists(control + ".log") ? TestWorld::ReadFile(control + ".log") : ""; }

    TestWorld world;
    std::string control = (world.Root() / "volumes.txt").string();
    std::string lines;
};

}  // namespace

TEST(VolumeIdentity, PspByLabelOrByTheRuleTheLabelIsMadeBy) {
    struct Case {
        const char* mediaPlayer;
        const char* vendor;
        const char* model;
        bool psp;
    } cases[] = {
        {"sony_psp", "", "", true},       {"", "Sony", "PSP", true},
        {"", "SONY", "PSP 3000", true},   {"", "Sony", "Storage Media", false},  // a Sony USB stick
        {"", "Generic", "PSP", false},  // a stick of another make that says PSP
        {"ipod", "Apple", "iPod", false}, {"", "", "", false},
    };
    for (const Case& c : cases) {
        platform::cDeviceIdentity id;
        id.known = true;
        id.mediaPlayer = c.mediaPlayer;
        id.vendor = c.vendor;
        id.model = c.model;
        EXPECT_EQ(platform::IsPsp(id), c.psp) << c.mediaPlayer << "/" << c.vendor << "/" << c.model;
    }
    // udev itself: a block device of this machine that is no PSP is known as such.
    std::error_code error;
    for (const char* node : {"/dev/loop0", "/dev/vda", "/dev/sda"}) {
        if (!fs::is_block_file(node, error)) continue;
        platform::cDeviceIdentity real = platform::IdentityOfDevice(node);
        EXPECT_TRUE(real.known) << node;
        EXPECT_FALSE(platform::IsPsp(real)) << node;
        EXPECT_FALSE(real.usb) << node;
        break;
    }
    // A device node that is no block device is nothing at all.
    EXPECT_FALSE(platform::IdentityOfDevice("/dev/null").known);
    EXPECT_FALSE(platform::IdentityOfDevice("").known);
}

TEST(VolumeIdentity, KindOfAStickRootFromTheMountTable) {
    platform::SetIdentityLookup(&testsupport::FakeUdev);
    const std::string mountinfo =
        "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "40 22 8:17 / /media/me/PSP rw,nosuid - vfat /dev/sdb1 rw\n"
        "41 22 8:33 / /media/me/USB\\040STICK rw - vfat /dev/sdc1 rw\n"
        "42 22 0:50 / /run/user/1000 rw - tmpfs tmpfs rw\n"
        "43 22 8:49 / /media/me/psp2 rw - vfat /dev/psp-sdd1 rw\n";
    auto removable = [](const std::string& mm) { return mm != "8:1"; };
    struct Case {
        const char* root;
        platform::eVolumeKind kind;
    } cases[] = {
        {"/media/me/psp2", platform::eVolumeKind::kPsp},
        {"/media/me/psp2/", platform::eVolumeKind::kPsp},
        {"/media/me/USB STICK", platform::eVolumeKind::kRemovable},
        {"/media/me/PSP", platform::eVolumeKind::kRemovable},   // named PSP, but it is not one
        {"/", platform::eVolumeKind::kFolder},                  // not removable
        {"/run/user/1000", platform::eVolumeKind::kFolder},     // a virtual file system
        {"/media/me/PSP/PSP", platform::eVolumeKind::kFolder},  // inside a drive, not its root
        {"/home/me/stick", platform::eVolumeKind::kFolder},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::VolumeKindFrom(mountinfo, c.root, +removable), c.kind) << c.root;
    platform::SetIdentityLookup(nullptr);
    // A folder of the world is no drive of its own.
    TestWorld world;
    EXPECT_EQ(platform::VolumeKindAt(world.Root().string()), platform::eVolumeKind::kFolder);
}

TEST_F(VolumesTest, OnlyUnmountedPspsAreOfferedAndMountingOneMountsIt) {
    std::string root = Volume("/dev/fake-psp1", false, "ok");
    Volume("/dev/fake-usb1", false, "ok");  // not a PSP: never mounted by us
    Volume("/dev/fake-psp2", true, "ok");   // already mounted
    std::vector<platform::cUnmountedVolume> offered = platform::UnmountedPspVolumes();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].device, "/dev/fake-psp1");
    EXPECT_EQ(offered[0].name, "fake-psp1");

    platform::cVolumeOutcome outcome = platform::MountVolume("/dev/fake-psp1");
    EXPECT_EQ(outcome.result, platform::eVolumeResult::kDone) << outcome.message;
    EXPECT_EQ(outcome.mountPoint, root);
    EXPECT_EQ(Log(), "mount /dev/fake-psp1\n");
    // Seen again, it is mounted: nothing more is offered, and mounting it again does nothing.
    EXPECT_TRUE(platform::UnmountedPspVolumes().empty());
    EXPECT_EQ(platform::MountVolume("/dev/fake-psp1").result, platform::eVolumeResult::kDone);
    EXPECT_EQ(Log(), "mount /dev/fake-psp1\n");
    EXPECT_EQ(platform::MountVolume("/dev/no-such").result, platform::eVolumeResult::kNotAVolume);
}

TEST_F(VolumesTest, MountRefusedOrUnansweredSaysSo) {
    Volume("/dev/fake-psp1", false, "denied");
    Volume("/dev/fake-psp2", false, "hang");
    platform::cVolumeOutcome denied = platform::MountVolume("/dev/fake-psp1");
    EXPECT_EQ(denied.result, platform::eVolumeResult::kNotPermitted);
    EXPECT_NE(denied.message.find("Not authorized"), std::string::npos);
    auto start = std::chrono::steady_clock::now();
    platform::cVolumeOutcome hung = platform::MountVolume("/dev/fake-psp2", 300);
    EXPECT_EQ(hung.result, platform::eVolumeResult::kTimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(Log(), "");
}

TEST_F(VolumesTest, EjectUnmountsThenPowersOffAndNamesEachFailure) {
    struct Case {
        const char* behaviour;
        platform::eVolumeResult result;
        bool poweredOff;
        const char* log;    // what the volume service was asked to do, and did
        const char* words;  // in the message
    } cases[] = {
        {"ok", platform::eVolumeResult::kDone, true, "unmount D\nstop D\n", ""},
        {"busy", platform::eVolumeResult::kBusy, false, "", "busy"},
        {"denied", platform::eVolumeResult::kNotPermitted, false, "", "Not authorized"},
        {"stopdenied", platform::eVolumeResult::kDone, false, "unmount D\n", "Not authorized"},
        {"hang", platform::eVolumeResult::kTimedOut, false, "", "in time"},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string device = "/dev/fake-psp" + std::to_string(++n);
        lines.clear();
        fs::remove(control + ".log");
        std::string root = Volume(device, true, c.behaviour);
        EXPECT_TRUE(platform::CanEject(root)) << c.behaviour;
        // Only the volume that never answers is given a short time: a loaded machine may take
        // longer than that to answer the others.
        const int timeoutMs = std::string(c.behaviour) == "hang" ? 300 : 20000;
        platform::cVolumeOutcome outcome = platform::EjectVolume(root + "/", timeoutMs);
        EXPECT_EQ(outcome.result, c.result) << c.behaviour;
        EXPECT_EQ(outcome.poweredOff, c.poweredOff) << c.behaviour;
        std::string log = c.log;
        for (size_t at; (at = log.find(" D\n")) != std::string::npos;)
            log.replace(at, 3, " " + device + "\n");
        EXPECT_EQ(Log(), log) << c.behaviour;
        EXPECT_NE(outcome.message.find(c.words), std::string::npos) << c.behaviour << ": " << outcome.message;
        // The stick's files are untouched whatever happened.
        EXPECT_TRUE(fs::exists(fs::path(root) / "MEMSTICK.IND"));
    }
}

TEST_F(VolumesTest, AFolderThatIsNoMountHasNothingToEject) {
    fs::create_directories(world.Root() / "extra");
    Volume("/dev/fake-psp1", true, "ok");
    EXPECT_FALSE(platform::CanEject((world.Root() / "extra").string()));
    EXPECT_EQ(platform::EjectVolume((world.Root() / "extra").string()).result,
              platform::eVolumeResult::kNotAVolume);
    // Below a mount is not its root either.
    EXPECT_EQ(platform::EjectVolume((world.Root() / "mnt-fake-psp1/PSP").string()).result,
              platform::eVolumeResult::kNotAVolume);
    EXPECT_EQ(Log(), "");
}

TEST_F(VolumesTest, ThePresentPspIsMountedUnlessTheSettingSaysNo) {
    core::cConfig* config = core::cConfig::Instance();
    config->Reload();  // the world's own, empty settings: MountPsp is on
    std::string root = Volume("/dev/fake-psp1", false, "ok");
    Volume("/dev/fake-usb1", false, "ok");
    core::settings::kMountPsp.Set(false);
    EXPECT_TRUE(MountPresentPsps().mounted.empty());
    EXPECT_EQ(Log(), "");
    core::settings::kMountPsp.Set(true);
    cMountReport report = MountPresentPsps();
    ASSERT_EQ(report.mounted.size(), 1u);
    EXPECT_EQ(report.mounted[0], std::u16string(root.begin(), root.end()));
    EXPECT_TRUE(report.failed.empty());
    EXPECT_EQ(Log(), "mount /dev/fake-psp1\n");
}

TEST_F(VolumesTest, AVolumePluggedInUnmountedIsAnArrival) {
    // The monitor asks the volume service only where the desktop has a session bus; the test
    // monitor needs none, the variable only has to be there.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 0);
    TestWorld::WriteFile(control, "");
    std::atomic<int> arrivals{0};
    platform::cDeviceMonitor monitor;
    ASSERT_TRUE(monitor.Start(
        [&](platform::eDeviceEvent e) { arrivals += e == platform::eDeviceEvent::kArrival; }, 50));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const int before = arrivals;
    Volume("/dev/fake-psp1", false, "ok");
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (arrivals == before && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    monitor.Stop();
    EXPECT_GT(arrivals, before);
}
