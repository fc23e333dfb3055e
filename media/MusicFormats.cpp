#include "media/MusicFormats.h"

#include <cstring>

#include "core/Settings.h"

namespace media {

namespace {

// The extensions a track may have on the stick, by the start of its file's extension.
struct cExtensionRow {
    const char* taken;  // the first three characters after the last ".", lower-cased
    const char16_t* extension;
    bool firstFirmware;      // the PSP's 1.xx firmware plays it too (FirmwareVersion 0)
    bool laterOnly = false;  // only 3.xx and later play it
};
constexpr cExtensionRow kExtensions[] = {
    {"mp3", u".mp3", true},
    {"m4a", u".mp4", false},
    {"wav", u".wav", false},
    {"wma", u".wma", false, true},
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
    // The 1.xx firmware (0) plays the fewest, 2.xx (1) all but WMA; any other value is taken
    // for the 3.xx default.
    const bool firstFirmware = firmwareVersion == core::settings::kFirmware1xx;
    const bool later = core::settings::IsFirmware3xxOrLater(firmwareVersion);
    for (const cExtensionRow& row : kExtensions) {
        if ((firstFirmware && !row.firstFirmware) || (row.laterOnly && !later)) continue;
        if (std::memcmp(taken, row.taken, 3) == 0) return row.extension;
    }
    return nullptr;
}

std::string PathFromLocation(std::string_view location) {
    location = location.substr(0, location.find('\0'));
    std::string path;
    if (location.starts_with("file://localhost/"))
        path = location.substr(16);  // keeps the slash: "/PATH"
    else if (location.starts_with("file:///"))
        path = location.substr(7);
    else
        path = location;
    if (!path.empty() && path.back() == '/') path.pop_back();

    // Escapes are undone on the bytes, which are then read as UTF-8 once: an escaped UTF-8
    // sequence becomes its character, and so does one that was left unescaped. An escaped
    // zero byte stays as it is written, so that no path can be cut short by it;
    auto hex = [](char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string bytes;
    bytes.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 2 < path.size() && hex(path[i + 1]) >= 0 && hex(path[i + 2]) >= 0) {
            const int value = hex(path[i + 1]) * 16 + hex(path[i + 2]);
            if (value != 0) {
                bytes.push_back(static_cast<char>(value));
                i += 2;
                continue;
            }
        }
        bytes.push_back(path[i]);
    }
    return bytes;
}

}  // namespace media
