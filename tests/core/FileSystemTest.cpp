/*
 * Runs the search, join, create, delete and existence functions of core against real files below
 * the root of a TestWorld. The trees are set up and inspected mostly with std::filesystem, so the
 * functions under test seldom vouch for themselves. W turns a path into the UTF-16 text that core
 * takes, and List drains a cFileSearch into a set of UTF-8 names, which keeps the comparisons free
 * of directory order. The last test needs no files and covers two text helpers.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <set>

#include "core/FileSystem.h"
#include "platform/Text.h"
#include "tests/support/TestWorld.h"

namespace fs = std::filesystem;
using namespace core;
using testsupport::TestWorld;

namespace {

// The bytes of the path are taken as UTF-8 here; names that are not UTF-8 go through
// platform::FromNativeName instead.
std::u16string W(const fs::path& p) {
    return platform::FromUtf8(p.string());
}

// With wildcard true the path is a folder whose entries are listed; with false its last part is
// itself the name or pattern to look for. First already stands on an entry, hence the do/while,
// and the step that follows must match the filter given to First. A failed First gives the empty
// set, so a missing folder and one without matches look alike.
std::set<std::string> List(const fs::path& path, eFindFilter filter, bool wildcard) {
    std::set<std::string> names;
    cFileSearch search;
    if (!search.First(W(path).c_str(), filter, wildcard)) return names;
    do {
        names.insert(platform::ToUtf8(search.GetFileName()));
    } while (filter == FindFiles     ? search.NextFile()
             : filter == FindFolders ? search.NextFolder()
                                     : search.NextAny());
    return names;
}

class FileSystemTest : public ::testing::Test {
protected:
    // Must stay above dir: members are initialised in order of declaration, and dir asks world for
    // its root.
    TestWorld world;
    fs::path dir = world.Root() / "Dir";
};

}  // namespace

TEST_F(FileSystemTest, SearchFiltersAndPatterns) {
    TestWorld::WriteFile(dir / "a.url", "x");
    TestWorld::WriteFile(dir / "B.URL", "xy");
    TestWorld::WriteFile(dir / "song [live].mp3", "x");
    fs::create_directories(dir / "Sub");
    using S = std::set<std::string>;
    EXPECT_EQ(List(dir, FindAny, true), (S{"a.url", "B.URL", "Sub", "song [live].mp3"}));
    // A slash at the end of the folder must not change what is listed.
    EXPECT_EQ(List(world.Root() / "Dir/", FindFiles, true), (S{"a.url", "B.URL", "song [live].mp3"}));
    EXPECT_EQ(List(dir, FindFolders, true), (S{"Sub"}));
    EXPECT_EQ(List(dir / "*.url", FindFiles, false),
              (S{"a.url", "B.URL"}));  // a pattern asked for, case ignored
    // In a shell-style pattern [live] would stand for one letter out of l, i, v and e; here the
    // brackets have to match themselves.
    EXPECT_EQ(List(dir / "song [live].mp3", FindFiles, false), (S{"song [live].mp3"}));
    EXPECT_EQ(List(dir / "Sub", FindFolders, true), S{});  // nothing but dot entries
    EXPECT_EQ(List(world.Root() / "missing", FindAny, true), S{});
}

// Names read from disk are literal: a folder called "Why?" or "Trip*" lists its own files, never
// its siblings or its parent.
TEST_F(FileSystemTest, FolderNamesWithWildcardCharactersAreLiteral) {
    using S = std::set<std::string>;
    for (const char* name : {"Why?", "Trip*", "*"}) {
        TestWorld::WriteFile(dir / name / "b.mp3", "x");
        // The sibling is the trap: "Trip*" taken as a pattern would match "Trip*x" too. Folders of
        // earlier rounds stay, so "*" runs last with plenty to match.
        TestWorld::WriteFile(dir / (std::string(name) + "x") / "other.mp3", "x");
        EXPECT_EQ(List(dir / name, FindFiles, true), S{"b.mp3"}) << name;
    }
}

// A name that is not UTF-8 comes back to the same bytes, so it can be copied and removed.
TEST_F(FileSystemTest, NamesThatAreNotUtf8RoundTrip) {
    // Four ways to break UTF-8: a lead byte followed by a plain character, a byte that never
    // occurs, a two-byte lead without its continuation, and an encoded surrogate.
    const std::string names[] = {"caf\xe9.mp3", "\xff", "a\xc3(b", "\xed\xa0\x80x"};
    for (const std::string& name : names) TestWorld::WriteFile(dir / name, "x");
    cFileSearch search;
    ASSERT_TRUE(search.First(W(dir).c_str(), FindFiles, true));
    std::set<std::string> seen;
    do {
        std::u16string wide = search.GetFileName();
        std::string back = NativePath(JoinPath({W(dir), wide}));
        // Finding the file through the wide path shows that the conversion reaches the very bytes
        // on disk.
        EXPECT_TRUE(IsRegularFile(JoinPath({W(dir), wide}))) << back;
        seen.insert(back.substr(back.rfind('/') + 1));
        // The wide name still carries its undecodable bytes in a form that HasRawBytes detects and
        // WithoutRawBytes takes out.
        EXPECT_TRUE(platform::HasRawBytes(wide));
        EXPECT_FALSE(platform::HasRawBytes(platform::WithoutRawBytes(wide)));
    } while (search.NextFile());
    EXPECT_EQ(seen, std::set<std::string>(std::begin(names), std::end(names)));
    for (const std::string& name : names)
        EXPECT_TRUE(RemoveFile(W(dir) + u"/" + platform::FromNativeName(name)));
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(FileSystemTest, EntryDetails) {
    TestWorld::WriteFile(dir / "f.bin", std::string(3000, 'z'));
    // The access time comes first and the write time second; they differ so that reading the wrong
    // one is noticed.
    struct timespec times[2] = {{1000, 0}, {1234567890, 500}};
    utimensat(AT_FDCWD, (dir / "f.bin").c_str(), times, 0);
    cFileSearch search;
    ASSERT_TRUE(search.First(W(dir).c_str(), FindFiles, true));
    EXPECT_FALSE(search.IsFolder());
    EXPECT_FALSE(search.IsDotEntry());
    // Starts at a value other than 0, so that a high half left unwritten shows up.
    uint32_t high = 99;
    EXPECT_EQ(search.GetFileSize(&high), 3000u);
    EXPECT_EQ(high, 0u);
    cFileTime t = search.GetLastWriteTime();
    int64_t s, ns;
    t.ToUnix(s, ns);
    EXPECT_EQ(s, 1234567890);
    EXPECT_EQ(ns, 500);
    EXPECT_TRUE(search.LastWriteTimeEquals(cFileTime::FromUnix(1234567890, 500)));
    EXPECT_FALSE(search.LastWriteTimeEquals(cFileTime::FromUnix(1234567890, 600)));
    EXPECT_FALSE(search.NextFile());
}

TEST_F(FileSystemTest, JoinPathKeepsPartsAsTheyAre) {
    // An empty last part gives the closing slash, and a part with a slash inside goes in whole.
    EXPECT_EQ(JoinPath({u"/docs", u"Corvane/Dropboxes", u"Music", u""}), u"/docs/Corvane/Dropboxes/Music/");
    // "/abc/defgh" has 10 characters; a capacity of 8 keeps "/abc/def".
    cTextBuffer small(8);
    JoinPath(small, {u"/abc", u"defgh"});
    EXPECT_EQ(std::u16string(small.Text()), u"/abc/def");
}

TEST_F(FileSystemTest, CreateFolderChain) {
    // Folders are made up to the last slash: .corvane/ counts whole, while song.mp3 in the call
    // below is taken for a file name and not created.
    CreateFolderChain(W(world.Root() / ".corvane/").c_str());
    EXPECT_TRUE(fs::is_directory(world.Root() / ".corvane"));
    CreateFolderChain(W(world.Root() / "PSP/MUSIC/Rock/song.mp3").c_str());
    EXPECT_TRUE(fs::is_directory(world.Root() / "PSP/MUSIC/Rock"));
    EXPECT_FALSE(fs::exists(world.Root() / "PSP/MUSIC/Rock/song.mp3"));
}

TEST_F(FileSystemTest, RemoveEmptyFolders) {
    fs::create_directories(dir / "full/empty");
    TestWorld::WriteFile(dir / "full/keep.txt", "x");
    fs::create_directories(dir / "a/b/c");
    RemoveEmptyFolders(W(dir).c_str(), false);
    EXPECT_TRUE(fs::exists(dir / "full/empty"));  // not reached without recursion
    EXPECT_TRUE(fs::exists(dir / "a"));
    // The deepest folders have to go first: a is empty only once b is gone, and b only once c is.
    RemoveEmptyFolders(W(dir).c_str(), true);
    EXPECT_FALSE(fs::exists(dir / "full/empty"));
    EXPECT_FALSE(fs::exists(dir / "a"));
    EXPECT_TRUE(fs::exists(dir / "full/keep.txt"));
    EXPECT_TRUE(fs::exists(dir));  // never the path itself
}

TEST_F(FileSystemTest, DeleteTree) {
    TestWorld::WriteFile(dir / "x/y/z.txt", "x");
    TestWorld::WriteFile(dir / "top.txt", "x");
    fs::create_directories(dir / "empty/emptier");  // empty folders inside go too
    // A link inside the tree is removed, never followed.
    TestWorld::WriteFile(world.Root() / "outside/precious.txt", "keep");
    fs::create_directory_symlink(world.Root() / "outside", dir / "link");
    DeleteTree(W(dir).c_str());
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_TRUE(fs::exists(world.Root() / "outside/precious.txt"));
    fs::create_directories(dir);
    DeleteTree(W(dir).c_str());
    EXPECT_TRUE(fs::exists(dir));  // an empty folder stays
    // A tree that is itself a link loses the link, never what it points to.
    fs::remove(dir);
    fs::create_directory_symlink(world.Root() / "outside", dir);
    EXPECT_TRUE(DeleteTree(W(dir).c_str()));
    // symlink_status looks at the link itself, so a link left behind would count even if its
    // target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir)));
    EXPECT_TRUE(fs::exists(world.Root() / "outside/precious.txt"));
}

TEST_F(FileSystemTest, PathExists) {
    TestWorld::WriteFile(dir / "locked/file", "x");
    EXPECT_TRUE(PathExists(W(dir / "locked/file").c_str()));
    EXPECT_FALSE(PathExists(W(dir / "nope").c_str()));
    EXPECT_TRUE(DriveFileExists(W(dir).c_str(), u"locked/file"));
    if (geteuid() != 0) {  // root reads everything
        fs::permissions(dir / "locked", fs::perms::none);
        // The file cannot be examined through a locked folder, which is not the same as missing,
        // so the answer must stay true.
        EXPECT_TRUE(PathExists(W(dir / "locked/file").c_str()));
        // Gives the rights back so that the folder can be entered and removed again; EXPECT rather
        // than ASSERT above makes sure this line is reached.
        fs::permissions(dir / "locked", fs::perms::owner_all);
    }
}

TEST(TextHelpers, TrimAndNarrow) {
    EXPECT_EQ(TrimSpaces(u"\tx"), u"\tx");  // no leading or trailing space: unchanged
    // Once a space stands at an end, tabs and line ends next to it are trimmed as well.
    EXPECT_EQ(TrimSpaces(u" \tx \r\n "), u"x");
    EXPECT_EQ(TrimSpaces(u"   "), u"");
    EXPECT_EQ(NarrowCopy(u"Café"), "Caf\xC3\xA9");
}
