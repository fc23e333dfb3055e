// The Strawberry and Clementine readers over arbitrary bytes, written to a file of the fuzzer's
// own and read as each player's database.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/Log.h"
#include "media/PlayerLibraries.h"

namespace {
std::filesystem::path g_folder;

size_t Tracks(const media::cSourceRead& read) {
    size_t tracks = 0;
    for (const media::cSourcePlaylist& playlist : read.playlists) tracks += playlist.tracks.size();
    return tracks;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/corvane-fuzz-players-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    g_folder = pattern;
    std::atexit([] { std::filesystem::remove_all(g_folder); });
    core::SetLogPath("/dev/null");  // a damaged file is logged: not into the working folder
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path path = g_folder / "library.db";
    // A header that asks for the write-ahead log makes SQLite look for one beside the file: the
    // previous input's must not be taken for this one's.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) std::filesystem::remove(path.string() + suffix);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    size_t tracks =
        Tracks(media::ReadStrawberry(path.string())) + Tracks(media::ReadClementine(path.string()));
    (void)tracks;
    return 0;
}
