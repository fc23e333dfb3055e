// Rhythmbox keeps its playlists in playlists.xml and its library, with the tags, in
// rhythmdb.xml beside it. Both are read whole and only read.
#include <pugixml.hpp>

#include <cerrno>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Log.h"
#include "core/TextBuffer.h"
#include "media/ParseArena.h"
#include "media/PlayerEntries.h"
#include "media/PlayerLibraries.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "resources/StringIds.h"

namespace media {

namespace {

constexpr const char16_t* kPlayer = u"Rhythmbox";

// A library of a hundred thousand songs is about 100 MB; the parse then takes a few times that.
constexpr uint64_t kMaxFileBytes = uint64_t{256} << 20;

struct cTags {
    bool found = false;
    std::u16string title;
    std::u16string artist;
    std::u16string album;
    int32_t trackNumber = 0;
};

// Reads and parses one of Rhythmbox's files; the document's memory comes from the arena.
class cXmlFile {
public:
    // 0, or the errno of the read; a parse that fails gives EILSEQ.
    int Load(const std::string& path, cParseArena& arena) {
        cParseArena::cScope scope(arena);
        int error = platform::ReadWholeFile(path, m_bytes, kMaxFileBytes);
        if (error != 0) return error;
        m_result = m_document.load_buffer_inplace(m_bytes.data(), m_bytes.size(), pugi::parse_default,
                                                  pugi::encoding_auto);
        return m_result ? 0 : EILSEQ;
    }
    const char* ParseError() const { return m_result.description(); }
    pugi::xml_node Root(const char* name) const { return m_document.child(name); }

private:
    std::string m_bytes;
    pugi::xml_document m_document;
    pugi::xml_parse_result m_result;
};

// What a failed read of playlists.xml tells the user.
void FailRead(cSourceRead& result, int error, const char* parseError) {
    if (error == EFBIG)
        FailSource(result, kPlayer, IDS_SOURCE_TOO_LARGE, "larger than the largest library");
    else if (error == EILSEQ)
        FailSource(result, kPlayer, IDS_SOURCE_DAMAGED, parseError);
    else if (error == EINVAL)
        FailSource(result, kPlayer, IDS_SOURCE_UNKNOWN_FORMAT, "not a regular file");
    else
        FailSource(result, kPlayer, IDS_SOURCE_UNREADABLE_FMT, std::strerror(error));
}

bool Named(pugi::xml_node node, const char* name) {
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

// The static playlists into result, in the file's order; their tracks carry only paths yet.
// False when they hold more than a source may.
bool ReadPlaylists(pugi::xml_node root, cSourceRead& result, cSourceBudget& budget, uint32_t& nameless) {
    core::cTextBuffer reason(256);
    reason.LoadString(IDS_AUTOMATIC_PLAYLIST_NOT_SYNCABLE);
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
        if (!Named(node, "playlist")) continue;
        // A playlist without a type is taken for what the locations make it: a list of songs.
        const std::string_view type = node.attribute("type").value();
        const bool automatic = type == "automatic";
        if (!automatic && type != "static" && !type.empty()) continue;  // the play queue, and unknown kinds
        cSourcePlaylist playlist;
        playlist.name = PlayerText(node.attribute("name").value());
        // A chosen playlist is stored by its name, and an empty name cannot be stored.
        if (playlist.name.empty()) {
            ++nameless;
            continue;
        }
        if (automatic) {
            playlist.syncable = false;
            playlist.reason = std::u16string(reason.View());
        } else {
            for (pugi::xml_node entry = node.first_child(); entry; entry = entry.next_sibling()) {
                if (!Named(entry, "location")) continue;
                cSourceTrack track;
                if (!LocalFilePath(entry.text().get(), track.path)) {
                    ++playlist.skipped;  // a stream, or another host's file
                    continue;
                }
                if (!budget.Take(track)) return false;
                playlist.tracks.push_back(std::move(track));
            }
        }
        if (!budget.Take(2 * (playlist.name.size() + playlist.reason.size()))) return false;
        result.playlists.push_back(std::move(playlist));
    }
    return true;
}

// The tags of every song in rhythmdb.xml that a playlist refers to, keyed by its path.
void ReadTags(pugi::xml_node root, std::unordered_map<std::string, cTags>& wanted) {
    std::string path;
    for (pugi::xml_node entry = root.first_child(); entry; entry = entry.next_sibling()) {
        if (!Named(entry, "entry") || std::strcmp(entry.attribute("type").value(), "song") != 0) continue;
        if (!LocalFilePath(entry.child("location").text().get(), path)) continue;
        auto found = wanted.find(path);
        if (found == wanted.end() || found->second.found) continue;  // the first entry of a file counts
        cTags& tags = found->second;
        tags.found = true;
        tags.title = PlayerText(entry.child("title").text().get());
        tags.artist = PlayerText(entry.child("artist").text().get());
        tags.album = PlayerText(entry.child("album").text().get());
        tags.trackNumber = PlayerTrackNumber(std::string_view(entry.child("track-number").text().get()));
    }
}

}  // namespace

cSourceRead ReadRhythmbox(const std::string& folder) {
    cSourceRead result;
    result.path = folder + "/playlists.xml";
    cParseArena arena;
    cSourceBudget budget;
    uint32_t nameless = 0;
    {
        cXmlFile playlists;
        int error = playlists.Load(result.path, arena);
        if (error == ENOENT || error == ENOTDIR) return result;  // no Rhythmbox here
        if (error != 0) {
            FailRead(result, error, playlists.ParseError());
            return result;
        }
        pugi::xml_node root = playlists.Root("rhythmdb-playlists");
        if (!root) {
            FailSource(result, kPlayer, IDS_SOURCE_UNKNOWN_FORMAT, "no rhythmdb-playlists element");
            return result;
        }
        if (!ReadPlaylists(root, result, budget, nameless)) {
            FailSource(result, kPlayer, IDS_SOURCE_TOO_LARGE, "more tracks than the largest library");
            return result;
        }
        result.read = true;
    }
    if (nameless > 0) core::LogF(u"Rhythmbox: %u playlists without a name left out", nameless);

    // The tags: a song's entry in the library, found by its file. Without the library (or with
    // a damaged one) the playlists stay, with their tags to be taken from the files.
    std::unordered_map<std::string, cTags> wanted;
    for (const cSourcePlaylist& playlist : result.playlists)
        for (const cSourceTrack& track : playlist.tracks) wanted.try_emplace(track.path);
    if (!wanted.empty()) {
        const std::string libraryPath = folder + "/rhythmdb.xml";
        cXmlFile library;
        int error = library.Load(libraryPath, arena);
        pugi::xml_node root = error == 0 ? library.Root("rhythmdb") : pugi::xml_node();
        if (root)
            ReadTags(root, wanted);
        else
            core::LogAlways(u"Rhythmbox library without tags: " +
                            platform::WithoutRawBytes(platform::FromNativeName(libraryPath)) + u": " +
                            platform::FromUtf8(error == EILSEQ ? library.ParseError()
                                               : error != 0    ? std::strerror(error)
                                                               : "no rhythmdb element"));
    }
    for (cSourcePlaylist& playlist : result.playlists) {
        for (cSourceTrack& track : playlist.tracks) {
            const cTags& tags = wanted[track.path];
            if (!tags.found) continue;
            track.title = tags.title;
            track.artist = tags.artist;
            track.album = tags.album;
            track.trackNumber = tags.trackNumber;
            if (!budget.Take(2 * (tags.title.size() + tags.artist.size() + tags.album.size()))) {
                FailSource(result, kPlayer, IDS_SOURCE_TOO_LARGE, "more tracks than the largest library");
                return result;
            }
        }
        if (playlist.skipped > 0)
            core::LogF(u"Rhythmbox playlist %s: %u entries that are no local file left out",
                       playlist.name.c_str(), playlist.skipped);
    }
    return result;
}

}  // namespace media
