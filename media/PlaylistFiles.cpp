#include "media/PlaylistFiles.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "core/Log.h"
#include "core/TextBuffer.h"
#include "media/MusicFormats.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "resources/StringIds.h"

namespace media {
namespace {

// How deep below a searched folder playlist files are looked for.
constexpr int kPlaylistDepth = 2;

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[i]) != prefix[i]) return false;
    return true;
}

std::string_view Trim(std::string_view text) {
    const char* blanks = " \t\r\n\f\v";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    size_t last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::u16string Text(unsigned id) {
    core::cTextBuffer text(256);
    return text.LoadString(id);
}

// Latin-1 bytes as UTF-8: what an .m3u written by an older player holds when it is not UTF-8.
std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Why entries were left out, for the log line of each playlist.
struct cSkips {
    uint32_t urls = 0;
    uint32_t missing = 0;
};

// "scheme://..." with a scheme as RFC 3986 allows it; the scheme is returned lower-cased.
bool UrlScheme(std::string_view entry, std::string& scheme) {
    size_t colon = entry.find("://");
    if (colon == std::string_view::npos || colon == 0) return false;
    auto schemeChar = [](char c, bool first) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        return letter || (!first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    };
    for (size_t i = 0; i < colon; ++i)
        if (!schemeChar(entry[i], i == 0)) return false;
    scheme.clear();
    for (size_t i = 0; i < colon; ++i) scheme.push_back(Lower(entry[i]));
    return true;
}

// What the entries' files were found to be during one read: playlists share most of their songs,
// and each file is looked at once.
using cFileCache = std::unordered_map<std::string, bool>;

bool IsRegularFile(const std::string& path, cFileCache& cache) {
    auto [place, added] = cache.try_emplace(path, false);
    if (added) {
        platform::cFileStat st;
        place->second = platform::StatPath(path, st, true) && st.type == platform::eFileType::kFile;
    }
    return place->second;
}

// Turns one entry into a track's path. uri: the entry is a URI reference (XSPF), so a relative
// one is percent-escaped too. False, counted in skips, for a URL of another kind and for an
// entry that names no regular file.
bool Resolve(std::string_view entry, const std::string& folder, bool uri, cFileCache& cache, cSkips& skips,
             std::string& path) {
    entry = Trim(entry);
    if (entry.empty() || entry.find('\0') != std::string_view::npos) {
        ++skips.missing;
        return false;
    }
    std::string scheme;
    if (UrlScheme(entry, scheme)) {
        // Only a file on this computer: file:///PATH or file://localhost/PATH.
        if (scheme != "file" ||
            !(StartsWithNoCase(entry, "file:///") || StartsWithNoCase(entry, "file://localhost/"))) {
            ++skips.urls;
            return false;
        }
        std::string location = "file://" + std::string(entry.substr(7));  // the scheme in lower case
        path = PathFromLocation(location);
    } else {
        path = uri ? PathFromLocation(entry) : std::string(entry);
        if (path.empty() || path[0] != '/') path = folder + "/" + path;
    }
    if (IsRegularFile(path, cache)) return true;
    // A playlist written on Windows separates with backslashes; a Linux name may hold one, so
    // the path as written is tried first.
    if (!uri && path.find('\\') != std::string::npos) {
        std::string slashed = path;
        std::replace(slashed.begin(), slashed.end(), '\\', '/');
        if (IsRegularFile(slashed, cache)) {
            path = std::move(slashed);
            return true;
        }
    }
    ++skips.missing;
    return false;
}

void AddEntry(std::string_view entry, const std::string& folder, bool uri, std::u16string fallbackTitle,
              cFileCache& cache, cSkips& skips, cSourcePlaylist& out) {
    cSourceTrack track;
    if (!Resolve(entry, folder, uri, cache, skips, track.path)) return;
    track.fallbackTitle = std::move(fallbackTitle);
    out.tracks.push_back(std::move(track));
}

// Calls line(text) for each line, whatever ends it (LF, CR LF or a lone CR).
template <class F>
void EachLine(std::string_view bytes, F line) {
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = bytes.size();
        line(bytes.substr(start, end - start));
        start = end + 1;
        if (end < bytes.size() && bytes[end] == '\r' && start < bytes.size() && bytes[start] == '\n') ++start;
    }
}

void ParseM3u(std::string_view bytes, const std::string& folder, cFileCache& cache, cSkips& skips,
              cSourcePlaylist& out) {
    std::u16string title;  // of the #EXTINF line before the entry, if any
    EachLine(bytes, [&](std::string_view raw) {
        std::string_view line = Trim(raw);
        if (line.empty()) return;
        if (line[0] == '#') {
            // #EXTINF:seconds[ attributes],Title
            if (StartsWithNoCase(line, "#extinf:")) {
                size_t comma = line.find(',');
                title = comma == std::string_view::npos ? std::u16string()
                                                        : platform::FromUtf8(Trim(line.substr(comma + 1)));
            }
            return;
        }
        AddEntry(line, folder, false, std::move(title), cache, skips, out);
        title.clear();
    });
}

// Entry numbers of a PLS file beyond this are taken for damage, not for a long playlist.
constexpr uint32_t kMaxPlsNumber = 10'000'000;

bool ParsePls(std::string_view bytes, const std::string& folder, cFileCache& cache, cSkips& skips,
              cSourcePlaylist& out) {
    struct cPlsEntry {
        std::string file;
        std::u16string title;
    };
    std::map<uint32_t, cPlsEntry> entries;  // by their number, which decides the order
    bool section = false, anySection = false;
    EachLine(bytes, [&](std::string_view raw) {
        std::string_view line = Trim(raw);
        if (line.empty() || line[0] == ';' || line[0] == '#') return;
        if (line[0] == '[') {
            section = StartsWithNoCase(line, "[playlist]");
            anySection = anySection || section;
            return;
        }
        if (!section) return;
        size_t equals = line.find('=');
        if (equals == std::string_view::npos) return;
        std::string_view key = Trim(line.substr(0, equals)), value = Trim(line.substr(equals + 1));
        bool isFile = StartsWithNoCase(key, "file"), isTitle = StartsWithNoCase(key, "title");
        if (!isFile && !isTitle) return;
        std::string_view digits = key.substr(isFile ? 4 : 5);
        if (digits.empty() || digits.size() > 8) return;
        uint32_t number = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return;
            number = number * 10 + static_cast<uint32_t>(c - '0');
        }
        if (number > kMaxPlsNumber) return;
        cPlsEntry& entry = entries[number];
        if (isFile)
            entry.file.assign(value);
        else
            entry.title = platform::FromUtf8(value);
    });
    if (!anySection) return false;
    for (auto& [number, entry] : entries) {
        if (entry.file.empty()) continue;  // a title without a file
        AddEntry(entry.file, folder, false, std::move(entry.title), cache, skips, out);
    }
    return true;
}

// An element's name without any namespace prefix.
bool Named(pugi::xml_node node, const char* name) {
    if (node.type() != pugi::node_element) return false;
    const char* full = node.name();
    const char* colon = std::strrchr(full, ':');
    return std::strcmp(colon ? colon + 1 : full, name) == 0;
}

pugi::xml_node Child(pugi::xml_node parent, const char* name) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (Named(child, name)) return child;
    return {};
}

std::u16string ChildText(pugi::xml_node parent, const char* name) {
    return platform::FromUtf8(Trim(Child(parent, name).child_value()));
}

bool ParseXspf(std::string_view bytes, const std::string& folder, cFileCache& cache, cSkips& skips,
               cSourcePlaylist& out) {
    pugi::xml_document document;
    if (!document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto))
        return false;
    pugi::xml_node playlist = document.document_element();
    if (!Named(playlist, "playlist")) return false;
    for (pugi::xml_node track = Child(Child(playlist, "trackList"), "track"); track;
         track = track.next_sibling()) {
        if (!Named(track, "track")) continue;
        // A track may give several locations for one song: the first that is a file here wins,
        // and the track counts once when none is.
        cSkips tried;
        cSourceTrack entry;
        bool found = false, any = false;
        for (pugi::xml_node location = track.first_child(); location && !found;
             location = location.next_sibling()) {
            if (!Named(location, "location")) continue;
            any = true;
            found = Resolve(location.child_value(), folder, true, cache, tried, entry.path);
        }
        if (!found) {
            if (any && tried.urls && !tried.missing)
                ++skips.urls;
            else
                ++skips.missing;
            continue;
        }
        entry.title = ChildText(track, "title");
        entry.artist = ChildText(track, "creator");
        entry.album = ChildText(track, "album");
        std::string_view number = Trim(Child(track, "trackNum").child_value());
        int32_t value = 0;
        for (char c : number) {
            if (c < '0' || c > '9' || value > 99'999'999) {
                value = 0;
                break;
            }
            value = value * 10 + (c - '0');
        }
        entry.trackNumber = value;
        out.tracks.push_back(std::move(entry));
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

void WalkPlaylists(const std::string& folder, int depth, cSeenFiles& seenFolders, cSeenFiles& seen,
                   std::vector<std::pair<std::string, ePlaylistFormat>>& found) {
    std::vector<platform::cFolderEntry> entries;
    if (platform::Files().ListFolder(folder, entries) != 0) return;
    std::sort(
        entries.begin(), entries.end(),
        [](const platform::cFolderEntry& a, const platform::cFolderEntry& b) { return a.name < b.name; });
    // The folder's own files before its subfolders, so that a file that is also reached
    // through a link further down keeps the name it has here.
    std::vector<std::string> subfolders;
    for (const platform::cFolderEntry& entry : entries) {
        if (entry.name.empty() || entry.name[0] == '.') continue;
        std::string path = folder + "/" + entry.name;
        platform::cFileStat st;
        if (!platform::StatPath(path, st, true)) continue;
        if (st.type == platform::eFileType::kFolder) {
            // A link back up the tree would lead round for ever, were the depth not bounded;
            // a folder reached twice is searched once either way.
            if (depth < kPlaylistDepth && seenFolders.insert({st.device, st.inode}).second)
                subfolders.push_back(std::move(path));
            continue;
        }
        ePlaylistFormat format;
        if (st.type != platform::eFileType::kFile || !PlaylistFormatOf(entry.name, format)) continue;
        if (seen.insert({st.device, st.inode}).second) found.emplace_back(path, format);
    }
    for (const std::string& subfolder : subfolders)
        WalkPlaylists(subfolder, depth + 1, seenFolders, seen, found);
}

}  // namespace

bool PlaylistFormatOf(std::string_view fileName, ePlaylistFormat& format) {
    const std::string extension = LowerExtension(fileName);
    static const std::pair<const char*, ePlaylistFormat> kFormats[] = {
        {"m3u", ePlaylistFormat::kM3u},
        {"m3u8", ePlaylistFormat::kM3u8},
        {"pls", ePlaylistFormat::kPls},
        {"xspf", ePlaylistFormat::kXspf},
    };
    for (const auto& [name, value] : kFormats) {
        if (extension == name) {
            format = value;
            return true;
        }
    }
    return false;
}

namespace {

bool Parse(std::string_view bytes, ePlaylistFormat format, const std::string& folder, cFileCache& cache,
           cSourcePlaylist& out, std::u16string& why) {
    out.tracks.clear();
    out.skipped = 0;
    cSkips skips;
    if (format == ePlaylistFormat::kXspf) {
        if (!ParseXspf(bytes, folder, cache, skips, out)) {
            why = Text(IDS_PLAYLIST_NOT_XSPF);
            out.tracks.clear();
            return false;
        }
    } else {
        if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
        // Text playlists hold no zero bytes: this one is binary, or UTF-16, which no player
        // writes for these formats.
        if (bytes.find('\0') != std::string_view::npos) {
            why = Text(IDS_PLAYLIST_NOT_TEXT);
            return false;
        }
        std::string converted;
        std::u16string probe;
        // .m3u is in the writer's own code page; one that is not UTF-8 is taken for Latin-1.
        if (format == ePlaylistFormat::kM3u && !platform::Utf8ToUtf16(bytes, probe)) {
            converted = Latin1ToUtf8(bytes);
            bytes = converted;
        }
        if (format == ePlaylistFormat::kPls) {
            if (!ParsePls(bytes, folder, cache, skips, out)) {
                why = Text(IDS_PLAYLIST_NOT_PLS);
                out.tracks.clear();
                return false;
            }
        } else {
            ParseM3u(bytes, folder, cache, skips, out);
        }
    }
    out.skipped = skips.urls + skips.missing;
    return true;
}

cSourcePlaylist ReadFile(const std::string& path, ePlaylistFormat format, cFileCache& cache) {
    cSourcePlaylist playlist;
    playlist.name = platform::FromNativeName(BaseName(path));
    std::string bytes;
    std::u16string why;
    int rc = platform::ReadWholeFile(path, bytes, kMaxPlaylistBytes);
    if (rc != 0) {
        why = Text(IDS_PLAYLIST_UNREADABLE);
        core::LogAlways(u"Playlist file " + platform::FromNativeName(path) + u" could not be read: " +
                        platform::FromUtf8(std::strerror(rc)));
    } else if (!Parse(bytes, format, FolderOf(path), cache, playlist, why)) {
        core::LogAlways(u"Playlist file " + platform::FromNativeName(path) + u" is damaged: " + why);
    }
    if (!why.empty()) {
        playlist.syncable = false;
        playlist.reason = why;
        playlist.tracks.clear();
    } else if (playlist.skipped) {
        core::LogF(u"Playlist file %s: %u of its entries left out (URLs, or files that are not there)",
                   platform::FromNativeName(path).c_str(), playlist.skipped);
    }
    return playlist;
}

}  // namespace

bool ParsePlaylist(std::string_view bytes, ePlaylistFormat format, const std::string& folder,
                   cSourcePlaylist& out, std::u16string& why) {
    cFileCache cache;
    return Parse(bytes, format, folder, cache, out, why);
}

cSourcePlaylist ReadPlaylistFile(const std::string& path, ePlaylistFormat format) {
    cFileCache cache;
    return ReadFile(path, format, cache);
}

cSourceRead ReadPlaylistFiles(const std::string& folder, cSeenFiles& seen) {
    cSourceRead result;
    result.path = folder;
    platform::cFileStat st;
    if (!platform::StatPath(folder, st, true) || st.type != platform::eFileType::kFolder) return result;
    result.read = true;
    cSeenFiles folders{{st.device, st.inode}};
    std::vector<std::pair<std::string, ePlaylistFormat>> found;
    WalkPlaylists(folder, 0, folders, seen, found);
    std::sort(found.begin(), found.end());
    cFileCache cache;
    for (const auto& [path, format] : found) result.playlists.push_back(ReadFile(path, format, cache));
    return result;
}

}  // namespace media
