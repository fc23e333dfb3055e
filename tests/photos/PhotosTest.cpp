/*
 * Runs the photo sync module on real files in a temporary world and compares what ends up under
 * PSP/PHOTO with what the ticked folders hold. A test writes small pictures, stores its folder
 * list with SavePhotoFolders, and Sync then reads that list back from the settings, so the two
 * meet only through the stored configuration. The fitting step is left out here, which is why a
 * picture can be a short text compared byte for byte. The configuration and the sync manager are
 * shared by the whole process, so the fixture reloads the one and points the other at its own
 * stick before each test.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "core/Config.h"
#include "core/LinkList.h"
#include "media/Photos.h"
#include "platform/Text.h"
#include "sync/SyncManager.h"
#include "tests/support/ModuleRun.h"
#include "tests/support/TestWorld.h"

using namespace syncing;
using namespace media;

namespace fs = std::filesystem;
using testsupport::TestWorld;

namespace {

std::u16string U(const fs::path& p) {
    return platform::FromUtf8(p.string());
}

// Every file below folder, as relative paths with their contents.
std::set<std::pair<std::string, std::string>> Tree(const fs::path& folder) {
    // A set, because directory iteration has no fixed order; comparing whole sets reports surplus
    // files as well as missing ones.
    std::set<std::pair<std::string, std::string>> files;
    // The iterator throws on a folder that does not exist, so a missing folder counts as empty.
    // Empty subfolders leave no trace in the result either, and a test that cares about them has
    // to ask fs::exists.
    if (!fs::exists(folder)) return files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files.emplace(fs::relative(e.path(), folder).string(), TestWorld::ReadFile(e.path()));
    return files;
}

class PhotosTest : public ::testing::Test {
protected:
    // The world is a member and so exists before this runs; the reload then drops the settings an
    // earlier test left in memory.
    void SetUp() override {
        stick = world.Root() / "stick";
        TestWorld::WriteFile(stick / "MEMSTICK.IND", "");
        fs::create_directories(stick / "PSP");
        core::cConfig::Instance()->Reload();
        cSyncManager::Instance()->SetDrive(U(stick));
        cSyncManager::Instance()->SetConnected(true);
    }
    void SetFirmware(int version) {
        core::cConfig::Instance()->SetInt(u"FirmwareVersion", core::kSectionCorvane, version);
    }
    void AddFolder(core::cLinkList& list, const char16_t* name, const fs::path& path, bool checked) {
        list.Add(new cPhotosDir(name, U(path).c_str(), checked));
    }
    // The steps build on each other and must keep this order. The module is new on each call, so a
    // second Sync knows of the first only through the settings and the files on the stick.
    // Failures are not checked here; a test that expects some reads them from the sync manager.
    void Sync() {
        cSyncPhotos module;
        cSyncRun& run = testsupport::ModuleRun();
        module.Load(run);
        module.Prepare(run);
        module.Transfer(run);
        module.Finish(run);
    }
    TestWorld world;
    fs::path stick;
};

}  // namespace

// Only the last extension counts, in either case: a.txt.JPG is a picture, a.jpg.txt is not. It
// must match as a whole, so tiffs and jpeg2 fail, and a bare "jpg" without a dot has no extension.
TEST_F(PhotosTest, PictureTypesFollowTheFirmware) {
    struct Case {
        const char16_t* name;
        bool firmware1xx;
        bool firmware2xx;
    } cases[] = {
        {u"a.jpg", true, true},     {u"a.JPEG", true, true},    {u"a.png", false, true},
        {u"a.GIF", false, true},    {u"a.tif", false, true},    {u"a.TIFF", false, true},
        {u"a.bmp", false, true},    {u"a.jpeg2", false, false}, {u"a.jpg.txt", false, false},
        {u"a.txt.JPG", true, true}, {u"jpg", false, false},     {u"a.", false, false},
        {u"a.tiffs", false, false},
    };
    // 0 selects the firmware1xx column; 1 and 2 both select firmware2xx.
    for (int firmware : {0, 1, 2}) {
        SetFirmware(firmware);
        for (const Case& c : cases)
            EXPECT_EQ(IsPhotoFile(c.name), firmware ? c.firmware2xx : c.firmware1xx)
                << platform::ToUtf8(c.name) << " firmware " << firmware;
    }
}

// Only the last extension is rewritten: x.JPG.JPEG becomes x.JPG.jpg, with the inner .JPG and the
// case of the base name kept.
TEST_F(PhotosTest, NamesOnTheStickHaveLowerCaseShortExtensions) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"IMG_0001.JPEG", u"IMG_0001.jpg"}, {u"scan.TIFF", u"scan.tif"}, {u"A.Jpg", u"A.jpg"},
        {u"x.JPG.JPEG", u"x.JPG.jpg"},       {u"noext", u"noext"},        {u"Pic.PNG", u"Pic.png"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(NormalizePhotoName(name), expected) << platform::ToUtf8(name);
}

TEST_F(PhotosTest, StoredListKeepsIndexesAndStopsAtTheFirstGap) {
    fs::path pics = world.Root() / "pics";
    for (const char* f : {"a.jpg", "b.png", "c.txt"}) TestWorld::WriteFile(pics / f, "x");
    fs::create_directories(pics / "sub.jpg");  // a folder is no picture
    // With firmware 1 the PNG counts too, which gives the 2 expected below for a.jpg and b.png;
    // with 0 it would be 1.
    SetFirmware(1);
    {
        core::cLinkList list(true);
        AddFolder(list, u"Holiday", pics, true);
        list.Add(new cPhotosDir(u"NoPath", u"", false));
        list.Add(new cPhotosDir(u"", u"/nowhere", true));  // no name: not written
        AddFolder(list, u"Last", pics, false);
        SavePhotoFolders(list);
    }
    core::cConfig* config = core::cConfig::Instance();
    EXPECT_EQ(config->GetStringCopy(u"PhotoName_1", core::kSectionPhotos, u"-"), u"NoPath");
    EXPECT_EQ(config->GetStringCopy(u"PhotoPath_1", core::kSectionPhotos, u"-"), u"-");
    // Last was added fourth but is stored under index 2: the nameless entry takes no number, since
    // a hole there would hide Last when loading.
    EXPECT_EQ(config->GetStringCopy(u"PhotoName_2", core::kSectionPhotos, u""), u"Last");

    core::cLinkList loaded(true);
    ASSERT_EQ(LoadPhotoFolders(loaded), 3);
    loaded.First();
    auto* first = loaded.CurrentAs<cPhotosDir>();
    EXPECT_EQ(first->m_photoCount, 2u);
    EXPECT_TRUE(first->m_checked);
    loaded.Next();
    EXPECT_EQ(loaded.CurrentAs<cPhotosDir>()->m_photoCount, 0u);
    loaded.Next();
    EXPECT_FALSE(loaded.CurrentAs<cPhotosDir>()->m_checked);

    // A gap hides what follows it.
    config->SetString(u"PhotoName_1", core::kSectionPhotos, u"");
    core::cLinkList again(true);
    // Only index 0 is loaded, although PhotoName_2 is still stored.
    EXPECT_EQ(LoadPhotoFolders(again), 1);
}

TEST_F(PhotosTest, SyncMirrorsTheTickedFoldersIntoAlbums) {
    fs::path one = world.Root() / "one", two = world.Root() / "two", off = world.Root() / "off";
    TestWorld::WriteFile(one / "PHOTO.JPEG", "jpeg-long");
    TestWorld::WriteFile(one / "shot.PNG", "png");
    TestWorld::WriteFile(one / "notes.txt", "text");
    TestWorld::WriteFile(one / "deep" / "inner.jpg", "deep");
    TestWorld::WriteFile(two / "other.jpg", "other");
    TestWorld::WriteFile(off / "hidden.jpg", "hidden");
    // What earlier syncs left: an album no longer ticked and a stray file.
    TestWorld::WriteFile(stick / "PSP/PHOTO/Off/hidden.jpg", "hidden");
    TestWorld::WriteFile(stick / "PSP/PHOTO/Trip/stray.jpg", "stray");
    SetFirmware(1);
    {
        core::cLinkList list(true);
        AddFolder(list, u"Trip", one, true);
        AddFolder(list, u"Trip", two, true);  // same name: one shared album
        AddFolder(list, u"Off", off, false);
        SavePhotoFolders(list);
    }
    Sync();
    // notes.txt is no picture, and deep/inner.jpg is left out because subfolders are not followed.
    // Both source folders share Trip, so neither may clear away the other's files, while
    // stray.jpg, which neither has, must go.
    const std::set<std::pair<std::string, std::string>> expected = {
        {"Trip/PHOTO.jpg", "jpeg-long"}, {"Trip/shot.png", "png"}, {"Trip/other.jpg", "other"}};
    EXPECT_EQ(Tree(stick / "PSP/PHOTO"), expected);
    // Tree lists files only, so an emptied album folder left behind would pass the comparison
    // above.
    EXPECT_FALSE(fs::exists(stick / "PSP/PHOTO/Off"));

    // Firmware 1.xx: the PNG goes.
    SetFirmware(0);
    Sync();
    EXPECT_EQ(Tree(stick / "PSP/PHOTO"), (std::set<std::pair<std::string, std::string>>{
                                             {"Trip/PHOTO.jpg", "jpeg-long"}, {"Trip/other.jpg", "other"}}));
}

// PHOTO.JPEG and PHOTO.jpg both become PHOTO.jpg: the first keeps the name, the other is
// numbered, and a second sync leaves both as they are.
TEST_F(PhotosTest, DoubledExtensionsGetNumberedNames) {
    fs::path pics = world.Root() / "pics";
    TestWorld::WriteFile(pics / "PHOTO.JPEG", "one");
    TestWorld::WriteFile(pics / "PHOTO.jpg", "two");
    {
        core::cLinkList list(true);
        AddFolder(list, u"A", pics, true);
        SavePhotoFolders(list);
    }
    Sync();
    auto tree = Tree(stick / "PSP/PHOTO");
    ASSERT_EQ(tree.size(), 2u);
    std::set<std::string> names, contents;
    // Names and contents are collected apart, so the test does not depend on which of the two
    // pictures gets the plain name.
    for (const auto& [name, bytes] : tree) names.insert(name), contents.insert(bytes);
    EXPECT_EQ(names, (std::set<std::string>{"A/PHOTO.jpg", "A/PHOTO (2).jpg"}));
    EXPECT_EQ(contents, (std::set<std::string>{"one", "two"}));
    // Marked on the stick with their times kept: a sync that copied them again would show.
    for (const auto& [name, bytes] : tree) {
        fs::path path = stick / "PSP/PHOTO" / name;
        // Read before the write below, which changes it.
        auto time = fs::last_write_time(path);
        // Three bytes, just like "one" and "two", so with the time put back neither size nor time
        // gives a reason to copy again.
        TestWorld::WriteFile(path, "###");
        fs::last_write_time(path, time);
    }
    Sync();
    EXPECT_EQ(Tree(stick / "PSP/PHOTO"), (std::set<std::pair<std::string, std::string>>{
                                             {"A/PHOTO.jpg", "###"}, {"A/PHOTO (2).jpg", "###"}}));
}

// A folder name with "*" is that name, never a pattern; only regular pictures are read (a
// FIFO is skipped, a link that leads nowhere and a ticked folder that is gone are failures);
// names reach the stick as valid UTF-8 that FAT takes.
TEST_F(PhotosTest, SourcesAreLiteralRegularFiles) {
    fs::path trip = world.Root() / "Trip*";
    TestWorld::WriteFile(trip / "a.jpg", "a");
    // The single byte E9 is not valid UTF-8 here; on the stick it is replaced by U+FFFD, the bytes
    // EF BF BD expected below.
    TestWorld::WriteFile(trip / "p\xE9.jpg", "latin-1");
    TestWorld::WriteFile(world.Root() / "Trip1/decoy.jpg", "decoy");  // what the pattern would list
    // Opening a FIFO that has no writer blocks, so a sync that tried to read this one would hang.
    ASSERT_EQ(::mkfifo((trip / "pipe.jpg").c_str(), 0644), 0);
    fs::create_symlink(world.Root() / "nowhere.jpg", trip / "gone.jpg");
    fs::create_symlink(trip / "a.jpg", trip / "linked.jpg");  // a link to a picture is read
    {
        core::cLinkList list(true);
        AddFolder(list, u"Trip*", trip, true);
        AddFolder(list, u"Lost", world.Root() / "lost", true);
        SavePhotoFolders(list);
    }
    // The failure list belongs to the shared manager and may still hold entries from an earlier
    // test.
    cSyncManager::Instance()->ClearFailures();
    Sync();
    // FAT does not allow "*" in a name, so the album becomes Trip_; the decoy from Trip1 must not
    // appear in it.
    EXPECT_EQ(Tree(stick / "PSP/PHOTO"),
              (std::set<std::pair<std::string, std::string>>{
                  {"Trip_/a.jpg", "a"}, {"Trip_/linked.jpg", "a"}, {"Trip_/p\xEF\xBF\xBD.jpg", "latin-1"}}));
    std::set<std::u16string> failed;
    for (const cSyncFailure& f : cSyncManager::Instance()->Failures()) failed.insert(f.path);
    EXPECT_EQ(failed, (std::set<std::u16string>{platform::FromNativeName((trip / "gone.jpg").string()),
                                                U(world.Root() / "lost")}));
    cSyncManager::Instance()->ClearFailures();
}

TEST_F(PhotosTest, AlbumNamesThatLeadElsewhereAreRefused) {
    fs::path pics = world.Root() / "pics";
    TestWorld::WriteFile(pics / "a.jpg", "x");
    // Joined to PSP/PHOTO, ".." means PSP, "." means PHOTO itself, "../../escape" lands in the
    // stick's root, and "a/b" is a folder within a folder.
    for (const char16_t* name : {u"..", u".", u"../../escape", u"a/b"}) {
        core::cLinkList list(true);
        AddFolder(list, name, pics, true);
        SavePhotoFolders(list);
        Sync();
        // Looks at the whole of PSP rather than PHOTO alone, because the name ".." would put the
        // picture one level higher.
        EXPECT_TRUE(Tree(stick / "PSP").empty()) << platform::ToUtf8(name);
    }
    EXPECT_FALSE(fs::exists(stick / "escape"));
    EXPECT_FALSE(fs::exists(world.Root() / "escape"));
    // The source folder must still have its one picture, since a sync also deletes files.
    EXPECT_EQ(Tree(world.Root() / "pics").size(), 1u);
}
