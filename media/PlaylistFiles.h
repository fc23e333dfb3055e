// Playlist files people keep beside their music (.m3u, .m3u8, .pls, .xspf), read into the plain
// playlists every source yields. Entries that are URLs or name no file are left out and counted.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "media/SourcePlaylist.h"

namespace media {

enum class ePlaylistFormat { kM3u, kM3u8, kPls, kXspf };

// The format a file name's extension names (in any letter case); false for any other file.
bool PlaylistFormatOf(std::string_view fileName, ePlaylistFormat& format);

// Files at most this large are read; a larger one is taken for damaged.
inline constexpr uint64_t kMaxPlaylistBytes = 16u << 20;

// Reads a playlist from its bytes into out.tracks; relative entries are resolved against
// folder, and every entry is kept only when it names a regular file. False when the bytes are
// no playlist of that format: why then says what is wrong, for the page and the log.
bool ParsePlaylist(std::string_view bytes, ePlaylistFormat format, const std::string& folder,
                   cSourcePlaylist& out, std::u16string& why);

// One playlist file, named after the file without its extension. A file that cannot be read or
// is damaged gives a playlist that is not syncable, with the reason, and a line in the log.
cSourcePlaylist ReadPlaylistFile(const std::string& path, ePlaylistFormat format);

// The files (device, inode) already read, so that a file reached from two folders is listed once.
using cSeenFiles = std::set<std::pair<uint64_t, uint64_t>>;

// Every playlist file in folder and in its subfolders up to two levels down (hidden folders
// left out), in the order of their paths. Not read (and no why) when folder is no folder.
cSourceRead ReadPlaylistFiles(const std::string& folder, cSeenFiles& seen);

}  // namespace media
