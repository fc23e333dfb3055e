// Speed and memory of the iTunes library reader on a large library, measured in one run:
//   (a) the reader: parse, list the playlists, take the tracks of every playlist and work out
//       each track's path on the stick;
//   (b) TinyXML alone loading the same file;
//   (c) pugixml alone loading it;
//   (d) pugixml plus a walk of the Tracks dict for every playlist entry, which is what looking
//       tracks up without an index costs (run once: it takes about two minutes).
// Each measurement runs in a fresh child process, so its peak resident memory is its own.
// Usage: bench_music [WORK_FOLDER]   (default: a new folder under /tmp, removed afterwards)
#include <sys/resource.h>
#include <sys/wait.h>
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

#include "core/Config.h"
#include "media/ITunesLibrary.h"
#include "media/ProcessObjects.h"
#include "media/Track.h"
#include "platform/Text.h"
#include "sync/SyncManager.h"

namespace fs = std::filesystem;

namespace {

// Track ids run from 1 to kTracks, and playlist entries are drawn from the same range, so each
// entry names a track that exists in the Tracks dict.
constexpr int kTracks = 20000;
constexpr int kPlaylists = 200;
// An odd number gives Measure a true middle value: with 3 sorted times it takes index 1. An even
// number would give the upper of the two middle ones.
constexpr int kRepeats = 3;

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A library shaped as iTunes writes one: every track with its two dozen keys, a Master playlist
// with every track, and 199 playlists of a few hundred entries each.
void WriteLibrary(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    // The fixed seed makes the library the same on each run, so results can be compared. The draws
    // share one sequence: adding, removing or reordering an rng() call changes everything
    // generated after it.
    std::mt19937 rng(7);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>Major Version</key><integer>1</integer>\n\t<key>Minor Version</key><integer>1</integer>\n"
           "\t<key>Application Version</key><string>7.0.2</string>\n"
           "\t<key>Music "
           "Folder</key><string>file://localhost/home/user/Music/iTunes/iTunes%20Music/</string>\n"
           "\t<key>Tracks</key>\n\t<dict>\n";
    const char* kinds[] = {"MPEG audio file", "AAC audio file", "Apple Lossless audio file",
                           "WAV audio file"};
    // Runs parallel to kinds: one index picks both the Kind text and the file extension, so the
    // two arrays must keep the same order and length.
    const char* extensions[] = {"mp3", "m4a", "m4a", "wav"};
    for (int id = 1; id <= kTracks; ++id) {
        const int artist = static_cast<int>(rng() % 800), album = static_cast<int>(rng() % 2000);
        // Seven draws in ten give kind 0 outright and the other three pick among all four, so
        // about 77.5 % of the tracks are MPEG files (70 + 30 / 4).
        const int kind = rng() % 10 < 7 ? 0 : static_cast<int>(rng() % 4);
        // Every seventh title carries a two-byte UTF-8 character, so the parsers also meet text
        // that isn't plain ASCII.
        const std::string title = "Song " + std::to_string(id) + (id % 7 == 0 ? " (Caf\xC3\xA9 Live)" : "");
        // std::hex stays in force on a stream until it is changed, so the persistent ID is
        // followed by std::dec; without it the later numbers, and the next track's id, would come
        // out in hexadecimal. The id sits in the low 32 bits of the persistent ID, which keeps it
        // unique. The dates use 1 + id % 9, which stays within 1 to 9 and so fits the single digit
        // left after the zero.
        out << "\t\t<key>" << id << "</key>\n\t\t<dict>\n"
            << "\t\t\t<key>Track ID</key><integer>" << id << "</integer>\n"
            << "\t\t\t<key>Name</key><string>" << title << "</string>\n"
            << "\t\t\t<key>Artist</key><string>Artist " << artist << " &amp; Friends</string>\n"
            << "\t\t\t<key>Album Artist</key><string>Artist " << artist << "</string>\n"
            << "\t\t\t<key>Composer</key><string>Composer " << artist % 97 << "</string>\n"
            << "\t\t\t<key>Album</key><string>Album " << album << "</string>\n"
            << "\t\t\t<key>Genre</key><string>Genre " << album % 23 << "</string>\n"
            << "\t\t\t<key>Kind</key><string>" << kinds[kind] << "</string>\n"
            << "\t\t\t<key>Size</key><integer>" << 2000000 + rng() % 9000000 << "</integer>\n"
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
            << "\t\t\t<key>Location</key><string>file://localhost/home/user/Music/iTunes/iTunes%20Music/"
               "Artist%20"
            << artist << "/Album%20" << album << "/" << id % 14 << "%20Song%20" << id << "."
            << extensions[kind] << "</string>\n"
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
        // The ordinary playlists get 100 to 799 entries, about 450 on average. With 199 of them
        // that makes some 89,000 entries, plus the 20,000 of the Master playlist: roughly 109,000
        // lookups for the reader and for the linear walk.
        const int entries = p == 0 ? kTracks : 100 + static_cast<int>(rng() % 700);
        for (int e = 0; e < entries; ++e) {
            // The Master playlist lists each id once in order; the others draw at random, so a
            // track can occur in several playlists and more than once in the same one.
            const int id = p == 0 ? e + 1 : 1 + static_cast<int>(rng() % kTracks);
            out << "\t\t\t\t<dict>\n\t\t\t\t\t<key>Track ID</key><integer>" << id
                << "</integer>\n\t\t\t\t</dict>\n";
        }
        out << "\t\t\t</array>\n\t\t</dict>\n";
    }
    out << "\t</array>\n</dict>\n</plist>\n";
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

// Runs in the fresh process that Measure starts. The set-up comes before the clock starts, so it
// is left out of the time but still counts towards peak memory; the mode "none" does only this
// set-up and so gives the baseline.
int Child(const char* mode, const char* file, const char* stick) {
    cProcessObjects objects;
    core::cConfig::Instance()->Reload();
    cSyncManager::Instance()->SetDrive(platform::FromUtf8(stick));
    auto start = std::chrono::steady_clock::now();
    // A mode that matches none of the names below leaves -1 in place and so ends with exit status
    // 1.
    long count = -1;
    if (std::strcmp(mode, "reader") == 0) count = RunReader(file);
    if (std::strcmp(mode, "tinyxml") == 0) count = RunTinyXml(file);
    if (std::strcmp(mode, "pugixml") == 0) count = RunPugixml(file);
    if (std::strcmp(mode, "linear") == 0) count = RunLinearLookups(file);
    if (std::strcmp(mode, "none") == 0) count = 0;
    // Measure parses this line with "%lf %ld", so the two formats must change together.
    std::printf("%.6f %ld\n", Seconds(start), count);
    std::fflush(stdout);
    return count < 0 ? 1 : 0;
}

struct Result {
    double seconds = 0;  // median of the runs
    double peakMB = 0;   // largest of the runs
    // Taken from the last run, since each run overwrites it.
    long count = 0;
};

// Runs this program as a child in mode, kRepeats times.
Result Measure(const char* mode, const std::string& file, const std::string& stick, int repeats = kRepeats) {
    std::vector<double> times;
    Result result;
    for (int i = 0; i < repeats; ++i) {
        int fds[2];
        if (pipe(fds) != 0) std::exit(1);
        pid_t pid = fork();
        if (pid == 0) {
            // The child's standard output becomes the write end of the pipe, so its printf reaches
            // the parent. The original descriptors are no longer needed after that.
            dup2(fds[1], STDOUT_FILENO);
            close(fds[0]);
            close(fds[1]);
            // /proc/self/exe starts this same binary whatever the current folder or the name it
            // was called by. The five arguments, program name included, are what main checks for
            // before it calls Child.
            execl("/proc/self/exe", "bench_music", "--child", mode, file.c_str(), stick.c_str(),
                  static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit leaves without flushing the stdio buffers copied
            // from the parent, and the non-zero status makes the parent report a failure.
            _exit(127);
        }
        // The parent must give up its own write end before reading; otherwise read would never see
        // end of file, and would hang, if the child died without printing.
        close(fds[1]);
        char buf[128] = {};
        // Waits until the child prints its result or exits. One byte is held back so that the
        // zero-filled buffer stays terminated for sscanf.
        ssize_t n = read(fds[0], buf, sizeof buf - 1);
        close(fds[0]);
        int status = 0;
        rusage usage{};
        // wait4 reports the usage of this one child. getrusage with RUSAGE_CHILDREN would give the
        // largest peak of all children so far, and an earlier, bigger mode would hide a smaller
        // one.
        wait4(pid, &status, 0, &usage);
        double seconds = 0;
        // One bad run ends the whole benchmark, as a median over fewer runs would not be
        // comparable.
        if (n <= 0 || std::sscanf(buf, "%lf %ld", &seconds, &result.count) != 2 || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "%s: the child failed\n", mode);
            std::exit(1);
        }
        times.push_back(seconds);
        result.peakMB = std::max(result.peakMB, usage.ru_maxrss / 1024.0);  // ru_maxrss is in KiB
    }
    std::sort(times.begin(), times.end());
    result.seconds = times[times.size() / 2];
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before the usage check, which refuses more than one argument and would turn the
    // children away.
    if (argc == 5 && std::strcmp(argv[1], "--child") == 0) return Child(argv[2], argv[3], argv[4]);
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::fprintf(stderr, "usage: bench_music [WORK_FOLDER]\n");
        return 2;
    }

    const bool ownFolder = argc < 2;
    fs::path work = ownFolder
                        ? fs::temp_directory_path() / ("corvane-bench-music-" + std::to_string(getpid()))
                        : fs::path(argv[1]);
    // Creates the work folder too, as the parent of home.
    fs::create_directories(work / "home");
    // The children read settings; keep them away from the user's own.
    setenv("HOME", (work / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (work / "home/.config").c_str(), 1);
    const std::string file = (work / "iTunes Music Library.xml").string();
    const std::string stick = (work / "stick").string();

    // Written once, before any measurement, so that all modes read the same file. The stream
    // closes when the function returns, so the size taken next is the full one.
    WriteLibrary(file);
    const double megabytes = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
    std::printf("library: %d tracks, %d playlists, %.1f MB; median of %d runs, each in its own process\n\n",
                kTracks, kPlaylists, megabytes, kRepeats);
    // Shows the heading before the long measurements even when the output goes to a file or pipe,
    // where stdio would hold it back.
    std::fflush(stdout);

    const Result none = Measure("none", file, stick);
    const Result reader = Measure("reader", file, stick);
    const Result tiny = Measure("tinyxml", file, stick);
    const Result pugi = Measure("pugixml", file, stick);
    // A single run, so its median is simply that one time.
    const Result linear = Measure("linear", file, stick, 1);

    std::printf("%-52s %10s %12s\n", "", "time (s)", "peak (MB)");
    std::printf("%-52s %10.3f %12.1f\n", "(a) reader: parse, playlists, tracks, destinations", reader.seconds,
                reader.peakMB);
    std::printf("%-52s %10.3f %12.1f\n", "(b) TinyXML LoadFile", tiny.seconds, tiny.peakMB);
    std::printf("%-52s %10.3f %12.1f\n", "(c) pugixml load_file", pugi.seconds, pugi.peakMB);
    std::printf("%-52s %10.3f %12.1f\n", "(d) pugixml + a Tracks walk per entry (one run)", linear.seconds,
                linear.peakMB);
    // Only the memory of the empty child is printed; it shows how much of each peak above comes
    // from the process and its set-up.
    std::printf("%-52s %10s %12.1f\n", "    empty child process", "", none.peakMB);
    std::printf("\n(a) handed out %ld tracks with destinations; (d) found %ld entries\n", reader.count,
                linear.count);
    // Values above 1 mean that TinyXML needs more for loading alone than the reader for its whole
    // job: 2 s against 1 s prints as 2.00x.
    std::printf("TinyXML load / whole reader:  time %.2fx, memory %.2fx\n", tiny.seconds / reader.seconds,
                tiny.peakMB / reader.peakMB);
    std::printf("TinyXML load / pugixml load:  time %.2fx, memory %.2fx\n", tiny.seconds / pugi.seconds,
                tiny.peakMB / pugi.peakMB);
    std::printf("no-index walk / whole reader: time %.1fx\n", linear.seconds / reader.seconds);

    // A folder named by the user is kept, with the generated library in it.
    if (ownFolder) fs::remove_all(work);
    return 0;
}
