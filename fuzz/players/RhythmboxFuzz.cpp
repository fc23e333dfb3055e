// The Rhythmbox reader over arbitrary bytes: the input up to its first zero byte is
// playlists.xml, the rest rhythmdb.xml, both written into a folder of the fuzzer's own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/Log.h"
#include "media/PlayerLibraries.h"

namespace {
std::filesystem::path g_folder;

void Write(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/corvane-fuzz-rhythmbox-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    g_folder = pattern;
    std::atexit([] { std::filesystem::remove_all(g_folder); });
    core::SetLogPath("/dev/null");  // a damaged file is logged: not into the working folder
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const size_t split = bytes.find('\0');
    Write(g_folder / "playlists.xml", bytes.substr(0, split));
    if (split == std::string_view::npos)
        std::filesystem::remove(g_folder / "rhythmdb.xml");
    else
        Write(g_folder / "rhythmdb.xml", bytes.substr(split + 1));
    media::cSourceRead read = media::ReadRhythmbox(g_folder.string());
    size_t tracks = 0;
    for (const media::cSourcePlaylist& playlist : read.playlists) tracks += playlist.tracks.size();
    (void)tracks;
    return 0;
}
