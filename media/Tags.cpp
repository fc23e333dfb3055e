#include "media/Tags.h"

#include <taglib/fileref.h>
#include <taglib/tag.h>
#include <taglib/tstring.h>

#include "platform/Files.h"
#include "platform/Text.h"

namespace media {
namespace {

std::u16string FromTag(const TagLib::String& text) {
    return platform::FromUtf8(text.stripWhiteSpace().to8Bit(true));
}

}  // namespace

bool ReadFileTags(const std::string& path, cFileTags& out) {
    out = {};
    // TagLib opens what it is given and reads it: a FIFO or a device would hold the sync up.
    if (!platform::IsFilePath(path)) return false;
    TagLib::FileRef file(path.c_str(), false);
    if (file.isNull() || !file.tag()) return false;
    const TagLib::Tag* tag = file.tag();
    out.title = FromTag(tag->title());
    out.artist = FromTag(tag->artist());
    out.album = FromTag(tag->album());
    const unsigned number = tag->track();
    out.trackNumber = number > 0x7FFFFFFFu ? 0 : static_cast<int32_t>(number);
    return true;
}

void FillMissingTags(cSourceTrack& track) {
    // Players write -1 for a song without a number.
    if (track.trackNumber < 0) track.trackNumber = 0;
    if (track.title.empty() || track.artist.empty() || track.album.empty() || track.trackNumber == 0) {
        cFileTags tags;
        if (ReadFileTags(track.path, tags)) {
            if (track.title.empty()) track.title = std::move(tags.title);
            if (track.artist.empty()) track.artist = std::move(tags.artist);
            if (track.album.empty()) track.album = std::move(tags.album);
            if (track.trackNumber == 0) track.trackNumber = tags.trackNumber;
        }
    }
    if (track.title.empty()) track.title = track.fallbackTitle;
    // Untagged files would all be "Untitled" on the stick, and a folder of them one file there:
    // the file's own name tells them apart.
    if (track.title.empty()) {
        std::string_view name = track.path;
        name = name.substr(name.rfind('/') + 1);
        const size_t dot = name.rfind('.');
        if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
        track.title = platform::FromNativeName(name);
    }
}

}  // namespace media
