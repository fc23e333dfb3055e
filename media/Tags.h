// The tags a song file carries itself (ID3, MP4, Vorbis comments, ...), read with TagLib for the
// tracks whose source gives none.
#pragma once

#include <cstdint>
#include <string>

#include "media/SourcePlaylist.h"

namespace media {

struct cFileTags {
    std::u16string title;
    std::u16string artist;
    std::u16string album;
    int32_t trackNumber = 0;
};

// The tags of the regular file at path (native). False when it is no file TagLib can read; a
// tag the file lacks stays empty (0 for the number).
bool ReadFileTags(const std::string& path, cFileTags& out);

// Fills the tags the source left empty from the file's own, when it lacks any; then a title
// still missing is taken from the playlist's own (fallbackTitle), else from the file's name
// without its extension.
void FillMissingTags(cSourceTrack& track);

}  // namespace media
