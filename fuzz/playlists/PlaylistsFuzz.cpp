// The playlist file readers over arbitrary bytes: the first byte picks the format (m3u, m3u8,
// pls, xspf), the rest is the file. Entries are resolved against a folder that is not there.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "media/PlaylistFiles.h"

using namespace media;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const ePlaylistFormat kFormats[] = {ePlaylistFormat::kM3u, ePlaylistFormat::kM3u8,
                                               ePlaylistFormat::kPls, ePlaylistFormat::kXspf};
    const ePlaylistFormat format = kFormats[data[0] % 4];
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    cSourcePlaylist playlist;
    std::u16string why;
    if (!ParsePlaylist(bytes, format, "/nonexistent/corvane-fuzz", playlist, why) && why.empty())
        __builtin_trap();
    return 0;
}
