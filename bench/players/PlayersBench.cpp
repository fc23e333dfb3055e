// Reading a Strawberry library of 20,000 songs (generated with the player's real schema): the
// reader against a bare SQLite query of the same rows, each run in a child process of its own,
// in rounds (the reader, then each peer); a run's time is its work inside the child (from
// opening the file to the result) or, for the sqlite3 command, the whole process.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/ChildRun.h"
#include "bench/Spread.h"
#include "core/Log.h"
#include "media/PlayerLibraries.h"

namespace fs = std::filesystem;

namespace {

using bench::Of;
using bench::Spread;

// WriteLibrary both creates this many playlists and spreads the items over them by remainder, so
// the two loops must use the same number.
constexpr int kPlaylists = 20;

// The rows the reader takes, as it asks for them.
constexpr const char* kPlaylistsQuery = "SELECT ROWID, name FROM playlists ORDER BY ROWID";
// The test for type 2 stands in the join and not in a WHERE clause, so files and streams keep
// their rows, with NULL in the song columns. The s.ROWID IS NOT NULL column then tells a found
// song from a missing one. Types other than 1 and 2 come out as 0, as the streams of type 5 do.
constexpr const char* kItemsQuery =
    "SELECT i.playlist, CASE i.type WHEN 2 THEN 2 WHEN 1 THEN 1 ELSE 0 END,"
    " i.url, NULL, i.title, i.artist, i.album, i.track,"
    " s.ROWID IS NOT NULL, s.url, s.title, s.artist, s.album, s.track"
    " FROM playlist_items AS i LEFT JOIN songs AS s ON i.type = 2 AND s.ROWID = i.collection_id"
    " ORDER BY i.ROWID";

// The text may hold several statements, as the schema does; the first failing one ends the run and
// its message is printed.
bool Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return true;
    std::fprintf(stderr, "bench_players: %s\n", error ? error : "?");
    sqlite3_free(error);
    return false;
}

// Turns a path into a file URL byte by byte: a space becomes %20 and é, two bytes in UTF-8,
// becomes %C3%A9. The unsigned char matters, since a negative value would be invalid for isalnum
// and would index outside hex.
std::string Escaped(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// songs library songs, and kPlaylists playlists that hold as many items in all: most of them
// library songs, one in 20 a file outside the library with its own tags, one in 100 a stream.
bool WriteLibrary(const std::string& file, int songs) {
    // The schema has to be applied to a new file, as tables from an earlier run would collide with
    // it.
    fs::remove(file);
    std::ifstream in(fs::path(CORVANE_SOURCE_FOLDER) / "tests/players/strawberry.sql");
    std::stringstream schema;
    schema << in.rdbuf();
    sqlite3* db = nullptr;
    // One transaction spans all the inserts up to the COMMIT; without it SQLite would commit each
    // row by itself, which is far slower.
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK || !Exec(db, schema.str()) || !Exec(db, "BEGIN"))
        return false;
    sqlite3_stmt* song = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO songs(title, album, artist, track, url, filesize, mtime) "
                       "VALUES(?1, ?2, ?3, ?4, ?5, 4000000, 1700000000)",
                       -1, &song, nullptr);
    // Twelve songs make an album and 200 an artist. Song 25 gets Artist 0, Album 2 and track 2. As
    // 200 is not a multiple of 12, some albums span two artists: Album 16 holds songs 192 to 203.
    for (int i = 0; i < songs; ++i) {
        const std::string artist = "Artist " + std::to_string(i / 200) + " & Friends";
        const std::string album = "Album " + std::to_string(i / 12) + " (Édition)";
        const std::string title = "Song number " + std::to_string(i) + " — été";
        const std::string path = "/home/user/Music/" + artist + "/" + album + "/" +
                                 std::to_string(i % 12 + 1) + " " + title + ".flac";
        const std::string url = Escaped(path);
        // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on these
        // loop-local strings.
        sqlite3_bind_text(song, 1, title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(song, 2, album.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(song, 3, artist.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(song, 4, i % 12 + 1);
        sqlite3_bind_text(song, 5, url.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(song) != SQLITE_DONE) return false;
        // A statement that has been stepped must be reset before new values can be bound to it.
        sqlite3_reset(song);
    }
    sqlite3_finalize(song);
    for (int p = 0; p < kPlaylists; ++p)
        if (!Exec(db, "INSERT INTO playlists(name) VALUES('Playlist " + std::to_string(p + 1) + "')"))
            return false;
    sqlite3_stmt* item = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO playlist_items(playlist, type, collection_id, url, title, artist, album, track) "
        "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
        -1, &item, nullptr);
    for (int i = 0; i < songs; ++i) {
        // The test for 100 comes first because its multiples are also multiples of 20. Of every
        // 100 items one is a stream, four are loose files (20, 40, 60 and 80) and 95 are library
        // songs.
        const int type = i % 100 == 0 ? 5 : i % 20 == 0 ? 1 : 2;
        // With 20 playlists, every item whose index divides by 20 goes to playlist 1. That
        // playlist therefore holds all the streams and loose files, and the others hold library
        // songs alone.
        sqlite3_bind_int(item, 1, i % kPlaylists + 1);
        sqlite3_bind_int(item, 2, type);
        const std::string own = type == 1
                                    ? Escaped("/home/user/Downloads/loose " + std::to_string(i) + ".ogg")
                                : type == 5 ? "http://radio.example:8000/live" + std::to_string(i)
                                            : std::string();
        // In a library of 20,000 songs, item 3 refers to song 23757 % 20000 + 1 = 3758.
        // Neighbouring items thus point at distant rows, and the join can't simply read the songs
        // in sequence.
        if (type == 2)
            sqlite3_bind_int(item, 3, (i * 7919) % songs + 1);  // the songs in another order
        else
            sqlite3_bind_null(item, 3);
        // For a library song this stores an empty text, not NULL; its real URL is in the songs
        // table.
        sqlite3_bind_text(item, 4, own.c_str(), -1, SQLITE_TRANSIENT);
        for (int c = 5; c <= 7; ++c)
            if (type == 1)
                sqlite3_bind_text(item, c, "Loose tag", -1, SQLITE_STATIC);
            else
                sqlite3_bind_null(item, c);
        sqlite3_bind_int(item, 8, type == 1 ? 3 : -1);
        if (sqlite3_step(item) != SQLITE_DONE) return false;
        sqlite3_reset(item);
    }
    // Statements are finalized before the close, because sqlite3_close refuses a connection that
    // still has some.
    sqlite3_finalize(item);
    const bool ok = Exec(db, "COMMIT");
    sqlite3_close(db);
    return ok;
}

double Seconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Returns the tracks summed over the playlists, or -1 for a failed read, so that an empty library
// stays distinct from a failure.
long RunReader(const char* file) {
    media::cSourceRead read = media::ReadStrawberry(file);
    if (!read.read) return -1;
    long tracks = 0;
    for (const media::cSourcePlaylist& playlist : read.playlists)
        tracks += static_cast<long>(playlist.tracks.size());
    return tracks;
}

// Every row of both queries stepped over and every value's bytes looked at, nothing kept; with
// SQLite's default page cache, or with the reader's.
long RunBareQuery(const char* file, bool readersCache) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return -1;
    // A negative cache size is counted in KiB, so this is 32 MiB.
    if (readersCache) sqlite3_exec(db, "PRAGMA cache_size = -32768", nullptr, nullptr, nullptr);
    long rows = 0;
    size_t bytes = 0;
    for (const char* sql : {kPlaylistsQuery, kItemsQuery}) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) return -1;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // The playlist rows count too: 20,000 items give 20,020 here, while RunReader counts
            // tracks alone.
            ++rows;
            for (int c = 0, n = sqlite3_column_count(statement); c < n; ++c) {
                // Asking for the value makes SQLite fetch its content from the page, and numbers
                // are converted to text. The length is asked for afterwards, so that it describes
                // the converted value.
                sqlite3_column_blob(statement, c);
                bytes += static_cast<size_t>(sqlite3_column_bytes(statement, c));
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    // The byte sum is used here, and a run that saw no bytes at all counts as failed.
    return bytes > 0 ? rows : -1;
}

int Child(const char* mode, const char* file) {
    core::SetLogPath("/dev/null");
    // The clock starts after the log is set up, so neither that nor the start of the process is in
    // the time printed below.
    auto start = std::chrono::steady_clock::now();
    // An unknown mode leaves -1 and ends with exit code 1.
    long count = -1;
    if (std::strcmp(mode, "reader") == 0) count = RunReader(file);
    if (std::strcmp(mode, "sqlite") == 0) count = RunBareQuery(file, false);
    if (std::strcmp(mode, "sqlite-cache") == 0) count = RunBareQuery(file, true);
    std::printf("%.6f %ld\n", Seconds(start), count);
    std::fflush(stdout);
    return count < 0 ? 1 : 0;
}

using Run = bench::cChildRun;

// One run as a child: this program in mode, or (mode "cli") the sqlite3 command on the same
// queries, timed as a whole process.
Run Measure(const char* mode, const std::string& file) {
    // Both queries go into one argument, parted by semicolons, so a single sqlite3 process answers
    // them.
    if (std::strcmp(mode, "cli") == 0)
        return bench::RunChild(
            "sqlite3", {"sqlite3", "-readonly", file, std::string(kPlaylistsQuery) + ";" + kItemsQuery + ";"},
            false, "bench_players: sqlite3");
    // /proc/self/exe names the running program itself, wherever it was started from; the --child
    // argument leads main to Child.
    return bench::RunChild("/proc/self/exe", {"bench_players", "--child", mode, file}, true,
                           ("bench_players: " + std::string(mode)).c_str());
}

int Usage() {
    std::fprintf(stderr,
                 "usage: bench_players [--songs N] [--runs N] [WORK_FOLDER]\n"
                 "       bench_players library FILE SONGS\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // This comes before the option loop, which would reject --child as unknown.
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return Child(argv[2], argv[3]);
    if (argc >= 2 && std::strcmp(argv[1], "library") == 0) {
        if (argc != 4 || std::atoi(argv[3]) < 1) return Usage();
        return WriteLibrary(argv[2], std::atoi(argv[3])) ? 0 : 1;
    }
    int songs = 20000, rounds = 7;
    const char* folder = nullptr;
    // An option without its value, such as a trailing --songs, fails the first two tests and ends
    // in Usage, as does a second folder.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--songs") == 0 && i + 1 < argc)
            songs = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (argv[i][0] != '-' && !folder)
            folder = argv[i];
        else
            return Usage();
    }
    // atoi gives 0 for text that is no number, so that is refused here as well.
    if (songs < 1 || rounds < 1) return Usage();

    // Without a folder argument the work goes to a temporary one named after the process id, which
    // is removed at the end; a folder that was given keeps its database.
    const bool ownFolder = !folder;
    const fs::path work =
        ownFolder ? fs::temp_directory_path() / ("corvane-bench-players-" + std::to_string(getpid()))
                  : fs::path(folder);
    fs::create_directories(work);
    const std::string file = (work / "strawberry.db").string();
    if (!WriteLibrary(file, songs)) {
        std::fprintf(stderr, "bench_players: cannot write %s\n", file.c_str());
        return 1;
    }
    std::printf("Strawberry library: %d songs, %d playlists holding %d items, %.1f MiB; %d rounds\n\n", songs,
                kPlaylists, songs, static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0), rounds);
    std::fflush(stdout);

    constexpr int kPeers = 3;
    // The order counts: the tests for p == 2 below mean the sqlite3 command, and titles runs
    // parallel to this array.
    const char* peers[kPeers] = {"sqlite", "sqlite-cache", "cli"};
    const char* titles[kPeers] = {"SQLite, the same two queries, every value read",
                                  "the same, with the reader's page cache", "sqlite3 command, whole process"};
    std::vector<double> readerTimes, readerWhole, peerTimes[kPeers], ratios[kPeers];
    double readerPeak = 0, peerPeak[kPeers] = {};
    long handedOut = 0;
    Measure("reader", file);  // a warm-up round: the file into the page cache
    for (int r = 0; r < rounds; ++r) {
        // This outer clock also covers starting the child and waiting for its end, which
        // reader.seconds leaves out.
        const auto start = std::chrono::steady_clock::now();
        const Run reader = Measure("reader", file);
        const double whole = Seconds(start);
        readerTimes.push_back(reader.seconds);
        readerWhole.push_back(whole);
        readerPeak = std::max(readerPeak, reader.peakMB);
        handedOut = reader.count;
        // Each ratio pairs a peer with the reader run of the same round, so a slow spell of the
        // machine tends to hit both. A reader at 0.030 s against a peer at 0.020 s gives 1.50;
        // above 1 the reader is the slower.
        for (int p = 0; p < kPeers; ++p) {
            const Run peer = Measure(peers[p], file);
            peerTimes[p].push_back(peer.seconds);
            // The command is timed as a whole process, so the reader is too for its ratio.
            ratios[p].push_back((p == 2 ? whole : reader.seconds) / peer.seconds);
            peerPeak[p] = std::max(peerPeak[p], peer.peakMB);
        }
    }

    const Spread rt = Of(readerTimes), rw = Of(readerWhole);
    std::printf("%-50s %24s %9s\n", "", "time s: median (range)", "peak MiB");
    std::printf("%-50s %8.4f (%.4f-%.4f) %9.1f\n", "reader: open, playlists, tracks", rt.median, rt.min,
                rt.max, readerPeak);
    std::printf("%-50s %8.4f (%.4f-%.4f)\n", "reader, whole process", rw.median, rw.min, rw.max);
    for (int p = 0; p < kPeers; ++p) {
        const Spread t = Of(peerTimes[p]);
        std::printf("%-50s %8.4f (%.4f-%.4f) %9.1f\n", titles[p], t.median, t.min, t.max, peerPeak[p]);
    }
    std::printf("\nreader handed out %ld tracks\n", handedOut);
    std::printf("reader time / peer time, median (range) of %d rounds:\n", rounds);
    for (int p = 0; p < kPeers; ++p) {
        // This is the median of the per-round ratios, which can differ from the ratio of the two
        // median times.
        const Spread q = Of(ratios[p]);
        std::printf("  / %-48s %6.2f (%.2f-%.2f)\n", titles[p], q.median, q.min, q.max);
        // For the sqlite3 command the reader's whole-process median is printed, to match the times
        // its ratio was built from.
        std::printf("RESULT | strawberry %d songs / %s | %.2f | %.2f-%.2f | %.4f | %.4f | %.1f | %.1f | %d\n",
                    songs, peers[p], q.median, q.min, q.max, p == 2 ? rw.median : rt.median,
                    Of(peerTimes[p]).median, readerPeak, peerPeak[p], rounds);
    }
    if (ownFolder) fs::remove_all(work);
    return 0;
}
