// What the readers of the music players' libraries share: an entry of the player's becomes a
// track only when it names a local file, and within bounds that no real library comes near,
// so that a hostile file cannot make a reader hold memory out of all proportion to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "media/SourcePlaylist.h"

namespace media {

// A tag or playlist name longer than this (in bytes) is cut at a character boundary.
inline constexpr size_t kPlayerTextLimit = 1024;
// No file on Linux has a longer path (PATH_MAX); a longer one names nothing that can be copied.
inline constexpr size_t kPlayerPathLimit = 4096;
// All the paths and texts one source may hand out together: about a million tracks, far more
// than any library holds.
inline constexpr size_t kPlayerSourceBytes = size_t{256} << 20;

// Tag and name texts as the players store them: UTF-8, where anything invalid becomes U+FFFD.
std::u16string PlayerText(std::string_view utf8);
// A track number the player stored; anything that is no number of a track gives 0 (absent).
int32_t PlayerTrackNumber(int64_t number);
int32_t PlayerTrackNumber(std::string_view decimal);

// The file behind a location the player wrote, when it is a local one: "file:///PATH" or
// "file://localhost/PATH", percent escapes undone. False for streams and other hosts'
// files, and for a path that could be no file (empty, too long, not absolute).
bool LocalFilePath(std::string_view location, std::string& path);

// Counts what a reader hands out against kPlayerSourceBytes.
class cSourceBudget {
public:
    // False once the source holds more than it may; the reader then gives up on it.
    bool Take(const cSourceTrack& track);
    bool Take(size_t bytes);

private:
    size_t m_used = 0;
};

// Marks a source that is there but could not be read: why from the string table (with detail
// for a format text), and a line in the log naming the player, the file and the detail.
void FailSource(cSourceRead& result, const char16_t* player, unsigned why, std::string_view detail);

}  // namespace media
