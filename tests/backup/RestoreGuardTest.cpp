// A restore writes only to the stick it was asked for: a stick that is gone without the
// program having noticed (a lazy unmount leaves the bare mount point) gets nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/Config.h"
#include "media/Backup.h"
#include "platform/Text.h"
#include "sync/SyncManager.h"
#include "tests/support/FaultyFiles.h"
#include "tests/support/ModuleRun.h"
#include "tests/support/TestWorld.h"
#include "tools/sfo/SfoBuilder.h"

using namespace syncing;
using namespace media;

namespace fs = std::filesystem;

namespace {

// A restore as the Restore page and corvane-cli start one: in a run of its own, refused while
// a sync runs or without a stick.
bool RestoreNow(cSyncBackup& module, const char16_t* save, int32_t backupTime) {
    std::unique_ptr<cSyncRun> run = cSyncManager::Instance()->RunForRestore();
    return run && module.Restore(*run, save, backupTime);
}

}  // namespace
using testsupport::TestWorld;

TEST(RestoreGuardTest, NothingIsWrittenOnceTheStickIsGone) {
    TestWorld world;
    fs::path stick = world.Root() / "stick", leftBehind = world.Root() / "mount-point";
    TestWorld::WriteFile(stick / "MEMSTICK.IND", "");
    fs::path save = stick / "PSP/SAVEDATA/GAME00001";
    TestWorld::WriteFile(save / "PARAM.SFO", sfo::SaveSfo("Game", "GAME00001", "Detail"));
    TestWorld::WriteFile(save / "DATA.BIN", "saved");
    fs::create_directories(leftBehind);
    core::cConfig::Instance()->Reload();
    cSyncManager* manager = cSyncManager::Instance();
    manager->SetDrive(platform::FromUtf8(stick.string()));
    manager->SetConnected(true);
    manager->SetCancel(false);
    cSyncBackup first;
    first.SetClockForTest(1000);
    cSyncRun& run = testsupport::ModuleRun();
    first.Load(run);
    first.Prepare(run);
    first.Transfer(run);
    first.Finish(run);
    fs::remove_all(save);

    testsupport::FaultyFiles files;
    files.VanishAfter(stick.string(), 0, leftBehind.string());
    files.Install();
    cSyncBackup restore;
    restore.SetClockForTest(2000);
    EXPECT_FALSE(RestoreNow(restore, u"GAME00001", 1000));
    files.Uninstall();
    EXPECT_TRUE(fs::is_empty(leftBehind));
    EXPECT_FALSE(fs::exists(save));

    // With the stick back, the same restore puts the save back.
    manager->SetCancel(false);
    EXPECT_TRUE(RestoreNow(restore, u"GAME00001", 1000));
    EXPECT_EQ(TestWorld::ReadFile(save / "DATA.BIN"), "saved");
    manager->SetConnected(false);
}
