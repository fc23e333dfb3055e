// Chromium's Bookmarks file from any bytes: no crash, no exception, no deep recursion, and every
// link kept within the caps.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "media/BrowserBookmarks.h"

using namespace media;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<cBrowserCollection> collections;
    std::string error;
    ParseChromiumBookmarks(std::string_view(reinterpret_cast<const char*>(data), size), collections, error);
    size_t links = 0;
    for (const cBrowserCollection& c : collections) {
        links += c.links.size();
        for (const cBrowserLink& link : c.links)
            if (link.url.size() > kMaxBrowserUrl || link.title.size() > kMaxBrowserTitle ||
                IsExcludedUrl(link.url))
                std::abort();
    }
    if (links > kMaxBrowserLinks) std::abort();
    return 0;
}
