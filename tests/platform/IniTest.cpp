#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/Ini.h"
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
