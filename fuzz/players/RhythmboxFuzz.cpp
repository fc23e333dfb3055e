// The Rhythmbox reader over arbitrary bytes: the input up to its first zero byte is
// playlists.xml, the rest rhythmdb.xml, both written into a folder of the fuzzer's own.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/Log.h"
#include "fuzz/FuzzFiles.h"
#include "media/PlayerLibraries.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::FuzzFolder("rhythmbox");
    core::SetLogPath("/dev/null");  // a damaged file is logged: not into the working folder
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path& folder = fuzzsupport::FuzzFolder("rhythmbox");
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const size_t split = bytes.find('\0');
    fuzzsupport::WriteFuzzFile(folder / "playlists.xml", bytes.substr(0, split));
    if (split == std::string_view::npos)
        std::filesystem::remove(folder / "rhythmdb.xml");
    else
        fuzzsupport::WriteFuzzFile(folder / "rhythmdb.xml", bytes.substr(split + 1));
    media::cSourceRead read = media::ReadRhythmbox(folder.string());
    size_t tracks = 0;
    for (const media::cSourcePlaylist& playlist : read.playlists) tracks += playlist.tracks.size();
    (void)tracks;
    return 0;
}
