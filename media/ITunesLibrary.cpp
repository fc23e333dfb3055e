#include "media/ITunesLibrary.h"

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/Parallel.h"
#include "core/Settings.h"
#include "media/MusicFormats.h"
#include "media/Track.h"
#include "platform/Files.h"
#include "platform/KnownFolders.h"
#include "platform/Memory.h"
#include "platform/Text.h"

using namespace syncing;

namespace media {

namespace {

// Texts are read through these limits (in bytes), as iTunes' own fields never come near them.
constexpr size_t kPlaylistTextLimit = 63;  // playlist dict keys, playlist names, track ids
constexpr size_t kTrackKeyLimit = 255;     // keys of a track dict
constexpr size_t kTrackValueLimit = 511;   // string and integer values of a track dict
constexpr size_t kWholeText = SIZE_MAX - 1;

// A track is complete once this many of its fields have been taken; keys after that are not
// looked at.
constexpr int kTrackFields = 6;

// Larger files are not taken for a library: a very large one is far beyond any real library
// (about 2 KB per track) and is refused before it is read into memory.
constexpr int64_t kMaxLibraryBytes = int64_t{1} << 30;

// The parse keeps every top-level node (declaration, doctype, comments), so that the
// document's first node can be skipped as the file's structure demands, and keeps a text made
// only of blanks when it is an element's sole content (a title of one space stays a title).
// A text that comes first in its element is kept in the element node (about 40% less memory).
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_doctype |
                                   pugi::parse_pi | pugi::parse_comments | pugi::parse_ws_pcdata_single |
                                   pugi::parse_embed_pcdata;

// At most limit bytes of a zero-terminated text, cut at a character (platform::CutUtf8).
std::string_view Cut(const char* text, size_t limit) {
    return platform::CutUtf8(std::string_view(text, strnlen(text, limit + 1)), limit);
}

bool IsElement(pugi::xml_node node, const char* name) {
    return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
}

pugi::xml_node FirstElement(pugi::xml_node parent, const char* name) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (IsElement(child, name)) return child;
    return pugi::xml_node();
}

pugi::xml_node NextElement(pugi::xml_node node, const char* name) {
    for (pugi::xml_node next = node.next_sibling(); next; next = next.next_sibling())
        if (IsElement(next, name)) return next;
    return pugi::xml_node();
}

// The text of an element is that of its first child node when that is text; an element
// without it, or with an empty one, has no text. The parse keeps a text that comes first in
// its element as the element's value, which saves a node for every key and value.
bool TextOf(pugi::xml_node element, size_t limit, std::string_view& text) {
    const char* value = element.value();
    if (!*value) {
        pugi::xml_node first = element.first_child();
        if (!first || (first.type() != pugi::node_pcdata && first.type() != pugi::node_cdata)) return false;
        value = first.value();
    }
    text = Cut(value, limit);
    return !text.empty();
}

enum eValue { kString = 0, kInteger, kDict, kArray, kValueKinds };
constexpr const char* kValueNames[kValueKinds] = {"string", "integer", "dict", "array"};

// Walks the keys of a property-list dict in document order and finds each key's value: the
// first following sibling element with the wanted name, which need not be the key's
// neighbour. One cursor per value kind only ever moves forward, so walking a whole dict
// costs time linear in its size whatever its shape (keys without values, values far away).
class cDictWalk {
public:
    explicit cDictWalk(pugi::xml_node dict) : m_next(dict.first_child()) {}

    bool NextKey() {
        for (; m_next; m_next = m_next.next_sibling(), ++m_nextPosition) {
            if (IsElement(m_next, "key")) {
                m_key = m_next;
                m_keyPosition = m_nextPosition;
                m_next = m_next.next_sibling();
                ++m_nextPosition;
                return true;
            }
        }
        return false;
    }

    bool KeyText(size_t limit, std::string_view& text) const { return TextOf(m_key, limit, text); }

    pugi::xml_node Value(eValue kind) {
        cCursor& cursor = m_cursors[kind];
        if (cursor.searched && (!cursor.node || cursor.position > m_keyPosition)) return cursor.node;
        // The cursor lies at or before this key, so nothing it passed over can be searched
        // again: the searches of one walk cover disjoint stretches of the dict.
        pugi::xml_node node = m_key.next_sibling();
        size_t position = m_keyPosition + 1;
        for (; node; node = node.next_sibling(), ++position)
            if (IsElement(node, kValueNames[kind])) break;
        cursor.searched = true;
        cursor.node = node;
        cursor.position = position;
        return node;
    }

    bool ValueText(eValue kind, size_t limit, std::string_view& text) {
        pugi::xml_node value = Value(kind);
        return value && TextOf(value, limit, text);
    }

private:
    struct cCursor {
        pugi::xml_node node;  // null once a search ran off the end
        size_t position = 0;
        bool searched = false;
    };
    pugi::xml_node m_key;
    pugi::xml_node m_next;
    size_t m_keyPosition = 0;
    size_t m_nextPosition = 0;
    cCursor m_cursors[kValueKinds];
};

// The library dict: after the document's first top-level node (the XML declaration in
// iTunes' files), the first element "plist", and in it the first element "dict".
pugi::xml_node RootDict(const pugi::xml_document& document) {
    pugi::xml_node first = document.first_child();
    if (!first) return pugi::xml_node();
    pugi::xml_node plist = NextElement(first, "plist");
    return plist ? FirstElement(plist, "dict") : pugi::xml_node();
}

// Leading blanks and a sign, then digits up to the first non-digit; held at the ends of the
// 64-bit range.
int64_t ParseDecimal(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint64_t value = 0;
    constexpr uint64_t kLimit = uint64_t{1} << 63;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        value = value > (kLimit - digit) / 10 ? kLimit : value * 10 + digit;
    }
    if (negative) return value == kLimit ? INT64_MIN : -static_cast<int64_t>(value);
    return value >= kLimit ? INT64_MAX : static_cast<int64_t>(value);
}

int32_t ClampToInt32(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

}  // namespace

cITunesLibrary::cITunesLibrary() {
    const std::u16string places[] = {
        core::JoinPath({platform::MusicFolder(), u"iTunes", u"iTunes Music Library.xml"}),
        core::JoinPath({platform::DocumentsFolder(), u"My Music", u"iTunes", u"iTunes Music Library.xml"}),
    };
    for (const std::u16string& place : places)
        if (LoadFile(core::NativePath(place))) return;
    core::Log(u"Unable to locate iTunes xml file");
}

cITunesLibrary::cITunesLibrary(std::u16string_view path) {
    LoadFile(core::NativePath(path));
}

cITunesLibrary::cITunesLibrary(const void* data, size_t size) {
    if (!data && size) return;
    cParseArena::cScope scope(m_arena);
    // The copy lives in the arena, so its pages too go back to the system with the reader.
    m_copy = static_cast<char*>(cParseArena::Allocate(size ? size : 1));
    if (!m_copy) return;
    if (size) std::memcpy(m_copy, data, size);
    Parse(m_copy, size);
    if (!m_loaded) {  // nothing will be read from it
        cParseArena::Free(m_copy);
        m_copy = nullptr;
        m_text = {};
    }
}

cITunesLibrary::~cITunesLibrary() {
    // The document's blocks go back to the system with the arena. The file's bytes and the
    // index come from the heap, which keeps what is freed: they go first, and the heap is
    // then asked to hand its free memory back, so that neither a visit to the Music page nor
    // a sync leaves the program holding a library's worth of memory.
    m_trackIndex = {};
    m_fragments = {};
    m_document.reset();
    m_trackDocument.reset();
    std::string().swap(m_trackText);
    std::string().swap(m_skeleton);
    m_bytes.reset();
    if (m_copy) cParseArena::Free(m_copy);
    platform::ReturnFreeMemory();
}

bool cITunesLibrary::LoadFile(const std::string& nativePath) {
    // Only a regular file of sane size: a FIFO would block the read, a device never end it.
    // The bytes are parsed where they lie, so the document costs no second copy.
    cParseArena::cScope scope(m_arena);
    m_loaded = false;
    m_document.reset();
    m_bytes.reset();
    size_t size = 0;
    if (platform::ReadWholeFile(nativePath, m_bytes, size, kMaxLibraryBytes) != 0) return false;
    Parse(m_bytes.get(), size);
    return m_loaded;
}

void cITunesLibrary::Parse(char* text, size_t size) {
    m_text = std::string_view(text, size);
    if (ParseWithoutTracks()) return;
    m_skeletal = false;
    m_fragments = {};
    std::string().swap(m_skeleton);
    m_loaded = m_document.load_buffer_inplace(text, size, kParseOptions, pugi::encoding_auto);
    if (!m_loaded) m_document.reset();
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Names as the fast reading takes them: plain ASCII ones, which the parser takes too.
bool IsNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}
bool IsNameChar(char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// One tag of the Tracks dict: "<name>", "<name/>" or "</name>", blanks allowed before the ">".
struct cTag {
    std::string_view name;
    bool end = false;
    bool empty = false;
    size_t stop = 0;  // just after the ">"
};

// False for anything else: a comment, CDATA, a processing instruction, attributes, a name the
// fast reading does not take, or the text's end.
bool ReadTag(std::string_view text, size_t at, cTag& tag) {
    size_t i = at + 1;
    tag.end = i < text.size() && text[i] == '/';
    if (tag.end) ++i;
    if (i >= text.size() || !IsNameStart(text[i])) return false;
    const size_t start = i;
    while (i < text.size() && IsNameChar(text[i])) ++i;
    tag.name = text.substr(start, i - start);
    while (i < text.size() && IsBlank(text[i])) ++i;
    tag.empty = !tag.end && i < text.size() && text[i] == '/';
    if (tag.empty) ++i;
    if (i >= text.size() || text[i] != '>') return false;
    tag.stop = i + 1;
    return true;
}

// The Tracks dict of an ordinary library, found without parsing the rest: the element that
// follows the first "<key>Tracks</key>" after blanks, from its "<" to just after its end, when
// its content is only elements of plain names (without attributes, properly nested) and text.
// For each key among its children, visit(id, dict) with the first dict child after it (or
// none, an empty view), in order. False when the file is not of that shape: the caller then
// parses it whole. Whether the dict found is the one the library's structure names is for the
// caller to check.
template <class Visit>
bool ScanTracks(std::string_view text, size_t& from, size_t& to, Visit visit) {
    constexpr std::string_view kTracksKey = "<key>Tracks</key>";
    size_t at = text.find(kTracksKey);
    if (at == std::string_view::npos) return false;
    at += kTracksKey.size();
    while (at < text.size() && IsBlank(text[at])) ++at;
    cTag tag;
    if (at >= text.size() || text[at] != '<' || !ReadTag(text, at, tag) || tag.end || tag.name != "dict")
        return false;
    from = at;
    if (tag.empty) {
        to = tag.stop;
        return true;
    }
    // The elements open from the Tracks dict down; a library nests a few levels, and a file
    // that nests deeper is left to the parser.
    struct cOpen {
        std::string_view names[32];
        size_t count = 0;
        size_t size() const { return count; }
        bool empty() const { return count == 0; }
        std::string_view back() const { return names[count - 1]; }
        void pop_back() { --count; }
        bool push_back(std::string_view name) {
            if (count == std::size(names)) return false;
            names[count++] = name;
            return true;
        }
    } open;
    open.push_back(tag.name);
    std::vector<std::string_view> keys;  // keys still waiting for a dict
    size_t childStart = 0, contentStart = 0;
    std::string_view keyText;
    bool keyHasText = false;
    for (size_t i = tag.stop;;) {
        const size_t next = text.find('<', i);
        if (next == std::string_view::npos) return false;
        const std::string_view between = text.substr(i, next - i);
        if (!ReadTag(text, next, tag)) return false;
        if (open.size() == 2 && open.back() == "key" && i == contentStart) {
            // The key's text is what follows its start tag up to the next tag. The parser
            // turns entities and line ends into other bytes: such keys are left to it. Blanks
            // alone are a text only when nothing but the end tag follows them.
            if (between.find_first_of("&\r") != std::string_view::npos) return false;
            const bool blank = between.find_first_not_of(" \t\n") == std::string_view::npos;
            keyHasText = !between.empty() && (!blank || (tag.end && tag.name == "key"));
            keyText = between;
        }
        i = tag.stop;
        if (tag.end) {
            if (open.back() != tag.name) return false;
            open.pop_back();
            if (open.empty()) {
                for (std::string_view id : keys) visit(id, std::string_view());
                to = i;
                return true;
            }
            if (open.size() == 1) {
                if (tag.name == "key" && keyHasText) keys.push_back(keyText);
                if (tag.name == "dict") {
                    for (std::string_view id : keys) visit(id, text.substr(childStart, i - childStart));
                    keys.clear();
                }
            }
            continue;
        }
        if (open.size() == 1) {
            childStart = next;
            keyHasText = false;
            if (tag.empty) {
                if (tag.name == "dict") {
                    for (std::string_view id : keys) visit(id, text.substr(next, i - next));
                    keys.clear();
                }
                continue;
            }
        }
        if (!tag.empty) {
            if (open.size() == 1) contentStart = i;  // where a key's text would start
            if (!open.push_back(tag.name)) return false;
        }
    }
}

}  // namespace

bool cITunesLibrary::ParseWithoutTracks() {
    if (m_text.size() > UINT32_MAX) return false;                   // beyond the fragments' offsets
    if (m_text.find('\0') != std::string_view::npos) return false;  // the parser stops there
    size_t from = 0, to = 0;
    std::unordered_map<std::string_view, cFragment> fragments;
    // About a track for every kilobyte: the table is seldom grown while it fills.
    fragments.reserve(m_text.size() / 1024);
    const bool found =
        ScanTracks(m_text, from, to, [&fragments, this](std::string_view id, std::string_view dict) {
            cFragment fragment;
            if (!dict.empty()) {
                fragment.offset = static_cast<uint32_t>(dict.data() - m_text.data());
                fragment.length = static_cast<uint32_t>(dict.size());
            }
            fragments.try_emplace(id, fragment);  // the first key with an id decides
        });
    if (!found) return false;
    constexpr std::string_view kPlaceholder = "<dict/>";
    m_skeleton.reserve(m_text.size() - (to - from) + kPlaceholder.size());
    m_skeleton.assign(m_text.substr(0, from));
    m_skeleton.append(kPlaceholder);
    m_skeleton.append(m_text.substr(to));
    pugi::xml_parse_result result = m_document.load_buffer_inplace(m_skeleton.data(), m_skeleton.size(),
                                                                   kParseOptions, pugi::encoding_auto);
    // The dict cut out must be the one the library's structure names as its Tracks, in a file
    // the parser reads as UTF-8 (as each track's dict is then read).
    pugi::xml_node tracks = result && result.encoding == pugi::encoding_utf8 ? Tracks() : pugi::xml_node();
    if (!tracks || tracks.name() != m_skeleton.data() + from + 1) {
        m_document.reset();
        m_tracksLooked = false;
        m_tracks = pugi::xml_node();
        return false;
    }
    m_fragments = std::move(fragments);
    m_skeletal = true;
    m_loaded = true;
    return true;
}

pugi::xml_node cITunesLibrary::LibraryValue(const char* key, const char* valueName) {
    pugi::xml_node root = RootDict(m_document);
    if (!root) return pugi::xml_node();
    const eValue kind = std::strcmp(valueName, "dict") == 0 ? kDict : kArray;
    cDictWalk walk(root);
    while (walk.NextKey()) {
        std::string_view text;
        if (walk.KeyText(kWholeText, text) && text == key) return walk.Value(kind);
    }
    return pugi::xml_node();
}

// The document never changes during a reader's life, so a lookup that failed would fail
// again: its result is kept either way.
pugi::xml_node cITunesLibrary::Tracks() {
    if (!m_tracksLooked) {
        m_tracks = LibraryValue("Tracks", "dict");
        m_tracksLooked = true;
    }
    return m_tracks;
}

pugi::xml_node cITunesLibrary::Playlists() {
    if (!m_playlistsLooked) {
        m_playlists = LibraryValue("Playlists", "array");
        m_playlistsLooked = true;
    }
    return m_playlists;
}

void cITunesLibrary::BuildTrackIndex() {
    m_indexed = true;
    pugi::xml_node tracks = Tracks();
    if (!tracks || m_skeletal) return;  // a skeleton's tracks were found as it was made
    // One bucket for every key, so the table is never rebuilt while it fills.
    size_t keys = 0;
    for (pugi::xml_node key = FirstElement(tracks, "key"); key; key = NextElement(key, "key")) ++keys;
    m_trackIndex.reserve(keys);
    cDictWalk walk(tracks);
    while (walk.NextKey()) {
        std::string_view id;
        if (!walk.KeyText(kWholeText, id)) continue;
        // The first key with an id decides, even when it has no dict after it.
        pugi::xml_node dict = walk.Value(kDict);
        m_trackIndex.try_emplace(id, dict);
    }
}

bool cITunesLibrary::GetPlaylists(core::cLinkList& list) {
    pugi::xml_node playlists = Playlists();
    pugi::xml_node playlist = playlists ? FirstElement(playlists, "dict") : pugi::xml_node();
    if (!playlist) return false;
    for (; playlist; playlist = NextElement(playlist, "dict")) {
        std::string name;
        uint32_t kind = cPlaylist::kOrdinary;
        uint32_t count = 0;
        cDictWalk walk(playlist);
        while (walk.NextKey()) {
            std::string_view key;
            if (!walk.KeyText(kPlaylistTextLimit, key)) continue;
            if (key == "Name") {
                std::string_view text;
                if (!walk.ValueText(kString, kPlaylistTextLimit, text)) {
                    name.clear();
                    break;
                }
                name.assign(text);
            } else if (key == "Master") {
                kind = cPlaylist::kLibrary;
            } else if (key == "Podcasts") {
                kind = cPlaylist::kPodcasts;
            } else if (key == "Smart Info") {
                kind = cPlaylist::kSmart;
            } else if (key == "Playlist Items") {
                count = 0;
                if (pugi::xml_node items = walk.Value(kArray)) {
                    for (pugi::xml_node entry = FirstElement(items, "dict"); entry;
                         entry = NextElement(entry, "dict"))
                        if (count < UINT32_MAX) ++count;
                }
            } else if (key == "Party Shuffle" || key == "Videos" || key == "Purchased") {
                name.clear();
                break;
            }
        }
        if (!name.empty()) list.Add(new cPlaylist(name.c_str(), kind, count));
    }
    return true;
}

bool cITunesLibrary::GetPlaylistTracks(const core::cString& name, core::cLinkList& list) {
    pugi::xml_node playlists = Playlists();
    pugi::xml_node playlist = playlists ? FirstElement(playlists, "dict") : pugi::xml_node();
    if (!playlist) return false;
    for (; playlist; playlist = NextElement(playlist, "dict")) {
        // The playlist is taken when it has a Name and every Name it has equals name. This is
        // settled before any entry is taken, so a dict that holds its entries before its name,
        // or has no name at all, never adds tracks to another playlist's sync.
        bool named = false;
        bool matches = true;
        cDictWalk names(playlist);
        while (matches && names.NextKey()) {
            std::string_view key;
            if (!names.KeyText(kPlaylistTextLimit, key) || key != "Name") continue;
            std::string_view text;
            named = true;
            matches =
                names.ValueText(kString, kPlaylistTextLimit, text) && platform::FromUtf8(text) == name.View();
        }
        if (!named || !matches) continue;

        cDictWalk walk(playlist);
        while (walk.NextKey()) {
            std::string_view key;
            if (!walk.KeyText(kPlaylistTextLimit, key) || key != "Playlist Items") continue;
            pugi::xml_node items = walk.Value(kArray);
            if (!items) continue;
            int32_t position = 1;
            const cTrackSettings settings = TrackSettings();
            std::vector<std::string_view> ids;
            for (pugi::xml_node entry = FirstElement(items, "dict"); entry;
                 entry = NextElement(entry, "dict")) {
                pugi::xml_node idKey = FirstElement(entry, "key");
                pugi::xml_node idValue = idKey ? NextElement(idKey, "integer") : pugi::xml_node();
                std::string_view id;
                if (!idValue || !TextOf(idValue, kPlaylistTextLimit, id)) continue;
                ids.push_back(id);
            }
            for (std::unique_ptr<cTrack>& track : FindTracks(ids, settings, name.View())) {
                if (!track) continue;
                track->SetPosition(position);
                if (position < INT32_MAX) ++position;
                list.Add(track.release());  // the list owns its items
            }
        }
    }
    return true;
}

cITunesLibrary::cTrackSettings cITunesLibrary::TrackSettings() {
    return {core::settings::kFirmwareVersion.Get(), core::settings::kConvertMusic.Get()};
}

std::unique_ptr<cTrack> cITunesLibrary::FindTrack(std::string_view id) {
    return FindTrack(id, TrackSettings());
}

std::unique_ptr<cTrack> cITunesLibrary::ParseTrack(std::string_view id, const cTrackSettings& settings,
                                                   std::string& text, pugi::xml_document& document) const {
    auto found = m_fragments.find(id);
    if (found == m_fragments.end() || found->second.length == 0) return nullptr;
    // Parsed on the heap, not in the arena: one small document after another, each of whose
    // blocks the arena would give back to the system at once.
    text.assign(m_text.substr(found->second.offset, found->second.length));
    if (!document.load_buffer_inplace(text.data(), text.size(), kParseOptions, pugi::encoding_utf8))
        return nullptr;
    return ReadTrack(document.first_child(), settings);
}

std::vector<std::unique_ptr<cTrack>> cITunesLibrary::FindTracks(const std::vector<std::string_view>& ids,
                                                                const cTrackSettings& settings,
                                                                std::u16string_view playlist) {
    std::vector<std::unique_ptr<cTrack>> tracks(ids.size());
    if (!m_skeletal || !Tracks()) {
        for (size_t i = 0; i < ids.size(); ++i)
            if ((tracks[i] = FindTrack(ids[i], settings))) tracks[i]->SetPlaylist(playlist);
        return tracks;
    }
    // Each track's dict is a document of its own, so a large playlist's are parsed on a few
    // threads, each with its own document; the fragments are only read meanwhile.
    constexpr size_t kTracksPerThread = 2000;
    core::ForEachRange(ids.size(), kTracksPerThread, [&](size_t begin, size_t end) {
        std::string text;
        pugi::xml_document document;
        for (size_t i = begin; i < end; ++i)
            if ((tracks[i] = ParseTrack(ids[i], settings, text, document))) tracks[i]->SetPlaylist(playlist);
    });
    return tracks;
}

std::unique_ptr<cTrack> cITunesLibrary::FindTrack(std::string_view id, const cTrackSettings& settings) {
    if (!Tracks()) return nullptr;
    if (m_skeletal) return ParseTrack(id, settings, m_trackText, m_trackDocument);
    if (!m_indexed) BuildTrackIndex();
    auto found = m_trackIndex.find(id);
    if (found == m_trackIndex.end() || !found->second) return nullptr;
    return ReadTrack(found->second, settings);
}

std::unique_ptr<cTrack> cITunesLibrary::ReadTrack(pugi::xml_node dict, const cTrackSettings& settings) {
    const int32_t firmware = settings.firmware;
    const int32_t convert = settings.convert;
    auto track = std::make_unique<cTrack>();
    bool located = false;
    bool lossless = false;
    int fields = 0;
    cDictWalk walk(dict);
    while (fields < kTrackFields && walk.NextKey()) {
        std::string_view key;
        if (!walk.KeyText(kTrackKeyLimit, key)) continue;
        std::string_view value;
        if (key == "Location") {
            if (!walk.ValueText(kString, kTrackValueLimit, value)) continue;
            if (!track->TakePlan(PlanSong(PathFromLocation(value), firmware, convert))) return nullptr;
            track->SetLocation(value);
            located = true;
            ++fields;
        } else if (key == "Name" || key == "Artist" || key == "Album") {
            if (!walk.ValueText(kString, kTrackValueLimit, value)) continue;
            std::u16string text = platform::FromUtf8(value);
            if (key == "Name")
                track->SetTitle(text);
            else if (key == "Artist")
                track->SetArtist(text);
            else
                track->SetAlbum(text);
            ++fields;
        } else if (key == "Size") {
            if (!walk.ValueText(kInteger, kTrackValueLimit, value)) continue;
            // A negative size is no size.
            track->SetSize(ParseDecimal(value));
            ++fields;
        } else if (key == "Track Number") {
            if (!walk.ValueText(kInteger, kTrackValueLimit, value)) continue;
            track->SetTrackNumber(ClampToInt32(ParseDecimal(value)));
            ++fields;
        } else if (key == "Kind") {
            if (walk.ValueText(kString, kTrackValueLimit, value) &&
                value.find("Lossless") != std::string_view::npos)
                lossless = true;
        }
    }
    // Without a file there is nothing to copy (a track iTunes streams has no Location).
    if (!located) return nullptr;
    // The library's own word counts as well as the file's codec, which is read only by the sync.
    if (lossless && !track->NeedsConversion() && !track->TakePlan(ConversionPlan(firmware, convert)))
        return nullptr;
    return track;
}

}  // namespace media
