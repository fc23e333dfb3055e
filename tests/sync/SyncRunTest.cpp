// The settings a run reads once: the keys, sections and defaults the modules have always used,
// so that moving the reader onto another store cannot change what a sync does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/Config.h"
#include "platform/Text.h"
#include "sync/SyncRun.h"
#include "tests/support/TestWorld.h"

using namespace syncing;

namespace fs = std::filesystem;
using testsupport::TestWorld;

namespace {

// Each test gets a fresh fixture, and with it its own TestWorld. A test stores its ini text
// through Settings first and only then calls ReadRunSettings, which takes no arguments and so
// depends on what the shared configuration holds at that moment.
class SyncRunTest : public ::testing::Test {
protected:
    // The configuration is one instance shared by the whole process, so it is reloaded after the
    // write; otherwise a test could still see values loaded earlier.
    void Settings(const std::string& ini) {
        TestWorld::WriteFile(world.Home() / ".config/Halvorn/Corvane.ini", ini);
        core::cConfig::Instance()->Reload();
    }
    TestWorld world;
};

}  // namespace

TEST_F(SyncRunTest, AnEmptyStoreGivesTheDefaults) {
    Settings("");
    const cRunSettings s = ReadRunSettings();
    for (int kind = 0; kind < kModuleCount; ++kind) EXPECT_TRUE(s.syncModule[kind]) << kind;
    EXPECT_EQ(s.firmwareVersion, 2);
    EXPECT_TRUE(s.syncDropboxes);
    EXPECT_EQ(s.organizeMusic, 1);
    EXPECT_EQ(s.sortMusic, 1);
    EXPECT_EQ(s.backupsToKeep, 1);
    EXPECT_TRUE(s.playSyncSound);
    EXPECT_EQ(s.docsFolder, platform::FromUtf8((world.Home() / "Documents").string()));
    EXPECT_TRUE(s.playlists.empty());
    EXPECT_TRUE(s.photoFolders.empty());
    EXPECT_TRUE(s.movies.empty());
    EXPECT_TRUE(s.bookmarkGroups.empty());
}

// Each scalar setting here differs from its default, such as 3 backups against 1, so a key looked
// up under a wrong name or section shows up as a failure.
TEST_F(SyncRunTest, EveryKeyIsReadFromItsSection) {
    const fs::path docs = world.Root() / "docs";
    Settings(
        "[Corvane]\nFirmwareVersion=0\n"
        "[Profile]\nSyncMusic=False\nSyncPhotos=False\nSyncMovies=False\nSyncBookmarks=False\nSyncBackup="
        "False\n"
        "SyncDropboxes=False\nOrganizeMusic=2\nSortMusic=0\nBackupsToKeep=3\nPlaySyncSound=False\n"
        "CorvDocs=" +
        docs.string() +
        "\n"
        "[Music]\nPlaylist_0=Mix\nPlaylist_1=Road Trip\nPlaylist_3=after a gap\n"
        "[Photos]\nPhotoName_0=Holiday\nPhotoPath_0=/pictures/holiday\nPhotoCheck_0=True\n"
        "PhotoName_1=Unticked\n"
        "[Movies]\nMovie_0=M4V00001\n"
        "[Bookmarks]\nBookmark_0=News\nBookmark_1=\nBookmark_2=after an empty one\n");
    const cRunSettings s = ReadRunSettings();
    // All kinds default to on, so a new module kind fails here until its switch is set to False in
    // the text above.
    for (int kind = 0; kind < kModuleCount; ++kind) EXPECT_FALSE(s.syncModule[kind]) << kind;
    EXPECT_EQ(s.firmwareVersion, 0);
    EXPECT_FALSE(s.syncDropboxes);
    EXPECT_EQ(s.organizeMusic, 2);
    EXPECT_EQ(s.sortMusic, 0);
    EXPECT_EQ(s.backupsToKeep, 3);
    EXPECT_FALSE(s.playSyncSound);
    EXPECT_EQ(s.docsFolder, platform::FromUtf8(docs.string()));
    // A numbered list ends at its first missing or empty entry.
    EXPECT_EQ(s.playlists, (std::vector<std::u16string>{u"Mix", u"Road Trip"}));
    // Only the name decides whether a folder is listed: entry 1 has neither path nor check, yet it
    // counts, with an empty path and unchecked. The size is asserted because the lines below index
    // into the list.
    ASSERT_EQ(s.photoFolders.size(), 2u);
    EXPECT_EQ(s.photoFolders[0].name, u"Holiday");
    EXPECT_EQ(s.photoFolders[0].path, u"/pictures/holiday");
    EXPECT_TRUE(s.photoFolders[0].checked);
    EXPECT_EQ(s.photoFolders[1].name, u"Unticked");
    EXPECT_EQ(s.photoFolders[1].path, u"");
    EXPECT_FALSE(s.photoFolders[1].checked);
    EXPECT_EQ(s.movies, std::vector<std::u16string>{u"M4V00001"});
    // Bookmark_1 is present but empty, so the list stops there and Bookmark_2 is not read.
    EXPECT_EQ(s.bookmarkGroups, std::vector<std::u16string>{u"News"});
}
