// The browsers' bookmarks: finding Firefox's default profile, reading its places.sqlite while
// Firefox holds it, Chromium's Bookmarks file, and what a sync writes from them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/Log.h"
#include "media/Bookmarks.h"
#include "media/BrowserBookmarks.h"
#include "platform/Text.h"
#include "sync/SyncManager.h"
#include "tests/bookmarks/BookmarksModule.h"
#include "tests/support/BrowserFixtures.h"
#include "tests/support/CliRun.h"
#include "tests/support/ModuleRun.h"
#include "tests/support/TestWorld.h"

using namespace syncing;
using namespace media;

namespace fs = std::filesystem;
using testsupport::BookmarkLine;
using testsupport::kBookmarksFooter;
using testsupport::kBookmarksHeader;
using testsupport::PlacesFixture;
using testsupport::TestWorld;

namespace {

std::string U8(std::u16string_view text) {
    return platform::ToUtf8(text);
}

// A collection as "root[/title]: title=url, ..." for comparing whole results at a glance.
std::vector<std::string> Describe(const std::vector<cBrowserCollection>& collections) {
    // Indexed with the numeric value of c.root, so the order here must follow the order of that
    // enum.
    static const char* kRoots[] = {"menu", "toolbar", "other", "mobile"};
    std::vector<std::string> out;
    for (const cBrowserCollection& c : collections) {
        std::string line = kRoots[static_cast<int>(c.root)];
        // A loose collection holds the links lying directly in a root and is shown as the root
        // alone, "toolbar: ...". A folder adds its title, "toolbar/News: ...". One without links
        // ends at the colon, "menu/Empty:".
        if (!c.loose) line += "/" + U8(c.title);
        line += ":";
        for (const cBrowserLink& link : c.links) line += " " + U8(link.title) + "=" + U8(link.url);
        out.push_back(line);
    }
    return out;
}

// A file's contents together with its modification time: equal bytes alone would miss a rewrite
// that put the same data back.
struct Stamp {
    std::string bytes;
    int64_t mtime = 0;
    bool operator==(const Stamp&) const = default;
};
Stamp StampOf(const fs::path& path) {
    struct stat st {};
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and so only
    // compiles in a function returning void.
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // Seconds and nanoseconds are joined into one number of nanoseconds, so that a second write
    // within the same second still shows.
    return {TestWorld::ReadFile(path), st.st_mtim.tv_sec * 1'000'000'000 + st.st_mtim.tv_nsec};
}

class BrowserBookmarksTest : public ::testing::Test {
protected:
    void SetUp() override {
        firefox = world.Home() / ".mozilla/firefox";
        tmp = world.Root() / "tmp";
        fs::create_directories(tmp);
        // Reading Firefox's database goes through temporary copies. Sending them to a folder of
        // the test's own lets a test check with is_empty(tmp) that none were left behind.
        setenv("TMPDIR", tmp.c_str(), 1);
        stick = world.Root() / "stick";
        TestWorld::WriteFile(stick / "MEMSTICK.IND", "");
        core::cConfig::Instance()->Reload();
        cSyncManager::Instance()->SetDrive(platform::FromUtf8(stick.string()));
        cSyncManager::Instance()->SetConnected(true);
    }
    // The variable belongs to the whole process; left set, it would point later tests at a folder
    // of this test's world.
    void TearDown() override { unsetenv("TMPDIR"); }

    // A profile folder below ~/.mozilla/firefox, registered in profiles.ini as the default.
    fs::path FirefoxProfile() {
        TestWorld::WriteFile(firefox / "profiles.ini",
                             "[Profile0]\nName=default-release\nIsRelative=1\nPath=abc.default-release\n"
                             "Default=1\n\n[General]\nStartWithLastProfile=1\nVersion=2\n");
        fs::create_directories(firefox / "abc.default-release");
        // The folder is returned empty, and the caller puts a places.sqlite of its own into it.
        return firefox / "abc.default-release";
    }
    void Chromium(const std::string& json, const char* folder = "chromium") {
        // The folder name decides which browser the file belongs to: "chromium" for Chromium,
        // "google-chrome" for Chrome.
        TestWorld::WriteFile(world.Home() / ".config" / folder / "Default/Bookmarks", json);
    }
    void Choose(std::initializer_list<const char16_t*> names) { testsupport::ChooseBookmarks(names); }
    void Sync() { testsupport::SyncBookmarksModule(); }
    fs::path StickPath() { return stick / "PSP/SYSTEM/BROWSER/bookmarks.html"; }
    std::string StickFile() { return TestWorld::ReadFile(StickPath()); }

    TestWorld world;
    fs::path firefox, tmp, stick;
};

// One file with the cases that matter: a loose link beside folders, a folder within a folder, an
// empty folder and an empty root, a link without a name, and two addresses that must not reach the
// PSP, one with its scheme in capitals.
const std::string kChromiumJson = R"json({
  "checksum": "0123", "version": 1,
  "roots": {
    "bookmark_bar": {"type": "folder", "name": "Bookmarks bar", "children": [
      {"type": "url", "name": "Mail", "url": "https://mail.example/"},
      {"type": "folder", "name": "News", "children": [
        {"type": "url", "name": "Daily", "url": "https://daily.example/"},
        {"type": "folder", "name": "Local", "children": [
          {"type": "url", "name": "Town", "url": "https://town.example/"}]},
        {"type": "url", "name": "Run me", "url": "javascript:alert(1)"},
        {"type": "url", "name": "Weekly", "url": "https://weekly.example/"}]},
      {"type": "folder", "name": "Empty", "children": []}]},
    "other": {"type": "folder", "name": "Other bookmarks", "children": [
      {"type": "url", "name": "", "url": "https://untitled.example/"},
      {"type": "url", "name": "Pixel", "url": "DATA:image/png;base64,AAAA"}]},
    "synced": {"type": "folder", "name": "Mobile bookmarks", "children": []}
  }
})json";

}  // namespace

TEST_F(BrowserBookmarksTest, FirefoxDefaultProfileIsFound) {
    const fs::path elsewhere = world.Root() / "elsewhere/xyz.work";
    // Together the cases fix the order of precedence. The profile named for an installation, in
    // installs.ini or in an Install section of profiles.ini, beats the one marked Default=1; if
    // its folder is missing, the mark decides; without a mark a single profile is taken, and with
    // several the answer is empty. In the first case the marked profile is listed last, so taking
    // the first section would give aaa.one.
    struct Case {
        const char* name;
        std::string profiles, installs;
        std::string expected;  // relative to ~/.mozilla/firefox, or absolute; empty: none
    } cases[] = {
        {"Default=1 among two",
         "[Profile1]\nName=a\nIsRelative=1\nPath=aaa.one\n\n[Profile0]\nName=b\nIsRelative=1\nPath=bbb.two\n"
         "Default=1\n",
         "", "bbb.two"},
        {"installs.ini names another",
         "[Profile0]\nName=a\nIsRelative=1\nPath=aaa.one\nDefault=1\n[Profile1]\nIsRelative=1\nPath=bbb."
         "two\n",
         "[4F96D1932A9F858E]\nDefault=bbb.two\nLocked=1\n", "bbb.two"},
        {"installs.ini names a missing folder: profiles.ini decides",
         "[Profile0]\nIsRelative=1\nPath=aaa.one\nDefault=1\n", "[4F96D1932A9F858E]\nDefault=gone.profile\n",
         "aaa.one"},
        {"an install section of profiles.ini",
         "[Install4F96D1932A9F858E]\nDefault=bbb.two\nLocked=1\n[Profile0]\nIsRelative=1\nPath=aaa.one\n"
         "Default=1\n[Profile1]\nIsRelative=1\nPath=bbb.two\n",
         "", "bbb.two"},
        {"an absolute path",
         "[Profile0]\nName=work\nIsRelative=0\nPath=" + elsewhere.string() + "\nDefault=1\n", "",
         elsewhere.string()},
        {"the only profile, not marked", "[Profile0]\nIsRelative=1\nPath=aaa.one\n", "", "aaa.one"},
        {"two profiles, none marked", "[Profile0]\nPath=aaa.one\n[Profile1]\nPath=bbb.two\n", "", ""},
        {"no profiles.ini", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the ini files of the previous case, since a case with an empty text writes none
        // and would otherwise read the old one.
        fs::remove_all(firefox);
        // Both folders exist in every case, so only the ini files can decide between them.
        fs::create_directories(firefox / "aaa.one");
        fs::create_directories(firefox / "bbb.two");
        fs::create_directories(elsewhere);
        if (!c.profiles.empty()) TestWorld::WriteFile(firefox / "profiles.ini", c.profiles);
        if (!c.installs.empty()) TestWorld::WriteFile(firefox / "installs.ini", c.installs);
        // Empty and absolute expectations are used as they are, and the rest are put below the
        // Firefox folder: "bbb.two" becomes .../.mozilla/firefox/bbb.two. The empty test comes
        // first because front() must not be called on an empty string.
        std::string expected =
            c.expected.empty() || c.expected.front() == '/' ? c.expected : (firefox / c.expected).string();
        EXPECT_EQ(U8(FirefoxProfileFolder()), expected);
    }
}

TEST_F(BrowserBookmarksTest, PlacesAreReadFromACopyWhileFirefoxHoldsThem) {
    const fs::path places = FirefoxProfile() / "places.sqlite";
    // Stays open until the test ends, so the read below happens while another connection holds the
    // database.
    PlacesFixture db(places);
    db.Bookmark(PlacesFixture::kToolbar, "Mail", "https://mail.example/");
    int64_t news = db.Folder(PlacesFixture::kToolbar, "News");
    db.Bookmark(news, "Daily", "https://daily.example/?a=1&b=2");
    db.Separator(news);
    int64_t local = db.Folder(news, "Local");
    db.Bookmark(local, "", "https://town.example/", "Town Hall");  // the page's title stands in
    // An address starting with "place:" is a query of Firefox's own and not a page, so this entry
    // and Recent Tags must not appear in the result.
    db.Bookmark(news, "Most Visited", "place:sort=8&maxResults=10");
    db.Bookmark(PlacesFixture::kMenu, "Recent Tags", "place:type=6&sort=14");
    db.Folder(PlacesFixture::kMenu, "Empty");
    int64_t tag = db.Folder(PlacesFixture::kTags, "cooking");
    db.Bookmark(tag, "", "https://recipes.example/");  // tags are no collection
    db.Checkpoint();
    // Added since the last checkpoint: only in places.sqlite-wal.
    db.Bookmark(news, "Weekly", "https://weekly.example/");
    db.Bookmark(PlacesFixture::kUnfiled, "Later", "https://later.example/");
    // Guards the test itself: with an empty log, Weekly and Later would already be in the main
    // file, and a reader that ignored the log would pass.
    ASSERT_GT(fs::file_size(places.string() + "-wal"), 0u);

    const Stamp dbBefore = StampOf(places), walBefore = StampOf(places.string() + "-wal");
    cBrowserSource source = ReadBrowserSource(eBookmarkSource::kFirefox);
    ASSERT_TRUE(source.read) << source.error;
    // There is no plain "menu:" entry, because the only loose link there was a query, while the
    // empty folder is kept. The link in Local appears within News at the place where its folder
    // stood, between Daily and Weekly.
    EXPECT_EQ(Describe(source.collections),
              (std::vector<std::string>{"menu/Empty:", "toolbar: Mail=https://mail.example/",
                                        "toolbar/News: Daily=https://daily.example/?a=1&b=2 "
                                        "Town Hall=https://town.example/ Weekly=https://weekly.example/",
                                        "other: Later=https://later.example/"}));
    // Firefox's files are as they were, and the copies are gone.
    EXPECT_EQ(StampOf(places), dbBefore);
    // The log is checked as well as the database, since opening the originals directly could run a
    // checkpoint and change both.
    EXPECT_EQ(StampOf(places.string() + "-wal"), walBefore);
    EXPECT_TRUE(fs::is_empty(tmp));

    // The stored names of the collections cannot be taken for a Favorites folder's.
    EXPECT_EQ(U8(CollectionKey(eBookmarkSource::kFirefox, source.collections[1])), "firefox/toolbar");
    // A folder's key is the source, the root and the title joined with slashes; a loose
    // collection's stops at the root. A Linux file name cannot contain a slash, so no entry of
    // Favorites can have such a name.
    EXPECT_EQ(U8(CollectionKey(eBookmarkSource::kFirefox, source.collections[2])), "firefox/toolbar/News");
    EXPECT_EQ(SourceOfKey(u"firefox/toolbar/News"), eBookmarkSource::kFirefox);
    EXPECT_EQ(SourceOfKey(u"chrome/other"), eBookmarkSource::kChrome);
    // Without a slash there is no source prefix, so the whole text is taken as a Favorites name.
    EXPECT_EQ(SourceOfKey(u"firefox"), eBookmarkSource::kFavorites);  // a folder named so
}

TEST_F(BrowserBookmarksTest, DamagedOrMissingPlacesAreAnError) {
    const fs::path profile = FirefoxProfile();
    // The last case has the 16 bytes that open an SQLite file, given with an explicit length so
    // that the zero byte at their end is kept, then 84 bytes of 0xFF. That makes 100, the full
    // size of the database header, so a look at the opening bytes alone would accept it.
    struct Case {
        const char* name;
        std::string bytes;  // empty: no places.sqlite
    } cases[] = {
        {"missing", ""},
        {"not a database", std::string(4096, 'x')},
        {"a truncated database header", std::string("SQLite format 3\0", 16) + std::string(84, '\xFF')}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(profile / "places.sqlite");
        if (!c.bytes.empty()) TestWorld::WriteFile(profile / "places.sqlite", c.bytes);
        cBrowserSource source = ReadBrowserSource(eBookmarkSource::kFirefox);
        EXPECT_FALSE(source.read);
        EXPECT_FALSE(source.error.empty());
        // The temporary copies have to go on the failing paths too, not just after a good read.
        EXPECT_TRUE(fs::is_empty(tmp));
    }
    {
        SCOPED_TRACE("a database of another program");
        fs::remove(profile / "places.sqlite");
        PlacesFixture other(profile / "places.sqlite", false);
        // Leaves a sound SQLite file that merely lacks the bookmarks table, so here the query
        // fails and not the opening.
        other.Exec("DROP TABLE moz_bookmarks");
        other.Close();
        EXPECT_FALSE(ReadBrowserSource(eBookmarkSource::kFirefox).read);
    }
}

TEST_F(BrowserBookmarksTest, ChromiumRootsFoldersAndLooseLinks) {
    Chromium(kChromiumJson);
    cBrowserSource source = ReadBrowserSource(eBookmarkSource::kChromium);
    ASSERT_TRUE(source.read) << source.error;
    // The javascript: and DATA: links are gone, so the scheme is compared without regard to case.
    // A link without a name takes its address as title. The empty folder is kept, but the empty
    // mobile root gives no collection.
    EXPECT_EQ(Describe(source.collections),
              (std::vector<std::string>{
                  "toolbar: Mail=https://mail.example/",
                  "toolbar/News: Daily=https://daily.example/ Town=https://town.example/ "
                  "Weekly=https://weekly.example/",
                  "toolbar/Empty:", "other: https://untitled.example/=https://untitled.example/"}));
    EXPECT_FALSE(ReadBrowserSource(eBookmarkSource::kChrome).read);  // Chrome has no file here
}

TEST_F(BrowserBookmarksTest, ChromiumFileThatIsNotOneFails) {
    // Builds valid JSON with a single link below 5000 nested folders. Every "[" and "{" opened in
    // the first loop is closed by a "]}" in the second.
    std::string deepFolders = R"json({"roots":{"other":{"children":[)json";
    for (int i = 0; i < 5000; ++i) deepFolders += R"json({"type":"folder","name":"f","children":[)json";
    deepFolders += R"json({"type":"url","name":"deep","url":"https://deep.example/"})json";
    for (int i = 0; i < 5000; ++i) deepFolders += "]}";
    deepFolders += "]}}}";
    // Text that cannot be parsed, or has no roots, is an error. Entries of the wrong type within a
    // proper file are only passed over, so those cases read successfully and yield no links. The
    // long runs of brackets are there for a parser that calls itself once per level, which could
    // use up the stack; closing them must not make a difference.
    struct Case {
        const char* name;
        std::string json;
        bool read;
    } cases[] = {
        {"truncated", kChromiumJson.substr(0, kChromiumJson.size() / 2), false},
        {"a million [", std::string(1'000'000, '['), false},
        {"a million [ closed", std::string(1'000'000, '[') + std::string(1'000'000, ']'), false},
        {"folders nested far too deep", deepFolders, true},
        {"no roots", R"json({"version": 1})json", false},
        {"roots of the wrong types", R"json({"roots": {"bookmark_bar": [], "other": {"children": 7}}})json",
         true},
        {"links of the wrong types",
         R"json({"roots": {"other": {"children": [{"type": "url", "name": 5, "url": ["x"]}, 3, null]}}})json",
         true},
        {"not UTF-8",
         "{\"roots\": {\"other\": {\"children\": [{\"type\": \"url\", \"name\": \"\xFF\xFE\"}]}}}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<cBrowserCollection> out;
        std::string error;
        EXPECT_EQ(ParseChromiumBookmarks(c.json, out, error), c.read) << error;
        if (c.read) {
            // Collections may still come out of such a file, but without links. For the deep
            // folders this shows that the one link at the bottom is left out and not reported as
            // an error.
            for (const cBrowserCollection& collection : out) EXPECT_TRUE(collection.links.empty());
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
    // Larger than any real bookmarks file: refused unread.
    Chromium(std::string(kMaxChromiumFile + 1, ' '));
    cBrowserSource big = ReadBrowserSource(eBookmarkSource::kChromium);
    EXPECT_FALSE(big.read);
    // The exact text matters: a file of nothing but spaces would fail to parse as well, and only
    // this message shows that its size was the reason.
    EXPECT_EQ(big.error, "too large");
}

TEST_F(BrowserBookmarksTest, ChosenBrowserCollectionsGoEscapedIntoTheOneFile) {
    TestWorld::WriteFile(world.Home() / "Favorites/Home.url",
                         "[InternetShortcut]\nURL=http://home.example/\n");
    Chromium(R"json({"roots": {"bookmark_bar": {"children": [
        {"type": "url", "name": "Tom & Jerry <3 \"quotes\"", "url": "https://x.example/?q=\"a\"&b=<c>"},
        {"type": "url", "name": "Line\nbreak", "url": "https://y.example/"}]},
      "other": {"children": [{"type": "url", "name": "Not chosen", "url": "https://no.example/"}]}}})json",
             "google-chrome");
    PlacesFixture db(FirefoxProfile() / "places.sqlite");
    // Work is a folder on the toolbar, so its key below is "firefox/toolbar/Work".
    int64_t work = db.Folder(PlacesFixture::kToolbar, "Work");
    db.Bookmark(work, "Wiki", "https://wiki.example/");
    // A blank in front, mixed capitals and a tab inside the scheme: browsers ignore all of these
    // and would still run the script, so the filter has to see through them.
    db.Bookmark(work, "Run", " JaVa\tScRiPt:void(0)");
    Choose({u"Home", u"firefox/toolbar/Work", u"chrome/toolbar"});
    Sync();
    // Compares the whole file, order included: Favorites, then Firefox, then Chrome. The script
    // link and Chrome's unchosen "other" root are absent, and the newline in a title has become a
    // space, which keeps each bookmark on one line.
    EXPECT_EQ(StickFile(), kBookmarksHeader + BookmarkLine("Home", "http://home.example/") +
                               BookmarkLine("Wiki", "https://wiki.example/") +
                               BookmarkLine("Tom &amp; Jerry &lt;3 &quot;quotes&quot;",
                                            "https://x.example/?q=&quot;a&quot;&amp;b=&lt;c&gt;") +
                               BookmarkLine("Line break", "https://y.example/") + kBookmarksFooter);
}

TEST_F(BrowserBookmarksTest, AnUnreadableSourceIsSkippedWhileTheRestSyncs) {
    Chromium(kChromiumJson);
    TestWorld::WriteFile(FirefoxProfile() / "places.sqlite", "damaged beyond repair");
    Choose({u"firefox/toolbar/News", u"chromium/toolbar"});
    // The log path is global to the process, so it is kept here and put back right after the sync,
    // before any check.
    const std::string oldLog = core::LogPath();
    core::SetLogPath((world.Root() / "log.txt").string());
    Sync();
    core::SetLogPath(oldLog);
    // Only the loose link appears: choosing "chromium/toolbar" does not bring in the folders on
    // that toolbar, which are collections of their own.
    EXPECT_EQ(StickFile(),
              kBookmarksHeader + BookmarkLine("Mail", "https://mail.example/") + kBookmarksFooter);
    // A source that cannot be read is left out without making the sync count as failed.
    EXPECT_TRUE(testsupport::ModuleRun().Failures().empty());
    // Written without DebugMode: the user must be able to find out why Firefox's links are missing.
    EXPECT_NE(TestWorld::ReadFile(world.Root() / "log.txt").find("Bookmarks of Firefox skipped: "),
              std::string::npos);
}

TEST_F(BrowserBookmarksTest, WithoutFavoritesOrAChosenBrowserCollectionTheStickIsLeftAlone) {
    // A new user with Chromium and no Favorites: the PSP's own bookmarks stay until a browser
    // collection is chosen.
    Chromium(kChromiumJson);
    TestWorld::WriteFile(StickPath(), "the psp's own");
    Sync();
    EXPECT_EQ(StickFile(), "the psp's own");
    // Choosing a single browser collection is enough for the stick's file to be replaced, even
    // though there is still no Favorites folder.
    Choose({u"chromium/toolbar/News"});
    Sync();
    EXPECT_EQ(StickFile(), kBookmarksHeader + BookmarkLine("Daily", "https://daily.example/") +
                               BookmarkLine("Town", "https://town.example/") +
                               BookmarkLine("Weekly", "https://weekly.example/") + kBookmarksFooter);
}

TEST_F(BrowserBookmarksTest, CliListsEverySourceAndChoosesByStoredName) {
    TestWorld::WriteFile(world.Home() / "Favorites/News/a.url",
                         "[InternetShortcut]\nURL=http://a.example/\n");
    Chromium(kChromiumJson);
    // Favorites collections go by their bare name and browser collections by their full key, and
    // one command can mix them.
    EXPECT_EQ(testsupport::RunCli("bookmarks choose News chromium/toolbar/News").exitCode, 0);
    auto list = testsupport::RunCli("bookmarks");
    EXPECT_EQ(list.exitCode, 0);
    // The counts follow the same rules as a sync: chromium/toolbar has only its loose link, News
    // has 3 because the script is not counted, and "other" has 1 without the data: image. The kind
    // is "links" for a loose collection and "folder" for a folder.
    for (const char* row :
         {"[x] News\t1\tfolder\tFavorites\n", "[ ] chromium/toolbar\t1\tlinks\tChromium\n",
          "[x] chromium/toolbar/News\t3\tfolder\tChromium\n", "[ ] chromium/other\t1\tlinks\tChromium\n"})
        EXPECT_NE(list.output.find(row), std::string::npos) << list.output;
    // This world has no Firefox profile, so the key is well formed but names no collection, and
    // the command fails.
    EXPECT_EQ(testsupport::RunCli("bookmarks choose firefox/toolbar").exitCode, 1);
}
