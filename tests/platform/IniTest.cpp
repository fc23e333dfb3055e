#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <random>
#include <vector>

#include "platform/Ini.h"
#include "platform/Text.h"
#include "tests/support/FaultyFiles.h"
#include "tests/support/TestWorld.h"

namespace fs = std::filesystem;
using namespace platform;
using testsupport::TestWorld;

namespace {

class IniTest : public ::testing::Test {
protected:
    std::string Path() const { return (world.Root() / "s.ini").string(); }
    void Write(const std::string& text) { TestWorld::WriteFile(Path(), text); }
    std::string Read() const { return TestWorld::ReadFile(Path()); }
    std::u16string Get(std::u16string_view section, std::u16string_view key) {
        return IniGetString(Path(), section, key, u"<missing>");
    }
    // What lies in the file's folder besides the world's home.
    std::vector<std::string> Beside() const {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(world.Root()))
            if (e.path().filename() != "home") names.push_back(e.path().filename().string());
        return names;
    }
    TestWorld world;
};

}  // namespace

TEST_F(IniTest, ReadsAsWindowsDoes) {
    Write(
        "; comment line\r\n"
        "orphan=before any section\r\n"
        "  [ Corvane ]  \r\n"
        "  Lang  =   English  \r\n"
        "EQUATION = a=b=c\r\n"
        "noequals line\r\n"
        "dup=first\r\n"
        "dup=second\r\n"
        "quoted=\"  spaced  \"\r\n"
        ";Lang=commented\r\n"
        "empty=\r\n"
        "[music]\n"
        "Playlist_0=Rock\n"
        "[CORVANE]\n"
        "late=in a second section of the same name\n"
        "[Last]\n"
        "tail=no final line end");
    const struct {
        const char16_t* section;
        const char16_t* key;
        std::u16string value;
    } cases[] = {
        {u"corvane", u"LANG", u"English"},
        {u"Corvane", u"equation", u"a=b=c"},
        {u"Corvane", u"dup", u"first"},
        {u"Corvane", u"quoted", u"  spaced  "},
        {u"Corvane", u"empty", u""},
        {u"Corvane", u"noequals line", u"<missing>"},
        {u"Corvane", u"orphan", u"<missing>"},
        {u"Corvane", u";Lang", u"<missing>"},
        {u"Corvane", u"late", u"<missing>"},
        {u"MUSIC", u"playlist_0", u"Rock"},
        {u"Last", u"tail", u"no final line end"},
        {u"Nope", u"Lang", u"<missing>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Get(c.section, c.key), c.value) << std::string(c.key, c.key + 3);
}

TEST_F(IniTest, Integers) {
    Write("[S]\na=-1\nb=42abc\nc=abc\nd=\ne=+7\n");
    EXPECT_EQ(IniGetInt(Path(), u"S", u"a", 9), -1);
    EXPECT_EQ(IniGetInt(Path(), u"S", u"b", 9), 42);
    EXPECT_EQ(IniGetInt(Path(), u"S", u"c", 9), 0);
    EXPECT_EQ(IniGetInt(Path(), u"S", u"d", 9), 9);
    EXPECT_EQ(IniGetInt(Path(), u"S", u"e", 9), 7);
    EXPECT_EQ(IniGetInt(Path(), u"S", u"missing", -3), -3);
}

TEST_F(IniTest, WriteReplacesInPlaceAndKeepsEveryOtherLine) {
    const std::string before =
        "; keep me\r\n[Corvane]\r\n  LANG = German  \r\nOther=1\r\n\r\n[Music]\r\nPlaylist_0=Rock\r\n";
    Write(before);
    ASSERT_TRUE(IniWriteString(Path(), u"corvane", u"Lang", u"English"));
    EXPECT_EQ(Read(),
              "; keep me\r\n[Corvane]\r\nLANG=English\r\nOther=1\r\n\r\n[Music]\r\nPlaylist_0=Rock\r\n");
    ASSERT_TRUE(IniWriteString(Path(), u"Corvane", u"New", u"v"));  // after the section's last key
    EXPECT_EQ(
        Read(),
        "; keep me\r\n[Corvane]\r\nLANG=English\r\nOther=1\r\nNew=v\r\n\r\n[Music]\r\nPlaylist_0=Rock\r\n");
}

TEST_F(IniTest, MissingFileAndSectionMadeOnFirstWrite) {
    ASSERT_TRUE(IniWriteString(Path(), u"Corvane", u"A", u"1"));
    EXPECT_EQ(Read(), "[Corvane]\nA=1\n");
    Write("[Corvane]\nA=1");  // no final line end
    ASSERT_TRUE(IniWriteString(Path(), u"Photos", u"PhotoName_0", u"Trip"));
    EXPECT_EQ(Read(), "[Corvane]\nA=1\n[Photos]\nPhotoName_0=Trip\n");
    ASSERT_TRUE(IniWriteString(Path(), u"Corvane", u"B", u"2"));
    EXPECT_EQ(Read(), "[Corvane]\nA=1\nB=2\n[Photos]\nPhotoName_0=Trip\n");
}

// Writing the value a file already holds changes nothing on disk: the same file (inode), and no
// lock file made beside it, so a stick's autorun.inf is not rewritten at every sync.
TEST_F(IniTest, WritingTheValueAlreadyThereTouchesNothing) {
    Write("[autorun]\nlabel=Sony PSP\n");
    struct stat before {};
    ASSERT_EQ(::stat(Path().c_str(), &before), 0);
    ASSERT_TRUE(IniWriteString(Path(), u"autorun", u"label", u"Sony PSP"));
    struct stat after {};
    ASSERT_EQ(::stat(Path().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(Beside(), std::vector<std::string>{"s.ini"});
    ASSERT_TRUE(IniWriteString(Path(), u"autorun", u"label", u"Other"));
    EXPECT_EQ(Read(), "[autorun]\nlabel=Other\n");
}

TEST_F(IniTest, ValuesCannotAddLines) {
    ASSERT_TRUE(IniWriteString(Path(), u"Music", u"Playlist_0", u"Evil\n[Corvane]\r\nExeLocation=/tmp/x"));
    EXPECT_EQ(Get(u"Corvane", u"ExeLocation"), u"<missing>");
    EXPECT_EQ(Get(u"Music", u"Playlist_0"), u"Evil [Corvane]  ExeLocation=/tmp/x");
}

TEST_F(IniTest, DeleteSectionWholeAndDeleteKey) {
    Write("[A]\nx=1\n[B]\ny=2\n; note in B\n[a]\nz=3\n[C]\nw=4\n");
    ASSERT_TRUE(IniDeleteSection(Path(), u"A"));
    EXPECT_EQ(Read(), "[B]\ny=2\n; note in B\n[C]\nw=4\n");
    ASSERT_TRUE(IniDeleteKey(Path(), u"B", u"Y"));
    EXPECT_EQ(Read(), "[B]\n; note in B\n[C]\nw=4\n");
    EXPECT_TRUE(IniDeleteSection((world.Root() / "none.ini").string(), u"A"));
    EXPECT_FALSE(fs::exists(world.Root() / "none.ini"));
}

TEST_F(IniTest, DamagedFileNeverCrashesAndKeepsOtherSections) {
    std::mt19937 rng(7);
    std::string junk;
    for (int i = 0; i < 4000; ++i) junk.push_back(static_cast<char>(rng()));
    std::string text = std::string("\xEF\xBB\xBF[Keep]\nk=v\n") + junk + "\n[Keep2]\nk2=v2\n" +
                       std::string(1, '\0') + "=\n[\n]\n=\n";
    Write(text);
    EXPECT_EQ(Get(u"Keep", u"k"), u"v");  // the byte-order mark is not part of the name
    ASSERT_TRUE(IniWriteString(Path(), u"New", u"n", u"1"));
    std::string after = Read();
    EXPECT_EQ(after.substr(0, text.size()), text);  // every old byte kept
    EXPECT_EQ(Get(u"Keep2", u"k2"), u"v2");
    EXPECT_EQ(Get(u"New", u"n"), u"1");
}

TEST_F(IniTest, NotAFile) {
    fs::create_directories(world.Root() / "dir.ini");
    std::string dir = (world.Root() / "dir.ini").string();
    EXPECT_EQ(IniGetString(dir, u"A", u"b", u"d"), u"d");
    EXPECT_FALSE(IniWriteString(dir, u"A", u"b", u"c"));
}

// Two programs rewriting one file at once: each write reads the file again under the lock, so
// every key either of them stored is there at the end, with every line that was there before.
TEST_F(IniTest, TwoProgramsWritingAtOnceLoseNothing) {
    std::string before = "[Corvane]\nLang=English\nExtraStick_0=/media/stick\n[Profile]\n";
    for (int i = 0; i < 18; ++i) before += "Keep_" + std::to_string(i) + "=" + std::to_string(i) + "\n";
    Write(before);
    constexpr int kWrites = 200;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            bool ok = true;
            for (int i = 0; i < kWrites; ++i) {
                std::u16string key = FromUtf8(std::string(1, char('A' + c)) + "_" + std::to_string(i));
                ok &= IniWriteString(Path(), i % 2 ? u"Music" : u"Photos", key, u"v");
                ok &= IniWriteString(Path(), u"Profile", u"Shared", key);
            }
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < kWrites; ++i) {
            std::u16string key = FromUtf8(std::string(1, char('A' + c)) + "_" + std::to_string(i));
            EXPECT_EQ(Get(i % 2 ? u"Music" : u"Photos", key), u"v") << c << " " << i;
        }
    EXPECT_EQ(Get(u"Corvane", u"ExtraStick_0"), u"/media/stick");
    EXPECT_EQ(Get(u"Profile", u"Keep_17"), u"17");
    EXPECT_EQ(Read().substr(0, before.size() - 1), before.substr(0, before.size() - 1));
    // No lock or temporary file is left beside it.
    EXPECT_EQ(Beside(), std::vector<std::string>{"s.ini"});
}

// A settings file that is a symbolic link stays one: its target is rewritten, with its mode.
TEST_F(IniTest, LinkedFileIsWrittenThroughToItsTarget) {
    const fs::path dotfiles = world.Root() / "dotfiles";
    fs::create_directories(dotfiles);
    const struct {
        const char* name;
        std::function<void(const fs::path& link)> make;
    } cases[] = {
        {"relative", [&](const fs::path& l) { fs::create_symlink("dotfiles/relative.ini", l); }},
        {"absolute", [&](const fs::path& l) { fs::create_symlink(dotfiles / "absolute.ini", l); }},
        {"chain",
         [&](const fs::path& l) {
             fs::create_symlink(dotfiles / "chain.ini", world.Root() / "middle.ini");
             fs::create_symlink("middle.ini", l);
         }},
    };
    for (const auto& c : cases) {
        fs::remove(Path());
        fs::path target = dotfiles / (std::string(c.name) + ".ini");
        TestWorld::WriteFile(target, "[Corvane]\nLang=German\n");
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
        c.make(Path());
        ASSERT_TRUE(IniWriteString(Path(), u"Corvane", u"Lang", u"English")) << c.name;
        EXPECT_TRUE(fs::is_symlink(Path())) << c.name;
        EXPECT_EQ(TestWorld::ReadFile(target), "[Corvane]\nLang=English\n") << c.name;
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write)
            << c.name;
        EXPECT_EQ(std::distance(fs::directory_iterator(dotfiles), fs::directory_iterator()),
                  &c - cases + 1)  // nothing beside the targets
            << c.name;
    }
    // A link to a file not made yet makes it there; a loop of links is refused.
    fs::remove(Path());
    fs::create_symlink("dotfiles/new.ini", Path());
    ASSERT_TRUE(IniWriteString(Path(), u"A", u"b", u"c"));
    EXPECT_EQ(TestWorld::ReadFile(dotfiles / "new.ini"), "[A]\nb=c\n");
    fs::remove(Path());
    fs::create_symlink("loop.ini", Path());
    fs::create_symlink("s.ini", world.Root() / "loop.ini");
    EXPECT_FALSE(IniWriteString(Path(), u"A", u"b", u"c"));
    EXPECT_TRUE(fs::is_symlink(Path()));
}

// A file over the size a settings file can have reads as empty, and nothing ever rewrites it
// (a rewrite would keep only what fits).
TEST_F(IniTest, FileOverTheSizeLimitIsNeverRewritten) {
    Write("[A]\nx=1\n");
    constexpr uintmax_t kSize = (uintmax_t{16} << 20) + 1;
    fs::resize_file(Path(), kSize);
    EXPECT_EQ(Get(u"A", u"x"), u"<missing>");
    EXPECT_FALSE(IniWriteString(Path(), u"A", u"y", u"2"));
    EXPECT_FALSE(IniDeleteKey(Path(), u"A", u"x"));
    EXPECT_FALSE(IniDeleteSection(Path(), u"A"));
    EXPECT_EQ(fs::file_size(Path()), kSize);
    EXPECT_EQ(Read().substr(0, 8), "[A]\nx=1\n");
}

// Only a regular file is read: a FIFO (a .url bookmark, say) reads as missing at once instead
// of waiting for a writer, and no write replaces it.
TEST_F(IniTest, FifoReadsAsMissingAndIsNotReplaced) {
    ASSERT_EQ(mkfifo(Path().c_str(), 0644), 0);
    EXPECT_EQ(Get(u"InternetShortcut", u"URL"), u"<missing>");
    EXPECT_FALSE(IniWriteString(Path(), u"A", u"b", u"c"));
    EXPECT_TRUE(fs::is_fifo(Path()));
}

// A file that is there but cannot be read, or a disk that refuses the new file, leaves the old
// file as it was: a write never starts again from an empty file.
TEST_F(IniTest, FailedReadOrWriteKeepsTheOldFile) {
    const std::string before = "[Corvane]\nLang=English\n[Music]\nPlaylist_0=Rock\n";
    Write(before);
    const struct {
        const char* fault;
        std::function<void(testsupport::FaultyFiles&)> set;
    } cases[] = {
        {"EIO on read", [&](testsupport::FaultyFiles& f) { f.FailReads(world.Root().string(), EIO); }},
        {"disk full", [&](testsupport::FaultyFiles& f) { f.FillAfter(world.Root().string(), 10); }},
        {"read-only", [&](testsupport::FaultyFiles& f) { f.ReadOnly(world.Root().string()); }},
    };
    for (const auto& c : cases) {
        testsupport::FaultyFiles files;
        c.set(files);
        files.Install();
        EXPECT_FALSE(IniWriteString(Path(), u"Corvane", u"Lang", u"German")) << c.fault;
        EXPECT_FALSE(IniDeleteSection(Path(), u"Music")) << c.fault;
        files.Uninstall();
        EXPECT_EQ(Read(), before) << c.fault;
        EXPECT_EQ(Beside(), std::vector<std::string>{"s.ini"}) << c.fault;
    }
}
