/*
 * Checks how .url shortcuts under ~/Favorites become collections, how a choice among them is
 * stored, and what one run of the bookmarks module then leaves on the stick and in
 * Documents/Corvane. Every test here gets its own TestWorld, and all but the last two assertions
 * of that path run in this process; the closing test runs the command line program on the same
 * world. The usual order is to write shortcuts, choose collections, sync, and compare the file on
 * the stick. The configuration and the sync manager are singletons shared by all tests, so the
 * fixture points both at the new world before anything else.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/Config.h"
#include "media/Bookmarks.h"
#include "platform/Text.h"
#include "sync/SyncManager.h"
#include "tests/bookmarks/BookmarksModule.h"
#include "tests/support/CliRun.h"
#include "tests/support/FaultyFiles.h"
#include "tests/support/ModuleRun.h"
#include "tests/support/TestWorld.h"

using namespace syncing;
using namespace media;

namespace fs = std::filesystem;
using testsupport::BookmarkLine;
using testsupport::kBookmarksFooter;
using testsupport::kBookmarksHeader;
using testsupport::TestWorld;

namespace {

// Plain values copied out of a cBookmarksGroup, so that a test can compare a whole list in one
// EXPECT_EQ after the loader's list is gone.
struct Group {
    std::string name;
    uint32_t count;
    bool single;
    bool checked;
    bool operator==(const Group&) const = default;
};

class BookmarksTest : public ::testing::Test {
protected:
    void SetUp() override {
        favorites = world.Home() / "Favorites";
        stick = world.Root() / "stick";
        TestWorld::WriteFile(stick / "MEMSTICK.IND", "");
        // The configuration object outlives a test. Without a reload it could still hold the
        // collections chosen in the previous world.
        core::cConfig::Instance()->Reload();
        cSyncManager::Instance()->SetDrive(platform::FromUtf8(stick.string()));
        cSyncManager::Instance()->SetConnected(true);
    }
    void Shortcut(const fs::path& relative, const std::string& url) {
        // BASEURL=x comes first on purpose: it contains the text "URL=x", so a reader that merely
        // searched for "URL=" would return x instead of the address in the later section.
        TestWorld::WriteFile(favorites / relative,
                             "[DEFAULT]\r\nBASEURL=x\r\n[InternetShortcut]\r\nURL=" + url + "\r\n");
    }
    // News (3, one of them in News/Local), Tools (2) and Home.url.
    void MakeFavorites() {
        Shortcut("News/Daily.url", "http://daily.example/");
        Shortcut("News/Weekly.url", "http://weekly.example/");
        Shortcut("News/Local/Town.url", "http://town.example/");
        // Has a URL line like the others, but its name has no .url, so News must still count 3.
        Shortcut("News/readme.txt", "not a shortcut");
        Shortcut("Tools/Search.url", "http://search.example/");
        Shortcut("Tools/Maps.url", "http://maps.example/");
        Shortcut("Home.url", "http://home.example/");
        TestWorld::WriteFile(favorites / "desktop.ini", "x");
    }
    std::vector<Group> Groups() {
        core::cLinkList list(true);
        cBookmarksLoader().LoadGroups(list);
        std::vector<Group> groups;
        for (auto* g : core::Each<cBookmarksGroup>(list))
            groups.push_back({platform::ToUtf8(g->m_name.View()), g->m_count, g->m_single, g->m_checked});
        // Folder order is up to the file system, so the groups are put in byte order of their
        // names: "Star*" comes before "Starry" because '*' is less than 'r'.
        std::sort(groups.begin(), groups.end(),
                  [](const Group& a, const Group& b) { return a.name < b.name; });
        return groups;
    }
    void Choose(std::initializer_list<const char16_t*> names) { testsupport::ChooseBookmarks(names); }
    void Sync() { testsupport::SyncBookmarksModule(); }
    std::string StickFile() { return TestWorld::ReadFile(stick / "PSP/SYSTEM/BROWSER/bookmarks.html"); }
    TestWorld world;
    fs::path favorites, stick;
};

// The bookmark lines of a file, sorted: the search order of a folder is the file system's.
std::vector<std::string> SortedLines(const std::string& file) {
    EXPECT_EQ(file.substr(0, kBookmarksHeader.size()), kBookmarksHeader);
    EXPECT_TRUE(file.ends_with(kBookmarksFooter));
    std::vector<std::string> lines;
    size_t at = kBookmarksHeader.size();
    // Each piece keeps its newline, just as BookmarkLine ends with one. The footer has none, so
    // the search fails there and leaves at on the footer's first character; the comparison below
    // then shows that nothing else follows the last bookmark.
    for (size_t end; (end = file.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(file.substr(at, end + 1 - at));
    EXPECT_EQ(file.substr(at), kBookmarksFooter);
    // All lines start with the same text up to the address, so this sorts by URL first and not by
    // title.
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace

TEST_F(BookmarksTest, CollectionsAreFoldersAndTopLevelShortcuts) {
    MakeFavorites();
    Choose({u"News", u"home"});  // letter case counts
    // Choosing "home" leaves Home unchecked. News counts 3 because the shortcut in News/Local
    // belongs to it, and Tools is listed although nobody chose it.
    EXPECT_EQ(Groups(), (std::vector<Group>{
                            {"Home", 1, true, false}, {"News", 3, false, true}, {"Tools", 2, false, false}}));
}

TEST_F(BookmarksTest, ChosenCollectionsAreWrittenFlatToTheStick) {
    MakeFavorites();
    Choose({u"News", u"Home", u"Gone"});  // a chosen collection that no longer exists is skipped
    TestWorld::WriteFile(stick / "PSP/SYSTEM/BROWSER/other.dat", "user file");
    Sync();
    std::string file = StickFile();
    // The sync leaves a copy on the computer too, and the two must match byte for byte.
    EXPECT_EQ(file, TestWorld::ReadFile(world.Home() / "Documents/Corvane/bookmarks.html"));
    EXPECT_EQ(
        SortedLines(file),
        (std::vector<std::string>{
            BookmarkLine("Daily", "http://daily.example/"), BookmarkLine("Home", "http://home.example/"),
            BookmarkLine("Town", "http://town.example/"), BookmarkLine("Weekly", "http://weekly.example/")}));
    // Home is its own group, so it follows every News line.
    EXPECT_TRUE(file.ends_with(BookmarkLine("Home", "http://home.example/") + kBookmarksFooter) ||
                file.find(BookmarkLine("Home", "http://home.example/")) == kBookmarksHeader.size());
    // A sync that writes bookmarks replaces the contents of the BROWSER folder, so a foreign file
    // in it goes. When there is nothing to sync it stays, as WithoutFavoritesTheStickIsLeftAlone
    // shows.
    EXPECT_FALSE(fs::exists(stick / "PSP/SYSTEM/BROWSER/other.dat"));
}

// Unchanged bookmarks leave both copies as they are: a second sync writes nothing to the stick.
TEST_F(BookmarksTest, UnchangedBookmarksAreNotWrittenAgain) {
    MakeFavorites();
    Choose({u"News"});
    Sync();
    fs::path onStick = stick / "PSP/SYSTEM/BROWSER/bookmarks.html";
    fs::path copy = world.Home() / "Documents/Corvane/bookmarks.html";
    struct stat stickBefore {
    }, copyBefore{};
    ASSERT_EQ(::stat(onStick.c_str(), &stickBefore), 0);
    ASSERT_EQ(::stat(copy.c_str(), &copyBefore), 0);
    Sync();
    struct stat stickAfter {
    }, copyAfter{};
    ASSERT_EQ(::stat(onStick.c_str(), &stickAfter), 0);
    ASSERT_EQ(::stat(copy.c_str(), &copyAfter), 0);
    // Writing a new file and renaming it over the old one would change the inode number, even with
    // the same bytes in it. Comparing contents could not tell that from leaving the file alone.
    EXPECT_EQ(stickAfter.st_ino, stickBefore.st_ino);
    EXPECT_EQ(copyAfter.st_ino, copyBefore.st_ino);
    Shortcut("News/Extra.url", "http://extra.example/");  // a change does reach the stick
    Sync();
    EXPECT_NE(StickFile().find("http://extra.example/"), std::string::npos);
}

// A "<" or a quote in a title or URL would end the PSP browser's tag early: they go in as
// entities, and the rest as it is.
TEST_F(BookmarksTest, TitlesAndUrlsAreEscaped) {
    // The name and address hold each character that needs an entity, next to a two-byte UTF-8
    // letter that must come through unchanged.
    Shortcut("Misc/Caf\xC3\xA9 & <Bar>.url", "http://x.example/?a=1&b=<2>\"");
    // Still counts as a shortcut: the title is what stands before .url, so this becomes "notes".
    Shortcut("Misc/notes.url.txt", "http://notes.example/");
    // A shortcut without a URL line is not dropped; it gives a bookmark with an empty address.
    TestWorld::WriteFile(favorites / "Misc/nourl.url", "[InternetShortcut]\nIconIndex=0\n");
    // The address has 7 + 400 = 407 characters and is cut to 255, which is why 7 + 248 are
    // expected below.
    Shortcut("Misc/long.url", "http://" + std::string(400, 'a'));
    Choose({u"Misc"});
    Sync();
    std::vector<std::string> expected = {
        BookmarkLine("Caf\xC3\xA9 &amp; &lt;Bar&gt;", "http://x.example/?a=1&amp;b=&lt;2&gt;&quot;"),
        BookmarkLine("long", "http://" + std::string(248, 'a')),
        BookmarkLine("notes", "http://notes.example/"), BookmarkLine("nourl", "")};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(SortedLines(StickFile()), expected);
}

TEST_F(BookmarksTest, NothingChosenGivesHeaderAndFooterOnly) {
    MakeFavorites();
    Sync();
    EXPECT_EQ(StickFile(), kBookmarksHeader + kBookmarksFooter);
    // The header has 265 bytes and the footer 8, so a change to either text shows up here even if
    // the constants were changed along with it.
    EXPECT_EQ(StickFile().size(), 273u);
}

TEST_F(BookmarksTest, WithoutFavoritesTheStickIsLeftAlone) {
    // The usual case on Linux: no ~/Favorites. The PSP's own bookmarks stay on the stick.
    TestWorld::WriteFile(stick / "PSP/SYSTEM/BROWSER/bookmarks.html", "the psp's own");
    TestWorld::WriteFile(stick / "PSP/SYSTEM/BROWSER/other.dat", "user file");
    Sync();
    EXPECT_EQ(StickFile(), "the psp's own");
    EXPECT_TRUE(fs::exists(stick / "PSP/SYSTEM/BROWSER/other.dat"));
    // No copy is made on the computer either: the module stops before writing anything.
    EXPECT_FALSE(fs::exists(world.Home() / "Documents/Corvane/bookmarks.html"));
    EXPECT_TRUE(Groups().empty());
}

TEST_F(BookmarksTest, ACopyThatCannotBeWrittenNeverReachesTheStick) {
    // The computer's disk fills up, or refuses writes, while the copy is written: the stick
    // keeps the file it has, and no half-written copy stays under the final name.
    MakeFavorites();
    Choose({u"News", u"Tools", u"Home"});
    const fs::path docs = world.Home() / "Documents/Corvane";
    // The folder has to exist beforehand, so that the fault hits the writing of the file and the
    // directory listing below has something to open.
    fs::create_directories(docs);
    for (bool full : {true, false}) {
        SCOPED_TRACE(full ? "full" : "read-only");
        // Put back in each pass, so the second does not depend on what the first left.
        TestWorld::WriteFile(stick / "PSP/SYSTEM/BROWSER/bookmarks.html", "the psp's own");
        testsupport::FaultyFiles faults;
        if (full)
            faults.FillAfter(docs.string(), 300);
        else
            faults.ReadOnly(docs.string());
        // Installed around the sync alone; the test's own writes and checks must not run into the
        // faults.
        faults.Install();
        Sync();
        faults.Uninstall();
        EXPECT_EQ(StickFile(), "the psp's own");
        EXPECT_FALSE(fs::exists(docs / "bookmarks.html"));
        // Looks for any entry at all, so a temporary file left under another name fails the test
        // too.
        for (const auto& e : fs::directory_iterator(docs)) ADD_FAILURE() << "left behind: " << e.path();
    }
    Sync();  // room again: the whole file goes
    // Three links from News, two from Tools and one from Home.
    EXPECT_EQ(SortedLines(StickFile()).size(), 6u);
}

TEST_F(BookmarksTest, NamesAreLiteralAndOnlyRegularShortcutsAreRead) {
    // A folder named with a wildcard character is that folder, not a pattern; a FIFO named
    // like a shortcut is never opened (a read of it would wait for a writer forever).
    Shortcut("What?/Answer.url", "http://answer.example/");
    // These neighbours show up a name used as a pattern: "Star*.url" would match Starry.url as
    // well, and choosing "Star*" would then bring in its link.
    Shortcut("Whatnot/Other.url", "http://other.example/");
    Shortcut("Star*.url", "http://star.example/");
    Shortcut("Starry.url", "http://starry.example/");
    fs::create_directories(favorites / "What?");
    ASSERT_EQ(::mkfifo((favorites / "What?/Pipe.url").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((favorites / "Top.url").c_str(), 0644), 0);
    Choose({u"What?", u"Star*", u"Top"});
    // Neither FIFO counts: What? has 1 link and not 2, and Top is no collection even though it was
    // chosen.
    EXPECT_EQ(Groups(), (std::vector<Group>{{"Star*", 1, true, true},
                                            {"Starry", 1, true, false},
                                            {"What?", 1, false, true},
                                            {"Whatnot", 1, false, false}}));
    Sync();
    EXPECT_EQ(SortedLines(StickFile()),
              (std::vector<std::string>{BookmarkLine("Answer", "http://answer.example/"),
                                        BookmarkLine("Star*", "http://star.example/")}));
}

TEST_F(BookmarksTest, LinksBackUpTheTreeDoNotLoopForever) {
    Shortcut("Loop/a.url", "http://a.example/");
    // The target is relative to the folder holding the link, so Loop/up is Favorites itself, and
    // a.url turns up again as Loop/up/Loop/a.url and so on at every level.
    fs::create_directory_symlink("..", favorites / "Loop/up");
    Choose({u"Loop"});
    std::vector<Group> groups = Groups();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_GT(groups[0].count, 1u);  // the link is followed, but only so deep
    Sync();
    EXPECT_GT(StickFile().size(), kBookmarksHeader.size());
}

TEST_F(BookmarksTest, CliListsAndChoosesCollections) {
    MakeFavorites();
    auto chosen = testsupport::RunCli("bookmarks choose News Home");
    EXPECT_EQ(chosen.exitCode, 0) << chosen.output;
    // An unknown name is refused, and the listing below shows that the earlier choice of News and
    // Home survived it.
    EXPECT_EQ(testsupport::RunCli("bookmarks choose Nope").exitCode, 1);
    auto list = testsupport::RunCli("bookmarks");
    EXPECT_EQ(list.exitCode, 0);
    // Rows are looked up one at a time because their order is not fixed. The columns are mark and
    // name, number of links, kind and source, with tabs between.
    for (const char* row : {"[x] News\t3\tfolder\tFavorites\n", "[x] Home\t1\tlink\tFavorites\n",
                            "[ ] Tools\t2\tfolder\tFavorites\n"})
        EXPECT_NE(list.output.find(row), std::string::npos) << list.output;
}
