// Internet Shortcut files are read through the INI layer: any bytes must read without a fault.
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "media/Bookmarks.h"
#include "platform/Ini.h"
#include "platform/Text.h"

using namespace syncing;
using namespace media;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string path;
    if (path.empty()) {
        char name[] = "/tmp/fuzz-urlfile-XXXXXX";
        int fd = mkstemp(name);
        if (fd < 0) return 0;
        close(fd);
        path = name;
        std::atexit([] { unlink(path.c_str()); });
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    platform::IniRead(path, u"InternetShortcut", u"URL");
    platform::IniGetInt(path, u"InternetShortcut", u"IconIndex", 0);
    // The loader's own reading of a shortcut; with no file open it writes nothing.
    cBookmarksLoader loader;
    loader.WriteBookmark(u"fuzz.url", platform::FromUtf8(path));
    return 0;
}
