// Bookmark collections of the web browsers people use on this computer: Firefox's default
// profile (places.sqlite) and the Default profiles of Chromium and Google Chrome (the JSON file
// Bookmarks). Each folder directly below one of a browser's roots (toolbar, menu, other, mobile)
// is a collection, and the bookmarks lying loose in a root form one more. Every file read here is
// another program's and outside input: a damaged, hostile or vanishing one gives an error text,
// never a crash, an exception or a read without end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace media {

enum class eBookmarkSource { kFavorites, kFirefox, kChromium, kChrome };
enum class eBrowserRoot { kMenu, kToolbar, kOther, kMobile };

struct cBrowserLink {
    std::u16string title;
    std::u16string url;
    bool operator==(const cBrowserLink&) const = default;
};

struct cBrowserCollection {
    eBrowserRoot root = eBrowserRoot::kOther;
    bool loose = false;               // the root's own bookmarks rather than one of its folders
    std::u16string title;             // the folder's title; empty for the loose bookmarks
    std::vector<cBrowserLink> links;  // the folder's bookmarks at any depth, in the browser's order
};

// One browser's collections, or why they could not be had.
struct cBrowserSource {
    eBookmarkSource source = eBookmarkSource::kFirefox;
    bool read = false;
    std::string error;  // when not read: what went wrong (missing, locked, damaged ...)
    std::vector<cBrowserCollection> collections;
};

// The stored name of a browser collection, for instance "firefox/toolbar" for the toolbar's
// loose bookmarks and "firefox/toolbar/News" for its folder News. A folder of Favorites can never
// be named so: a file name holds no "/".
std::u16string CollectionKey(eBookmarkSource source, const cBrowserCollection& collection);
// The source a stored name belongs to (kFavorites for a plain folder name).
eBookmarkSource SourceOfKey(std::u16string_view key);

// The folder of Firefox's default profile: the one installs.ini names for an installation, else
// the default installation's in profiles.ini, else the profile marked Default=1, else the only
// one. Empty when there is none.
std::u16string FirefoxProfileFolder();
// {config}/chromium/Default/Bookmarks and {config}/google-chrome/Default/Bookmarks.
std::u16string ChromiumBookmarksPath(eBookmarkSource source);

// Reads Firefox's bookmarks from places.sqlite at path without touching it: the file and its
// -wal (when there is one) are copied into a private temporary folder and the copy is opened
// read-only, so a running Firefox, even one holding its database locked, is not disturbed and
// the newest bookmarks still in the -wal are seen. The copies are removed before this returns.
bool ReadFirefoxPlaces(const std::string& path, std::vector<cBrowserCollection>& out, std::string& error);

// Chromium's Bookmarks file (JSON). Nesting deeper than kMaxJsonDepth is dropped while parsing.
bool ParseChromiumBookmarks(std::string_view json, std::vector<cBrowserCollection>& out, std::string& error);
bool ReadChromiumBookmarks(const std::string& path, std::vector<cBrowserCollection>& out, std::string& error);

// Reads one browser from where it keeps its bookmarks.
cBrowserSource ReadBrowserSource(eBookmarkSource source);

// The browsers in the order their collections are listed.
inline constexpr eBookmarkSource kBrowserSources[] = {eBookmarkSource::kFirefox, eBookmarkSource::kChromium,
                                                      eBookmarkSource::kChrome};

// A bookmarks file larger than this is no real one.
inline constexpr uint64_t kMaxChromiumFile = 32u << 20;
// places.sqlite and its -wal hold the history too; a copy larger than this is refused.
inline constexpr uint64_t kMaxPlacesFile = 1024ull << 20;
// JSON nesting kept (a folder takes two levels: its object and its children).
inline constexpr int kMaxJsonDepth = 100;
// Folders below a collection are followed this deep, and at most this many links are read from
// one browser, so that a damaged tree cannot make the walk or the file endless.
inline constexpr int kMaxBrowserFolderDepth = 32;
inline constexpr size_t kMaxBrowserLinks = 100000;
// A longer URL is left out (no page the PSP can show has one); a longer title is cut.
inline constexpr size_t kMaxBrowserUrl = 8192;
inline constexpr size_t kMaxBrowserTitle = 1024;

// True for the URLs that are left out: scripts, inline data and Firefox's own queries.
bool IsExcludedUrl(std::u16string_view url);

}  // namespace media
