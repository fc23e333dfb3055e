// corvane-cli end to end: the real program on a generated world.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "tests/support/CliRun.h"
#include "tests/support/TestWorld.h"

namespace fs = std::filesystem;
using testsupport::TestWorld;

namespace {

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(stick / "PSP");
        TestWorld::WriteFile(stick / "MEMSTICK.IND", "");
        Cli({"config", "set", "ExtraStick_0", stick.string(), "Corvane"});
    }

    testsupport::CliResult Cli(const std::vector<std::string>& args) { return testsupport::RunCli(args); }

    void Song(const std::string& name, size_t bytes) {
        TestWorld::WriteFile(world.Home() / "Music/Songs" / name, std::string(bytes, 's'));
    }
    std::string Location(const std::string& name) {
        std::string path = (world.Home() / "Music/Songs" / name).string(), out = "file://localhost";
        for (char c : path) {
            if (c == ' ')
                out += "%20";
            else if (c == '&')
                out += "&amp;";
            else
                out += c;
        }
        return out;
    }
    std::string Track(int id, const std::string& name, const std::string& artist, const std::string& file,
                      size_t size, int number, const std::string& kind = "MPEG audio file") {
        return "<key>" + std::to_string(id) + "</key><dict><key>Track ID</key><integer>" +
               std::to_string(id) + "</integer><key>Name</key><string>" + name + "</string>" +
               (artist.empty() ? "" : "<key>Artist</key><string>" + artist + "</string>") +
               "<key>Album</key><string>Album</string><key>Kind</key><string>" + kind + "</string>" +
               "<key>Size</key><integer>" + std::to_string(size) +
               "</integer><key>Track Number</key><integer>" + std::to_string(number) +
               "</integer><key>Location</key><string>" + Location(file) + "</string></dict>";
    }
    void Library() {
        Song("a b.mp3", 100);
        Song("rock&roll.MP3", 200);
        Song("lossless.m4a", 300);
        Song("other.ogg", 50);
        std::string tracks = Track(1, "Song A", "Band", "a b.mp3", 100, 7) +
                             Track(2, "AC/DC: Live?", "", "rock&roll.MP3", 200, 2) +
                             Track(3, "Lossy", "Band", "lossless.m4a", 300, 3, "Apple Lossless audio file") +
                             Track(4, "Ogg", "Band", "other.ogg", 50, 4);
        auto list = [](const std::string& name, std::vector<int> ids) {
            std::string s =
                "<dict><key>Name</key><string>" + name + "</string><key>Playlist Items</key><array>";
            for (int id : ids)
                s += "<dict><key>Track ID</key><integer>" + std::to_string(id) + "</integer></dict>";
            return s + "</array></dict>";
        };
        std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
            "version=\"1.0\"><dict><key>Tracks</key><dict>" +
            tracks + "</dict><key>Playlists</key><array>" +
            "<dict><key>Name</key><string>Library</string><key>Master</key><true/><key>Playlist "
            "Items</key><array></array></dict>" +
            list("Mix", {2, 1, 3, 4}) + list("Mix", {1}) + list("Unused", {1}) + "</array></dict></plist>\n";
        TestWorld::WriteFile(world.Home() / "Music/iTunes/iTunes Music Library.xml", xml);
    }
    std::map<std::string, std::string> Tree() {
        std::map<std::string, std::string> files;
        // The stick's own folder (the launcher, the profile) is not part of what a sync mirrors.
        for (auto& e : fs::recursive_directory_iterator(stick)) {
            std::string rel = fs::relative(e.path(), stick).string();
            if (e.is_regular_file() && rel.rfind(".corvane/", 0) != 0 && rel != "autorun.inf")
                files[rel] = TestWorld::ReadFile(e.path());
        }
        return files;
    }

    TestWorld world;
    fs::path stick = world.Root() / "stick";
};

}  // namespace

TEST_F(CliTest, UsageAndHelp) {
    EXPECT_EQ(Cli(std::vector<std::string>{}).exitCode, 2);
    EXPECT_EQ(Cli({"--help"}).exitCode, 0);
    EXPECT_EQ(Cli({"frobnicate"}).exitCode, 2);
    EXPECT_EQ(Cli({"--bogus", "status"}).exitCode, 2);
    EXPECT_EQ(Cli({"status", "extra"}).exitCode, 2);
    EXPECT_EQ(Cli({"config", "get"}).exitCode, 2);
    EXPECT_EQ(Cli({"config", "set", "K", "V", "NoSuchSection"}).exitCode, 2);
    testsupport::CliResult help = Cli({"sync", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("Usage: corvane-cli"), std::string::npos);
}

TEST_F(CliTest, StatusAndConfig) {
    testsupport::CliResult status = Cli({"status"});
    EXPECT_EQ(status.exitCode, 0) << status.output;
    EXPECT_NE(status.output.find("Available"), std::string::npos);
    EXPECT_NE(status.output.find("Last Sync: Never"), std::string::npos);
    EXPECT_EQ(Cli({"config", "set", "SortMusic", "2"}).exitCode, 0);
    EXPECT_EQ(Cli({"config", "get", "SortMusic"}).output, "2\n");
    EXPECT_EQ(Cli({"config", "get", "SortMusic", "Corvane"}).output, "\n");
    fs::remove(stick / "MEMSTICK.IND");
    EXPECT_EQ(Cli({"status"}).exitCode, 3);
    EXPECT_EQ(Cli({"sync", "--yes"}).exitCode, 3);
}

TEST_F(CliTest, FirstSyncNeedsAnAnswer) {
    testsupport::CliResult refused = Cli({"sync"});  // no terminal, no --yes
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_FALSE(fs::exists(stick / ".corvane"));
}

// With profiles on, a stick never synced before is left exactly as it is by everything but an
// accepted sync: no settings read or write, no status, no refused sync marks it as managed.
TEST_F(CliTest, NewStickIsUntouchedUntilTheFirstSyncIsAccepted) {
    ASSERT_EQ(Cli({"config", "set", "UseProfiles", "True"}).exitCode, 0);
    ASSERT_EQ(Cli({"config", "set", "FirstSync", "False"}).exitCode, 0);  // another stick was accepted once
    TestWorld::WriteFile(stick / "PSP/MUSIC/MyAlbum/song.mp3", "the user's song");
    auto listing = [this] {
        std::vector<std::string> names;
        for (auto& e : fs::recursive_directory_iterator(stick)) names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = listing();
    EXPECT_EQ(Cli({"status"}).exitCode, 0);
    EXPECT_EQ(Cli({"config", "get", "SortMusic"}).output, "\n");
    testsupport::CliResult set = Cli({"config", "set", "SortMusic", "2"});
    EXPECT_EQ(set.exitCode, 1) << set.output;  // the stick has no profile until it is managed
    EXPECT_NE(set.output.find("not managed"), std::string::npos) << set.output;
    testsupport::CliResult refused = Cli({"sync"});
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_NE(refused.output.find("First Sync Warning"), std::string::npos) << refused.output;
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(TestWorld::ReadFile(stick / "PSP/MUSIC/MyAlbum/song.mp3"), "the user's song");

    testsupport::CliResult accepted = Cli({"--yes", "sync"});
    ASSERT_EQ(accepted.exitCode, 0) << accepted.output;
    EXPECT_TRUE(fs::is_directory(stick / ".corvane"));
    EXPECT_TRUE(fs::exists(stick / "autorun.inf"));
    EXPECT_EQ(Cli({"config", "set", "SortMusic", "2"}).exitCode, 0);
    EXPECT_NE(TestWorld::ReadFile(stick / ".corvane/Corvane.ini").find("SortMusic=2"), std::string::npos);

    // A managed stick is prepared by a sync only: status and settings leave it alone.
    fs::remove(stick / "autorun.inf");
    EXPECT_EQ(Cli({"status"}).exitCode, 0);
    EXPECT_EQ(Cli({"config", "get", "SortMusic"}).output, "2\n");
    EXPECT_FALSE(fs::exists(stick / "autorun.inf"));
    ASSERT_EQ(Cli({"sync"}).exitCode, 0);
    EXPECT_TRUE(fs::exists(stick / "autorun.inf"));
}

TEST_F(CliTest, SyncGivesTheTreeAndASecondSyncChangesNothing) {
    Library();
    TestWorld::WriteFile(world.Home() / "Documents/Corvane/Dropboxes/Music/memo.mp3", "memo");
    TestWorld::WriteFile(stick / "PSP/MUSIC/Stale/old.mp3", "old");
    TestWorld::WriteFile(stick / "PSP/GAME/game.bin", "game");
    ASSERT_EQ(Cli({"playlists", "choose", "Mix"}).exitCode, 0);
    testsupport::CliResult list = Cli({"playlists"});
    EXPECT_NE(list.output.find("[x] Mix"), std::string::npos) << list.output;
    EXPECT_LT(list.output.find("Library"), list.output.find("Mix"));  // the library playlist first
    EXPECT_NE(list.output.find("[ ] Unused"), std::string::npos);

    testsupport::CliResult sync = Cli({"--yes", "sync"});
    ASSERT_EQ(sync.exitCode, 0) << sync.output;
    for (const char* line : {"Preparing to Sync...", "Freeing Space...", "Syncing Music...", "Cleaning Up...",
                             "Sync Successful"})
        EXPECT_NE(sync.output.find(std::string(line) + "\n"), std::string::npos) << line << "\n"
                                                                                 << sync.output;
    std::map<std::string, std::string> want = {
        {"MEMSTICK.IND", ""},
        {"PSP/GAME/game.bin", "game"},
        {"PSP/MUSIC/Dropbox/memo.mp3", "memo"},
        {"PSP/MUSIC/Band/Song A.mp3", std::string(100, 's')},
        {"PSP/MUSIC/Unsorted/AC_DC_ Live_.mp3", std::string(200, 's')},
    };
    std::map<std::string, std::string> got = Tree();
    EXPECT_EQ(got, want);
    EXPECT_TRUE(fs::exists(stick / "autorun.inf"));
    EXPECT_TRUE(fs::exists(stick / ".corvane/corvane-launcher"));
    EXPECT_NE(Cli({"status"}).output.find("Last Sync: "), std::string::npos);
    EXPECT_EQ(Cli({"status"}).output.find("Never"), std::string::npos);

    // Nothing changed: nothing is written again.
    auto stamp = fs::last_write_time(stick / "PSP/MUSIC/Band/Song A.mp3");
    struct stat before {};
    stat((stick / "PSP/MUSIC/Band/Song A.mp3").c_str(), &before);
    ASSERT_EQ(Cli({"sync"}).exitCode, 0);  // accepted once: no question any more
    struct stat after {};
    stat((stick / "PSP/MUSIC/Band/Song A.mp3").c_str(), &after);
    EXPECT_EQ(before.st_ino, after.st_ino);
    EXPECT_EQ(stamp, fs::last_write_time(stick / "PSP/MUSIC/Band/Song A.mp3"));

    // Organised by playlist, numbered by playlist order: every song moves, old folders go.
    Cli({"config", "set", "OrganizeMusic", "0"});
    Cli({"config", "set", "SortMusic", "0"});
    ASSERT_EQ(Cli({"sync"}).exitCode, 0);
    got = Tree();
    want.erase("PSP/MUSIC/Band/Song A.mp3");
    want.erase("PSP/MUSIC/Unsorted/AC_DC_ Live_.mp3");
    want["PSP/MUSIC/Mix/001. AC_DC_ Live_.mp3"] = std::string(200, 's');
    want["PSP/MUSIC/Mix/002. Band - Song A.mp3"] = std::string(100, 's');
    want["PSP/MUSIC/Mix/001. Band - Song A.mp3"] = std::string(100, 's');  // the second playlist named Mix
    EXPECT_EQ(got, want);
    EXPECT_FALSE(fs::exists(stick / "PSP/MUSIC/Band"));
    EXPECT_FALSE(fs::exists(stick / "PSP/MUSIC/Unsorted"));
}
