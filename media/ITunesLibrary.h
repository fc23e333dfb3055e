// Reads the library iTunes keeps as an XML property list ("iTunes Music Library.xml"): the
// playlists the Music page offers, and the tracks of one playlist as sync items. Read only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>

#include "core/LinkList.h"
#include "core/String.h"
#include "media/ParseArena.h"

namespace media {

class cTrack;

// A reader lives for one use: made (which parses the whole file), asked, destroyed. The objects
// it hands out belong to the caller's lists and outlive it. One thread per reader; readers on
// different threads do not share anything. The document's memory is the reader's own arena,
// given back to the system when the reader goes.
class cITunesLibrary {
public:
    // Parses {Music}/iTunes/iTunes Music Library.xml, else
    // {Documents}/My Music/iTunes/iTunes Music Library.xml; when neither loads, logs so and
    // stays empty. Never fails as such: an empty reader answers every question with nothing.
    cITunesLibrary();
    // Parses that file (a native path); empty when it cannot be read or is not XML.
    explicit cITunesLibrary(std::u16string_view path);
    // Parses a copy of the bytes.
    cITunesLibrary(const void* data, size_t size);
    ~cITunesLibrary();
    cITunesLibrary(const cITunesLibrary&) = delete;
    cITunesLibrary& operator=(const cITunesLibrary&) = delete;

    bool IsLoaded() const { return m_loaded; }

    // Appends one cPlaylist per listed playlist, in file order. False when the library has no
    // Playlists array or it holds no dict; true otherwise, also when nothing was appended.
    bool GetPlaylists(core::cLinkList& list);
    // Appends one cTrack per accepted entry of every playlist whose name equals name exactly,
    // positions counting from 1 within each playlist. False as for GetPlaylists.
    bool GetPlaylistTracks(const core::cString& name, core::cLinkList& list);
    // The track with that id (decimal text), or null when it is not in Tracks or is rejected
    // (no Location the PSP plays or that can be converted for it, or Apple Lossless while such
    // songs are left out).
    std::unique_ptr<cTrack> FindTrack(std::string_view id);

    // Where the document lives; its counters show what the reader holds.
    const cParseArena& Arena() const { return m_arena; }

private:
    // Where a track's dict lies in m_text; no dict when length is 0.
    struct cFragment {
        uint32_t offset = 0;
        uint32_t length = 0;
    };

    bool LoadFile(const std::string& nativePath);
    // Parses m_text: the fast way when it can, else whole.
    void Parse(char* text, size_t size);
    bool ParseWithoutTracks();
    // The settings a track's reading follows, read once by the caller, not once for every track.
    struct cTrackSettings {
        int32_t firmware;
        int32_t convert;
    };
    static cTrackSettings TrackSettings();
    static std::unique_ptr<cTrack> ReadTrack(pugi::xml_node dict, const cTrackSettings& settings);
    pugi::xml_node LibraryValue(const char* key, const char* valueName);
    pugi::xml_node Tracks();
    pugi::xml_node Playlists();
    void BuildTrackIndex();
    std::unique_ptr<cTrack> FindTrack(std::string_view id, const cTrackSettings& settings);
    // The tracks of those ids, in their order (null for each id FindTrack would give none for),
    // each with its playlist set.
    std::vector<std::unique_ptr<cTrack>> FindTracks(const std::vector<std::string_view>& ids,
                                                    const cTrackSettings& settings,
                                                    std::u16string_view playlist);
    // A skeleton's track: its dict copied into text and parsed into document, both the caller's.
    std::unique_ptr<cTrack> ParseTrack(std::string_view id, const cTrackSettings& settings, std::string& text,
                                       pugi::xml_document& document) const;

    // First, so that it goes last: the document gives its memory back into it as it goes.
    cParseArena m_arena;
    std::unique_ptr<char[]> m_bytes;  // the file as read
    char* m_copy = nullptr;           // or the bytes given, copied into the arena
    std::string_view m_text;          // whichever of the two; the document may point into it
    // An ordinary library is parsed without its Tracks dict, which holds most of its bytes
    // and would take more than twice the file's size as nodes: the document is made from
    // m_skeleton (the file with an empty dict in the Tracks dict's place), and each track's
    // dict is parsed from m_text alone when it is asked for.
    bool m_skeletal = false;
    std::string m_skeleton;
    std::unordered_map<std::string_view, cFragment> m_fragments;  // ids point into m_text
    std::string m_trackText;                                      // one track's dict, parsed in place
    pugi::xml_document m_trackDocument;
    pugi::xml_document m_document;
    bool m_loaded = false;
    pugi::xml_node m_tracks;
    pugi::xml_node m_playlists;
    bool m_tracksLooked = false;
    bool m_playlistsLooked = false;
    // Each track id's dict, as the first key with that id in Tracks gives it (null when that key
    // has no dict after it). Built on the first FindTrack so that a sync costs time linear in the
    // size of the library; the texts point into the document.
    std::unordered_map<std::string_view, pugi::xml_node> m_trackIndex;
    bool m_indexed = false;
};

}  // namespace media
