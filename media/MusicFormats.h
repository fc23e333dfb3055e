// Which songs the PSP plays, by firmware, and the extension each gets on the stick.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace media {

// The stick extension (".mp3", ".mp4", ".wav") for a song's path or file URL, or null when the
// firmware (the FirmwareVersion setting) cannot play it: the text after the last "." decides by
// its first three characters, in any letter case.
const char16_t* StickExtension(std::string_view location, int32_t firmwareVersion);

// The file behind a location as playlists and libraries write it: "file://localhost/PATH" and
// "file:///PATH" give "/PATH", percent escapes are undone (an escaped zero byte stays as it is
// written, so no path can be cut short), anything else is taken as a path already. Bytes, to be
// read as UTF-8; a trailing "/" is dropped.
std::string PathFromLocation(std::string_view location);

}  // namespace media
