// The clean-up walk of the stick and the matching of items to what is there: links are never
// followed, a file is current by its size and time, names meet without regard to letter case,
// names that are not UTF-8 reach the stick as valid UTF-8, and sources that are no regular
// files are never read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Config.h"
#include "media/Bookmarks.h"
#include "media/Movies.h"
#include "media/Music.h"
#include "media/Photos.h"
#include "platform/Text.h"
#include "sync/StickName.h"
#include "sync/SyncManager.h"
#include "sync/SyncModule.h"
#include "tests/support/FaultyFiles.h"
#include "tests/support/ModuleRun.h"
#include "tests/support/TestWorld.h"

using namespace syncing;
using namespace media;

namespace fs = std::filesystem;
using testsupport::TestWorld;

namespace {

std::u16string W(const fs::path& p) {
    return platform::FromNativeName(p.string());
}

// Overwrites every file below folder with as many "#" as it has bytes, keeping its time: a
// sync that copies one of them again brings its contents back.
void Mark(const fs::path& folder) {
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        auto time = fs::last_write_time(e.path());
        TestWorld::WriteFile(e.path(), std::string(fs::file_size(e.path()), '#'));
        fs::last_write_time(e.path(), time);
    }
}

// Every entry below folder (folders end in "/"), with the contents of the files.
std::map<std::string, std::string> Tree(const fs::path& folder) {
    std::map<std::string, std::string> out;
    if (!fs::exists(folder)) return out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        std::string rel = fs::relative(e.path(), folder).string();
        if (e.is_symlink())
            out[rel] = "-> " + fs::read_symlink(e.path()).string();
        else if (e.is_directory())
            out[rel + "/"] = "";
        else
            out[rel] = TestWorld::ReadFile(e.path());
    }
    return out;
}

class StickWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::cConfig::Instance()->Reload();
        core::cConfig::Instance()->SetInt(u"FirmwareVersion", core::kSectionCorvane, 1);
        UseStick(world.Root() / "stick");
        manager->SetCancel(false);
    }
    void TearDown() override {
        manager->SetConnected(false);
        manager->ClearFailures();
    }
    void UseStick(const fs::path& root) {
        stick = root;
        TestWorld::WriteFile(stick / "MEMSTICK.IND", "");
        manager->SetDrive(W(stick));
        manager->SetConnected(true);
        manager->ClearFailures();
    }
    fs::path Drop(const std::string& kind, const std::string& rel, const std::string& bytes) {
        fs::path path = docs / "Corvane/Dropboxes" / kind / rel;
        TestWorld::WriteFile(path, bytes);
        return path;
    }
    static void Run(iSyncModule& module) {
        cSyncRun& run = testsupport::ModuleRun();
        module.Load(run);
        module.Prepare(run);
        module.Transfer(run);
        module.Finish(run);
    }
    void SyncMusic() {
        cSyncMusic music;
        Run(music);
    }
    std::vector<std::u16string> FailedPaths() const {
        std::vector<std::u16string> paths;
        for (const cSyncFailure& f : manager->Failures()) paths.push_back(f.path);
        return paths;
    }

    TestWorld world;
    fs::path docs = world.Home() / "Documents";
    fs::path stick;
    cSyncManager* manager = cSyncManager::Instance();
};

// Items given by hand: source and wanted destination (relative to PSP/MUSIC).
class HandModule : public iSyncModule {
public:
    std::vector<std::pair<std::u16string, std::u16string>> wanted;
    void Load(cSyncRun& run) override {
        SetBasePath(run, u"PSP/MUSIC");
        m_items.DeleteAll();
        for (const auto& [source, destination] : wanted) {
            auto* item = new cDropItem();
            item->SetSource(source.c_str());
            item->SetDestination((std::u16string(GetBasePath()) + u"/" + destination).c_str());
            m_items.Add(item);
        }
    }
    unsigned GetStatusTextId() override { return 0; }
    std::vector<std::u16string> Destinations() {
        std::vector<std::u16string> out;
        const size_t base = std::u16string_view(GetBasePath()).size() + 1;
        for (auto* item : core::Each<iContainer>(Items()))
            out.push_back(std::u16string(item->GetDestination()).substr(base));
        return out;
    }
};

}  // namespace

// A managed folder, or one on the way to it, that is a link to the user's own folder: the
// module neither deletes there nor copies there, and the run records why.
TEST_F(StickWalkTest, ManagedFolderThatIsALinkIsRefused) {
    using Factory = std::function<std::unique_ptr<iSyncModule>()>;
    const Factory music = [] { return std::make_unique<cSyncMusic>(); };
    const Factory photos = [] { return std::make_unique<cSyncPhotos>(); };
    const Factory movies = [] { return std::make_unique<cSyncMovies>(); };
    const Factory bookmarks = [] { return std::make_unique<cSyncBookmarks>(); };
    const struct {
        const char* link;
        Factory make;
    } cases[] = {
        {"PSP", music},
        {"PSP/MUSIC", music},
        {"PSP/PHOTO", photos},
        {"MP_ROOT", movies},
        {"MP_ROOT/101MNV01", movies},
        {"MP_ROOT/100MNV01", movies},
        {"PSP/SYSTEM", bookmarks},
        {"PSP/SYSTEM/BROWSER", bookmarks},
    };
    Drop("Music", "new.mp3", "new");
    Drop("Photos", "new.jpg", "new");
    Drop("Movies", "new.mp4", "new");
    TestWorld::WriteFile(world.Home() / "Favorites/site.url",
                         "[InternetShortcut]\nURL=http://example.com/\n");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        UseStick(world.Root() / ("stick" + std::to_string(++n)));
        fs::path mine = world.Root() / ("mine" + std::to_string(n));
        for (const char* file : {"keep.bin", "MUSIC/keep.bin", "101MNV01/keep.bin", "100MNV01/keep.bin",
                                 "BROWSER/bookmarks.html", "bookmarks.html"})
            TestWorld::WriteFile(mine / file, "mine");
        fs::create_directories(mine / "Empty");
        fs::create_directories(mine / "MUSIC/Empty");
        const auto before = Tree(mine);
        fs::create_directories((stick / c.link).parent_path());
        fs::create_directory_symlink(mine, stick / c.link);

        auto module = c.make();
        Run(*module);
        EXPECT_EQ(Tree(mine), before);
        EXPECT_TRUE(fs::is_symlink(stick / c.link));
        EXPECT_EQ(FailedPaths(), std::vector<std::u16string>{W(stick / c.link)});
    }
}

// Below the managed folder a link is an entry like any other: removed as a link when no item
// wants it, never walked into; a wanted name that is a link becomes a real copy.
TEST_F(StickWalkTest, LinksOnTheStickAreRemovedNeverFollowed) {
    fs::path mine = world.Root() / "mine";
    TestWorld::WriteFile(mine / "Old/keep.mp3", "keep");
    TestWorld::WriteFile(mine / "song.mp3", "user");
    Drop("Music", "a.mp3", "aaaa");
    fs::create_directories(stick / "PSP/MUSIC/Dropbox");
    fs::create_directory_symlink(mine / "Old", stick / "PSP/MUSIC/Old");
    fs::create_symlink(mine / "song.mp3", stick / "PSP/MUSIC/Dropbox/a.mp3");  // same size as the source
    fs::create_symlink(world.Root() / "nowhere", stick / "PSP/MUSIC/Dropbox/dangling.mp3");
    // Left-overs of cut-off copies.
    TestWorld::WriteFile(stick / "PSP/MUSIC/Dropbox/.~corvane-7.part", "part");
    TestWorld::WriteFile(stick / "PSP/MUSIC/Dropbox/.~a.mp3.corvane-part", "part");

    SyncMusic();
    EXPECT_EQ(Tree(mine), (std::map<std::string, std::string>{
                              {"Old/", ""}, {"Old/keep.mp3", "keep"}, {"song.mp3", "user"}}));
    EXPECT_EQ(Tree(stick / "PSP/MUSIC"),
              (std::map<std::string, std::string>{{"Dropbox/", ""}, {"Dropbox/a.mp3", "aaaa"}}));
    EXPECT_TRUE(manager->Failures().empty());
}

// What the clean-up cannot remove (a stick turned read-only) is on the run's list of failures.
TEST_F(StickWalkTest, UnremovableFileIsAFailure) {
    TestWorld::WriteFile(stick / "PSP/MUSIC/Old/unwanted.mp3", "old");
    testsupport::FaultyFiles faulty;
    faulty.ReadOnly(stick.string());
    faulty.Install();
    cSyncMusic music;
    cSyncRun& run = testsupport::ModuleRun();
    music.Load(run);
    music.Prepare(run);
    faulty.Uninstall();
    EXPECT_TRUE(fs::exists(stick / "PSP/MUSIC/Old/unwanted.mp3"));
    ASSERT_EQ(manager->Failures().size(), 1u);
    EXPECT_EQ(manager->Failures()[0].path, W(stick / "PSP/MUSIC/Old/unwanted.mp3"));
}

TEST(SameFileTime, AllowsFatRoundingAndWholeHourShifts) {
    constexpr int64_t s = 1'000'000'000, h = 3600 * s, t = 1'700'000'000 * s;
    const struct {
        int64_t stick;
        bool same;
    } cases[] = {
        {t, true},
        {t + 2 * s, true},
        {t - 2 * s, true},
        {t - 2 * s - 1, false},
        {t + 3 * s, false},
        {t + h, true},
        {t - h + s, true},
        {t + 13 * h + 2 * s, true},
        {t - 13 * h, true},
        {t + 14 * h, false},
        {t + h + 3 * s, false},
        {t + h / 2, false},
        {iContainer::kUnknownTime, false},
    };
    for (const auto& c : cases) EXPECT_EQ(SameFileTime(t, c.stick), c.same) << (c.stick - t) / double(s);
    EXPECT_FALSE(SameFileTime(iContainer::kUnknownTime, t));
}

// A file edited without changing its size reaches the stick; a copy whose time is the
// source's as FAT keeps it (2-second steps, local time after a zone change) stays.
TEST_F(StickWalkTest, CurrentMeansSameSizeAndTime) {
    fs::path edited = Drop("Music", "edited.mp3", "new!");
    fs::path shifted = Drop("Music", "shifted.mp3", "same");
    fs::path rounded = Drop("Music", "rounded.mp3", "same");
    auto onStick = [this](const char* name, const char* bytes, fs::file_time_type time) {
        fs::path path = stick / "PSP/MUSIC/Dropbox" / name;
        TestWorld::WriteFile(path, bytes);
        fs::last_write_time(path, time);
    };
    onStick("edited.mp3", "old!", fs::last_write_time(edited) - std::chrono::seconds(100));
    onStick("shifted.mp3", "SAME",
            fs::last_write_time(shifted) + std::chrono::hours(1) + std::chrono::seconds(1));
    onStick("rounded.mp3", "SAME", fs::last_write_time(rounded) - std::chrono::milliseconds(1500));
    SyncMusic();
    EXPECT_EQ(TestWorld::ReadFile(stick / "PSP/MUSIC/Dropbox/edited.mp3"), "new!");
    EXPECT_EQ(fs::last_write_time(stick / "PSP/MUSIC/Dropbox/edited.mp3"), fs::last_write_time(edited));
    EXPECT_EQ(TestWorld::ReadFile(stick / "PSP/MUSIC/Dropbox/shifted.mp3"), "SAME");
    EXPECT_EQ(TestWorld::ReadFile(stick / "PSP/MUSIC/Dropbox/rounded.mp3"), "SAME");
}

// Two dropbox files meet on one name (a subfolder called Dropbox; a folder in other letters):
// the first keeps it, the next is numbered; later syncs copy nothing again.
TEST_F(StickWalkTest, DestinationsMeetWithoutRegardToCase) {
    Drop("Music", "Song.mp3", "one");
    Drop("Music", "Dropbox/Song.mp3", "two");
    Drop("Music", "dropbox/other.mp3", "three");
    SyncMusic();
    auto tree = Tree(stick / "PSP/MUSIC");
    // One folder for all three, spelled as the first item (in listing order) spells it.
    const std::string folder = tree.count("dropbox/") ? "dropbox/" : "Dropbox/";
    ASSERT_EQ(tree.size(), 4u);
    ASSERT_EQ(tree.count(folder), 1u);
    EXPECT_EQ(tree[folder + "other.mp3"], "three");
    std::set<std::string> numbered{tree[folder + "Song.mp3"], tree[folder + "Song (2).mp3"]};
    EXPECT_EQ(numbered, (std::set<std::string>{"one", "two"}));

    Mark(stick / "PSP/MUSIC");
    const auto marked = Tree(stick / "PSP/MUSIC");
    SyncMusic();
    EXPECT_EQ(Tree(stick / "PSP/MUSIC"), marked);
}

// A file already on the stick under a name in other letters is renamed, not copied again
// (same size and time: its contents, marked here, stay).
TEST_F(StickWalkTest, FileInOtherLettersIsRenamedInPlace) {
    fs::path track = Drop("Music", "Track.mp3", "tune");
    fs::path other = Drop("Music", "Other.mp3", "more");
    auto place = [](const fs::path& source, const fs::path& path) {
        TestWorld::WriteFile(path, "####");
        fs::last_write_time(path, fs::last_write_time(source));
    };
    // Folder and name in other letters, as a case-sensitive file system keeps them apart.
    place(track, stick / "PSP/MUSIC/DROPBOX/TRACK.MP3");
    // One file under two spellings, as a FAT file system sees a name in other letters.
    place(other, stick / "PSP/MUSIC/Dropbox/Other.MP3");
    fs::create_hard_link(stick / "PSP/MUSIC/Dropbox/Other.MP3", stick / "PSP/MUSIC/Dropbox/OTHER.mp3");
    SyncMusic();
    EXPECT_EQ(Tree(stick / "PSP/MUSIC"),
              (std::map<std::string, std::string>{
                  {"Dropbox/", ""}, {"Dropbox/Track.mp3", "####"}, {"Dropbox/Other.mp3", "####"}}));
}

// Items of one source share a destination; the numbers never take a name an item has by
// itself and keep the name within the stick's 255 bytes.
TEST_F(StickWalkTest, NumberedNamesAvoidEveryWantedName) {
    const std::u16string longName = std::u16string(251, u'x') + u".mp3";
    HandModule module;
    module.wanted = {
        {u"/src/1", u"Mix/a.mp3"},       {u"/src/1", u"Mix/a.mp3"},      // one song in two playlists
        {u"/src/2", u"MIX/A.mp3"},       {u"/src/3", u"Mix/a (2).mp3"},  // numbered past "a (2)"
        {u"/src/4", u"mix/.hidden"},     {u"/src/5", u"Mix/.HIDDEN"},    // no extension to keep
        {u"/src/6", u"Mix/" + longName}, {u"/src/7", u"Mix/" + longName},
    };
    cSyncRun& run = testsupport::ModuleRun();
    module.Load(run);
    module.Prepare(run);
    const std::vector<std::u16string> expected = {
        u"Mix/a.mp3",       u"Mix/a.mp3",
        u"Mix/A (3).mp3",   u"Mix/a (2).mp3",
        u"Mix/.hidden",     u"Mix/.HIDDEN (2)",
        u"Mix/" + longName, u"Mix/" + std::u16string(247, u'x') + u" (2).mp3",
    };
    EXPECT_EQ(module.Destinations(), expected);
}

// A name read from disk that is not UTF-8 reaches the stick as valid UTF-8 (U+FFFD for each
// bad byte); such a name left on the stick and not wanted is removed.
TEST_F(StickWalkTest, NamesThatAreNotUtf8AreWrittenAsUtf8) {
    Drop("Music", "caf\xE9.mp3", "latin-1");
    Drop("Music", "B\xFF/x.mp3", "folder");
    TestWorld::WriteFile(stick / "PSP/MUSIC/Dropbox/old\xFF.mp3", "old");
    SyncMusic();
    EXPECT_EQ(Tree(stick / "PSP/MUSIC"),
              (std::map<std::string, std::string>{{"Dropbox/", ""},
                                                  {"Dropbox/caf\xEF\xBF\xBD.mp3", "latin-1"},
                                                  {"B\xEF\xBF\xBD/", ""},
                                                  {"B\xEF\xBF\xBD/x.mp3", "folder"}}));
    Mark(stick / "PSP/MUSIC");
    SyncMusic();
    EXPECT_EQ(TestWorld::ReadFile(stick / "PSP/MUSIC/Dropbox/caf\xEF\xBF\xBD.mp3"), "#######");
}

// Only regular files are taken from a dropbox; one that leads nowhere is a failure. Folder
// names with wildcard characters are read as they are and written as FAT takes them.
TEST_F(StickWalkTest, DropboxTakesRegularFilesByTheirLiteralNames) {
    Drop("Music", "Why?/b.mp3", "why");
    Drop("Music", "a*b.mp3", "star");
    Drop("Music", "Why/decoy.mp3", "decoy");  // a "?" read as a pattern would list this one
    ASSERT_EQ(::mkfifo((docs / "Corvane/Dropboxes/Music/pipe.mp3").c_str(), 0644), 0);
    fs::create_symlink(world.Root() / "nowhere.mp3", docs / "Corvane/Dropboxes/Music/gone.mp3");
    cSyncMusic music;
    cSyncRun& run = testsupport::ModuleRun();
    music.Load(run);
    EXPECT_EQ(music.Items().Count(), 3u);
    EXPECT_EQ(FailedPaths(), std::vector<std::u16string>{W(docs / "Corvane/Dropboxes/Music/gone.mp3")});
    music.Prepare(run);
    music.Transfer(run);
    music.Finish(run);
    EXPECT_EQ(Tree(stick / "PSP/MUSIC"), (std::map<std::string, std::string>{{"Dropbox/", ""},
                                                                             {"Dropbox/a_b.mp3", "star"},
                                                                             {"Why_/", ""},
                                                                             {"Why_/b.mp3", "why"},
                                                                             {"Why/", ""},
                                                                             {"Why/decoy.mp3", "decoy"}}));
}

TEST(StickName, KeepsWhatFatTakesAndReplacesTheRest) {
    EXPECT_EQ(StickName(u"Live: \"Best\" <1|2> a\\b*?"), u"Live_ 'Best' _1_2_ a_b__");
    EXPECT_EQ(StickName(u"tab\there"), u"tab_here");
    EXPECT_EQ(StickName(platform::FromNativeName("caf\xE9")), u"caf\uFFFD");
    EXPECT_EQ(StickName(u"Björk — Jóga (1997) [#1]"), u"Björk — Jóga (1997) [#1]");
    // FAT would drop these ends, and the next sync would not find the name it wrote.
    EXPECT_EQ(StickName(u"Live. . "), u"Live");
    for (const char16_t* nothing : {u"", u".", u"..", u" . "}) EXPECT_EQ(StickName(nothing), u"_");
    // 200 raw bytes become 600 bytes of U+FFFD: cut to 255 before the extension.
    const std::u16string wide = StickName(platform::FromNativeName(std::string(200, '\xE9') + ".mp3"));
    EXPECT_EQ(platform::ToUtf8(wide).size(), 253u);
    EXPECT_EQ(wide, std::u16string(83, u'\uFFFD') + u".mp3");
    EXPECT_EQ(StickName(u"a." + std::u16string(300, u'x')), u"a." + std::u16string(253, u'x'));
    EXPECT_EQ(FoldedName(u"ÀBC Été Ωμ Жук Ÿ"), FoldedName(u"àbc éTÉ ωΜ жУК ÿ"));
    EXPECT_NE(FoldedName(u"a"), FoldedName(u"á"));
}

// A listing with its stats says of every entry what a stat of its whole path says: the
// real file system (relative to the open folder) and the default every other file system
// inherits (one Stat per entry) alike, links followed, a dangling one an error.
TEST(FolderListing, StatsTakenWithTheListingAreEachEntrysOwn) {
    TestWorld world;
    const fs::path folder = world.Root() / "listed";
    TestWorld::WriteFile(folder / "file", "12345");
    fs::last_write_time(folder / "file", fs::file_time_type::clock::now() - std::chrono::hours(30));
    fs::create_directories(folder / "sub");
    fs::create_symlink("file", folder / "to-file");
    fs::create_symlink("sub", folder / "to-sub");
    fs::create_symlink("nowhere", folder / "dangling");
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    testsupport::FaultyFiles faulty;  // not installed: only its inherited listing is used
    for (platform::iFiles* files : {&platform::RealFiles(), static_cast<platform::iFiles*>(&faulty)}) {
        std::vector<platform::cFolderEntry> entries;
        ASSERT_EQ(files->ListFolderStats(folder.string(), entries), 0);
        ASSERT_EQ(entries.size(), 6u);
        for (const platform::cFolderEntry& entry : entries) {
            SCOPED_TRACE(entry.name);
            platform::cFileStat expected;
            EXPECT_EQ(entry.statError,
                      platform::RealFiles().Stat((folder / entry.name).string(), expected, true));
            EXPECT_EQ(entry.stat.type, expected.type);
            EXPECT_EQ(entry.stat.size, expected.size);
            EXPECT_EQ(entry.stat.mtimeSeconds, expected.mtimeSeconds);
            EXPECT_EQ(entry.stat.mtimeNanoseconds, expected.mtimeNanoseconds);
            EXPECT_EQ(entry.stat.inode, expected.inode);
        }
    }
    std::vector<platform::cFolderEntry> plain;
    ASSERT_EQ(platform::RealFiles().ListFolder(folder.string(), plain), 0);
    for (const platform::cFolderEntry& entry : plain)
        EXPECT_EQ(entry.statError, platform::cFolderEntry::kNotAsked);
}

// Thousands of items in folders that differ only in letter case: each is found by its own
// destination and its own source and by nothing else, and a spelling no item has is found
// by neither, though it shares its hash with a wanted one.
TEST_F(StickWalkTest, IndexFindsEachOfThousandsOfItemsByItsOwnPaths) {
    HandModule module;
    for (int i = 0; i < 3000; ++i) {
        const std::u16string n = platform::FromUtf8(std::to_string(i));
        const std::u16string folder =
            (i % 2 ? u"Album" : u"ALBUM") + platform::FromUtf8(std::to_string(i / 2 % 40));
        module.wanted.emplace_back(u"/src/" + n, folder + u"/t" + n + u".mp3");
    }
    cSyncRun& run = testsupport::ModuleRun();
    module.Load(run);
    module.Prepare(run);
    int checked = 0;
    for (auto* item : core::Each<iContainer>(module.Items())) {
        const std::u16string destination = item->GetDestination(), source = item->GetSource();
        // Each folder is spelled as its first item spells it: every other one was moved.
        EXPECT_NE(destination.find(u"/ALBUM"), std::u16string::npos) << platform::ToUtf8(destination);
        EXPECT_EQ(module.FindItem(destination.c_str()), item);
        EXPECT_EQ(module.FindItem(source.c_str()), item);
        std::u16string other = destination;
        other.replace(other.rfind(u"/t") + 1, 1, u"T");  // ".../t12.mp3" -> ".../T12.mp3"
        EXPECT_EQ(module.FindItem(other.c_str()), nullptr);
        ++checked;
    }
    EXPECT_EQ(checked, 3000);
    EXPECT_EQ(module.FindItem(u"/src/3000"), nullptr);
}

// A stick folder of many folders has their listings made ahead, on several threads: every
// folder is still cleaned, current copies stay, links go unfollowed, and a copy in other
// letters is renamed into its wanted folder without being copied again.
TEST_F(StickWalkTest, ManyFoldersAreWalkedAsOne) {
    fs::path mine = world.Root() / "mine";
    TestWorld::WriteFile(mine / "keep.mp3", "user");
    struct SizedModule : HandModule {
        void Load(cSyncRun& run) override {
            HandModule::Load(run);
            for (auto* item : core::Each<iContainer>(Items())) item->SetSize(4);
        }
    } module;
    std::map<std::string, std::string> expected;
    auto place = [](const fs::path& source, const fs::path& path) {
        TestWorld::WriteFile(path, "####");
        fs::last_write_time(path, fs::last_write_time(source));
    };
    for (int i = 0; i < 60; ++i) {
        const std::string folder = "F" + std::to_string(100 + i);
        const fs::path source = world.Root() / "songs" / folder / "s.mp3";
        TestWorld::WriteFile(source, "tune");
        module.wanted.push_back({W(source), platform::FromUtf8(folder + "/s.mp3")});
        const fs::path there = stick / "PSP/MUSIC" / folder;
        expected[folder + "/"] = "";
        expected[folder + "/s.mp3"] = i % 2 == 0 || i % 10 == 5 ? "####" : "tune";
        if (i % 10 == 5) {
            // Only in other letters, folder and name: renamed, not copied.
            place(source, stick / "PSP/MUSIC" / ("f" + folder.substr(1)) / "S.MP3");
            continue;
        }
        if (i % 2 == 0) place(source, there / "s.mp3");  // current: kept as it is
        TestWorld::WriteFile(there / "old.mp3", "old");
        TestWorld::WriteFile(there / "deeper/older.mp3", "old");
        if (i % 7 == 0) fs::create_symlink(mine / "keep.mp3", there / "link.mp3");
    }
    Run(module);
    std::map<std::string, std::string> tree = Tree(stick / "PSP/MUSIC");
    // The folders the walk emptied are the module's to tidy, not the walk's.
    std::erase_if(tree, [](const auto& entry) {
        return entry.second.empty() &&
               (entry.first.find("/deeper/") != std::string::npos || entry.first[0] == 'f');
    });
    EXPECT_EQ(tree, expected);
    EXPECT_EQ(Tree(mine), (std::map<std::string, std::string>{{"keep.mp3", "user"}}));
    EXPECT_TRUE(manager->Failures().empty());
}
