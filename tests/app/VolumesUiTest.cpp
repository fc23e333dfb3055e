// Ejecting and mounting a PSP from the tray and the main window. The stick is a folder named as
// ExtraStick_0 that is also the mount root of a volume of the GIO test module
// (tests/support/TestVolumeMonitor.c), so the eject goes through GIO as it would with udisks2.
#include <gtest/gtest.h>

#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/CorvCore.h"
#include "core/Config.h"
#include "platform/Text.h"
#include "platform/Volumes.h"
#include "resources/dialogs/DialogIds.h"
#include "sync/SyncManager.h"
#include "tests/app/CoreWorld.h"
#include "tests/support/TestVolumes.h"
#include "tests/support/TestWorld.h"
#include "tests/ui/QtSupport.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"

using namespace syncing;
using namespace app;

namespace fs = std::filesystem;
using namespace ui;
using testsupport::PumpUntil;
using testsupport::TestWorld;

namespace {

class VolumesUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testsupport::kTestVolumeModules);
        testsupport::EnsureApplication();
        platform::SetIdentityLookup(&testsupport::FakeUdev);
        setenv("CORVANE_TEST_VOLUMES", control.c_str(), 1);
        TestWorld::WriteFile(control, "");
        fs::create_directories(stick / "PSP");
        fs::create_directories(stick / ".corvane");
        TestWorld::WriteFile(stick / "MEMSTICK.IND", "");
        testsupport::PrepareCoreWorld(stick);
        core = cCorvCore::Instance();
        core->SetDevicePollInterval(20);
    }
    void TearDown() override {
        if (started) core->Shutdown();
        cTrayIcon::SetAvailableOverride(-1);
        cSyncManager::Instance()->SetWaitScale(0);
        platform::SetIdentityLookup(nullptr);
        unsetenv("CORVANE_TEST_VOLUMES");
    }

    // The stick folder as the mounted volume of a PSP that behaves as behaviour says.
    void PspVolume(const std::string& behaviour) {
        lines += "/dev/fake-psp1\tpsp1\t" + stick.string() + "\t1\t" + behaviour + "\n";
        TestWorld::WriteFile(control, lines);
    }
    void Start() {
        ASSERT_TRUE(core->Init({}));
        started = true;
    }
    std::string Log() const {
        return fs::exists(control + ".log") ? TestWorld::ReadFile(control + ".log") : "";
    }
    bool EjectOffered() const {
        return core->Tray().IsItemEnabled(ID_TRAY_EJECT) &&
               cButton(core->MainWindow(), IDC_EJECT).IsEnabled();
    }
    bool EjectGreyed() const {
        return !core->Tray().IsItemEnabled(ID_TRAY_EJECT) &&
               !cButton(core->MainWindow(), IDC_EJECT).IsEnabled();
    }
    void SyncToTheEnd() {
        cSyncManager* sync = cSyncManager::Instance();
        ASSERT_TRUE(sync->StartSync());
        ASSERT_TRUE(
            PumpUntil([&] { return !sync->IsSyncing() && sync->LastResult() != eSyncResult::kNone; }, 20000));
    }

    // Answers every message box with OK, keeping the text of the last one.
    void AnswerBoxes() {
        QObject::connect(&boxes, &QTimer::timeout, [this] {
            if (cMessageBoxDialog* box = cMessageBoxDialog::Instance()) {
                shown = box->Static(IDC_MESSAGE_TEXT).GetText();
                box->Button(IDOK).Click();
            }
        });
        boxes.start(5);
    }

    TestWorld world;
    QTimer boxes;
    std::u16string shown;
    fs::path stick = world.Root() / "stick";
    std::string control = (world.Root() / "volumes.txt").string();
    std::string lines;
    cCorvCore* core = nullptr;
    bool started = false;
};

TEST_F(VolumesUiTest, EjectIsOfferedForAPspAndGreyedForAFolderAndWhileSyncing) {
    // A plain ExtraStick folder: nothing to eject.
    Start();
    ASSERT_TRUE(cSyncManager::Instance()->IsConnected());
    EXPECT_TRUE(EjectGreyed());
    core->Tray().TriggerItem(ID_TRAY_EJECT);
    EXPECT_FALSE(core->IsEjecting());
    core->Shutdown();

    PspVolume("ok");
    core::cConfig::Instance()->SetBool(u"EjectAfterSync", core::kSectionCorvane, true);
    Start();
    EXPECT_TRUE(EjectOffered());
    cSyncManager::Instance()->SetWaitScale(1.0);  // the gathering phase lasts long enough to look
    core->Tray().TriggerItem(ID_TRAY_SYNC_NOW);
    ASSERT_TRUE(PumpUntil([] { return cSyncManager::Instance()->IsBusy(); }));
    EXPECT_TRUE(EjectGreyed());
    cSyncManager::Instance()->SetCancel(true);
    ASSERT_TRUE(PumpUntil([] { return !cSyncManager::Instance()->IsSyncing(); }, 10000));
    EXPECT_TRUE(PumpUntil([&] { return EjectOffered(); }, 2000));
    EXPECT_EQ(Log(), "");  // a cancelled sync ejects nothing, whatever the setting
}

TEST_F(VolumesUiTest, EjectFromTheTrayRunsAsideAndReports) {
    PspVolume("ok");
    Start();
    ASSERT_TRUE(EjectOffered());
    AnswerBoxes();
    core->Tray().TriggerItem(ID_TRAY_EJECT);
    EXPECT_TRUE(core->IsEjecting());
    EXPECT_TRUE(EjectGreyed());  // one eject at a time
    ASSERT_TRUE(PumpUntil([&] { return !core->IsEjecting() && !shown.empty(); }, 10000));
    EXPECT_EQ(Log(), "unmount /dev/fake-psp1\nstop /dev/fake-psp1\n");
    EXPECT_NE(shown.find(u"was ejected: the PSP can be unplugged"), std::u16string::npos);
    EXPECT_EQ(core->LastEjectText(), shown);
    // The window shows the stick as gone.
    EXPECT_EQ(cStatic(core->MainWindow(), IDC_STATUS_TEXT).GetText(), u"No PSP Connected");
    EXPECT_EQ(cStatic(core->StatusWindow(), IDC_STATUS_TEXT).GetText(), shown);
    EXPECT_EQ(core->Tray().State(), kTrayNotConnected);
    EXPECT_FALSE(core->Tray().IsItemEnabled(ID_TRAY_SYNC_NOW));
    EXPECT_TRUE(EjectGreyed());
    // The unmount's own device change keeps saying the PSP may be unplugged.
    fs::remove(stick / "MEMSTICK.IND");
    Send(core->CoreWindow(), WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE);
    EXPECT_EQ(cStatic(core->StatusWindow(), IDC_STATUS_TEXT).GetText(), shown);
}

TEST_F(VolumesUiTest, AFailedEjectFromTheWindowSaysWhyInABox) {
    PspVolume("busy");
    Start();
    ASSERT_TRUE(EjectOffered());
    AnswerBoxes();
    cButton(core->MainWindow(), IDC_EJECT).Click();
    ASSERT_TRUE(PumpUntil([&] { return !shown.empty(); }, 10000));
    EXPECT_NE(shown.find(u"files on it are still open"), std::u16string::npos);
    EXPECT_TRUE(cSyncManager::Instance()->IsConnected());
    EXPECT_TRUE(PumpUntil([&] { return EjectOffered(); }, 2000));  // it may be tried again
}

TEST_F(VolumesUiTest, EjectAfterSyncOnlyWhenTheSyncSucceeded) {
    PspVolume("ok");
    for (bool on : {false, true}) {
        core::cConfig::Instance()->SetBool(u"EjectAfterSync", core::kSectionCorvane, on);
        Start();
        SyncToTheEnd();
        ASSERT_EQ(cSyncManager::Instance()->LastResult(), eSyncResult::kSuccessful);
        // Without the setting nothing comes; with it the eject has to show up.
        PumpUntil([&] { return Log().find("unmount") != std::string::npos; }, on ? 10000 : 500);
        PumpUntil([&] { return !core->IsEjecting(); }, 10000);
        EXPECT_EQ(Log().find("unmount /dev/fake-psp1") != std::string::npos, on) << on;
        core->Shutdown();
        started = false;
    }
}

TEST_F(VolumesUiTest, APresentPspIsMountedOnlyWhenTheSettingIsOn) {
    fs::remove(stick / "MEMSTICK.IND");  // no stick yet: only the volume, not mounted
    fs::path root = world.Root() / "mnt-psp2";
    fs::create_directories(root / "PSP");
    TestWorld::WriteFile(root / "MEMSTICK.IND", "");
    lines = "/dev/fake-psp2\tpsp2\t" + root.string() + "\t0\tok\n";
    TestWorld::WriteFile(control, lines);
    for (bool on : {false, true}) {
        core::cConfig::Instance()->SetBool(u"MountPsp", core::kSectionCorvane, on);
        Start();
        // At start-up and on a device change (a mount elsewhere brings one too).
        Send(core->CoreWindow(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL);
        PumpUntil([&] { return Log().find("mount /dev/fake-psp2") != std::string::npos; }, on ? 5000 : 500);
        PumpUntil([&] { return !core->IsMounting(); }, 5000);
        EXPECT_EQ(Log().find("mount /dev/fake-psp2") != std::string::npos, on) << on;
        core->Shutdown();
        started = false;
    }
}

TEST_F(VolumesUiTest, APspThatCannotBeMountedIsSaidSo) {
    fs::remove(stick / "MEMSTICK.IND");
    lines = "/dev/fake-psp3\tpsp3\t" + (world.Root() / "mnt-psp3").string() + "\t0\tdenied\n";
    TestWorld::WriteFile(control, lines);
    Start();
    ASSERT_NE(core->StatusWindow(), 0u);
    EXPECT_TRUE(PumpUntil(
        [&] {
            return cStatic(core->StatusWindow(), IDC_STATUS_TEXT).GetText() ==
                   u"The PSP /dev/fake-psp3 could not be mounted.";
        },
        5000));
}

}  // namespace
