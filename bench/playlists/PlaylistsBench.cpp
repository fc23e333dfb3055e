// Speed of the playlist file readers on a folder of playlists, against bare readers of the same
// files:
//   reader      ReadPlaylistFiles on the folder: find the files, read each, resolve every entry
//               and look that its file is there (what the Music page and a sync do);
//   lines       a bare line reader: each file read with getline, comment lines skipped, the
//               entries counted (no path is resolved or looked at);
//   lines+stat  the same, plus one stat of each entry's file, as a reader that checks entries
//               must do at the least.
// The modes run in turn (reader, then each peer, again and again; one uncounted round first),
// all in this process on a warm page cache; each figure is the median of the reader's times
// divided by the median of the peer's.
//   bench_playlists [--files N] [--entries N] [--runs N] [WORK_FOLDER]
//       (default 100 files of 1,000 entries, 15 rounds, a new folder under /tmp removed afterwards)
#include <sys/stat.h>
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

#include "media/PlaylistFiles.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSongs = 2000;  // distinct song files the playlists draw from

double Seconds(const std::chrono::steady_clock::time_point& start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Songs in two folders, and playlists of entries as players write them: an #EXTINF line and a
// path relative to the playlist, in a shuffled order of their own.
void WriteWorld(const fs::path& folder, int files, int entries) {
    fs::create_directories(folder / "Artist A");
    fs::create_directories(folder / "Artist B");
    for (int i = 0; i < kSongs; ++i) {
        std::ofstream song(folder / (i % 2 ? "Artist A" : "Artist B") /
                           ("Song " + std::to_string(i) + ".mp3"));
        song << "x";
    }
    std::mt19937 rng(11);
    for (int f = 0; f < files; ++f) {
        std::ofstream out(folder / ("Playlist " + std::to_string(f) + ".m3u8"), std::ios::binary);
        out << "#EXTM3U\n";
        for (int e = 0; e < entries; ++e) {
            int i = static_cast<int>(rng() % kSongs);
            out << "#EXTINF:" << 120 + i % 200 << ",Artist - Song " << i << "\n"
                << (i % 2 ? "Artist A" : "Artist B") << "/Song " << i << ".mp3\n";
        }
    }
}

size_t RunReader(const fs::path& folder) {
    media::cSeenFiles seen;
    media::cSourceRead read = media::ReadPlaylistFiles(folder.string(), seen);
    size_t tracks = 0;
    for (const media::cSourcePlaylist& p : read.playlists) tracks += p.tracks.size();
    return tracks;
}

size_t RunLines(const fs::path& folder, bool statEntries) {
    size_t entries = 0;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().extension() == ".m3u8") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    std::string line;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string base = file.parent_path().string() + "/";
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == '#') continue;
            if (statEntries) {
                struct stat st {};
                if (::stat((base + line).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            }
            ++entries;
        }
    }
    return entries;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int files = 100, entries = 1000, runs = 15;
    std::string work;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--files") && i + 1 < argc)
            files = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--entries") && i + 1 < argc)
            entries = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else
            work = argv[i];
    }
    const bool ownFolder = work.empty();
    if (ownFolder) {
        char name[] = "/tmp/bench-playlists-XXXXXX";
        if (!mkdtemp(name)) return 1;
        work = name;
    }
    const fs::path folder = fs::path(work) / "Music";
    WriteWorld(folder, files, entries);

    const char* names[] = {"reader", "lines", "lines+stat"};
    std::vector<double> times[3];
    size_t counts[3] = {};
    for (int round = 0; round <= runs; ++round) {
        for (int mode = 0; mode < 3; ++mode) {
            auto start = std::chrono::steady_clock::now();
            counts[mode] = mode == 0 ? RunReader(folder) : RunLines(folder, mode == 2);
            double t = Seconds(start);
            if (round > 0) times[mode].push_back(t);  // the first round warms the caches
        }
    }
    if (counts[0] != counts[1] || counts[0] != counts[2]) {
        std::fprintf(stderr, "bench_playlists: the readers disagree (%zu, %zu, %zu entries)\n", counts[0],
                     counts[1], counts[2]);
        return 1;
    }
    std::printf("%d playlist files of %d entries (%zu entries), %d rounds\n", files, entries, counts[0],
                runs);
    for (int mode = 0; mode < 3; ++mode)
        std::printf("  %-10s median %.4f s (min %.4f)\n", names[mode], Median(times[mode]),
                    *std::min_element(times[mode].begin(), times[mode].end()));
    for (int mode = 1; mode < 3; ++mode)
        std::printf("RESULT playlists %d x %d: reader / %s = %.2f (medians %.4f / %.4f s)\n", files, entries,
                    names[mode], Median(times[0]) / Median(times[mode]), Median(times[0]),
                    Median(times[mode]));
    if (ownFolder) fs::remove_all(work);
    return 0;
}
