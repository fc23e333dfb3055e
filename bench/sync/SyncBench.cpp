// The helpers of the sync benchmarks (bench/run drives them): make a world of files, forget its
// pages, check that a copy of it arrived, and time two whole commands against each other.
//
//   bench_sync tree DIR FILES TOTAL_BYTES   DIR/albumK/trackN.mp3, 100 files a folder, sizes
//                                           spread around TOTAL_BYTES / FILES, same every time
//   bench_sync drop PATH...                 flush PATH's file system, then drop the cached pages
//                                           of every file under PATH (this program's files only;
//                                           the rest of the machine keeps its cache)
//   bench_sync check SRC DST                DST holds exactly SRC's files and folders, every size
//                                           equal, the contents of a sample equal
//   bench_sync pairs [options] --a 'SH' --b 'SH'
//       runs the two shell commands in turn, A B A B ..., each as a whole process timed from its
//       start to its exit, and prints each side's min / median / max seconds and peak resident
//       memory, and the ratio A / B taken pair by pair (median and range). Options:
//         -n N            counted pairs (default 5)       --warmup W   uncounted pairs (default 1)
//         --before 'SH'   run, untimed, before every run of either side (reset the world)
//         --check-a 'SH', --check-b 'SH'   run, untimed, after each run of that side; a check
//                         that fails, or a command that exits non-zero, stops the benchmark
//         --label TEXT    the line's name in the summary
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/Spread.h"

namespace fs = std::filesystem;

namespace {

using bench::Of;
using bench::Spread;

constexpr int kFilesPerFolder = 100;
constexpr int kSampleEvery = 37;  // every 37th file's contents are compared, with the first and last

int Usage() {
    std::fprintf(stderr,
                 "usage: bench_sync tree DIR FILES TOTAL_BYTES | drop PATH... | check SRC DST |\n"
                 "       pairs [-n N] [--warmup W] [--before SH] [--check-a SH] [--check-b SH]\n"
                 "             [--label TEXT] --a SH --b SH\n");
    return 2;
}

// Sizes vary between half and one and a half times the average, so that block-sized files are
// not the only case; the bytes are random, so no layer below can compress them away.
int MakeTree(const fs::path& folder, long files, long long totalBytes) {
    if (files <= 0 || totalBytes < 0) return Usage();
    const long long average = totalBytes / files;
    std::mt19937_64 rng(42);
    std::string block(static_cast<size_t>(2 * average + 2), '\0');  // offset + size fit
    for (char& c : block) c = static_cast<char>(rng());
    for (long i = 0; i < files; ++i) {
        const fs::path sub = folder / ("album" + std::to_string(i / kFilesPerFolder));
        if (i % kFilesPerFolder == 0) fs::create_directories(sub);
        const long long size = average ? average / 2 + static_cast<long long>(rng() % (average + 1)) : 0;
        const size_t offset = static_cast<size_t>(rng() % (average / 2 + 1));
        std::ofstream out(sub / ("track" + std::to_string(i) + ".mp3"), std::ios::binary);
        out.write(block.data() + offset, static_cast<std::streamsize>(size));
        if (!out) {
            std::fprintf(stderr, "bench_sync tree: cannot write in %s\n", sub.c_str());
            return 1;
        }
    }
    return 0;
}

int Drop(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        const int root = open(argv[i], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (root < 0 || syncfs(root) != 0) {
            std::fprintf(stderr, "bench_sync drop: %s: %s\n", argv[i], std::strerror(errno));
            return 1;
        }
        close(root);
        std::error_code error;
        for (fs::recursive_directory_iterator it(argv[i], error), end; !error && it != end;
             it.increment(error)) {
            if (!it->is_regular_file(error)) continue;
            const int fd = open(it->path().c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            close(fd);
        }
    }
    return 0;
}

// Relative path -> size (-1 for a folder).
std::map<std::string, long long> Listing(const fs::path& root) {
    std::map<std::string, long long> entries;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        const std::string relative = fs::relative(it->path(), root).string();
        entries[relative] = it->is_directory() ? -1 : static_cast<long long>(it->file_size());
    }
    if (error) std::fprintf(stderr, "bench_sync check: %s: %s\n", root.c_str(), error.message().c_str());
    return entries;
}

bool SameBytes(const fs::path& a, const fs::path& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> bx(1 << 16), by(1 << 16);
    while (x && y) {
        x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
        y.read(by.data(), static_cast<std::streamsize>(by.size()));
        if (x.gcount() != y.gcount() ||
            std::memcmp(bx.data(), by.data(), static_cast<size_t>(x.gcount())) != 0)
            return false;
    }
    return x.eof() && y.eof();
}

int Check(const fs::path& source, const fs::path& target) {
    const auto want = Listing(source), have = Listing(target);
    long files = 0, missing = 0, extra = 0, wrongSize = 0, wrongBytes = 0, sampled = 0;
    long long bytes = 0;
    for (const auto& [name, size] : want) {
        auto found = have.find(name);
        if (found == have.end()) {
            if (missing++ < 3) std::fprintf(stderr, "missing: %s\n", name.c_str());
            continue;
        }
        if (found->second != size) {
            if (wrongSize++ < 3) std::fprintf(stderr, "size differs: %s\n", name.c_str());
            continue;
        }
        if (size < 0) continue;
        const bool sample = files % kSampleEvery == 0 || files + 1 == static_cast<long>(want.size());
        ++files;
        bytes += size;
        if (!sample) continue;
        ++sampled;
        if (!SameBytes(source / name, target / name) && wrongBytes++ < 3)
            std::fprintf(stderr, "contents differ: %s\n", name.c_str());
    }
    for (const auto& entry : have)
        if (!want.count(entry.first) && extra++ < 3)
            std::fprintf(stderr, "not in the source: %s\n", entry.first.c_str());
    if (missing || extra || wrongSize || wrongBytes || want.empty()) {
        std::fprintf(stderr,
                     "bench_sync check: %s -> %s: %ld missing, %ld extra, %ld of wrong size, %ld of %ld "
                     "sampled differ\n",
                     source.c_str(), target.c_str(), missing, extra, wrongSize, wrongBytes, sampled);
        return 1;
    }
    std::printf("check: %ld files, %.1f MiB arrived, %ld compared byte for byte\n", files, bytes / 1e6,
                sampled);
    return 0;
}

struct Run {
    double seconds = 0;
    double peakMB = 0;
    int status = 0;
};

// sh -c COMMAND, timed from just before the fork to just after the reap; the peak is the largest
// single process among those it waited for (the kernel's own accounting of the child).
Run Timed(const std::string& command, bool quiet) {
    Run run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (quiet) {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
        }
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

bool Untimed(const std::string& what, const std::string& command) {
    if (command.empty()) return true;
    const int rc = std::system(command.c_str());
    if (rc == 0) return true;
    std::fprintf(stderr, "bench_sync pairs: %s failed (%d): %s\n", what.c_str(), rc, command.c_str());
    return false;
}

int Pairs(int argc, char** argv) {
    int pairs = 5, warmup = 1;
    std::string before, checkA, checkB, a, b, label = "A / B";
    for (int i = 0; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return Usage();
        const char* value = argv[++i];
        if (option == "-n")
            pairs = std::atoi(value);
        else if (option == "--warmup")
            warmup = std::atoi(value);
        else if (option == "--before")
            before = value;
        else if (option == "--check-a")
            checkA = value;
        else if (option == "--check-b")
            checkB = value;
        else if (option == "--a")
            a = value;
        else if (option == "--b")
            b = value;
        else if (option == "--label")
            label = value;
        else
            return Usage();
    }
    if (a.empty() || b.empty() || pairs < 1 || warmup < 0) return Usage();

    std::vector<double> timesA, timesB, ratios;
    double peakA = 0, peakB = 0;
    for (int i = 0; i < warmup + pairs; ++i) {
        const bool counted = i >= warmup;
        Run runs[2];
        for (int side = 0; side < 2; ++side) {
            if (!Untimed("--before", before)) return 1;
            const std::string& command = side == 0 ? a : b;
            runs[side] = Timed(command, true);
            if (runs[side].status != 0) {
                std::fprintf(stderr, "bench_sync pairs: exit %d: %s\n", runs[side].status, command.c_str());
                return 1;
            }
            if (!Untimed(side == 0 ? "--check-a" : "--check-b", side == 0 ? checkA : checkB)) return 1;
        }
        std::printf("%s pair %d: A %.3f s %.1f MiB, B %.3f s %.1f MiB, A/B %.3f\n",
                    counted ? "   " : "warm-up", counted ? i - warmup + 1 : i + 1, runs[0].seconds,
                    runs[0].peakMB, runs[1].seconds, runs[1].peakMB, runs[0].seconds / runs[1].seconds);
        std::fflush(stdout);
        if (!counted) continue;
        timesA.push_back(runs[0].seconds);
        timesB.push_back(runs[1].seconds);
        ratios.push_back(runs[0].seconds / runs[1].seconds);
        peakA = std::max(peakA, runs[0].peakMB);
        peakB = std::max(peakB, runs[1].peakMB);
    }
    const Spread ta = Of(timesA), tb = Of(timesB), r = Of(ratios);
    std::printf("A: %s\nB: %s\n", a.c_str(), b.c_str());
    std::printf("A seconds %.3f (%.3f-%.3f), peak %.1f MiB\n", ta.median, ta.min, ta.max, peakA);
    std::printf("B seconds %.3f (%.3f-%.3f), peak %.1f MiB\n", tb.median, tb.min, tb.max, peakB);
    std::printf("RESULT | %s | %.2f | %.2f-%.2f | %.3f | %.3f | %.1f | %.1f | %d\n", label.c_str(), r.median,
                r.min, r.max, ta.median, tb.median, peakA, peakB, pairs);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string mode = argv[1];
    if (mode == "tree" && argc == 5) return MakeTree(argv[2], std::atol(argv[3]), std::atoll(argv[4]));
    if (mode == "drop" && argc >= 3) return Drop(argc - 2, argv + 2);
    if (mode == "check" && argc == 4) return Check(argv[2], argv[3]);
    if (mode == "pairs") return Pairs(argc - 2, argv + 2);
    return Usage();
}
