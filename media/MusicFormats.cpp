#include "media/MusicFormats.h"

#include <cstring>

namespace media {

namespace {

// The extensions a track may have on the stick, by the start of its file's extension.
struct cExtensionRow {
    const char* taken;  // the first three characters after the last ".", lower-cased
    const char16_t* extension;
    bool firstFirmware;  // the PSP's 1.xx firmware plays it too (FirmwareVersion 0)
};
constexpr cExtensionRow kExtensions[] = {
    {"mp3", u".mp3", true},
    {"m4a", u".mp4", false},
    {"wav", u".wav", false},
};

}  // namespace

const char16_t* StickExtension(std::string_view location, int32_t firmwareVersion) {
    size_t dot = location.rfind('.');
    if (dot == std::string_view::npos) return nullptr;
    std::string_view after = location.substr(dot + 1, 3);
    if (after.size() < 3) return nullptr;
    char taken[3];
    for (size_t i = 0; i < 3; ++i) {
        char c = after[i];
        taken[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    // Only the 1.xx firmware (0) is limited; any other value is taken for the 2.xx default.
    const bool firstFirmware = firmwareVersion == 0;
    for (const cExtensionRow& row : kExtensions) {
        if (firstFirmware && !row.firstFirmware) continue;
        if (std::memcmp(taken, row.taken, 3) == 0) return row.extension;
    }
    return nullptr;
}

}  // namespace media
