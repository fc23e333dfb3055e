/*
 * Turns raw values from a music player's library into bounded ones that fit a track, and reports a
 * library that cannot be used. A bad number becomes 0 and a bad location gives false with an empty
 * path, so one damaged entry need not end the read. The budget is the only state kept between
 * calls, so one object has to serve a whole source.
 */
#include "media/PlayerEntries.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "core/Log.h"
#include "core/TextBuffer.h"
#include "media/MusicFormats.h"
#include "platform/Text.h"
#include "resources/StringIds.h"

namespace media {

std::u16string PlayerText(std::string_view utf8) {
    utf8 = platform::CutUtf8(utf8, kPlayerTextLimit);
    // Most tags are plain ASCII, which needs no decoding.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::u16string(utf8.begin(), utf8.end());
    return platform::FromUtf8(utf8);
}

int32_t PlayerTrackNumber(int64_t number) {
    // The players write -1 or 0 for "no number".
    return number > 0 && number <= std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(number) : 0;
}

int32_t PlayerTrackNumber(std::string_view decimal) {
    int64_t number = 0;
    auto [end, error] = std::from_chars(decimal.data(), decimal.data() + decimal.size(), number);
    // The whole text must be digits, with at most a leading minus: "7" gives 7, but "3/12" stops
    // at the slash and gives 0.
    if (error != std::errc() || end != decimal.data() + decimal.size()) return 0;
    return PlayerTrackNumber(number);
}

bool LocalFilePath(std::string_view location, std::string& path) {
    path.clear();
    if (!location.starts_with("file:///") && !location.starts_with("file://localhost/")) return false;
    // A location this long is damage; undoing its escapes could only make it shorter than it
    // is, never short enough to be worth the copy.
    if (location.size() > 3 * kPlayerPathLimit) return false;
    path = PathFromLocation(location);
    // Checked again once decoded: 5000 unescaped characters pass the 12288-byte bound above yet
    // exceed 4096.
    if (path.empty() || path.front() != '/' || path.size() > kPlayerPathLimit) {
        path.clear();
        return false;
    }
    return true;
}

bool cSourceBudget::Take(const cSourceTrack& track) {
    // The texts are UTF-16, two bytes a unit, while the path is counted in single bytes.
    return Take(sizeof track + track.path.size() +
                2 * (track.title.size() + track.artist.size() + track.album.size()));
}

bool cSourceBudget::Take(size_t bytes) {
    // A refused amount stays counted, as nothing is ever subtracted.
    m_used += bytes;
    return m_used <= kPlayerSourceBytes;
}

void FailSource(cSourceRead& result, const char16_t* player, unsigned why, std::string_view detail) {
    result.read = false;
    // Playlists gathered before the failure go too, so no partial library is handed on.
    result.playlists.clear();
    core::cTextBuffer text(512);
    std::u16string detailText = platform::FromUtf8(detail);
    if (why == IDS_SOURCE_UNREADABLE_FMT)
        text.FormatString(why, detailText);
    else
        text.LoadString(why);
    result.why = std::u16string(text.View());
    core::LogAlways(std::u16string(player) + u" library not read: " +
                    platform::WithoutRawBytes(platform::FromNativeName(result.path)) + u": " +
                    (detailText.empty() ? result.why : detailText));
}

}  // namespace media
