// What every music source other than the iTunes library reads: its playlists, each with its
// tracks as plain values. The music module and the Music page turn these into their own items.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace media {

// One entry of a playlist. Tags a source does not carry are empty (0 for the number); the music
// sources fill them from the file's own tags afterwards where they can.
struct cSourceTrack {
    std::string path;  // absolute, native (UTF-8), with any file:// URI already undone
    std::u16string title;
    std::u16string artist;
    std::u16string album;
    int32_t trackNumber = 0;
    // A title for when neither the source's tags nor the file's own give one (a playlist
    // file's #EXTINF line, a PLS Title).
    std::u16string fallbackTitle;
};

struct cSourcePlaylist {
    std::u16string name;
    // False for a playlist that is listed but cannot be synced (a player's query-built
    // playlist); reason then says why, for the page and the terminal.
    bool syncable = true;
    std::u16string reason;
    std::vector<cSourceTrack> tracks;
    // Entries the source listed but that were left out (streams, URLs, missing files).
    uint32_t skipped = 0;
};

// The result of reading one source. A source that is not there at all is not an error: read is
// false and why is empty; one that is there but cannot be read (damaged, locked) gives why.
struct cSourceRead {
    bool read = false;
    std::u16string why;
    std::string path;  // the file or folder that was read, for `music sources` and the log
    std::vector<cSourcePlaylist> playlists;
};

}  // namespace media
