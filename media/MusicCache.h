// Songs the PSP cannot play, converted with ffmpeg before a sync compares the stick, and kept
// in a cache of the computer's so that later syncs copy them without converting again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/LinkList.h"
#include "media/MusicFormats.h"
#include "sync/SyncRun.h"

namespace media {

// $XDG_CACHE_HOME/corvane/music (default ~/.cache). When that lies inside the user's music
// folder, ~/.cache/corvane/music is taken instead: the cache never writes among the user's own
// files. Native path.
std::string MusicCacheFolder();

// The file in folder that holds source (a native path, with its size and modification time in
// nanoseconds) converted into format. Any change to the file or the format gives another name.
std::string CachedSongPath(const std::string& folder, const std::string& source, uint64_t size,
                           int64_t mtimeNanoseconds, const cConvertFormat& format);

// ffmpeg's arguments for one conversion of source into output (which must be a temporary name).
// withCover keeps the first picture stream as the file's cover.
std::vector<std::string> ConvertArguments(const std::string& source, const std::string& output,
                                          const cConvertFormat& format, bool withCover);

// Deletes the least recently used converted songs of folder until the rest holds at most
// limitBytes; the files in keep (full paths) are never deleted, whatever the limit. Left-over
// temporary files of an interrupted conversion go once they are an hour old.
void TrimMusicCache(const std::string& folder, int64_t limitBytes, const std::vector<std::string>& keep);

// The one step of a sync that converts. First the .m4a tracks whose codec the scan left open
// (cTrack::NeedsCodecCheck) are read: Apple Lossless is converted, or removed from items when
// such songs are left out (so it runs before anything indexes items). Then every cTrack of
// items that needs a conversion gets its
// converted file (from the cache, else made with ffmpeg, one process per processor at once,
// "Converting songs: 12 of 140" on the status line and the bar) as its source, with that
// file's size and time. A song that cannot be converted is recorded as a failure of the run with
// ffmpeg's reason and marked (cTrack::ConversionFailed). Returns at once when the run is
// cancelled, ending every ffmpeg and removing its partial file. A warm cache starts no process.
// A dry run that must not convert simply does not call it.
void ConvertSongs(syncing::cSyncRun& run, core::cLinkList& items);
// What a plan (a dry run, the first sync's warning) does instead, writing nothing: the .m4a
// codecs are read as above, and a song already in the cache takes its converted file's place
// and size; the others keep their own, with no ffmpeg started and no failure recorded.
void PlanSongs(syncing::cSyncRun& run, core::cLinkList& items);

// ffmpeg processes this program has started for songs, for the tests and benchmarks.
uint64_t SongConversionsStarted();

}  // namespace media
