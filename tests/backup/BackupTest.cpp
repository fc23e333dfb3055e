#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "core/Config.h"
#include "media/Backup.h"
#include "platform/Text.h"
#include "sync/SyncManager.h"
#include "tests/backup/SfoBuilder.h"
#include "tests/support/TestWorld.h"

namespace fs = std::filesystem;
using testsupport::SaveSfo;
using testsupport::TestWorld;

namespace {

std::u16string U(const fs::path& p) {
    return platform::FromUtf8(p.string());
}

using Files = std::map<std::string, std::string>;

Files Tree(const fs::path& folder) {
    Files files;
    if (!fs::exists(folder)) return files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files[fs::relative(e.path(), folder).string()] = TestWorld::ReadFile(e.path());
    return files;
}

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        stick = world.Root() / "stick";
        TestWorld::WriteFile(stick / "MEMSTICK.IND", "");
        fs::create_directories(stick / "PSP/SAVEDATA");
        core::cConfig::Instance()->Reload();
        saves = world.Home() / "Documents/Corvane/Backup/Game Saves";
        cSyncManager* manager = cSyncManager::Instance();
        manager->SetDrive(U(stick));
        manager->SetConnected(true);
        manager->SetCancel(false);
    }
    // A save folder on the stick with fixed modification times.
    void PutSave(const std::string& folder, const std::string& directory, const Files& files) {
        fs::path dir = stick / "PSP/SAVEDATA" / folder;
        TestWorld::WriteFile(dir / "PARAM.SFO", SaveSfo("Game " + directory, directory, "Detail\r\nmore"));
        for (const auto& [name, bytes] : files) TestWorld::WriteFile(dir / name, bytes);
        for (const auto& e : fs::directory_iterator(dir)) fs::last_write_time(e.path(), Stamp(0));
    }
    static fs::file_time_type Stamp(int n) {
        return fs::file_time_type(std::chrono::seconds(1'600'000'000 + n));
    }
    void Sync(int32_t time) {
        cSyncBackup module;
        module.SetClockForTest(time);
        module.Load();
        module.Prepare();
        module.Transfer();
        module.Finish();
    }
    fs::path Set(const std::string& directory, int32_t time) {
        return saves / directory / std::to_string(time) / directory;
    }
    TestWorld world;
    fs::path stick, saves;
};

}  // namespace

TEST_F(BackupTest, ChangedSavesAreCopiedWholeIntoANewSet) {
    PutSave("GAME00001", "GAME00001", {{"DATA.BIN", "data-1"}, {"ICON0.PNG", "icon"}});
    PutSave("GAME00002", "GAME00002", {{"DATA.BIN", "other"}});
    fs::create_directories(stick / "PSP/SAVEDATA/NOTASAVE");
    TestWorld::WriteFile(stick / "PSP/SAVEDATA/NOTASAVE/DATA.BIN", "x");
    Sync(1000);
    Files first = Tree(Set("GAME00001", 1000));
    EXPECT_EQ(first.size(), 3u);
    EXPECT_EQ(first["DATA.BIN"], "data-1");
    EXPECT_EQ(fs::last_write_time(Set("GAME00001", 1000) / "DATA.BIN"),
              Stamp(0));  // kept for the next compare
    EXPECT_EQ(Tree(Set("GAME00002", 1000)).size(), 2u);
    EXPECT_FALSE(fs::exists(saves / "NOTASAVE"));

    // Nothing changed: no new set.
    Sync(2000);
    EXPECT_FALSE(fs::exists(saves / "GAME00001/2000"));
    EXPECT_FALSE(fs::exists(saves / "GAME00002/2000"));

    // One file changed: that save goes whole, the other not at all.
    TestWorld::WriteFile(stick / "PSP/SAVEDATA/GAME00001/DATA.BIN", "data-2");
    fs::last_write_time(stick / "PSP/SAVEDATA/GAME00001/DATA.BIN", Stamp(60));
    Sync(3000);
    Files third = Tree(Set("GAME00001", 3000));
    EXPECT_EQ(third.size(), 3u);
    EXPECT_EQ(third["DATA.BIN"], "data-2");
    EXPECT_FALSE(fs::exists(saves / "GAME00002/3000"));
    EXPECT_EQ(Tree(Set("GAME00001", 1000))["DATA.BIN"], "data-1");  // the old set stays
    EXPECT_EQ(Tree(stick / "PSP/SAVEDATA/GAME00001").size(), 3u);   // the stick is only read
}

TEST_F(BackupTest, NewestSetIsTheLargestNumberedFolder) {
    PutSave("GAME00001", "GAME00001", {{"DATA.BIN", "d"}});
    Sync(1000);
    // Folders that are not numbers, or not above 0, are no sets; a bigger number is.
    for (const char* name : {"notes", "0", "-5"}) fs::create_directories(saves / "GAME00001" / name);
    Sync(2000);
    EXPECT_FALSE(fs::exists(saves / "GAME00001/2000"));
    EXPECT_EQ(NewestBackupSet(u"GAME00001"), 1000);
    fs::create_directories(saves / "GAME00001/1500/GAME00001");  // an empty, newer set
    Sync(3000);
    EXPECT_EQ(Tree(Set("GAME00001", 3000)).size(), 2u);
    EXPECT_EQ(BackupSets(u"GAME00001"), (std::vector<int32_t>{1000, 1500, 3000}));
}

TEST_F(BackupTest, TheSaveIsNamedByItsParamSfo) {
    // Folder A names B: backed up under B, its files read from the folder of that name.
    PutSave("FOLDER_A", "FOLDER_B", {{"DATA.BIN", "from-a"}});
    fs::create_directories(stick / "PSP/SAVEDATA/FOLDER_B");
    TestWorld::WriteFile(stick / "PSP/SAVEDATA/FOLDER_B/DATA.BIN", "from-b");
    TestWorld::WriteFile(stick / "PSP/SAVEDATA/FOLDER_B/PARAM.SFO", SaveSfo("Game", "FOLDER_B"));
    Sync(1000);
    EXPECT_FALSE(fs::exists(saves / "FOLDER_A"));
    EXPECT_EQ(Tree(Set("FOLDER_B", 1000))["DATA.BIN"], "from-b");
}

TEST_F(BackupTest, HostileSaveDirectoriesWriteNothing) {
    const char* names[] = {"", ".", "..", "../../../outside", "a/b", "..\\x", "/abs"};
    int i = 0;
    for (const char* name : names) {
        fs::path dir = stick / "PSP/SAVEDATA" / ("HOSTILE" + std::to_string(i++));
        TestWorld::WriteFile(dir / "PARAM.SFO", SaveSfo("Evil", name));
        TestWorld::WriteFile(dir / "DATA.BIN", "evil");
    }
    Files stickBefore = Tree(stick);
    Sync(1000);
    EXPECT_FALSE(fs::exists(world.Home() / "Documents/Corvane/Backup"));
    EXPECT_FALSE(fs::exists(world.Root() / "outside"));
    EXPECT_EQ(Tree(stick), stickBefore);

    cSyncBackup module;
    for (const char16_t* name : {u"", u".", u"..", u"../x", u"a/b"}) {
        EXPECT_FALSE(module.Restore(name, 1000));
        EXPECT_FALSE(module.RemoveBackups(name));
    }
}

TEST_F(BackupTest, OldSetsBeyondTheKeptNumberAreRemoved) {
    PutSave("GAME00001", "GAME00001", {{"DATA.BIN", "d"}});
    PutSave("GAME00002", "GAME00002", {{"DATA.BIN", "d"}});
    // Twelve older sets of save 1, eleven of save 2 that this sync does not touch.
    for (int n = 1; n <= 12; ++n) fs::create_directories(Set("GAME00001", n));
    for (int n = 1; n <= 11; ++n) fs::create_directories(Set("GAME00002", n));
    Sync(5000);  // save 2 changes too, so both save get a set; then keep the last 10
    EXPECT_EQ(BackupSets(u"GAME00001"), (std::vector<int32_t>{4, 5, 6, 7, 8, 9, 10, 11, 12, 5000}));
    EXPECT_EQ(BackupSets(u"GAME00002").size(), 10u);

    // "All" keeps every set.
    core::cConfig::Instance()->SetInt(u"BackupsToKeep", core::kSectionProfile, 0);
    for (int n = 1; n <= 3; ++n) fs::create_directories(Set("GAME00001", n));
    TestWorld::WriteFile(stick / "PSP/SAVEDATA/GAME00001/DATA.BIN", "changed");
    Sync(6000);
    EXPECT_EQ(BackupSets(u"GAME00001").size(), 14u);
}

TEST_F(BackupTest, RestoreRecreatesADeletedSaveAndLeavesExistingFiles) {
    PutSave("GAME00001", "GAME00001", {{"DATA.BIN", "saved"}, {"ICON0.PNG", "icon"}});
    Sync(1000);
    Files backedUp = Tree(stick / "PSP/SAVEDATA/GAME00001");
    fs::remove_all(stick / "PSP/SAVEDATA/GAME00001");

    cSyncBackup module;
    module.SetClockForTest(2000);
    EXPECT_TRUE(module.Restore(u"GAME00001", 1000));
    EXPECT_EQ(Tree(stick / "PSP/SAVEDATA/GAME00001"), backedUp);

    // Over an existing save: the file there stays as it is, the missing one comes back; the
    // changed save is backed up first.
    TestWorld::WriteFile(stick / "PSP/SAVEDATA/GAME00001/DATA.BIN", "newer");
    fs::remove(stick / "PSP/SAVEDATA/GAME00001/ICON0.PNG");
    cSyncBackup again;
    again.SetClockForTest(3000);
    EXPECT_TRUE(again.Restore(u"GAME00001", 1000));
    Files now = Tree(stick / "PSP/SAVEDATA/GAME00001");
    EXPECT_EQ(now["DATA.BIN"], "newer");
    EXPECT_EQ(now["ICON0.PNG"], "icon");
    EXPECT_EQ(Tree(Set("GAME00001", 3000))["DATA.BIN"], "newer");

    EXPECT_FALSE(again.Restore(u"GAME00001", 1234));  // no such set
    cSyncManager::Instance()->SetConnected(false);
    EXPECT_FALSE(again.Restore(u"GAME00001", 1000));
}

TEST_F(BackupTest, RemoveBackupsDeletesOnlyThatSave) {
    PutSave("GAME00001", "GAME00001", {{"DATA.BIN", "d"}});
    PutSave("GAME00002", "GAME00002", {{"DATA.BIN", "d"}});
    Sync(1000);
    cSyncBackup module;
    EXPECT_TRUE(module.RemoveBackups(u"GAME00001"));
    EXPECT_FALSE(fs::exists(saves / "GAME00001"));
    EXPECT_TRUE(fs::exists(Set("GAME00002", 1000) / "DATA.BIN"));
    EXPECT_TRUE(fs::exists(stick / "PSP/SAVEDATA/GAME00001/DATA.BIN"));
}
