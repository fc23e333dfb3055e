#include "media/MusicFormats.h"

#include <cstring>

#include "core/Settings.h"
#include "platform/Files.h"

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

// Formats ffmpeg reads that the PSP does not play, by the whole extension in lower case. An
// .m4a or .wav is here for the firmware that cannot play it (1.xx) and for an .m4a whose codec is
// not AAC. Protected files (.m4p) are not: no conversion can read them.
constexpr const char* kConvertible[] = {
    "flac", "fla", "ogg", "oga", "opus", "spx", "m4a", "m4b", "aac", "aif", "aiff", "aifc", "wav",
    "wv",   "ape", "wma", "mpc", "tta",  "mka", "caf", "ac3", "mp2", "amr", "au",   "dsf",  "dff",
};

bool Convertible(std::string_view path) {
    const std::string extension = LowerExtension(path);
    for (const char* known : kConvertible)
        if (extension == known) return true;
    return false;
}

uint32_t Be32(std::string_view data, size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data() + at);
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

struct cBox {
    uint32_t type = 0;
    std::string_view body;
};

// The box that starts at data[at], moving at past it; false when no whole box starts there. A
// size of 0 runs to the end of data; 1 means a 64-bit size follows the type.
bool NextBox(std::string_view data, size_t& at, cBox& box) {
    if (at > data.size() || data.size() - at < 8) return false;
    uint64_t size = Be32(data, at);
    size_t header = 8;
    if (size == 1) {
        if (data.size() - at < 16) return false;
        size = static_cast<uint64_t>(Be32(data, at + 8)) << 32 | Be32(data, at + 12);
        header = 16;
    } else if (size == 0) {
        size = data.size() - at;
    }
    if (size < header || size > data.size() - at) return false;
    box.type = Be32(data, at + 4);
    box.body = data.substr(at + header, static_cast<size_t>(size) - header);
    at += static_cast<size_t>(size);
    return true;
}

std::string_view Child(std::string_view body, uint32_t type) {
    size_t at = 0;
    cBox box;
    while (NextBox(body, at, box))
        if (box.type == type) return box.body;
    return {};
}

// The codec of the first sound track in the body of a "moov" box. The path through the boxes
// is fixed (trak, mdia, minf, stbl, stsd), so no input can make the walk go deep.
uint32_t MoovAudioCodec(std::string_view moov) {
    size_t at = 0;
    cBox trak;
    while (NextBox(moov, at, trak)) {
        if (trak.type != FourCc("trak")) continue;
        std::string_view mdia = Child(trak.body, FourCc("mdia"));
        std::string_view hdlr = Child(mdia, FourCc("hdlr"));
        // version and flags, pre_defined, then the handler type.
        if (hdlr.size() < 12 || Be32(hdlr, 8) != FourCc("soun")) continue;
        std::string_view stsd = Child(Child(Child(mdia, FourCc("minf")), FourCc("stbl")), FourCc("stsd"));
        // version and flags, entry count, then the first entry: its size and its format.
        if (stsd.size() < 16 || Be32(stsd, 4) == 0) continue;
        return Be32(stsd, 12);
    }
    return 0;
}

}  // namespace

std::string LowerExtension(std::string_view path) {
    const size_t dot = path.rfind('.');
    const size_t slash = path.rfind('/');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && slash > dot)) return {};
    std::string_view after = path.substr(dot + 1);
    if (after.size() > 8) return {};
    std::string lower(after);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

const char16_t* ConvertedExtension(const cConvertFormat& format) {
    return format.codec == eAudioCodec::kMp3 ? u".mp3" : u".mp4";
}

cSongPlan ConversionPlan(int32_t firmwareVersion, int32_t convertChoice) {
    if (convertChoice == kConvertLeaveOut) return {};
    if (convertChoice < 0 || convertChoice >= kConvertChoiceCount) convertChoice = kDefaultConvertChoice;
    static constexpr cConvertFormat kFormats[] = {
        {eAudioCodec::kAac, 128}, {eAudioCodec::kAac, 192}, {eAudioCodec::kAac, 256},
        {eAudioCodec::kMp3, 128}, {eAudioCodec::kMp3, 192}, {eAudioCodec::kMp3, 320},
    };
    cSongPlan plan;
    plan.action = eSongAction::kConvert;
    plan.format = kFormats[convertChoice];
    if (firmwareVersion == 0) plan.format.codec = eAudioCodec::kMp3;
    plan.extension = ConvertedExtension(plan.format);
    return plan;
}

cSongPlan PlanSong(std::string_view path, int32_t firmwareVersion, int32_t convertChoice) {
    if (const char16_t* extension = StickExtension(path, firmwareVersion)) {
        cSongPlan plan;
        plan.action = eSongAction::kCopy;
        plan.extension = extension;
        // An .m4a holds AAC or Apple Lossless alike; only the first plays.
        plan.checkCodec = std::u16string_view(extension) == u".mp4";
        return plan;
    }
    if (!Convertible(path)) return {};
    return ConversionPlan(firmwareVersion, convertChoice);
}

cSongPlan PlanByCodec(uint32_t codec, int32_t firmwareVersion, int32_t convertChoice) {
    if (codec != 0 && codec != FourCc("mp4a")) return ConversionPlan(firmwareVersion, convertChoice);
    cSongPlan plan;
    plan.action = eSongAction::kCopy;
    plan.extension = u".mp4";
    return plan;
}

uint32_t Mp4AudioCodec(std::string_view fileBytes) {
    size_t at = 0;
    cBox box;
    while (NextBox(fileBytes, at, box))
        if (box.type == FourCc("moov")) return MoovAudioCodec(box.body);
    return 0;
}

uint32_t Mp4FileAudioCodec(const std::string& nativePath) {
    constexpr uint64_t kMaxMoov = 64ull << 20;
    constexpr int kMaxTopBoxes = 4096;
    platform::iFiles& files = platform::Files();
    platform::cFileHandle file(files.Open(nativePath, platform::kOpenRead | platform::kOpenNonBlocking));
    platform::cFileStat st;
    if (!file.Valid() || files.StatOpen(file.Get(), st) != 0 || st.type != platform::eFileType::kFile)
        return 0;
    uint64_t at = 0;
    for (int boxes = 0; boxes < kMaxTopBoxes && st.size - at >= 8; ++boxes) {
        unsigned char head[16];
        const ssize_t n = files.ReadAt(file.Get(), head, sizeof head, at);
        if (n < 8) return 0;
        const std::string_view header(reinterpret_cast<const char*>(head), static_cast<size_t>(n));
        uint64_t size = Be32(header, 0);
        uint64_t headerBytes = 8;
        if (size == 1) {
            if (n < 16) return 0;
            size = static_cast<uint64_t>(Be32(header, 8)) << 32 | Be32(header, 12);
            headerBytes = 16;
        } else if (size == 0) {
            size = st.size - at;
        }
        if (size < headerBytes || size > st.size - at) return 0;
        if (Be32(header, 4) == FourCc("moov")) {
            const uint64_t bodyBytes = size - headerBytes;
            if (bodyBytes > kMaxMoov) return 0;
            std::string body(static_cast<size_t>(bodyBytes), '\0');
            size_t got = 0;
            while (got < body.size()) {
                const ssize_t r =
                    files.ReadAt(file.Get(), body.data() + got, body.size() - got, at + headerBytes + got);
                if (r <= 0) return 0;
                got += static_cast<size_t>(r);
            }
            return MoovAudioCodec(body);
        }
        at += size;
    }
    return 0;
}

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
