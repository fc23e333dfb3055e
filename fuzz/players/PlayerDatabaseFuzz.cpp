// The Strawberry and Clementine readers over arbitrary bytes, written to a file of the fuzzer's
// own and read as each player's database.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/Log.h"
#include "fuzz/FuzzFiles.h"
#include "media/PlayerLibraries.h"

namespace {

size_t Tracks(const media::cSourceRead& read) {
    size_t tracks = 0;
    for (const media::cSourcePlaylist& playlist : read.playlists) tracks += playlist.tracks.size();
    return tracks;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::FuzzFolder("players");
    core::SetLogPath("/dev/null");  // a damaged file is logged: not into the working folder
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path path = fuzzsupport::FuzzFolder("players") / "library.db";
    // A header that asks for the write-ahead log makes SQLite look for one beside the file: the
    // previous input's must not be taken for this one's.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) std::filesystem::remove(path.string() + suffix);
    fuzzsupport::WriteFuzzFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    size_t tracks =
        Tracks(media::ReadStrawberry(path.string())) + Tracks(media::ReadClementine(path.string()));
    (void)tracks;
    return 0;
}
