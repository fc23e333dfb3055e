// The MP4 box reader that tells Apple Lossless from AAC over arbitrary bytes: in memory, and
// through the file reader that seeks from box to box.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include <unistd.h>

#include "media/MusicFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    media::Mp4AudioCodec(std::string_view(reinterpret_cast<const char*>(data), size));
    char path[] = "/tmp/corvane-mp4fuzz-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return 0;
    const bool written = write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    if (written) media::Mp4FileAudioCodec(path);
    unlink(path);
    return 0;
}
