// Every place the user's music playlists come from (the iTunes library, playlist files,
// Rhythmbox, Strawberry, Clementine, music folders), with the one set of names the Music page,
// corvane-cli and the music module share, and the one place a source's song becomes a track.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/LinkList.h"
#include "media/SourcePlaylist.h"

namespace media {

class cITunesLibrary;
class cTrack;

enum eSourceKind : uint32_t {
    kSourceITunes,
    kSourcePlaylistFiles,
    kSourceRhythmbox,
    kSourceStrawberry,
    kSourceClementine,
    kSourceMusicFolder,
};

// The name of a kind of source in the user's language, or in the program's own English.
std::u16string SourceName(eSourceKind kind);
std::u16string SourceNameEnglish(eSourceKind kind);

// One place that was looked at. For the iTunes library the playlists stay in its reader;
// playlistCount counts them all the same.
struct cMusicSource {
    eSourceKind kind = kSourceITunes;
    cSourceRead read;
    uint32_t playlistCount = 0;
};

// A playlist as the page and the terminal list it.
struct cListedPlaylist {
    std::u16string name;   // its own
    std::u16string shown;  // name, or "Name (Source)" when another kind of source has that name too
    size_t source = 0;     // in Sources()
    size_t index = 0;      // in its source's playlists (unused for iTunes)
    uint32_t kind = 0;     // a cPlaylist kind
    uint32_t count = 0;
    bool syncable = true;
    std::u16string reason;
    // Its plain name stands for it too although another kind of source has the name: it is of
    // the first kind of source that has it.
    bool keepsPlainName = false;
};

// The folders the settings add (PlaylistFolder_N, MusicFolder_N), read once on the thread that
// owns the settings, so that a reader on another thread never needs them.
struct cSourceFolders {
    std::vector<std::string> playlistFolders;
    std::vector<std::string> musicFolders;
    static cSourceFolders FromSettings();
};

class cMusicSources {
public:
    // Looks at every source and reads its playlists, not yet the tags of their songs. One
    // thread per object; it can take a while (a large library, a music folder to walk).
    cMusicSources() : cMusicSources(cSourceFolders::FromSettings()) {}
    explicit cMusicSources(const cSourceFolders& folders);
    // Reads only the sources the chosen names can stand for: the kinds before and up to the
    // first that has each plain name, and the kind each "Name (Source)" names. Resolve,
    // GetTracks and UnreadChoices answer for those names as after a look at every source, but
    // the playlists' shown names are those of the sources read (every source is read when a
    // chosen name answers to nothing or a chosen playlist cannot be read). For a sync that does
    // not group the songs by playlist: Sources() and Playlists() hold only what was read.
    cMusicSources(const cSourceFolders& folders, const std::vector<std::u16string>& chosen);
    ~cMusicSources();
    cMusicSources(const cMusicSources&) = delete;
    cMusicSources& operator=(const cMusicSources&) = delete;

    const std::vector<cMusicSource>& Sources() const { return m_sources; }
    const std::vector<cListedPlaylist>& Playlists() const { return m_playlists; }

    // The listed playlists a chosen name stands for: those it is the shown name of, or
    // "Name (Source)" of, in the user's language or in English. A plain name that several kinds
    // of source share stands for the playlists of the first source that has it (iTunes first),
    // so that a choice stored before the other sources had the name keeps its songs.
    std::vector<size_t> Resolve(std::u16string_view chosen) const;
    // A plain name that several kinds of source share: the terminal asks which is meant.
    bool IsShared(std::u16string_view name) const;

    // Appends one cTrack per song of the syncable playlists the chosen names stand for, each
    // playlist once, in the order chosen, positions counting from 1 within each playlist. Reading
    // the songs' own tags can take a while: it stops early once cancelled says so.
    void GetTracks(const std::vector<std::u16string>& chosen, core::cLinkList& items, int32_t firmware,
                   int32_t convertChoice, const std::function<bool()>& cancelled = {});

    // What keeps chosen playlists from being read: each source that is there but could not be
    // read while a chosen name answers to no playlist (it may be that source's), and each
    // chosen playlist that is listed but cannot be read, as a path (or name) and a reason.
    // Empty when every chosen playlist was read.
    struct cUnread {
        std::u16string what;
        std::u16string why;
    };
    std::vector<cUnread> UnreadChoices(const std::vector<std::u16string>& chosen) const;

    // One cPlaylist per listed playlist, as the Music page shows it, with its aliases.
    void GetPlaylists(core::cLinkList& list) const;

private:
    void ReadSources(const cSourceFolders& folders, const std::vector<std::u16string>* chosen);
    // Whether a source of these kinds may hold a playlist a chosen name stands for, after the
    // sources read so far.
    bool Wanted(const std::vector<std::u16string>& chosen, const std::vector<eSourceKind>& kinds) const;
    void ReadITunes();
    void AddSource(eSourceKind kind, cSourceRead read);
    void NameThePlaylists();
    std::vector<std::u16string> NamesOf(const cListedPlaylist& playlist) const;

    std::unique_ptr<cITunesLibrary> m_itunes;
    std::vector<cMusicSource> m_sources;
    std::vector<cListedPlaylist> m_playlists;
};

// Every audio file below folder (links followed, never round a loop; hidden files and folders
// left out), sorted by path, as one playlist named after the folder.
cSourceRead ReadMusicFolder(const std::string& folder);

// Where a source's song becomes a track for the stick: its plan by the firmware and the
// ConvertMusic choice (copied, or converted first), its tags (from the file where the source gave
// none), its size. Null for a song that is left out.
std::unique_ptr<cTrack> MakeTrack(cSourceTrack song, std::u16string_view playlist, int32_t position,
                                  int32_t firmware, int32_t convertChoice);

}  // namespace media
