// Firefox's places.sqlite from any bytes: the input is written to a file in a private folder and
// read the way a sync reads it (copied, opened read-only). No crash, no endless query, and the
// reader's copies never outlive the read.
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "media/BrowserBookmarks.h"

using namespace media;

namespace {

std::string g_folder;

void RemoveFolder() {
    if (g_folder.empty()) return;
    ::unlink((g_folder + "/places.sqlite").c_str());
    ::rmdir(g_folder.c_str());
}

const std::string& PlacesPath() {
    static const std::string path = [] {
        char name[] = "/tmp/corvane-fuzz-places-XXXXXX";
        if (!::mkdtemp(name)) {
            std::perror("mkdtemp");
            std::abort();
        }
        g_folder = name;
        std::atexit(RemoveFolder);
        return g_folder + "/places.sqlite";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = PlacesPath();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::vector<cBrowserCollection> collections;
    std::string error;
    if (!ReadFirefoxPlaces(path, collections, error) && error.empty()) std::abort();
    for (const cBrowserCollection& c : collections)
        for (const cBrowserLink& link : c.links)
            if (link.url.empty() || IsExcludedUrl(link.url)) std::abort();
    return 0;
}
