// Reads and rewrites an INI file made of arbitrary bytes: nothing may crash, and a value
// written reads back.
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/Ini.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string path = [] {
        char name[] = "/tmp/corvane-fuzz-ini-XXXXXX";
        int fd = mkstemp(name);
        if (fd >= 0) close(fd);
        return std::string(name);
    }();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    for (const char16_t* section : {u"Corvane", u"Profile", u"Music", u"", u"\xFFFD"}) {
        platform::IniRead(path, section, u"Lang");
        platform::IniGetInt(path, section, u"WindowX", -1);
        platform::IniGetString(path, section, u"Playlist_0", u"");
    }
    if (platform::IniWriteString(path, u"Corvane", u"Lang", u"English")) {
        // What was written reads back, whatever the rest of the file holds.
        if (platform::IniRead(path, u"Corvane", u"Lang").value_or(u"") != u"English") abort();
    }
    platform::IniDeleteSection(path, u"Music");
    platform::IniDeleteKey(path, u"Corvane", u"Lang");
    return 0;
}
