/*
 * Makes one backup of a save in-process, then runs the command line against it to list, restore
 * and remove it, checking exit code, output and the files on disk. All steps share one temporary
 * world and build on each other: the set stamped 1700000000 serves every later command until the
 * last step removes it. The exit codes separate success (0), a refused, failed or incomplete
 * action (1), a malformed save name (2) and a missing stick (3).
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/Config.h"
#include "media/Backup.h"
#include "platform/Text.h"
#include "sync/SyncManager.h"
#include "tests/support/CliRun.h"
#include "tests/support/ModuleRun.h"
#include "tests/support/TestWorld.h"
#include "tools/sfo/SfoBuilder.h"

using namespace syncing;
using namespace media;

namespace fs = std::filesystem;
using testsupport::RunCli;
using testsupport::TestWorld;

TEST(BackupCliTest, ListsRestoresAndRemovesBackups) {
    TestWorld world;
    fs::path stick = world.Root() / "stick";
    TestWorld::WriteFile(stick / "MEMSTICK.IND", "");
    fs::path save = stick / "PSP/SAVEDATA/ULUS00001";
    TestWorld::WriteFile(save / "PARAM.SFO",
                         sfo::SaveSfo("Space Game", "ULUS00001", "Level 3\r\nBoss", "Slot A"));
    TestWorld::WriteFile(save / "DATA.BIN", "progress");
    TestWorld::WriteFile(world.Home() / ".config/Halvorn/Corvane.ini",
                         "[Corvane]\nExtraStick_0=" + stick.string() + "\nFirstSync=False\n");
    core::cConfig::Instance()->Reload();
    cSyncManager::Instance()->SetDrive(platform::FromUtf8(stick.string()));
    cSyncManager::Instance()->SetConnected(true);
    {
        cSyncBackup module;
        // The set's folder is named after this time, so a fixed clock lets the later commands and
        // BackupSetFolder() address it as 1700000000.
        module.SetClockForTest(1'700'000'000);
        cSyncRun& run = testsupport::ModuleRun();
        module.Load(run);
        module.Prepare(run);
        module.Transfer(run);
        module.Finish(run);
    }

    auto list = RunCli("backups");
    EXPECT_EQ(list.exitCode, 0) << list.output;
    EXPECT_NE(list.output.find("Space Game\n  Slot A\n  Last Backup: "), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("1700000000"), std::string::npos);
    // The line break inside the detail text must not split the listing: "Level 3\r\nBoss" comes
    // out as "Level 3 /Boss".
    EXPECT_NE(list.output.find("Level 3 /Boss"), std::string::npos);

    // With the save gone, its folder can only reappear if the unconfirmed restore wrote something.
    fs::remove_all(save);
    auto refused = RunCli("backups restore ULUS00001");  // no terminal, no --yes
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_NE(refused.output.find("Restore Game Save?"), std::string::npos);
    EXPECT_FALSE(fs::exists(save));

    EXPECT_EQ(RunCli("backups restore ULUS00001 42").exitCode, 1);  // no such set
    EXPECT_EQ(RunCli("backups restore ../x").exitCode, 2);

    // A file where the save's folder belongs: nothing can be copied, and that is no success.
    TestWorld::WriteFile(save, "in the way");
    auto blocked = RunCli("--yes backups restore ULUS00001 1700000000");
    EXPECT_EQ(blocked.exitCode, 1) << blocked.output;
    EXPECT_NE(blocked.output.find("DATA.BIN"), std::string::npos) << blocked.output;
    fs::remove(save);

    // A set entry that is no regular file cannot be copied: the rest arrives, the run says so.
    const fs::path set = fs::path(platform::ToUtf8(BackupSetFolder(u"ULUS00001", 1'700'000'000)));
    ASSERT_EQ(::mkfifo((set / "EXTRA.BIN").c_str(), 0644), 0);
    auto partly = RunCli("--yes backups restore ULUS00001 1700000000");
    EXPECT_EQ(partly.exitCode, 1) << partly.output;
    EXPECT_NE(partly.output.find("EXTRA.BIN"), std::string::npos) << partly.output;
    // Only files that failed are named, so the one that arrived must be absent from the output.
    EXPECT_EQ(partly.output.find("DATA.BIN"), std::string::npos) << partly.output;
    EXPECT_EQ(TestWorld::ReadFile(save / "DATA.BIN"), "progress");
    fs::remove(set / "EXTRA.BIN");
    // A restore leaves existing files alone, so the copy from the partial run has to go or the
    // next check would prove nothing.
    fs::remove_all(save);

    auto restored = RunCli("--yes backups restore ULUS00001 1700000000");
    EXPECT_EQ(restored.exitCode, 0) << restored.output;
    EXPECT_EQ(TestWorld::ReadFile(save / "DATA.BIN"), "progress");

    // Without a stick a restore is refused as such.
    fs::remove(stick / "MEMSTICK.IND");
    EXPECT_EQ(RunCli("--yes backups restore ULUS00001").exitCode, 3);
    // The marker file goes back, so the removal below runs with the stick present again.
    TestWorld::WriteFile(stick / "MEMSTICK.IND", "");

    auto removed = RunCli("--yes backups remove ULUS00001");
    EXPECT_EQ(removed.exitCode, 0) << removed.output;
    EXPECT_FALSE(fs::exists(world.Home() / "Documents/Corvane/Backup/Game Saves/ULUS00001"));
    // Removing a save that has no backups left is a failure, not a silent success.
    EXPECT_EQ(RunCli("--yes backups remove ULUS00001").exitCode, 1);
}
