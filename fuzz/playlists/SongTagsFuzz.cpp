// A song file's own tags over arbitrary bytes: the first byte picks the extension TagLib goes by
// (.mp3, .m4a, .flac, .ogg, .opus, .wav), the rest is the file.
#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "media/Tags.h"

using namespace media;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const char* const kExtensions[] = {".mp3", ".m4a", ".flac", ".ogg", ".opus", ".wav"};
    static std::string folder;
    if (folder.empty()) {
        char name[] = "/tmp/fuzz-tags-XXXXXX";
        if (!mkdtemp(name)) return 0;
        folder = name;
        std::atexit([] {
            for (const char* extension : kExtensions) unlink((folder + "/song" + extension).c_str());
            rmdir(folder.c_str());
        });
    }
    const std::string path = folder + "/song" + kExtensions[data[0] % 6];
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size > 1) std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    cFileTags tags;
    ReadFileTags(path, tags);
    unlink(path.c_str());
    return 0;
}
