// Which songs the PSP plays, by firmware, and the extension each gets on the stick.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace media {

// The stick extension (".mp3", ".mp4", ".wav") for a song's path or file URL, or null when the
// firmware (the FirmwareVersion setting) cannot play it: the text after the last "." decides by
// its first three characters, in any letter case.
// The text after the last "." of a path or file name (and after its last "/"), lower-cased;
// empty when there is none or it is too long (over 8 characters) to be a media file's.
std::string LowerExtension(std::string_view path);

const char16_t* StickExtension(std::string_view location, int32_t firmwareVersion);

// What a song becomes on the stick: copied as it is, converted, or left out.
enum class eSongAction { kCopy, kConvert, kLeaveOut };
enum class eAudioCodec { kAac, kMp3 };

// A conversion target: AAC-LC in MP4 (".mp4" on the stick) or MP3, at a bit rate.
struct cConvertFormat {
    eAudioCodec codec = eAudioCodec::kAac;
    int32_t kbps = 0;
    bool operator==(const cConvertFormat&) const = default;
};

// The values of the ConvertMusic setting, in the order Music Options lists them.
enum eConvertChoice : int32_t {
    kConvertAac128 = 0,
    kConvertAac192,
    kConvertAac256,
    kConvertMp3_128,
    kConvertMp3_192,
    kConvertMp3_320,
    kConvertLeaveOut,
    kConvertChoiceCount
};
inline constexpr int32_t kDefaultConvertChoice = kConvertAac192;

struct cSongPlan {
    eSongAction action = eSongAction::kLeaveOut;
    const char16_t* extension = nullptr;  // on the stick; null when left out
    cConvertFormat format;                // for kConvert
    // A copied .m4a may hold Apple Lossless, which the PSP cannot play: its codec is read from
    // the file (PlanByCodec) before the sync compares the stick, not while a library is read.
    bool checkCodec = false;
};

// The one decision every music source makes for a song file (a native path, UTF-8, or a file
// URL), by its name alone: nothing is read. What the firmware plays is copied
// (StickExtension), an .m4a with checkCodec set; a song in another format ffmpeg reads (FLAC,
// Ogg Vorbis, Opus, AIFF, WavPack...) is converted as the ConvertMusic choice says, or left out
// when the user chose so; anything else is left out. Firmware 1.xx plays MP3 alone: an AAC
// choice becomes MP3 at the same rate there.
cSongPlan PlanSong(std::string_view path, int32_t firmwareVersion, int32_t convertChoice);
// The plan for an .m4a once its codec is known (Mp4FileAudioCodec): AAC ('mp4a'), or a file
// whose boxes could not be read (0), is copied; Apple Lossless and any other codec is converted,
// or left out when so chosen.
cSongPlan PlanByCodec(uint32_t codec, int32_t firmwareVersion, int32_t convertChoice);
// The conversion the choice gives on that firmware, for a song known to need one; kLeaveOut
// when the user chose to leave such songs out. A value out of range acts as the default.
cSongPlan ConversionPlan(int32_t firmwareVersion, int32_t convertChoice);
// ".mp4" for AAC, ".mp3" for MP3.
const char16_t* ConvertedExtension(const cConvertFormat& format);

// The four-character code of the first sound track's first sample entry of an MP4 file
// ('mp4a' for AAC, 'alac' for Apple Lossless), or 0 when the bytes hold none. The whole file,
// or at least its boxes up to the end of "moov", is given.
uint32_t Mp4AudioCodec(std::string_view fileBytes);
// The same read from a file: only the top-level box headers and "moov" (at most 64 MiB) are
// read. 0 when the file cannot be read or holds no sound track.
uint32_t Mp4FileAudioCodec(const std::string& nativePath);
inline constexpr uint32_t FourCc(const char (&code)[5]) {
    return static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}

// The file behind a location as playlists and libraries write it: "file://localhost/PATH" and
// "file:///PATH" give "/PATH", percent escapes are undone (an escaped zero byte stays as it is
// written, so no path can be cut short), anything else is taken as a path already. Bytes, to be
// read as UTF-8; a trailing "/" is dropped.
std::string PathFromLocation(std::string_view location);

}  // namespace media
