// Reads and rewrites an INI file made of arbitrary bytes: nothing may crash, and a value
// written reads back. The file lives in a private temporary folder; each input's file is
// removed when the input is done and the folder when the run ends, so no run leaves one behind.
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/Ini.h"

namespace {

std::string g_folder;

void RemoveFolder() {
    if (!g_folder.empty()) ::rmdir(g_folder.c_str());
}

const std::string& IniPath() {
    static const std::string path = [] {
        char name[] = "/tmp/corvane-fuzz-ini-XXXXXX";
        if (!::mkdtemp(name)) {
            std::perror("mkdtemp");
            std::abort();
        }
        g_folder = name;
        std::atexit(RemoveFolder);
        return g_folder + "/Corvane.ini";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = IniPath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    for (const std::u16string& section : platform::IniSectionNames(path))
        platform::IniRead(path, section, u"Path");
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
    ::unlink(path.c_str());
    return 0;
}
