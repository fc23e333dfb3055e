// corvane-cli with music sources beside the iTunes library: playlists, choose by either form,
// music sources, and a sync from a playlist file of MP3 files onto a test stick.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/Ini.h"
#include "platform/Text.h"
#include "tests/music/LibraryXml.h"
#include "tests/sources/SourcesFixture.h"
#include "tests/support/CliRun.h"

using namespace sourcestest;

namespace {

// Runs the command-line tool against music sources written to disk, and judges it by its exit
// codes, printed text, stored settings and the files on a stick folder. SetUp prepares that folder
// and registers it through the tool itself. Each test writes its playlists first and then passes
// commands to Cli. Stored reads the chosen names back from the ini file, and Tree reads what a
// sync put on the stick. What one command leaves for the next is on disk: the settings, the
// sources and the stick.
class SourcesCliTest : public SourcesFixture {
protected:
    void SetUp() override {
        SourcesFixture::SetUp();
        fs::create_directories(stick / "PSP");
        // An empty marker file is enough here; it and the PSP folder make a plain directory look
        // like a formatted Memory Stick before the tool is told of it.
        TestWorld::WriteFile(stick / "MEMSTICK.IND", "");
        Cli({"config", "set", "ExtraStick_0", stick.string(), "Corvane"});
    }
    testsupport::CliResult Cli(const std::vector<std::string>& args) { return testsupport::RunCli(args); }
    // Reads Playlist_0, Playlist_1 and so on until a key is missing, so a gap in the numbers would
    // hide the names after it. Each name ends in a semicolon: "Road" then "Walk" gives
    // "Road;Walk;", and no choice at all gives an empty string.
    std::string Stored() {
        std::string ini = (world.Home() / ".config/Halvorn/Corvane.ini").string(), names;
        for (int i = 0;; ++i) {
            auto name = platform::IniRead(ini, u"Music", platform::FromUtf8("Playlist_" + std::to_string(i)));
            if (!name) return names;
            names += platform::ToUtf8(*name) + ";";
        }
    }
    // Maps each regular file's path, relative to the stick, to its whole contents. Folders are
    // left out, so an empty one would go unnoticed. The iterator throws when PSP/MUSIC does not
    // exist, so call this only after a sync has created it.
    std::map<std::string, std::string> Tree() {
        std::map<std::string, std::string> files;
        for (auto& e : fs::recursive_directory_iterator(stick / "PSP/MUSIC"))
            if (e.is_regular_file())
                files[fs::relative(e.path(), stick).string()] = TestWorld::ReadFile(e.path());
        return files;
    }

    // Initialised when the fixture is constructed, from the world the base class already holds, so
    // it is ready before SetUp runs.
    fs::path stick = world.Root() / "stick";
};

TEST_F(SourcesCliTest, PlaylistsShowTheirSourceAndChooseTakesEitherForm) {
    using namespace musictest;
    TestWorld::WriteFile(
        Music() / "iTunes/iTunes Music Library.xml",
        Library(musictest::Song(1, "One", "1.mp3"), Playlist("Mix", {1}) + Playlist("Road", {1})));
    Song(Music() / "s.mp3");
    // Two entries, but gone.mp3 is never written, so the listing below must count 1 song.
    TestWorld::WriteFile(Music() / "Mix.m3u8", "s.mp3\ngone.mp3\n");
    // A valid playlist without tracks: listed with 0 songs and still open to choice, unlike
    // Broken, which also has 0 songs but carries a reason.
    TestWorld::WriteFile(Music() / "Walk.xspf", "<playlist><trackList/></playlist>");
    TestWorld::WriteFile(Music() / "Broken.pls", "nothing here\n");

    testsupport::CliResult list = Cli({"playlists"});
    ASSERT_EQ(list.exitCode, 0) << list.output;
    EXPECT_NE(list.output.find("[ ] Mix (iTunes)\tiTunes\tplaylist\t1 song\n"), std::string::npos)
        << list.output;
    EXPECT_NE(list.output.find("[ ] Road\tiTunes\tplaylist\t1 song\n"), std::string::npos);
    EXPECT_NE(list.output.find("[ ] Mix (Playlist files)\tPlaylist files\tplaylist\t1 song\n"),
              std::string::npos);
    EXPECT_NE(list.output.find("[ ] Walk\tPlaylist files\tplaylist\t0 songs\n"), std::string::npos);
    EXPECT_NE(
        list.output.find("[ ] Broken\tPlaylist files\tplaylist\t0 songs\tnot syncable: The playlist file has "
                         "no [playlist] section.\n"),
        std::string::npos);

    struct Refused {
        std::vector<std::string> names;
        const char* says;
    };
    // A plain "Mix" is refused here because two sources have it, although cMusicSources::Resolve
    // would settle on the iTunes ones. The second row puts a good name before an unknown one, to
    // show that one bad name rejects the whole command.
    const Refused refused[] = {
        {{"Mix"},
         "playlists named 'Mix' are in several sources: choose 'Mix (iTunes)', 'Mix (Playlist files)'"},
        {{"Road", "Walk (iTunes)"}, "no playlist named 'Walk (iTunes)'"},
        {{"Broken"}, "the playlist 'Broken' cannot be synced"},
    };
    for (const Refused& r : refused) {
        std::vector<std::string> args = {"playlists", "choose"};
        args.insert(args.end(), r.names.begin(), r.names.end());
        testsupport::CliResult run = Cli(args);
        EXPECT_EQ(run.exitCode, 1) << run.output;
        EXPECT_NE(run.output.find(r.says), std::string::npos) << run.output;
        // Checked after each refusal: nothing is stored, not even "Road", which was valid.
        EXPECT_EQ(Stored(), "");
    }
    // Stored as listed: the plain name where it is the only one, else with its source.
    testsupport::CliResult chosen =
        Cli({"playlists", "choose", "Mix (Playlist files)", "Road (iTunes)", "Walk", "Mix (iTunes)"});
    EXPECT_EQ(chosen.exitCode, 0) << chosen.output;
    // The names keep the order of the arguments, and "Road (iTunes)" is shortened to "Road"
    // because no other source has a Road.
    EXPECT_EQ(Stored(), "Mix (Playlist files);Road;Walk;Mix (iTunes);");
    list = Cli({"playlists"});
    EXPECT_NE(list.output.find("[x] Mix (Playlist files)\t"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("[x] Road\t"), std::string::npos);

    testsupport::CliResult sources = Cli({"music", "sources"});
    EXPECT_EQ(sources.exitCode, 0) << sources.output;
    // The three playlist files include Broken, since a damaged playlist still counts as found.
    // Players without a database or playlist file are listed as "not found" rather than dropped.
    const std::string lines[] = {
        "iTunes\t" + (Music() / "iTunes/iTunes Music Library.xml").string() + "\t2 playlists\n",
        "Playlist files\t" + Music().string() + "\t3 playlists\n",
        "Rhythmbox\t" + (world.Home() / ".local/share/rhythmbox/playlists.xml").string() + "\tnot found\n",
        "Strawberry\t" + (world.Home() / ".local/share/strawberry/strawberry/strawberry.db").string() +
            "\tnot found\n",
        "Clementine\t" + (world.Home() / ".config/Clementine/clementine.db").string() + "\tnot found\n",
    };
    for (const std::string& line : lines)
        EXPECT_NE(sources.output.find(line), std::string::npos) << sources.output;
    // A source that is there but cannot be read says so.
    TestWorld::WriteFile(Music() / "iTunes/iTunes Music Library.xml", "<plist><dict>");
    EXPECT_NE(Cli({"music", "sources"})
                  .output.find("iTunes\t" + (Music() / "iTunes/iTunes Music Library.xml").string() +
                               "\tThe file is damaged and could not be read\n"),
              std::string::npos);
    // Wrong usage exits with 2, where a refused choice above exits with 1.
    EXPECT_EQ(Cli({"music"}).exitCode, 2);
    EXPECT_EQ(Cli({"music", "nonsense"}).exitCode, 2);
}

// A player's playlists are listed and synced like the others; a name it shares with a playlist
// file carries its source.
TEST_F(SourcesCliTest, StrawberryPlaylistsAreListedAndSynced) {
    const fs::path song = Mp3(Music() / "Loose/Walk.mp3", "Walking", "Strider", "", 5);
    TestWorld::WriteFile(Music() / "Mix.m3u8", "Loose/Walk.mp3\n");
    const fs::path db = world.Home() / ".local/share/strawberry/strawberry/strawberry.db";
    // SQLite creates a missing database file but not the folders above it.
    fs::create_directories(db.parent_path());
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    // The tables come from the shared SQL script, then the rows are added. Item 1 belongs to
    // playlist 2 (Evening) and has no title; item 2 belongs to playlist 1 (Mix) and has its own.
    // Both point to the same song.
    const std::string sql =
        TestWorld::ReadFile(fs::path(CORVANE_SOURCE_FOLDER) / "tests/players/strawberry.sql") +
        "INSERT INTO playlists(ROWID, name) VALUES(1, 'Mix'), (2, 'Evening');"
        "INSERT INTO playlist_items(ROWID, playlist, type, url, title, artist, album, track) VALUES"
        "(1, 2, 1, 'file://" +
        song.string() + "', NULL, NULL, NULL, -1), (2, 1, 1, 'file://" + song.string() +
        "', 'Own Title', NULL, NULL, -1);";
    char* error = nullptr;
    // EXPECT rather than ASSERT, so that a failure still reaches the lines that free the message
    // and close the database.
    EXPECT_EQ(sqlite3_exec(handle, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    // Closed before the tool runs, so that this connection holds no lock on the database the tool
    // has to read.
    sqlite3_close(handle);

    testsupport::CliResult list = Cli({"playlists"});
    EXPECT_NE(list.output.find("[ ] Mix (Playlist files)\tPlaylist files\t"), std::string::npos)
        << list.output;
    EXPECT_NE(list.output.find("[ ] Mix (Strawberry)\tStrawberry\tplaylist\t1 song\n"), std::string::npos);
    EXPECT_NE(list.output.find("[ ] Evening\tStrawberry\tplaylist\t1 song\n"), std::string::npos);
    EXPECT_NE(Cli({"music", "sources"}).output.find("Strawberry\t" + db.string() + "\t2 playlists\n"),
              std::string::npos);

    ASSERT_EQ(Cli({"playlists", "choose", "Evening", "Mix (Strawberry)"}).exitCode, 0);
    // With organising off, songs go into a folder for each playlist; the next test leaves the
    // setting alone and gets folders by artist.
    Cli({"config", "set", "OrganizeMusic", "0"});
    testsupport::CliResult sync = Cli({"--yes", "sync"});
    ASSERT_EQ(sync.exitCode, 0) << sync.output;
    const std::string bytes = TestWorld::ReadFile(song);
    // One song arrives twice, once for each playlist. Evening gave no title, so the file's
    // "Walking" is used; Mix keeps "Own Title". The artist comes from the file's tag in both.
    EXPECT_EQ(Tree(), (std::map<std::string, std::string>{
                          {"PSP/MUSIC/Evening/Strider - Walking.mp3", bytes},
                          {"PSP/MUSIC/Mix (Strawberry)/Strider - Own Title.mp3", bytes},
                      }));
}

// A new user's world: MP3 files with tags and an .m3u8 in ~/Music, nothing else. The songs
// arrive on the stick organised by their tags, and a second sync copies nothing.
TEST_F(SourcesCliTest, SyncFromAnM3u8OfMp3Files) {
    Mp3(Music() / "Band/One.mp3", "First Song", "The Band", "The Album", 1);
    // No tags at all, so its title can only come from the #EXTINF line in the playlist.
    Mp3(Music() / "Band/Two.mp3", "", "", "", 0);
    Mp3(Music() / "Solo/Three.mp3", "Third: Song?", "Solo Artist", "", 3);
    TestWorld::WriteFile(Music() / "Trip.m3u8",
                         "#EXTM3U\n#EXTINF:5,The Band - Untagged\nBand/Two.mp3\nBand/One.mp3\n"
                         "file://" +
                             (Music() / "Solo/Three.mp3").string() + "\nhttp://radio.example/live\n");
    ASSERT_EQ(Cli({"playlists", "choose", "Trip"}).exitCode, 0);
    testsupport::CliResult sync = Cli({"--yes", "sync"});
    ASSERT_EQ(sync.exitCode, 0) << sync.output;
    EXPECT_NE(sync.output.find("Sync Successful"), std::string::npos) << sync.output;
    // First Song goes under its artist. Two.mp3 has no artist and lands in Unsorted under its
    // #EXTINF title. In "Third: Song?" the colon and question mark become underscores. The web
    // address yields no file and does not fail the sync.
    std::map<std::string, std::string> want = {
        {"PSP/MUSIC/The Band/First Song.mp3", TestWorld::ReadFile(Music() / "Band/One.mp3")},
        {"PSP/MUSIC/Unsorted/The Band - Untagged.mp3", TestWorld::ReadFile(Music() / "Band/Two.mp3")},
        {"PSP/MUSIC/Solo Artist/Third_ Song_.mp3", TestWorld::ReadFile(Music() / "Solo/Three.mp3")},
    };
    EXPECT_EQ(Tree(), want);

    // The modification time is compared because Tree alone could not tell a skipped file from one
    // copied again with the same bytes.
    auto stamp = fs::last_write_time(stick / "PSP/MUSIC/The Band/First Song.mp3");
    // Run without --yes, unlike the first sync: with nothing new to copy it must still succeed.
    ASSERT_EQ(Cli({"sync"}).exitCode, 0);
    EXPECT_EQ(stamp, fs::last_write_time(stick / "PSP/MUSIC/The Band/First Song.mp3"));
    EXPECT_EQ(Tree(), want);
}

}  // namespace
