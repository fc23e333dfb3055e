// corvane-cli end to end: the real program on a generated world.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "core/Settings.h"
#include "platform/Ini.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "tests/support/CliRun.h"
#include "tests/support/ReplyServer.h"
#include "tests/support/TestWorld.h"
#include "tools/sfo/SfoBuilder.h"
#include "update/UpdateCheck.h"

using namespace update;

namespace fs = std::filesystem;
using testsupport::TestWorld;

namespace {

class CliTest : public ::testing::Test {
protected:
    // MEMSTICK.IND and the PSP folder make the plain folder pass for a formatted stick. It is no
    // real drive, so the program has to be told about it through ExtraStick_0. This first call
    // also creates the settings file that later tests read directly.
    void SetUp() override {
        fs::create_directories(stick / "PSP");
        TestWorld::WriteFile(stick / "MEMSTICK.IND", "");
        Cli({"config", "set", "ExtraStick_0", stick.string(), "Corvane"});
    }

    testsupport::CliResult Cli(const std::vector<std::string>& args) { return testsupport::RunCli(args); }

    // The program's standard output and standard error apart.
    struct Split {
        // Stays -1 when the program could not be started or was ended by a signal, so neither can
        // be mistaken for an exit code of its own.
        int exitCode = -1;
        std::string out, err;
    };
    // popen reads just one stream, so standard error goes to a file in the world and is read after
    // pclose, when the program has ended and the file is complete. The C locale keeps the messages
    // in the wording the tests look for, and /dev/null as input means that no question can be
    // answered.
    Split CliSplit(const std::vector<std::string>& args) {
        const char* bin = std::getenv("CORVANE_BIN_DIR");
        std::string errPath = (world.Root() / "stderr.txt").string();
        std::string command = "CORVANE_SYNC_WAIT_SCALE=0 LC_ALL=C LANG=C " +
                              platform::ShellQuote(std::string(bin ? bin : ".") + "/corvane-cli");
        // Each argument is quoted on its own, so blanks, line feeds, quotes and empty strings
        // reach the program as they are instead of being split or expanded by the shell.
        for (const std::string& a : args) command += " " + platform::ShellQuote(a);
        command += " </dev/null 2>" + platform::ShellQuote(errPath);
        Split result;
        std::FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return result;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
        int status = ::pclose(pipe);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.err = TestWorld::ReadFile(errPath);
        return result;
    }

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
        // The two songs the PSP cannot play hold no audio: these tests leave them out.
        ASSERT_EQ(Cli({"config", "set", "ConvertMusic", "6"}).exitCode, 0);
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

    // Has to stay above stick: members are initialised in the order of their declaration, and
    // stick is built from world.Root().
    TestWorld world;
    fs::path stick = world.Root() / "stick";
};

}  // namespace

TEST_F(CliTest, UsageAndHelp) {
    // Exit code 2 stands for a command line that is wrong in itself: no command, an unknown
    // command or option, an argument too many or too few, or a section that does not exist. Asking
    // for help is no error and gives 0.
    EXPECT_EQ(Cli(std::vector<std::string>{}).exitCode, 2);
    EXPECT_EQ(Cli({"--help"}).exitCode, 0);
    EXPECT_EQ(Cli({"frobnicate"}).exitCode, 2);
    EXPECT_EQ(Cli({"--bogus", "status"}).exitCode, 2);
    EXPECT_EQ(Cli({"status", "extra"}).exitCode, 2);
    EXPECT_EQ(Cli({"config", "get"}).exitCode, 2);
    EXPECT_EQ(Cli({"config", "set", "K", "V", "NoSuchSection"}).exitCode, 2);
    // Help wins over the command it follows. A sync without --yes would be refused with 1 in this
    // world, so the 0 shows that none was tried.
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
    // SortMusic was stored without naming a section and went to Profile, so a look in section
    // Corvane finds nothing and gives 1.
    EXPECT_EQ(Cli({"config", "get", "SortMusic", "Corvane"}).exitCode, 1);
    // Without MEMSTICK.IND the folder no longer counts as a stick. Exit code 3 reports that, and
    // --yes does not change it because there is nothing to sync to.
    fs::remove(stick / "MEMSTICK.IND");
    EXPECT_EQ(Cli({"status"}).exitCode, 3);
    EXPECT_EQ(Cli({"sync", "--yes"}).exitCode, 3);
}

TEST_F(CliTest, FirstSyncNeedsAnAnswer) {
    testsupport::CliResult refused = Cli({"sync"});  // no terminal, no --yes
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    // The .corvane folder is what marks a stick as managed. A refusal that left it behind would
    // let the next sync treat the stick as accepted.
    EXPECT_FALSE(fs::exists(stick / ".corvane"));
}

// With profiles on, a stick never synced before is left exactly as it is by everything but an
// accepted sync: no settings read or write, no status, no refused sync marks it as managed.
TEST_F(CliTest, NewStickIsUntouchedUntilTheFirstSyncIsAccepted) {
    // With UseProfiles the settings of a stick are kept on the stick itself, which makes it
    // possible for a mere read or write of a setting to leave traces there.
    ASSERT_EQ(Cli({"config", "set", "UseProfiles", "True"}).exitCode, 0);
    ASSERT_EQ(Cli({"config", "set", "FirstSync", "False"}).exitCode, 0);  // another stick was accepted once
    TestWorld::WriteFile(stick / "PSP/MUSIC/MyAlbum/song.mp3", "the user's song");
    // Names of files and folders, sorted because a directory is walked in no fixed order. Folders
    // are included, unlike in Tree, so an empty .corvane would be noticed too. Contents are not
    // compared, which is why the song is read separately below.
    auto listing = [this] {
        std::vector<std::string> names;
        for (auto& e : fs::recursive_directory_iterator(stick)) names.push_back(e.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = listing();
    EXPECT_EQ(Cli({"status"}).exitCode, 0);
    EXPECT_EQ(Cli({"config", "get", "SortMusic"}).exitCode, 1);  // not set: the stick has no profile
    // The write has to fail rather than fall back to the settings on the computer, where the value
    // would be stored but would not apply to this stick.
    testsupport::CliResult set = Cli({"config", "set", "SortMusic", "2"});
    EXPECT_EQ(set.exitCode, 1) << set.output;  // the stick has no profile until it is managed
    EXPECT_NE(set.output.find("not managed"), std::string::npos) << set.output;
    testsupport::CliResult refused = Cli({"sync"});
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_NE(refused.output.find("First Sync Warning"), std::string::npos) << refused.output;
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(TestWorld::ReadFile(stick / "PSP/MUSIC/MyAlbum/song.mp3"), "the user's song");

    // Accepting the sync creates the profile folder, and from here on the same config command that
    // failed before succeeds and writes to the stick's own Corvane.ini.
    testsupport::CliResult accepted = Cli({"--yes", "sync"});
    ASSERT_EQ(accepted.exitCode, 0) << accepted.output;
    EXPECT_TRUE(fs::is_directory(stick / ".corvane"));
    EXPECT_TRUE(fs::exists(stick / "autorun.inf"));
    EXPECT_EQ(Cli({"config", "set", "SortMusic", "2"}).exitCode, 0);
    EXPECT_NE(TestWorld::ReadFile(stick / ".corvane/Corvane.ini").find("SortMusic=2"), std::string::npos);

    // A managed stick is prepared by a sync only: status and settings leave it alone.
    fs::remove(stick / "autorun.inf");
    // The deleted autorun.inf works as a probe: if status or config prepared the stick, the file
    // would be back before the next sync.
    EXPECT_EQ(Cli({"status"}).exitCode, 0);
    EXPECT_EQ(Cli({"config", "get", "SortMusic"}).output, "2\n");
    EXPECT_FALSE(fs::exists(stick / "autorun.inf"));
    ASSERT_EQ(Cli({"sync"}).exitCode, 0);
    EXPECT_TRUE(fs::exists(stick / "autorun.inf"));
}

TEST_F(CliTest, SyncGivesTheTreeAndASecondSyncChangesNothing) {
    Library();
    // The tree mixes three fates: the memo is copied into PSP/MUSIC/Dropbox, the stale song is
    // removed because nothing on the computer accounts for it, and the file under PSP/GAME stays
    // because it lies outside what the sync mirrors.
    TestWorld::WriteFile(world.Home() / "Documents/Corvane/Dropboxes/Music/memo.mp3", "memo");
    TestWorld::WriteFile(stick / "PSP/MUSIC/Stale/old.mp3", "old");
    TestWorld::WriteFile(stick / "PSP/GAME/game.bin", "game");
    ASSERT_EQ(Cli({"playlists", "choose", "Mix"}).exitCode, 0);
    testsupport::CliResult list = Cli({"playlists"});
    EXPECT_NE(list.output.find("[x] Mix"), std::string::npos) << list.output;
    // Both names are found by their position in the text, so the smaller position is the one
    // printed first.
    EXPECT_LT(list.output.find("Library"), list.output.find("Mix"));  // the library playlist first
    EXPECT_NE(list.output.find("[ ] Unused"), std::string::npos);

    testsupport::CliResult sync = Cli({"--yes", "sync"});
    ASSERT_EQ(sync.exitCode, 0) << sync.output;
    for (const char* line : {"Preparing to Sync...", "Freeing Space...", "Syncing Music...", "Cleaning Up...",
                             "Sync Successful"})
        EXPECT_NE(sync.output.find(std::string(line) + "\n"), std::string::npos) << line << "\n"
                                                                                 << sync.output;
    // With the default order, songs go into a folder for their artist. "AC/DC: Live?" has no
    // artist and goes to Unsorted; its slash, colon and question mark each become an underscore,
    // giving "AC_DC_ Live_", and the extension MP3 is written in small letters. Song A is in both
    // playlists named Mix, yet lies on the stick once.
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
    // Checked by its absence, since the time of the last sync differs from run to run.
    EXPECT_EQ(Cli({"status"}).output.find("Never"), std::string::npos);

    // Nothing changed: nothing is written again.
    auto stamp = fs::last_write_time(stick / "PSP/MUSIC/Band/Song A.mp3");
    // The inode number shows what the time alone may hide: a file written anew and renamed into
    // place gets another inode even if its old modification time is restored.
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
    // The two songs leave their artist folders for one folder named after the playlist. The first
    // Mix holds tracks 2, 1, 3, 4, so AC/DC gets 001 and Song A 002; the second Mix holds just
    // track 1, so Song A gets 001 there. Both playlists write to the same folder, and Song A is
    // now stored twice under different names. The title without an artist gets no "Band - " part.
    want.erase("PSP/MUSIC/Band/Song A.mp3");
    want.erase("PSP/MUSIC/Unsorted/AC_DC_ Live_.mp3");
    want["PSP/MUSIC/Mix/001. AC_DC_ Live_.mp3"] = std::string(200, 's');
    want["PSP/MUSIC/Mix/002. Band - Song A.mp3"] = std::string(100, 's');
    want["PSP/MUSIC/Mix/001. Band - Song A.mp3"] = std::string(100, 's');  // the second playlist named Mix
    EXPECT_EQ(got, want);
    // The empty folders have to be looked for by name, because the comparison above sees files
    // only.
    EXPECT_FALSE(fs::exists(stick / "PSP/MUSIC/Band"));
    EXPECT_FALSE(fs::exists(stick / "PSP/MUSIC/Unsorted"));
}

TEST_F(CliTest, SyncWithFilesLeftOutListsThemAndExitsFour) {
    Library();
    ASSERT_EQ(Cli({"playlists", "choose", "Mix"}).exitCode, 0);
    fs::path gone = world.Home() / "Music/Songs/a b.mp3";
    // The library still lists the song, so the sync finds out about the loss when it comes to the
    // file. One missing song must not stop the others: the run goes on, names the file with the
    // reason and ends with 4 instead of 0.
    fs::remove(gone);  // chosen, but no longer on the computer
    testsupport::CliResult sync = Cli({"--yes", "sync"});
    EXPECT_EQ(sync.exitCode, 4) << sync.output;
    EXPECT_NE(sync.output.find("Sync Finished with Errors\n"), std::string::npos) << sync.output;
    EXPECT_EQ(sync.output.find("Sync Successful"), std::string::npos);
    EXPECT_NE(sync.output.find("These files could not be synced:\n  " + gone.string() +
                               ": No such file or directory\n"),
              std::string::npos)
        << sync.output;
    // Indexing the map gives an empty string for a file that is not there, so a missing song shows
    // up as a mismatch.
    EXPECT_EQ(Tree()["PSP/MUSIC/Unsorted/AC_DC_ Live_.mp3"], std::string(200, 's'));  // the rest is there
    EXPECT_NE(Cli({"sync", "--help"}).output.find("4 when it finished with errors"), std::string::npos);
    EXPECT_NE(Cli({"--help"}).output.find("4 a sync finished with errors"), std::string::npos);
}

// Every entry below the folder (links as links) with its size and modification time.
std::map<std::string, std::pair<uintmax_t, int64_t>> Stamps(const fs::path& folder) {
    std::map<std::string, std::pair<uintmax_t, int64_t>> stamps;
    for (auto& e : fs::recursive_directory_iterator(folder)) {
        struct stat st {};
        lstat(e.path().c_str(), &st);
        stamps[fs::relative(e.path(), folder).string()] = {
            S_ISREG(st.st_mode) ? static_cast<uintmax_t>(st.st_size) : 0,
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
    }
    return stamps;
}

// A dry run over a synced stick with something to copy, to replace and to delete: it prints
// each with its bytes and leaves the stick, the computer's backups and the settings file as
// they were, to the nanosecond.
TEST_F(CliTest, DryRunPrintsThePlanAndWritesNothing) {
    Library();
    ASSERT_EQ(Cli({"playlists", "choose", "Mix"}).exitCode, 0);
    ASSERT_EQ(Cli({"--yes", "sync"}).exitCode, 0);
    TestWorld::WriteFile(stick / "PSP/MUSIC/Band/Song A.mp3", "changed on the stick");  // replaced
    TestWorld::WriteFile(world.Home() / "Documents/Corvane/Dropboxes/Music/memo.mp3", std::string(40, 'm'));
    TestWorld::WriteFile(stick / "PSP/MUSIC/Stale/old.mp3", std::string(30, 'o'));
    TestWorld::WriteFile(stick / "PSP/MUSIC/.~corvane-1-2.part", std::string(5, 'p'));
    fs::create_symlink(world.Home() / "Music", stick / "PSP/MUSIC/link");
    TestWorld::WriteFile(stick / "PSP/GAME/game.bin", "game");
    TestWorld::WriteFile(stick / "PSP/SAVEDATA/GAME00001/PARAM.SFO", sfo::SaveSfo("A Game", "GAME00001"));
    TestWorld::WriteFile(stick / "PSP/SAVEDATA/GAME00001/DATA.BIN", std::string(64, 'd'));
    // An earlier version's settings file: a run would bring it up to date.
    const fs::path ini = world.Home() / ".config/Halvorn/Corvane.ini";
    std::string settings = TestWorld::ReadFile(ini);
    size_t version = settings.find("SettingsVersion=1\n");
    ASSERT_NE(version, std::string::npos) << settings;
    settings.erase(version, std::string("SettingsVersion=1\n").size());
    TestWorld::WriteFile(ini, settings);

    const auto stickBefore = Stamps(stick);
    const auto homeBefore = Stamps(world.Home());  // the settings and the backups with it
    testsupport::CliResult run = Cli({"sync", "--dry-run", "--list"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Stamps(stick), stickBefore);
    EXPECT_EQ(Stamps(world.Home()), homeBefore);
    EXPECT_EQ(TestWorld::ReadFile(ini), settings);

    const std::string music = stick.string() + "/PSP/MUSIC/";
    for (const std::string& line : std::vector<std::string>{
             "Music (PSP/MUSIC): copy 1 file (40 B), replace 1 file (100 B), delete 3 files (35 B)\n",
             "    copy     " + music + "Dropbox/memo.mp3 (40 B)\n",
             "    replace  " + music + "Band/Song A.mp3 (100 B)\n",
             "    delete   " + music + "Stale/old.mp3 (30 B)\n",
             "    delete   " + music + ".~corvane-1-2.part (5 B)\n", "    delete   " + music + "link (0 B)\n",
             "Saved games (PSP/SAVEDATA): back up 2 files", "Space needed on the stick: "})
        EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    EXPECT_EQ(run.output.find("First sync"), std::string::npos) << run.output;
    EXPECT_EQ(Cli({"sync", "--list"}).exitCode, 2);
    EXPECT_EQ(Cli({"sync", "--dry-run", "--bogus"}).exitCode, 2);

    // What the dry run showed is what the sync does.
    ASSERT_EQ(Cli({"sync"}).exitCode, 0);
    EXPECT_FALSE(fs::exists(stick / "PSP/MUSIC/Stale/old.mp3"));
    EXPECT_FALSE(fs::is_symlink(stick / "PSP/MUSIC/link"));
    EXPECT_EQ(Tree()["PSP/MUSIC/Band/Song A.mp3"], std::string(100, 's'));
    // A name that differs only in letter case is renamed by a sync: the plan neither copies nor
    // deletes it, and renames nothing itself.
    fs::rename(stick / "PSP/MUSIC/Band", stick / "PSP/MUSIC/BAND");
    fs::rename(stick / "PSP/MUSIC/BAND/Song A.mp3", stick / "PSP/MUSIC/BAND/SONG A.MP3");
    const auto renamed = Stamps(stick);
    testsupport::CliResult again = Cli({"sync", "--dry-run"});
    EXPECT_EQ(Stamps(stick), renamed);
    EXPECT_NE(again.output.find(
                  "Music (PSP/MUSIC): copy 0 files (0 B), replace 0 files (0 B), delete 0 files (0 B)"),
              std::string::npos)
        << again.output;
}

// A stick never synced: the dry run names what the first sync would delete and does not take
// the stick over (no .corvane, no autorun.inf); a sync larger than the stick exits 1.
TEST_F(CliTest, DryRunOfAFirstSyncAndOfOneTooLarge) {
    TestWorld::WriteFile(stick / "PSP/MUSIC/Mine/song.mp3", std::string(2000, 'x'));
    TestWorld::WriteFile(stick / "PSP/PHOTO/pic.jpg", std::string(1000, 'x'));
    const auto before = Stamps(stick);
    testsupport::CliResult first = Cli({"sync", "--dry-run"});
    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_NE(first.output.find("This first sync deletes 2 files, 2.9 KB in PSP/MUSIC and PSP/PHOTO."),
              std::string::npos)
        << first.output;
    EXPECT_EQ(Stamps(stick), before);

    // Sparse: more than any test disk holds, taking none of it.
    const fs::path huge = world.Home() / "Documents/Corvane/Dropboxes/Movies/huge.MP4";
    TestWorld::WriteFile(huge, "");
    fs::resize_file(huge, uintmax_t{1} << 43);
    testsupport::CliResult large = Cli({"sync", "--dry-run"});
    EXPECT_EQ(large.exitCode, 1) << large.output;
    EXPECT_NE(large.output.find("Movies (MP_ROOT): copy 1 file (8.0 TB)"), std::string::npos) << large.output;
    EXPECT_NE(large.output.find("Sync too large!\n"), std::string::npos) << large.output;
    EXPECT_EQ(Stamps(stick), before);
}

TEST_F(CliTest, VersionAndBareUsage) {
    Split version = CliSplit({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("corvane-cli ") + kFullVersion + "\n");
    // The option wins over the command before it: the output is the version line alone, with
    // nothing of the status.
    EXPECT_EQ(CliSplit({"status", "--version"}).out, version.out);

    // Without a command the usage is an error message: it goes where errors go.
    Split bare = CliSplit({});
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_EQ(bare.out, "");
    EXPECT_NE(bare.err.find("Usage: corvane-cli"), std::string::npos) << bare.err;
    // Help that was asked for is a result and goes to standard output, so it can be piped; the
    // same kind of text after a missing command goes to standard error.
    Split help = CliSplit({"--help"});
    EXPECT_EQ(help.err, "");
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
}

TEST_F(CliTest, PlaylistsChooseTakesOnlyLibraryNamesAndCountsWhatIsStored) {
    Library();
    // The choice as the settings file holds it: Playlist_0, Playlist_1, ... of section Music.
    auto stored = [&] {
        std::string ini = (world.Home() / ".config/Halvorn/Corvane.ini").string(), names;
        // Reads upward from Playlist_0 and stops at the first number that is not set, so a gap
        // would end the list. The names are joined with a semicolon after each: "Unused;Mix;"
        // stands for two entries in that order.
        for (int i = 0;; ++i) {
            auto name = platform::IniRead(ini, u"Music", platform::FromUtf8("Playlist_" + std::to_string(i)));
            if (!name) return names;
            names += platform::ToUtf8(*name) + ";";
        }
    };
    ASSERT_EQ(Cli({"playlists", "choose", "Mix"}).exitCode, 0);
    // Each choice has a name that the library does not hold: an unknown one, an empty one between
    // two good ones, and "mix", which differs from "Mix" by its case. The good names beside them
    // must not be stored either.
    const std::vector<std::vector<std::string>> refused = {
        {"road trip"}, {"Mix", "", "Unused"}, {"Unused", "mix"}};
    for (const auto& names : refused) {
        std::vector<std::string> args = {"playlists", "choose"};
        args.insert(args.end(), names.begin(), names.end());
        Split run = CliSplit(args);
        EXPECT_EQ(run.exitCode, 1) << names.size();
        EXPECT_NE(run.err.find("no playlist named"), std::string::npos) << run.err;
        EXPECT_EQ(stored(), "Mix;") << "a refused choice changes nothing";
    }

    // Four arguments give three entries: the second "Unused" is dropped, and the rest keep the
    // order in which they were first named. The count printed is that of the stored entries, not
    // that of the arguments.
    Split chosen = CliSplit({"playlists", "choose", "Unused", "Mix", "Unused", "Library"});
    EXPECT_EQ(chosen.exitCode, 0) << chosen.err;
    EXPECT_EQ(chosen.out, "3 playlist(s) chosen.\n");
    EXPECT_EQ(stored(), "Unused;Mix;Library;");

    // Choosing nothing is a valid choice that clears the list; the entries of the longer choice
    // before it must not remain.
    Split none = CliSplit({"playlists", "choose"});
    EXPECT_EQ(none.exitCode, 0);
    EXPECT_EQ(none.out, "0 playlist(s) chosen.\n");
    EXPECT_EQ(stored(), "");

    // Without a library no name is known, so even "Mix", which was accepted a moment ago, is
    // refused and the empty list stays.
    fs::remove(world.Home() / "Music/iTunes/iTunes Music Library.xml");
    EXPECT_EQ(CliSplit({"playlists", "choose", "Mix"}).exitCode, 1);
    EXPECT_EQ(stored(), "");
}

// Without a section named, every key of the settings table goes to the table's section, and the
// config help lists it with that section; a key the table does not know goes to Profile.
TEST_F(CliTest, ConfigTakesEachKeysSectionFromTheTable) {
    const std::string help = Cli({"config", "--help"}).output;
    const std::string ini = (world.Home() / ".config/Halvorn/Corvane.ini").string();
    // A value that points nowhere harmful even for CorvDocs or ExtraStick_N.
    const std::string value = (world.Root() / "elsewhere").string();
    auto helpLine = [&help](const std::string& key) {
        // The line feed and two blanks before the key tie the match to the start of a row, and the
        // blank after it makes sure the whole key is meant and not the beginning of a longer one.
        // The line comes back without its line feeds, or empty if there is no such row.
        size_t at = help.find("\n  " + key + " ");
        if (at == std::string::npos) return std::string();
        return help.substr(at + 1, help.find('\n', at + 1) - at - 1);
    };
    // Walks the settings table itself, so a setting added there is tested without a change here,
    // as long as the help lists it.
    for (const core::cSetting* row : core::settings::kAll) {
        const std::u16string key = row->KeyAt(3);  // past the lists' first entries
        SCOPED_TRACE(platform::ToUtf8(key));
        const char16_t* section = core::ConfigSectionName(row->section);
        ASSERT_EQ(Cli({"config", "set", platform::ToUtf8(key), value}).exitCode, 0);
        EXPECT_EQ(platform::IniRead(ini, section, key).value_or(u"<missing>"), platform::FromUtf8(value));
        // The help shows a numbered setting once, with N where the number goes, while the file
        // holds the key with a real number.
        const std::string line = helpLine(platform::ToUtf8(row->key) + (row->numbered ? "N" : ""));
        EXPECT_NE(line.find(" " + platform::ToUtf8(section) + " "), std::string::npos) << line;
    }
    ASSERT_EQ(Cli({"config", "set", "NotASetting", "x"}).exitCode, 0);
    EXPECT_EQ(platform::IniRead(ini, u"Profile", u"NotASetting").value_or(u""), u"x");
}

TEST_F(CliTest, ConfigFailsWhenNothingIsWrittenOrNothingIsSet) {
    Split missing = CliSplit({"config", "get", "Nope"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("Nope"), std::string::npos) << missing.err;
    // SetUp stored ExtraStick_0 in section Corvane. Naming another section must not fall back to
    // it.
    EXPECT_EQ(CliSplit({"config", "get", "ExtraStick_0", "Profile"}).exitCode, 1);

    // An empty value, or one the file keeps in another form, is still a written value.
    for (const char* value : {"", "\"quoted\"", "  padded  ", "two\nlines"}) {
        EXPECT_EQ(CliSplit({"config", "set", "Value", value}).exitCode, 0) << value;
        // Just the exit code is compared inside the loop, because quotes and outer blanks may come
        // back changed. What counts is that the key is found, even with an empty value.
        Split got = CliSplit({"config", "get", "Value"});
        EXPECT_EQ(got.exitCode, 0) << value;
    }
    // The last value of the loop held a line feed. It is stored as a blank, since a line break
    // inside a value would start a new line of the settings file.
    EXPECT_EQ(CliSplit({"config", "get", "Value"}).out, "two lines\n");

    // A settings file far over the size a settings file can have is never rewritten.
    fs::path folder = world.Home() / ".config/Halvorn";
    // 64 << 20 is 67,108,864 bytes; resize_file extends the file with zeros and keeps the settings
    // at its start. The unchanged size afterwards shows that the refused write did not shorten or
    // replace it.
    fs::resize_file(folder / "Corvane.ini", uintmax_t{64} << 20);
    Split tooLarge = CliSplit({"config", "set", "SortMusic", "1"});
    EXPECT_EQ(tooLarge.exitCode, 1);
    EXPECT_NE(tooLarge.err.find("SortMusic"), std::string::npos) << tooLarge.err;
    EXPECT_EQ(fs::file_size(folder / "Corvane.ini"), uintmax_t{64} << 20);

    // The settings folder cannot be made: a file stands in its place.
    fs::remove_all(folder);
    TestWorld::WriteFile(folder, "not a folder");
    Split blocked = CliSplit({"config", "set", "SortMusic", "1"});
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_NE(blocked.err.find("SortMusic"), std::string::npos) << blocked.err;
    EXPECT_EQ(TestWorld::ReadFile(folder), "not a folder");
    EXPECT_EQ(CliSplit({"config", "get", "SortMusic"}).exitCode, 1);
}

// Two corvane-cli processes setting keys at the same moment: every key of both is kept, and so
// is everything the file held before.
TEST_F(CliTest, TwoProgramsSettingAtOnceLoseNoKey) {
    // This key and the ExtraStick_0 from SetUp are the content the file holds beforehand. Both are
    // checked at the end, since a program that rewrites the file from an outdated reading would
    // drop them.
    ASSERT_EQ(Cli({"config", "set", "SortMusic", "2"}).exitCode, 0);
    const char* bin = std::getenv("CORVANE_BIN_DIR");
    std::string cli = "CORVANE_SYNC_WAIT_SCALE=0 LC_ALL=C " +
                      platform::ShellQuote(std::string(bin ? bin : ".") + "/corvane-cli");
    // Two background loops start 100 programs each, one after another, so a set of Key_a_N can
    // meet a set of Key_b_N at any point of its read and rewrite. A set that fails prints
    // "failed", so empty output stands for 200 successes. The final wait keeps the shell alive
    // until both loops are done.
    std::string script;
    for (const char* who : {"a", "b"})
        script += "(for i in $(seq 1 100); do " + cli + " config set Key_" + who +
                  "_$i $i Music </dev/null || echo failed; done) & ";
    script += "wait";
    std::FILE* pipe = ::popen(script.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(output, "");
    const std::string ini = (world.Home() / ".config/Halvorn/Corvane.ini").string();
    for (const char* who : {"a", "b"})
        for (int i = 1; i <= 100; ++i) {
            std::string key = std::string("Key_") + who + "_" + std::to_string(i);
            // Each key holds its own number, so a value that landed under the wrong key is noticed
            // as well as a lost one.
            EXPECT_EQ(platform::IniGetString(ini, u"Music", platform::FromUtf8(key), u""),
                      platform::FromUtf8(std::to_string(i)))
                << key;
        }
    EXPECT_EQ(Cli({"config", "get", "SortMusic"}).output, "2\n");
    EXPECT_EQ(Cli({"config", "get", "ExtraStick_0"}).output, stick.string() + "\n");
}

namespace {

// The first byte of a terminal control in the output (a C0 control other than the program's own
// line feeds and tab separators, DEL, or a C1 control in UTF-8), or npos.
size_t FindControl(const std::string& text) {
    // Goes byte by byte without decoding the text, so it also works on output that is not valid
    // UTF-8.
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // A carriage return counts as a control here too, because it would let text overwrite the
        // line it stands on.
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) return i;
        if (c == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80)
            return i;
        // A byte from 80 to 9F with nothing or plain ASCII before it is no part of a UTF-8
        // character, and some terminals obey it as a control. After a byte of 80 or more it is
        // taken for a continuation, as in C3 89, the letter É.
        if (c >= 0x80 && c <= 0x9F && (i == 0 || static_cast<unsigned char>(text[i - 1]) < 0x80)) return i;
    }
    return std::string::npos;
}

}  // namespace

// Names from disk and libraries, save titles and a server's reply reach the terminal with
// every control replaced: none of them can move the cursor, retitle the window or clear it.
TEST_F(CliTest, OutsideTextCannotDriveTheTerminal) {
    // Three kinds of control: ESC opens most terminal sequences, BEL ends a window title, and
    // U+009B, here in UTF-8, does the work of ESC and "[" in one character.
    const std::string esc = "\x1b", bel = "\x07", csi = "\xc2\x9b";
    // A playlist, a bookmark collection, a stick's folder and a backed-up save with hostile names.
    Song("a b.mp3", 100);
    // The controls come in two ways: as raw bytes inside the names, and as the character
    // references &#27; and &#127;, which turn into ESC and DEL only once the XML has been parsed.
    // Replacing them in the raw file would therefore miss the second kind.
    TestWorld::WriteFile(
        world.Home() / "Music/iTunes/iTunes Music Library.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>Tracks</key><dict>" +
            Track(1, "Song", "Band", "a b.mp3", 100, 1) +
            "</dict><key>Playlists</key><array><dict><key>Name</key><string>List" + esc + "]0;owned" + bel +
            "</string><key>Playlist Items</key><array><dict><key>Track "
            "ID</key><integer>1</integer></dict></array></dict><dict><key>Name</key><string>C1" +
            csi +
            "2J&#27;[H&#127;</string><key>Playlist Items</key><array></array></dict>"
            "</array></dict></plist>\n");
    fs::create_directories(world.Home() / ("Favorites/Group" + esc + "[31m"));
    fs::create_directories(world.Home() /
                           "Favorites/Raw\x9b"
                           "0m");  // not UTF-8: a C1 byte of its own
    // A second stick whose folder name carries the control, so status has to print it as part of
    // the path. It is stored as ExtraStick_1 and the ordinary stick keeps its place.
    fs::path stick2 = world.Root() / ("stick" + esc + "[5m");
    fs::create_directories(stick2 / "PSP");
    TestWorld::WriteFile(stick2 / "MEMSTICK.IND", "");
    ASSERT_EQ(Cli({"config", "set", "ExtraStick_1", stick2.string(), "Corvane"}).exitCode, 0);
    const std::string save = "SAVE" + esc + "[1m";
    // A backed-up save lies under its name, then the time of the set, then its name again. The
    // folder name and the texts of PARAM.SFO all carry controls, since the list of backups prints
    // both.
    TestWorld::WriteFile(
        world.Home() / "Documents/Corvane/Backup/Game Saves" / save / "1700000000" / save / "PARAM.SFO",
        sfo::SaveSfo("Game" + esc + "[2J", save, "Detail" + csi + "6n\xc2\x85" + bel, "Slot\x08\x08\x7f"));

    const struct {
        std::vector<std::string> args;
        std::vector<std::string> shown;  // what must be there, replaced
    } cases[] = {
        {{"playlists"}, {"List?]0;owned?", "C1?2J?[H?"}},
        {{"bookmarks"}, {"Group?[31m", "Raw?0m"}},
        {{"status"}, {"stick?[5m"}},
        {{"backups"}, {"Game?[2J", "Slot???", "SAVE?[1m", "Detail?6n??"}},
    };
    for (const auto& c : cases) {
        testsupport::CliResult run = Cli(c.args);
        // Checks the whole output, not just the names, while the loop below makes sure that the
        // names were printed at all: empty output would pass this line.
        EXPECT_EQ(FindControl(run.output), std::string::npos) << c.args[0] << ":\n" << run.output;
        for (const std::string& text : c.shown)
            EXPECT_NE(run.output.find(text), std::string::npos) << text << " in\n" << run.output;
    }

    // An update server's reply: the version goes into the question, the page is printed.
    std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>productVersion</key><string>9.9" +
        esc + "]0;owned" + bel + "</string><key>productPageURL</key><string>http://example.org/" + csi +
        "6n</string></dict></plist>\n";
    // The length is taken from the body, so the reply stays consistent when its text is changed.
    // Host and port are then set to this server, and --yes answers the question in which the
    // version appears.
    testsupport::cReplyServer server("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                                     "\r\nContent-Type: text/xml\r\n\r\n" + body);
    ASSERT_EQ(Cli({"config", "set", "UpdateHost", "127.0.0.1"}).exitCode, 0);
    ASSERT_EQ(Cli({"config", "set", "UpdatePort", std::to_string(server.Port())}).exitCode, 0);
    testsupport::CliResult update = Cli({"--yes", "check-update"});
    EXPECT_EQ(update.exitCode, 0) << update.output;
    EXPECT_EQ(FindControl(update.output), std::string::npos) << update.output;
    EXPECT_NE(update.output.find("version 9.9?]0;owned? has"), std::string::npos) << update.output;
    EXPECT_NE(update.output.find("Download page: http://example.org/?6n"), std::string::npos)
        << update.output;
}

// On a terminal the bar of each phase shows only that phase's files, the last one ends full, and
// status advice is printed whole on a line of its own (run under script(1), a real terminal).
TEST_F(CliTest, ProgressOnATerminalEndsFullAndShowsOnlyItsOwnPhase) {
    if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "script(1) is not installed";
    TestWorld::WriteFile(world.Home() / "Documents/Corvane/Dropboxes/Music/memo.mp3", std::string(3000, 'm'));
    TestWorld::WriteFile(world.Home() / "Documents/Corvane/Dropboxes/Photos/shot.jpg",
                         std::string(3000, 'p'));
    const char* bin = std::getenv("CORVANE_BIN_DIR");
    // This command passes through two shells: the one popen starts, and the one that script runs
    // it in. The program's path is quoted for the inner shell, and the whole command is quoted
    // once more for the outer one.
    std::string inner = "CORVANE_SYNC_WAIT_SCALE=0 LC_ALL=C LANG=C " +
                        platform::ShellQuote(std::string(bin ? bin : ".") + "/corvane-cli") + " --yes sync";
    testsupport::CliResult run;
    {
        // -e makes script end with the exit code of the command, without which a failed sync would
        // go unnoticed, and -q leaves out its own start and end messages. The recording goes to
        // /dev/null, as the output is read from the pipe.
        std::string command = "script -qec " + platform::ShellQuote(inner) + " /dev/null </dev/null 2>&1";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        ASSERT_TRUE(pipe);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
        int status = ::pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string& out = run.output;
    // Splits the output at the start of the photo phase. The music file's name may appear before
    // this point; after it, it would be a remnant of the earlier phase.
    size_t photos = out.find("Syncing Photos...");
    ASSERT_NE(photos, std::string::npos) << out;
    EXPECT_EQ(out.find("memo.mp3", photos), std::string::npos) << out;  // no music file under photos
    EXPECT_NE(out.find("100%"), std::string::npos) << out;
    // The terminal turns each line feed into carriage return and line feed, hence the ending
    // looked for here. The two blanks and the ending together show that the advice was not cut
    // short or overwritten by the bar.
    EXPECT_NE(out.find("  Corvane is removing unneeded files...\r\n"), std::string::npos) << out;
}

TEST_F(CliTest, EjectTakesTheStickOffThroughGioAndSaysWhyWhenItCannot) {
    // The world's stick is a folder named as ExtraStick_0: a folder, and nothing to eject.
    testsupport::CliResult status = Cli({"status"});
    EXPECT_NE(status.output.find("(Folder, formatted)"), std::string::npos) << status.output;
    Split folder = CliSplit({"eject"});
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_NE(folder.err.find("is a folder, not a removable drive"), std::string::npos) << folder.err;
    EXPECT_TRUE(fs::exists(stick / "MEMSTICK.IND"));

    // Now GIO has a mount at the stick's root (the test volume monitor stands in for udisks2).
    const std::string control = (world.Root() / "volumes.txt").string();
    // The program inherits the environment of the test process, so these settings apply to the
    // calls from here until they are removed below. The control file tells the test monitor which
    // volumes exist.
    setenv("GIO_MODULE_DIR", CORVANE_TEST_GIO_MODULES, 1);
    setenv("CORVANE_TEST_VOLUMES", control.c_str(), 1);
    // What the volume does when asked, and what should follow. Busy fails at the unmount, so
    // nothing is logged and the exit code is 1. With stopdenied the unmount succeeds and just the
    // power-off is refused: the files are written out, so the program mentions it but still ends
    // with 0.
    struct Case {
        const char* behaviour;
        int exitCode;
        const char* words;
        const char* log;
    } cases[] = {
        {"busy", 1, "files on it are still open", ""},
        {"stopdenied", 0, "could not be powered off", "unmount /dev/fake-psp1\n"},
        {"ok", 0, "was ejected: the PSP can be unplugged", "unmount /dev/fake-psp1\nstop /dev/fake-psp1\n"},
    };
    for (const Case& c : cases) {
        // The log belongs to one case; left in place, the lines of the case before would count for
        // this one.
        fs::remove(control + ".log");
        TestWorld::WriteFile(control,
                             "/dev/fake-psp1\tPSP\t" + stick.string() + "\t1\t" + c.behaviour + "\n");
        Split eject = CliSplit({"eject"});
        EXPECT_EQ(eject.exitCode, c.exitCode) << c.behaviour << eject.out << eject.err;
        // Success is reported on one stream and failure on the other, so the words are looked for
        // in both.
        EXPECT_NE((eject.out + eject.err).find(c.words), std::string::npos) << eject.out << eject.err;
        std::string log = fs::exists(control + ".log") ? TestWorld::ReadFile(control + ".log") : "";
        EXPECT_EQ(log, c.log) << c.behaviour;
    }
    // With EjectAfterSync a successful sync ends with the eject; without, it leaves the PSP be.
    for (bool eject : {false, true}) {
        // The log must be gone before each round, because its mere existence shows at the end
        // whether the sync ejected the stick.
        fs::remove(control + ".log");
        TestWorld::WriteFile(control, "/dev/fake-psp1\tPSP\t" + stick.string() + "\t1\tok\n");
        EXPECT_EQ(Cli({"config", "set", "EjectAfterSync", eject ? "True" : "False", "Corvane"}).exitCode, 0);
        testsupport::CliResult sync = Cli({"--yes", "sync"});
        EXPECT_EQ(sync.exitCode, 0) << sync.output;
        EXPECT_EQ(sync.output.find("was ejected") != std::string::npos, eject) << sync.output;
        EXPECT_EQ(fs::exists(control + ".log"), eject);
    }
    // A volume that is not a PSP is never mounted by looking.
    fs::remove(control + ".log");
    // The fourth field is 0 here, a volume that is not mounted. Listing the sticks may look at it,
    // but a log file would mean that the program had acted on it.
    TestWorld::WriteFile(control, "/dev/fake-usb1\tUSB\t" + (world.Root() / "usb").string() + "\t0\tok\n");
    EXPECT_EQ(Cli({"status"}).exitCode, 0);
    EXPECT_FALSE(fs::exists(control + ".log"));
    // Removed so that later tests in this process do not start the program with the test monitor.
    unsetenv("GIO_MODULE_DIR");
    unsetenv("CORVANE_TEST_VOLUMES");

    fs::remove(stick / "MEMSTICK.IND");
    EXPECT_EQ(Cli({"eject"}).exitCode, 3);
    // The stick is already gone at this point, yet the extra argument gives 2 and not 3: the
    // command line is checked before a stick is looked for.
    EXPECT_EQ(Cli({"eject", "now"}).exitCode, 2);
}
