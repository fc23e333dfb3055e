// Firefox's places.sqlite from any bytes: the input is written to a file in a private folder and
// read the way a sync reads it (copied, opened read-only). No crash, no endless query, and the
// reader's copies never outlive the read.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzFiles.h"
#include "media/BrowserBookmarks.h"

using namespace media;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = (fuzzsupport::FuzzFolder("places") / "places.sqlite").string();
    fuzzsupport::WriteFuzzFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    std::vector<cBrowserCollection> collections;
    std::string error;
    if (!ReadFirefoxPlaces(path, collections, error) && error.empty()) std::abort();
    for (const cBrowserCollection& c : collections)
        for (const cBrowserLink& link : c.links)
            if (link.url.empty() || IsExcludedUrl(link.url)) std::abort();
    return 0;
}
