// Strawberry's and Clementine's saved playlists, read from small databases built here with each
// player's real schema: what every kind of item gives, and what a database that is locked,
// damaged, another program's or missing gives.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Log.h"
#include "media/PlayerLibraries.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "resources/StringTable.h"
#include "tests/support/TestWorld.h"

using media::cSourceRead;
using testsupport::TestWorld;
namespace fs = std::filesystem;

namespace {

enum ePlayer { kStrawberry, kClementine };

const char* PlayerName(ePlayer player) {
    return player == kStrawberry ? "Strawberry" : "Clementine";
}

std::string Schema(ePlayer player) {
    return TestWorld::ReadFile(fs::path(CORVANE_SOURCE_FOLDER) / "tests/players" /
                               (player == kStrawberry ? "strawberry.sql" : "clementine.sql"));
}

// Runs SQL with the full (writing) SQLite, as the player would.
void Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    std::string why = error != nullptr ? error : "";
    sqlite3_free(error);
    ASSERT_EQ(result, SQLITE_OK) << why;
}

void Build(const fs::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    Exec(db, sql);
    sqlite3_close(db);
}

std::u16string Text(unsigned id) {
    return resources::FindString(id);
}

enum eKind { kLibrary, kFile, kStream };

// One playlist item. A library item's file and tags are its song's (no song row when
// songLocation is null); the others carry their own.
struct ItemCase {
    const char* what;
    eKind kind;
    int playlist;  // ROWID of the playlist: 7 "Mix", 3 "Road", 99 none
    const char* location;
    const char* title;
    const char* artist;
    const char* album;
    int track;
    const char* songLocation;
    const char* path;  // what the reader gives; null when the item is left out
};

// Item i gets ROWID i + 1, its song ROWID 100 + i. They are inserted last to first, so that
// only their ROWIDs give the order.
const ItemCase kItems[] = {
    {"library song, escaped UTF-8 path", kLibrary, 7, nullptr, "Été", "Bänd X", "Alb", 2,
     "file:///music/B%C3%A4nd%20X/02%20%C3%89t%C3%A9%20100%25.mp3", "/music/Bänd X/02 Été 100%.mp3"},
    {"file outside the library, own tags", kFile, 3, "file://localhost/home/u/lo%20ose&.ogg", "Loose", "Solo",
     nullptr, 4, nullptr, "/home/u/lo ose&.ogg"},
    {"stream", kStream, 7, "http://radio.example:8000/live", "Live", nullptr, nullptr, -1, nullptr, nullptr},
    {"library item whose song row is gone", kLibrary, 7, nullptr, nullptr, nullptr, nullptr, -1, nullptr,
     nullptr},
    {"library song without tags", kLibrary, 7, nullptr, nullptr, nullptr, nullptr, -1,
     "file:///music/untagged.flac", "/music/untagged.flac"},
    {"item of a playlist that is gone", kFile, 99, "file:///music/orphan.mp3", nullptr, nullptr, nullptr, -1,
     nullptr, nullptr},
    {"library song that is no local file", kLibrary, 7, nullptr, "Web", nullptr, nullptr, 1,
     "https://cloud.example/a.mp3", nullptr},
    {"file on another host", kFile, 7, "file://nas/music/x.mp3", nullptr, nullptr, nullptr, -1, nullptr,
     nullptr},
    {"file outside the library, no tags", kFile, 3, "file:///home/u/%E2%99%AB.mp3", nullptr, nullptr, nullptr,
     -1, nullptr, "/home/u/\u266B.mp3"},
};
constexpr uint32_t kMixSkipped = 4;  // the stream, the gone song, the web song, the other host's file

std::string Quote(const char* text) {
    if (text == nullptr) return "NULL";
    std::string out = "'";
    for (const char* c = text; *c; ++c) out += *c == '\'' ? std::string("''") : std::string(1, *c);
    return out + "'";
}

// Clementine stores file URLs as blobs in columns declared as text.
std::string Location(ePlayer player, const char* location) {
    if (location == nullptr) return player == kStrawberry ? "''" : "NULL";
    return player == kStrawberry ? Quote(location) : "CAST(" + Quote(location) + " AS BLOB)";
}

std::string Rows(ePlayer player) {
    std::string sql = "INSERT INTO playlists(ROWID, name) VALUES(3, 'Road'), (7, 'Mix'), (8, '');";
    const int count = static_cast<int>(std::size(kItems));
    for (int i = count - 1; i >= 0; --i) {
        const ItemCase& c = kItems[i];
        const std::string rowid = std::to_string(i + 1);
        const std::string song = std::to_string(100 + i);
        const std::string tags =
            Quote(c.title) + ", " + Quote(c.artist) + ", " + Quote(c.album) + ", " + std::to_string(c.track);
        if (c.songLocation != nullptr) {
            sql += player == kStrawberry
                       ? "INSERT INTO songs(ROWID, title, artist, album, track, url) VALUES(" + song + ", " +
                             tags + ", " + Quote(c.songLocation) + ");"
                       : "INSERT INTO songs(ROWID, title, artist, album, track, directory, filename, mtime, "
                         "ctime, "
                         "filesize) VALUES(" +
                             song + ", " + tags + ", 1, " + Location(player, c.songLocation) + ", 0, 0, 0);";
        }
        const bool library = c.kind == kLibrary;
        // A library item carries no tags of its own: they are its song's.
        const std::string own = library ? "NULL, NULL, NULL, -1" : tags;
        if (player == kStrawberry) {
            const char* type = c.kind == kLibrary ? "2" : c.kind == kFile ? "1" : "5";
            sql +=
                "INSERT INTO playlist_items(ROWID, playlist, type, collection_id, url, title, artist, album, "
                "track) "
                "VALUES(" +
                rowid + ", " + std::to_string(c.playlist) + ", " + type + ", " + (library ? song : "NULL") +
                ", " + Location(player, c.location) + ", " + own + ");";
        } else {
            const char* type = c.kind == kLibrary ? "'Library'" : c.kind == kFile ? "'File'" : "'Stream'";
            // Streams keep their address in url, files in filename.
            const std::string filename = c.kind == kFile ? Location(player, c.location) : "NULL";
            const std::string url = c.kind == kStream ? Quote(c.location) : "NULL";
            sql +=
                "INSERT INTO playlist_items(ROWID, playlist, type, library_id, url, filename, title, artist, "
                "album, "
                "track) VALUES(" +
                rowid + ", " + std::to_string(c.playlist) + ", " + type + ", " + (library ? song : "NULL") +
                ", " + url + ", " + filename + ", " + own + ");";
        }
    }
    return sql;
}

class PlayerDatabaseTest : public ::testing::TestWithParam<ePlayer> {
protected:
    // What a reader logs goes into the world.
    PlayerDatabaseTest() : m_oldLog(core::LogPath()) { core::SetLogPath(Log().string()); }
    ~PlayerDatabaseTest() override { core::SetLogPath(m_oldLog); }
    fs::path Log() const { return world.Root() / "log.txt"; }

    cSourceRead Read(const fs::path& path) {
        return GetParam() == kStrawberry ? media::ReadStrawberry(path.string())
                                         : media::ReadClementine(path.string());
    }
    // A database with the player's schema and the rows of kItems.
    fs::path Library(const std::string& extra = "") {
        fs::path path = world.Root() / (std::string(PlayerName(GetParam())) + ".db");
        Build(path, Schema(GetParam()) + extra + Rows(GetParam()));
        return path;
    }

    TestWorld world;
    std::string m_oldLog;
};

TEST_P(PlayerDatabaseTest, EveryKindOfItemInRowidOrder) {
    cSourceRead read = Read(Library());
    ASSERT_TRUE(read.read) << std::string(read.why.begin(), read.why.end());
    EXPECT_TRUE(read.why.empty());
    // By ROWID; the playlist without a name cannot be chosen and is left out.
    ASSERT_EQ(read.playlists.size(), 2u);
    EXPECT_EQ(read.playlists[0].name, u"Road");
    EXPECT_EQ(read.playlists[1].name, u"Mix");
    EXPECT_EQ(read.playlists[0].skipped, 0u);
    EXPECT_EQ(read.playlists[1].skipped, kMixSkipped);

    size_t next[2] = {0, 0};
    for (const ItemCase& c : kItems) {
        SCOPED_TRACE(c.what);
        if (c.path == nullptr) continue;
        const media::cSourcePlaylist& playlist = read.playlists[c.playlist == 3 ? 0 : 1];
        size_t& index = next[c.playlist == 3 ? 0 : 1];
        ASSERT_LT(index, playlist.tracks.size());
        const media::cSourceTrack& track = playlist.tracks[index++];
        EXPECT_EQ(track.path, c.path);
        auto u16 = [](const char* text) { return platform::FromUtf8(text ? text : ""); };
        EXPECT_EQ(track.title, u16(c.title));
        EXPECT_EQ(track.artist, u16(c.artist));
        EXPECT_EQ(track.album, u16(c.album));
        EXPECT_EQ(track.trackNumber, c.track > 0 ? c.track : 0);
    }
    EXPECT_EQ(next[0], read.playlists[0].tracks.size());
    EXPECT_EQ(next[1], read.playlists[1].tracks.size());
}

TEST_P(PlayerDatabaseTest, ReadsWhileThePlayerWritesInWalMode) {
    fs::path path = Library("PRAGMA journal_mode=WAL;");
    sqlite3* player = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &player), SQLITE_OK);
    Exec(player,
         "BEGIN IMMEDIATE; INSERT INTO playlists(ROWID, name) VALUES(20, 'Unsaved'); DELETE FROM "
         "playlist_items;");

    cSourceRead read = Read(path);
    EXPECT_TRUE(read.read);
    ASSERT_EQ(read.playlists.size(), 2u);  // what was committed, not waited for
    EXPECT_EQ(read.playlists[1].tracks.size(), 2u);

    Exec(player, "COMMIT;");
    sqlite3_close(player);
    read = Read(path);
    ASSERT_EQ(read.playlists.size(), 3u);
    EXPECT_EQ(read.playlists[2].name, u"Unsaved");
    EXPECT_TRUE(read.playlists[1].tracks.empty());
}

// Both players keep the rollback journal by default: while one writes its changes out, it holds
// the file to itself. The reader waits a moment, then says so, and reads once the player is done.
TEST_P(PlayerDatabaseTest, APlayerHoldingItsDatabaseIsReportedAndReadOnceItIsDone) {
    fs::path path = Library();
    sqlite3* player = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &player), SQLITE_OK);
    Exec(player, "BEGIN EXCLUSIVE; DELETE FROM playlist_items WHERE ROWID = 1;");

    cSourceRead read = Read(path);
    EXPECT_FALSE(read.read);
    EXPECT_EQ(read.why, Text(IDS_SOURCE_LOCKED));
    EXPECT_TRUE(read.playlists.empty());
    EXPECT_NE(TestWorld::ReadFile(Log()).find(std::string(PlayerName(GetParam())) + " library not read"),
              std::string::npos);

    Exec(player, "ROLLBACK;");
    sqlite3_close(player);
    read = Read(path);
    EXPECT_TRUE(read.read);
    EXPECT_EQ(read.playlists.size(), 2u);
}

TEST_P(PlayerDatabaseTest, MissingDamagedAndForeignFiles) {
    const fs::path missing = world.Root() / "missing.db";
    cSourceRead read = Read(missing);
    EXPECT_FALSE(read.read);
    EXPECT_TRUE(read.why.empty());  // no such player here: not an error
    EXPECT_FALSE(fs::exists(missing));

    const fs::path text = world.Root() / "text.db";
    TestWorld::WriteFile(text, std::string(4096, 'x'));
    read = Read(text);
    EXPECT_FALSE(read.read);
    EXPECT_EQ(read.why, Text(IDS_SOURCE_DAMAGED));

    // The player's database cut short: its pages end in the middle of the items.
    const fs::path cut = world.Root() / "cut.db";
    std::string many;
    for (int i = 0; i < 3000; ++i)
        many += "INSERT INTO playlists(name) VALUES('" + std::string(300, static_cast<char>('a' + i % 26)) +
                "');";
    Build(cut, Schema(GetParam()) + "BEGIN;" + Rows(GetParam()) + many + "COMMIT;");
    fs::resize_file(cut, fs::file_size(cut) * 3 / 4);
    read = Read(cut);
    EXPECT_FALSE(read.read);
    EXPECT_EQ(read.why, Text(IDS_SOURCE_DAMAGED));
    EXPECT_TRUE(read.playlists.empty());

    // The other player's database, an empty file and a folder: none holds these playlists.
    const fs::path other = world.Root() / "other.db";
    Build(other, Schema(GetParam() == kStrawberry ? kClementine : kStrawberry));
    const fs::path empty = world.Root() / "empty.db";
    TestWorld::WriteFile(empty, "");
    const fs::path folder = world.Root() / "folder.db";
    fs::create_directory(folder);
    for (const fs::path& path : {other, empty, folder}) {
        SCOPED_TRACE(path.string());
        read = Read(path);
        EXPECT_FALSE(read.read);
        EXPECT_EQ(read.why, Text(IDS_SOURCE_UNKNOWN_FORMAT));
    }
}

INSTANTIATE_TEST_SUITE_P(Players, PlayerDatabaseTest, ::testing::Values(kStrawberry, kClementine),
                         [](const auto& info) { return std::string(PlayerName(info.param)); });

// Clementine's full-text tables use its own tokenizer, which no other program has: a query
// that named them would fail on every real Clementine database.
TEST(ClementineDatabase, ReadsBesideFullTextTablesWhoseTokenizerIsTheirs) {
    TestWorld world;
    const std::string oldLog = core::LogPath();
    core::SetLogPath((world.Root() / "log.txt").string());
    const fs::path path = world.Root() / "clementine.db";
    Build(path,
          Schema(kClementine) + Rows(kClementine) +
              "PRAGMA writable_schema = ON;"
              "INSERT INTO sqlite_master VALUES('table', 'songs_fts', 'songs_fts', 0, "
              "'CREATE VIRTUAL TABLE songs_fts USING fts3( ftstitle, ftsalbum, ftsartist, ftsalbumartist, "
              "ftscomposer, ftsperformer, ftsgrouping, ftsgenre, ftscomment, ftsyear, tokenize=unicode )');"
              "PRAGMA writable_schema = OFF;");
    {  // the table is there, and unusable without the player
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_NE(sqlite3_exec(db, "SELECT count(*) FROM songs_fts", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    cSourceRead read = media::ReadClementine(path.string());
    EXPECT_TRUE(read.read);
    ASSERT_EQ(read.playlists.size(), 2u);
    EXPECT_EQ(read.playlists[1].tracks.size(), 2u);
    core::SetLogPath(oldLog);
}

}  // namespace
