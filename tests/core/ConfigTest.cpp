/*
 * Checks how cConfig reads, caches and stores settings, against real ini files in a test folder
 * tree. Values come from one of two files, the app-data file under the test home or one on a
 * simulated stick, and what has been read or set stays in memory until a reload or a section
 * clear. Tests therefore write the ini text before the first read, and build a second cConfig when
 * a value must come from disk and not from the cache. The later tests cover the move between the
 * two files, exact round trips of text, two threads at once and section names.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "core/Config.h"
#include "platform/Text.h"
#include "tests/support/TestWorld.h"

namespace fs = std::filesystem;
using namespace core;
using testsupport::TestWorld;

namespace {

// Public fields let a test plug in, move or remove the stick in mid-run. The config is expected to
// see such a change through the pointer it was given.
class FakeStick : public iStickLocator {
public:
    bool IsStickConnected() const override { return connected; }
    std::u16string StickRoot() const override { return root; }
    bool connected = false;
    std::u16string root;
};

// GoogleTest builds a new fixture for each test, so each one gets its own world member.
class ConfigTest : public ::testing::Test {
protected:
    fs::path AppIni() const { return world.Home() / ".config/Halvorn/Corvane.ini"; }
    // Replaces the file behind the config's back, so a key already cached would not show the new
    // text.
    void WriteApp(const std::string& text) { TestWorld::WriteFile(AppIni(), text); }
    TestWorld world;
};

}  // namespace

TEST_F(ConfigTest, BooleansReadTrueOnlyForExactTrue) {
    WriteApp("[Corvane]\na=True\nb=true\nc=TRUE\nd=1\ne=Truex\nf=TrueTrue\ng= True \n");
    cConfig config;
    // The default is the opposite of the expected result here and in the loop below, so a pass
    // can't come from the fallback.
    EXPECT_TRUE(config.GetBool(u"a", kSectionCorvane, false));
    for (const char16_t* key : {u"b", u"c", u"d", u"e", u"f"})
        EXPECT_FALSE(config.GetBool(key, kSectionCorvane, true));
    EXPECT_TRUE(config.GetBool(u"g", kSectionCorvane, false));  // blanks trimmed, as the profile functions do
}

TEST_F(ConfigTest, FirstReadDefaultIsCachedForTheRun) {
    cConfig config;
    EXPECT_TRUE(config.GetBool(u"SyncOnMount", kSectionCorvane, true));
    // The first call cached true, so the false default passed here has no effect.
    EXPECT_TRUE(config.GetBool(u"SyncOnMount", kSectionCorvane, false));
    EXPECT_EQ(config.GetInt(u"SyncOnMount", kSectionCorvane, 5), 5);  // separate entry per type
    // The file may not exist at all, so existence is tested before reading. Either way, a default
    // handed out by a read must not be stored.
    EXPECT_FALSE(fs::exists(AppIni()) &&
                 TestWorld::ReadFile(AppIni()).find("SyncOnMount") != std::string::npos);
}

TEST_F(ConfigTest, EmptyValueIsNotTheDefault) {
    WriteApp("[Music]\nPlaylist_0=\n");
    cConfig config;
    EXPECT_EQ(std::u16string(config.GetString(u"Playlist_0", kSectionMusic, u"dflt")), u"");
    EXPECT_EQ(std::u16string(config.GetString(u"Playlist_1", kSectionMusic, u"dflt")), u"dflt");
}

TEST_F(ConfigTest, WritesGoThroughAndReadBack) {
    {
        cConfig config;
        config.SetBool(u"FirstSync", kSectionCorvane, false);
        config.SetInt(u"WindowX", kSectionCorvane, -1);
        config.SetString(u"Lang", kSectionCorvane, u"Français");
        // The stored line holds two equals signs, so reading must split at the first one to get
        // the whole text back.
        config.SetString(u"Playlist_0", kSectionMusic, u"Road = Trip");
    }
    std::string text = TestWorld::ReadFile(AppIni());
    // The file holds UTF-8, where ç is the bytes C3 A7. The literal is split after \xA7 because a
    // hex escape takes in every hex digit that follows, and the "a" of "ais" is one.
    EXPECT_NE(text.find("[Corvane]\nFirstSync=False\nWindowX=-1\nLang=Fran\xC3\xA7"
                        "ais\n"),
              std::string::npos)
        << text;
    // A new object starts with no cached values from the writer, so these reads prove what reached
    // the file.
    cConfig again;
    EXPECT_FALSE(again.GetBool(u"FirstSync", kSectionCorvane, true));
    EXPECT_EQ(again.GetInt(u"WindowX", kSectionCorvane, 7), -1);
    EXPECT_EQ(std::u16string(again.GetString(u"Lang", kSectionCorvane, u"")), u"Français");
    EXPECT_EQ(std::u16string(again.GetString(u"Playlist_0", kSectionMusic, u"")), u"Road = Trip");
}

TEST_F(ConfigTest, ClearSectionDropsFileAndCache) {
    cConfig config;
    config.SetString(u"Playlist_0", kSectionMusic, u"Rock");
    config.SetString(u"Lang", kSectionCorvane, u"English");
    config.ClearSection(kSectionMusic);
    // Getting "none" needs both removals: a leftover cache entry or a leftover line in the file
    // would give "Rock".
    EXPECT_EQ(std::u16string(config.GetString(u"Playlist_0", kSectionMusic, u"none")), u"none");
    std::string text = TestWorld::ReadFile(AppIni());
    EXPECT_EQ(text.find("Music"), std::string::npos);
    EXPECT_NE(text.find("Lang=English"), std::string::npos);
}

TEST_F(ConfigTest, ProfilesGoToTheStick) {
    FakeStick stick;
    stick.root = platform::FromUtf8((world.Root() / "stick").string());
    fs::create_directories(world.Root() / "stick");
    WriteApp("[Corvane]\nUseProfiles=True\n");
    cConfig config;
    // The stick is declared before the config and so outlives it, and the pointer is cleared at
    // the end of the test.
    config.SetStickLocator(&stick);
    config.Reload();
    EXPECT_TRUE(config.IsUsingProfiles());
    // No stick: every section goes to the app-data file.
    config.SetInt(u"SortMusic", kSectionProfile, 2);
    EXPECT_NE(TestWorld::ReadFile(AppIni()).find("SortMusic=2"), std::string::npos);
    stick.connected = true;
    // A stick not managed yet has no profile: reads give the defaults, writes do not reach it,
    // and neither makes anything on it.
    EXPECT_EQ(config.GetInt(u"VideoQuality", kSectionProfile, 2), 2);
    EXPECT_FALSE(config.StoreString(u"Playlist_0", kSectionMusic, u"Rock"));
    EXPECT_EQ(std::u16string(config.GetString(u"Playlist_0", kSectionMusic, u"")), u"Rock");  // cached
    EXPECT_TRUE(fs::is_empty(world.Root() / "stick"));
    // A failed stick write must not fall back to the app-data file.
    EXPECT_EQ(TestWorld::ReadFile(AppIni()).find("Rock"), std::string::npos);
    fs::create_directories(world.Root() / "stick/.corvane");  // accepted by the first sync
    // No reload comes between making the folder and this write, so the target file has to be
    // worked out at the time of writing.
    config.SetInt(u"OrganizeMusic", kSectionProfile, 0);
    config.SetString(u"Lang", kSectionCorvane, u"English");
    std::string onStick = TestWorld::ReadFile(world.Root() / "stick/.corvane/Corvane.ini");
    EXPECT_NE(onStick.find("[Profile]\nOrganizeMusic=0"), std::string::npos);
    // Only the profile and music sections are seen to move to the stick here; the Corvane section
    // stays in app data.
    EXPECT_EQ(onStick.find("Lang"), std::string::npos);
    EXPECT_EQ(config.IniPath(kSectionMusic), (world.Root() / "stick/.corvane/Corvane.ini").string());
    EXPECT_EQ(config.IniPath(kSectionCorvane), AppIni().string());
    // A stick that has gone: writes fail quietly and the cache keeps the value.
    stick.root = platform::FromUtf8((world.Root() / "gone").string());
    config.Reload();
    // Makes sure the folder is absent when the write below is tried, whatever the reload did.
    fs::remove_all(world.Root() / "gone");
    config.SetInt(u"SortMusic", kSectionProfile, 1);
    EXPECT_EQ(config.GetInt(u"SortMusic", kSectionProfile, 9), 1);
    config.SetStickLocator(nullptr);
}

TEST_F(ConfigTest, ReadingMakesNoFolderAndWritingMakesItsOwn) {
    {
        cConfig config;
        config.GetStringCopy(u"Lang", kSectionCorvane, u"");
        config.GetInt(u"SortMusic", kSectionProfile, 1);
        EXPECT_FALSE(fs::exists(world.Home() / ".config/Halvorn"));
        EXPECT_TRUE(config.StoreString(u"Lang", kSectionCorvane, u"English"));
    }
    EXPECT_NE(TestWorld::ReadFile(AppIni()).find("Lang=English"), std::string::npos);
}

// Values that a plain "key=value" line would not give back (blanks at the ends are trimmed and
// a pair of quotes taken off) are stored so that they read back as they were.
TEST_F(ConfigTest, TextsReadBackExactly) {
    const std::u16string values[] = {u"Mix ",     u" Mix", u"  ",     u"\tTab\t",   u"\"Best\"",
                                     u"'Quoted'", u"\"",   u"\"half", u"a \"b\" c", u""};
    {
        cConfig config;
        for (size_t i = 0; i < std::size(values); ++i) {
            std::u16string key = u"Playlist_" + platform::FromUtf8(std::to_string(i));
            EXPECT_TRUE(config.StoreString(key.c_str(), kSectionMusic, values[i].c_str()));
        }
    }
    cConfig again;
    for (size_t i = 0; i < std::size(values); ++i) {
        std::u16string key = u"Playlist_" + platform::FromUtf8(std::to_string(i));
        // The odd default tells a lost key from the last value, which is stored as an empty
        // string.
        EXPECT_EQ(again.GetStringCopy(key.c_str(), kSectionMusic, u"<missing>"), values[i]) << i;
    }
    // Files written before keep reading as they did.
    WriteApp("[Music]\nPlaylist_0=  Mix  \nPlaylist_1=\"Mix \"\n");
    cConfig old;
    EXPECT_EQ(old.GetStringCopy(u"Playlist_0", kSectionMusic, u""), u"Mix");
    // Blanks are trimmed outside the quotes only, so the one inside survives when the quotes come
    // off.
    EXPECT_EQ(old.GetStringCopy(u"Playlist_1", kSectionMusic, u""), u"Mix ");
}

TEST_F(ConfigTest, ReloadPrimesAndKeepsBackupChoice) {
    TestWorld::WriteFile(world.Home() / ".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    WriteApp("[Corvane]\nDebugMode=True\n[Profile]\nBackupsToKeep=3\n");
    cConfig config;
    // No explicit reload has run yet, so the file's values must already be in effect on a newly
    // built config.
    EXPECT_TRUE(config.IsDebugMode());
    EXPECT_FALSE(config.IsUsingProfiles());
    EXPECT_EQ(std::u16string(config.DocsFolder()), platform::FromUtf8((world.Home() / "Docs").string()));
    config.Reload();
    // The default is 1, so 3 can only have come from the file.
    EXPECT_EQ(config.GetInt(u"BackupsToKeep", kSectionProfile, 1), 3);
}

TEST_F(ConfigTest, TwoThreadsAtOnce) {
    cConfig config;
    auto work = [&config](int base) {
        for (int i = 0; i < 200; ++i) {
            std::u16string key = u"K" + platform::FromUtf8(std::to_string(base + i % 10));
            config.SetInt(key.c_str(), kSectionProfile, i);
            config.GetInt(key.c_str(), kSectionProfile, 0);
            config.GetStringCopy(u"CorvDocs", kSectionProfile, u"");
            // Clears a section that neither thread writes, so it adds contention without removing
            // the K values checked at the end.
            if (i % 50 == 0) config.ClearSection(kSectionMusic);
        }
    };
    // Bases 0 and 100 give keys K0 to K9 and K100 to K109, so the threads share the config but
    // never a key.
    std::thread a(work, 0), b(work, 100);
    a.join();
    b.join();
    // K1 is written when i % 10 is 1, last at i = 191, so any other result means a lost or stale
    // write.
    EXPECT_EQ(config.GetInt(u"K1", kSectionProfile, -1), 191);
}

TEST(ConfigSections, Names) {
    eConfigSection s;
    // Lower case is accepted in the lookup. The assert stops the test on failure, before s is read
    // without a value.
    ASSERT_TRUE(ConfigSectionFromName(u"bookmarks", s));
    EXPECT_EQ(s, kSectionBookmarks);
    EXPECT_FALSE(ConfigSectionFromName(u"Nope", s));
    EXPECT_EQ(std::u16string(ConfigSectionName(kSectionPhotos)), u"Photos");
}
