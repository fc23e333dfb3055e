// Speed and memory of the iTunes library reader on a large library, against the XML parsers:
//   reader          parse, list the playlists, take the tracks of every playlist and work out
//                   each track's path on the stick (what the Music page and the sync do);
//   pugixml-options pugixml alone, with the reader's own parse options, on the file read whole
//                   into memory as the reader reads it: the reader's cost beyond this is its
//                   lookups and its tracks, not the parse;
//   pugixml         pugixml's load_file with its default options;
//   tinyxml         TinyXML's LoadFile (the parser the reader replaced);
//   linear          (only with --no-index) pugixml plus a walk of the Tracks dict for every
//                   playlist entry: what looking tracks up without an index costs (minutes).
// Every run is a fresh child process, so its peak resident memory is its own; the modes run in
// turn (reader, then each peer, again and again) and each ratio is the reader's time divided by
// the peer's within the same round, so below 1 means the reader is faster.
//   bench_music [--tracks N] [--runs N] [--no-index] [WORK_FOLDER]
//       (default 100,000 tracks, 7 rounds, a new folder under /tmp removed afterwards)
//   bench_music library FILE TRACKS [MUSIC_ROOT]
//       writes the library only; with MUSIC_ROOT every track is an MP3 whose Location lies
//       there, and a small file is made for each (a world to sync)
//   bench_music --child MODE FILE STICK   one measured run (used by the above and by bench/run)
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <tinyxml.h>
#include <pugixml.hpp>

#include "bench/ChildRun.h"
#include "bench/Spread.h"
#include "core/Config.h"
#include "media/ITunesLibrary.h"
#include "media/ProcessObjects.h"
#include "media/Track.h"
#include "platform/Text.h"
#include "sync/SyncManager.h"

using namespace syncing;
using namespace media;

namespace fs = std::filesystem;

namespace {

using bench::Of;
using bench::Spread;

constexpr int kPlaylists = 200;
constexpr unsigned kSongBytes = 1500;  // each song of a world to sync

// The reader's parse options (media/ITunesLibrary.cpp): kept equal by hand, so that the peer
// parses exactly as the reader does.
constexpr unsigned kReaderParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype |
                                         pugi::parse_pi | pugi::parse_comments |
                                         pugi::parse_ws_pcdata_single | pugi::parse_embed_pcdata;

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A library shaped as iTunes writes one: every track with its two dozen keys, a Master playlist
// with every track, and 199 playlists of a few hundred entries each.
// With a music root, every track is an MP3 under it and gets a small file of its own.
bool WriteLibrary(const fs::path& path, int tracks, const std::string& musicRoot = "") {
    std::ofstream out(path, std::ios::binary);
    const bool world = !musicRoot.empty();
    const std::string locationRoot = world ? "file://localhost" + musicRoot + "/"
                                           : "file://localhost/home/user/Music/iTunes/iTunes%20Music/";
    std::mt19937 rng(7);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>Major Version</key><integer>1</integer>\n\t<key>Minor Version</key><integer>1</integer>\n"
           "\t<key>Application Version</key><string>7.0.2</string>\n"
           "\t<key>Music "
           "Folder</key><string>file://localhost/home/user/Music/iTunes/iTunes%20Music/</string>\n"
           "\t<key>Tracks</key>\n\t<dict>\n";
    // A world's songs are small files, and the sync weighs what it copies by the library's sizes.
    auto SongSize = [world](unsigned drawn) { return world ? kSongBytes : drawn; };
    const char* kinds[] = {"MPEG audio file", "AAC audio file", "Apple Lossless audio file",
                           "WAV audio file"};
    const char* extensions[] = {"mp3", "m4a", "m4a", "wav"};
    for (int id = 1; id <= tracks; ++id) {
        const int artist = static_cast<int>(rng() % 800), album = static_cast<int>(rng() % 2000);
        const int drawn = rng() % 10 < 7 ? 0 : static_cast<int>(rng() % 4);
        const int kind = world ? 0 : drawn;
        const std::string title = "Song " + std::to_string(id) + (id % 7 == 0 ? " (Caf\xC3\xA9 Live)" : "");
        out << "\t\t<key>" << id << "</key>\n\t\t<dict>\n"
            << "\t\t\t<key>Track ID</key><integer>" << id << "</integer>\n"
            << "\t\t\t<key>Name</key><string>" << title << "</string>\n"
            << "\t\t\t<key>Artist</key><string>Artist " << artist << " &amp; Friends</string>\n"
            << "\t\t\t<key>Album Artist</key><string>Artist " << artist << "</string>\n"
            << "\t\t\t<key>Composer</key><string>Composer " << artist % 97 << "</string>\n"
            << "\t\t\t<key>Album</key><string>Album " << album << "</string>\n"
            << "\t\t\t<key>Genre</key><string>Genre " << album % 23 << "</string>\n"
            << "\t\t\t<key>Kind</key><string>" << kinds[kind] << "</string>\n"
            << "\t\t\t<key>Size</key><integer>" << SongSize(2000000 + rng() % 9000000) << "</integer>\n"
            << "\t\t\t<key>Total Time</key><integer>" << 120000 + rng() % 300000 << "</integer>\n"
            << "\t\t\t<key>Disc Number</key><integer>1</integer>\n\t\t\t<key>Disc "
               "Count</key><integer>1</integer>\n"
            << "\t\t\t<key>Track Number</key><integer>" << 1 + id % 14 << "</integer>\n"
            << "\t\t\t<key>Track Count</key><integer>14</integer>\n"
            << "\t\t\t<key>Year</key><integer>" << 1960 + id % 60 << "</integer>\n"
            << "\t\t\t<key>Date Modified</key><date>2007-01-0" << 1 + id % 9 << "T12:00:00Z</date>\n"
            << "\t\t\t<key>Date Added</key><date>2007-02-0" << 1 + id % 9 << "T12:00:00Z</date>\n"
            << "\t\t\t<key>Bit Rate</key><integer>192</integer>\n"
            << "\t\t\t<key>Sample Rate</key><integer>44100</integer>\n"
            << "\t\t\t<key>Play Count</key><integer>" << rng() % 50 << "</integer>\n"
            << "\t\t\t<key>Play Date</key><integer>3254361234</integer>\n"
            << "\t\t\t<key>Play Date UTC</key><date>2007-02-14T10:33:54Z</date>\n"
            << "\t\t\t<key>Rating</key><integer>" << 20 * (rng() % 6) << "</integer>\n"
            << "\t\t\t<key>Persistent ID</key><string>" << std::hex << 0x1A2B3C4D00000000ull + id << std::dec
            << "</string>\n"
            << "\t\t\t<key>Track Type</key><string>File</string>\n"
            << "\t\t\t<key>Location</key><string>" << locationRoot << "Artist%20" << artist << "/Album%20"
            << album << "/" << id % 14 << "%20Song%20" << id << "." << extensions[kind] << "</string>\n"
            << "\t\t\t<key>File Folder Count</key><integer>4</integer>\n"
            << "\t\t\t<key>Library Folder Count</key><integer>1</integer>\n\t\t</dict>\n";
    }
    out << "\t</dict>\n\t<key>Playlists</key>\n\t<array>\n";
    for (int p = 0; p < kPlaylists; ++p) {
        out << "\t\t<dict>\n\t\t\t<key>Name</key><string>"
            << (p == 0 ? std::string("Library") : "Playlist " + std::to_string(p)) << "</string>\n"
            << (p == 0 ? "\t\t\t<key>Master</key><true/>\n" : "") << "\t\t\t<key>Playlist ID</key><integer>"
            << 100000 + p << "</integer>\n"
            << "\t\t\t<key>Playlist Persistent ID</key><string>" << std::hex << 0x5E6F000000000000ull + p
            << std::dec
            << "</string>\n\t\t\t<key>All Items</key><true/>\n\t\t\t<key>Playlist "
               "Items</key>\n\t\t\t<array>\n";
        const int entries = p == 0 ? tracks : 100 + static_cast<int>(rng() % 700);
        for (int e = 0; e < entries; ++e) {
            const int id = p == 0 ? e + 1 : 1 + static_cast<int>(rng() % tracks);
            out << "\t\t\t\t<dict>\n\t\t\t\t\t<key>Track ID</key><integer>" << id
                << "</integer>\n\t\t\t\t</dict>\n";
        }
        out << "\t\t\t</array>\n\t\t</dict>\n";
    }
    out << "\t</array>\n</dict>\n</plist>\n";
    out.close();
    if (!out) return false;
    if (!world) return true;
    // The same draws again, for the file of each track.
    std::mt19937 files(7);
    std::string bytes(kSongBytes, 'm');
    for (int id = 1; id <= tracks; ++id) {
        const int artist = static_cast<int>(files() % 800), album = static_cast<int>(files() % 2000);
        if (files() % 10 >= 7) files();
        for (int skip = 0; skip < 4; ++skip) files();  // Size, Total Time, Play Count, Rating
        const fs::path folder =
            fs::path(musicRoot) / ("Artist " + std::to_string(artist)) / ("Album " + std::to_string(album));
        fs::create_directories(folder);
        std::ofstream song(folder / (std::to_string(id % 14) + " Song " + std::to_string(id) + ".mp3"),
                           std::ios::binary);
        song.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!song) return false;
    }
    return true;
}

// The measured work of each mode; returns a count that shows the work was done.
long RunReader(const char* file) {
    cITunesLibrary library(platform::FromUtf8(file));
    core::cLinkList playlists(true), items(true);
    // One items list is handed to every GetPlaylistTracks call and is read only after the last
    // playlist.
    library.GetPlaylists(playlists);
    for (auto* playlist : core::Each<cPlaylist>(playlists))
        library.GetPlaylistTracks(playlist->Name(), items);
    long count = 0;
    // Asking for the destination is part of the measured work, not just a check: it makes the path
    // computation count towards the time. Only tracks with a non-empty path are counted.
    for (auto* track : core::Each<cTrack>(items)) count += track->GetDestination()[0] != 0;
    return count;
}

// Returns -1 when the load fails, which Child turns into a failing exit status. The document is
// destroyed before Child reads the clock, so the time includes freeing the tree as well as
// building it.
long RunTinyXml(const char* file) {
    TiXmlDocument document;
    if (!document.LoadFile(file)) return -1;
    return document.RootElement() != nullptr;
}

long RunPugixmlReaderOptions(const char* file) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    std::vector<char> bytes(static_cast<size_t>(in.tellg()));
    in.seekg(0);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return -1;
    pugi::xml_document document;
    if (!document.load_buffer_inplace(bytes.data(), bytes.size(), kReaderParseOptions, pugi::encoding_auto))
        return -1;
    return document.child("plist") ? 1 : 0;
}

long RunPugixml(const char* file) {
    pugi::xml_document document;
    if (!document.load_file(file)) return -1;
    return document.child("plist") ? 1 : 0;
}

// What each lookup costs without an index: the Tracks dict walked key by key from the start.
long RunLinearLookups(const char* file) {
    pugi::xml_document document;
    if (!document.load_file(file)) return -1;
    pugi::xml_node root = document.child("plist").child("dict");
    pugi::xml_node tracks, playlists;
    // A plist dict is a flat run of siblings in which each key is followed by its value, so the
    // value is the next sibling of the expected type. If a key is missing, its node stays null,
    // and pugixml lets a null node be walked as if it were empty.
    for (pugi::xml_node key = root.child("key"); key; key = key.next_sibling("key")) {
        if (std::strcmp(key.text().get(), "Tracks") == 0) tracks = key.next_sibling("dict");
        if (std::strcmp(key.text().get(), "Playlists") == 0) playlists = key.next_sibling("array");
    }
    long found = 0;
    for (pugi::xml_node playlist = playlists.child("dict"); playlist;
         playlist = playlist.next_sibling("dict")) {
        pugi::xml_node items;
        for (pugi::xml_node key = playlist.child("key"); key; key = key.next_sibling("key"))
            if (std::strcmp(key.text().get(), "Playlist Items") == 0) items = key.next_sibling("array");
        for (pugi::xml_node entry = items.child("dict"); entry; entry = entry.next_sibling("dict")) {
            // The id stays as text and is compared with the keys of the Tracks dict, which hold
            // the same decimal digits. The pointer refers to memory of the document, which
            // outlives the loop.
            const char* id = entry.child("key").next_sibling("integer").text().get();
            // The walk starts at the first track each time, so the track in position n costs n
            // comparisons: 1 for id 1 and 20,000 for id 20000. Over the Master playlist alone that
            // adds up to about 200 million.
            for (pugi::xml_node key = tracks.child("key"); key; key = key.next_sibling("key")) {
                if (std::strcmp(key.text().get(), id) == 0) {
                    found += key.next_sibling("dict") ? 1 : 0;
                    break;
                }
            }
        }
    }
    return found;
}

int Child(const char* mode, const char* file, const char* stick) {
    cProcessObjects objects;
    core::cConfig::Instance()->Reload();
    cSyncManager::Instance()->SetDrive(platform::FromUtf8(stick));
    auto start = std::chrono::steady_clock::now();
    long count = -1;
    if (std::strcmp(mode, "reader") == 0) count = RunReader(file);
    if (std::strcmp(mode, "tinyxml") == 0) count = RunTinyXml(file);
    if (std::strcmp(mode, "pugixml") == 0) count = RunPugixml(file);
    if (std::strcmp(mode, "pugixml-options") == 0) count = RunPugixmlReaderOptions(file);
    if (std::strcmp(mode, "linear") == 0) count = RunLinearLookups(file);
    if (std::strcmp(mode, "none") == 0) count = 0;
    std::printf("%.6f %ld\n", Seconds(start), count);
    std::fflush(stdout);
    return count < 0 ? 1 : 0;
}

using Run = bench::cChildRun;

// One run of this program as a child in mode.
Run Measure(const char* mode, const std::string& file, const std::string& stick) {
    return bench::RunChild("/proc/self/exe", {"bench_music", "--child", mode, file, stick}, true, mode);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: bench_music [--tracks N] [--runs N] [--no-index] [WORK_FOLDER]\n"
                 "       bench_music library FILE TRACKS [MUSIC_ROOT]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) return Child(argv[2], argv[3], argv[4]);
    if (argc >= 2 && std::strcmp(argv[1], "library") == 0) {
        if (argc < 4 || argc > 5 || std::atoi(argv[3]) < 1) return Usage();
        return WriteLibrary(argv[2], std::atoi(argv[3]), argc == 5 ? argv[4] : "") ? 0 : 1;
    }
    int tracks = 100000, rounds = 7;
    bool noIndex = false;
    const char* folder = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--tracks") == 0 && i + 1 < argc)
            tracks = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            rounds = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--no-index") == 0)
            noIndex = true;
        else if (argv[i][0] != '-' && !folder)
            folder = argv[i];
        else
            return Usage();
    }
    if (tracks < 1 || rounds < 1) return Usage();

    const bool ownFolder = !folder;
    fs::path work = ownFolder
                        ? fs::temp_directory_path() / ("corvane-bench-music-" + std::to_string(getpid()))
                        : fs::path(folder);
    fs::create_directories(work / "home");
    // The children read settings; keep them away from the user's own.
    setenv("HOME", (work / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (work / "home/.config").c_str(), 1);
    const std::string file = (work / "iTunes Music Library.xml").string();
    const std::string stick = (work / "stick").string();

    if (!WriteLibrary(file, tracks)) {
        std::fprintf(stderr, "bench_music: cannot write %s\n", file.c_str());
        return 1;
    }
    const double megabytes = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
    std::printf("library: %d tracks, %d playlists, %.1f MiB; %d rounds, each run in its own process\n\n",
                tracks, kPlaylists, megabytes, rounds);
    std::fflush(stdout);

    const char* peers[] = {"pugixml-options", "pugixml", "tinyxml"};
    const char* titles[] = {"pugixml, the reader's parse options, from memory", "pugixml load_file, defaults",
                            "TinyXML LoadFile"};
    std::vector<double> readerTimes, peerTimes[3], ratios[3];
    double readerPeak = 0, peerPeak[3] = {};
    long handedOut = 0;
    Measure("reader", file, stick);  // a warm-up round: the file into the page cache
    for (int r = 0; r < rounds; ++r) {
        const Run reader = Measure("reader", file, stick);
        readerTimes.push_back(reader.seconds);
        readerPeak = std::max(readerPeak, reader.peakMB);
        handedOut = reader.count;
        for (int p = 0; p < 3; ++p) {
            const Run peer = Measure(peers[p], file, stick);
            peerTimes[p].push_back(peer.seconds);
            ratios[p].push_back(reader.seconds / peer.seconds);
            peerPeak[p] = std::max(peerPeak[p], peer.peakMB);
        }
    }
    const Run none = Measure("none", file, stick);

    const Spread rt = Of(readerTimes);
    std::printf("%-52s %22s %10s %10s\n", "", "time s: median (range)", "peak MiB", "peak/file");
    std::printf("%-52s %8.3f (%.3f-%.3f) %10.1f %10.2f\n", "reader: parse, playlists, tracks, destinations",
                rt.median, rt.min, rt.max, readerPeak, readerPeak / megabytes);
    for (int p = 0; p < 3; ++p) {
        const Spread t = Of(peerTimes[p]);
        std::printf("%-52s %8.3f (%.3f-%.3f) %10.1f %10.2f\n", titles[p], t.median, t.min, t.max, peerPeak[p],
                    peerPeak[p] / megabytes);
    }
    std::printf("%-52s %22s %10.1f\n", "empty child process", "", none.peakMB);
    std::printf("\nreader handed out %ld tracks with destinations\n", handedOut);
    std::printf("reader time / peer time, median (range) of %d rounds; peak memory reader / peer:\n", rounds);
    for (int p = 0; p < 3; ++p) {
        const Spread q = Of(ratios[p]);
        std::printf("  / %-48s %6.2f (%.2f-%.2f)   memory %.2f\n", titles[p], q.median, q.min, q.max,
                    readerPeak / peerPeak[p]);
        std::printf("RESULT | %s | %.2f | %.2f-%.2f | %.1f | %.1f | %d\n", peers[p], q.median, q.min, q.max,
                    readerPeak, peerPeak[p], rounds);
    }
    if (noIndex) {
        const Run linear = Measure("linear", file, stick);
        std::printf(
            "pugixml + a Tracks walk per entry (one run): %.1f s, %.1f MiB, found %ld; reader / it %.4f\n",
            linear.seconds, linear.peakMB, linear.count, rt.median / linear.seconds);
    }
    if (ownFolder) fs::remove_all(work);
    return 0;
}
