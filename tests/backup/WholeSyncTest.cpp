/*
 * Runs the sync manager inside the test process with the media modules registered, and checks what
 * one complete run leaves on the stick, in the backup folder and in the list of failures. Each
 * test first lays out a stick and a settings file in a TestWorld, then reloads the configuration,
 * sets the drive and marks it connected, and only then starts the run. StartSync just begins the
 * work, so WaitForSync has to come before any result is looked at. The configuration and the
 * manager are singletons shared by the tests, which is why each test sets them up again.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/LinkList.h"
#include "media/Backup.h"
#include "media/Modules.h"
#include "media/Photos.h"
#include "platform/Text.h"
#include "sync/SyncManager.h"
#include "tests/support/FaultyFiles.h"
#include "tests/support/TestWorld.h"
#include "tools/sfo/SfoBuilder.h"

using namespace syncing;
using namespace media;

namespace fs = std::filesystem;
using testsupport::TestWorld;

// One whole sync through the sync run: photos, bookmarks and game saves side by side.
TEST(WholeSyncTest, PhotosBookmarksAndSavesInOneRun) {
    TestWorld world;
    fs::path stick = world.Root() / "stick";
    TestWorld::WriteFile(stick / "MEMSTICK.IND", "");
    fs::create_directories(stick / ".corvane");
    TestWorld::WriteFile(stick / "PSP/SAVEDATA/ULUS00001/PARAM.SFO", sfo::SaveSfo("Game", "ULUS00001"));
    TestWorld::WriteFile(stick / "PSP/SAVEDATA/ULUS00001/DATA.BIN", "save");
    TestWorld::WriteFile(world.Root() / "pics/Beach.JPEG", "beach");
    TestWorld::WriteFile(world.Home() / "Favorites/Home.url",
                         "[InternetShortcut]\nURL=http://home.example/\n");
    // FirstSync=False stands for a first sync that was already accepted, so the run needs no
    // answer. Music and movies are switched off because this world has none, and Bookmark_0
    // chooses the top-level shortcut Home.url by its name without the extension.
    TestWorld::WriteFile(world.Home() / ".config/Halvorn/Corvane.ini",
                         "[Corvane]\nFirstSync=False\n[Profile]\nSyncMusic=False\nSyncMovies=False\n"
                         "[Bookmarks]\nBookmark_0=Home\n");
    // The settings singleton may still hold the values of an earlier test's world, so it is read
    // again after the new file is in place and before anything uses it.
    core::cConfig::Instance()->Reload();
    {
        core::cLinkList folders(true);
        folders.Add(
            new cPhotosDir(u"Holiday", platform::FromUtf8((world.Root() / "pics").string()).c_str(), true));
        SavePhotoFolders(folders);
    }
    RegisterMediaModules();
    cSyncManager* manager = cSyncManager::Instance();
    // A scale of 0 takes the pauses out of the run, so the test does not wait for them.
    manager->SetWaitScale(0);
    manager->SetDrive(platform::FromUtf8(stick.string()));
    manager->SetConnected(true);
    // A backup set is named by its time in seconds. Taking the clock before the start and again
    // after the run gives a range the set must fall in, whatever the run's speed.
    const int32_t before = static_cast<int32_t>(std::time(nullptr));
    ASSERT_TRUE(manager->StartSync());
    manager->WaitForSync();
    ASSERT_FALSE(manager->IsCancelled());

    // The photo lands in a folder with the name given to cPhotosDir, not that of the source folder
    // "pics", and its extension JPEG becomes jpg.
    EXPECT_EQ(TestWorld::ReadFile(stick / "PSP/PHOTO/Holiday/Beach.jpg"), "beach");
    std::string html = TestWorld::ReadFile(stick / "PSP/SYSTEM/BROWSER/bookmarks.html");
    EXPECT_NE(html.find("<A HREF=\"http://home.example/\""), std::string::npos);
    int32_t set = NewestBackupSet(u"ULUS00001");
    EXPECT_GE(set, before);
    EXPECT_LE(set, static_cast<int32_t>(std::time(nullptr)));
    EXPECT_EQ(
        TestWorld::ReadFile(fs::path(platform::ToUtf8(BackupSetFolder(u"ULUS00001", set))) / "DATA.BIN"),
        "save");
}

// A save file the stick cannot give back makes no set, and the run lists it as not copied.
TEST(WholeSyncTest, AnUnreadableSaveIsAFailureOfTheRun) {
    TestWorld world;
    fs::path stick = world.Root() / "stick";
    TestWorld::WriteFile(stick / "MEMSTICK.IND", "");
    fs::create_directories(stick / ".corvane");
    const fs::path save = stick / "PSP/SAVEDATA/ULUS00001";
    TestWorld::WriteFile(save / "PARAM.SFO", sfo::SaveSfo("Game", "ULUS00001"));
    TestWorld::WriteFile(save / "DATA.BIN", "save");
    TestWorld::WriteFile(world.Home() / ".config/Halvorn/Corvane.ini",
                         "[Corvane]\nFirstSync=False\n[Profile]\nSyncMusic=False\nSyncMovies=False\n"
                         "SyncPhotos=False\nSyncBookmarks=False\n");
    core::cConfig::Instance()->Reload();
    RegisterMediaModules();
    cSyncManager* manager = cSyncManager::Instance();
    manager->SetWaitScale(0);
    manager->SetDrive(platform::FromUtf8(stick.string()));
    manager->SetConnected(true);
    // The fault is limited to DATA.BIN: PARAM.SFO stays readable, so the save is recognised as one
    // and the backup fails while copying. The faults stay installed until WaitForSync returns, as
    // the reads happen during the run.
    testsupport::FaultyFiles files;
    files.FailReads((save / "DATA.BIN").string(), EIO);
    files.Install();
    ASSERT_TRUE(manager->StartSync());
    manager->WaitForSync();
    files.Uninstall();

    // One unreadable file gives one failure that names it. The files that could be read must not
    // remain as a partial set, because a restore would take that for a complete backup.
    std::vector<cSyncFailure> failures = manager->Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(platform::ToUtf8(failures[0].path).find("DATA.BIN"), std::string::npos);
    EXPECT_TRUE(BackupSets(u"ULUS00001").empty());
    EXPECT_TRUE(BackedUpSaves().empty());
}
