#include "media/Track.h"

#include <string>
#include <utility>

#include "core/FileSystem.h"
#include "core/TextBuffer.h"
#include "media/MusicFormats.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "sync/StickName.h"
#include "sync/SyncRun.h"

using namespace syncing;

namespace media {

using core::cString;
using core::cTextBuffer;

namespace {

// A file or folder name on the stick holds at most this many bytes of UTF-8: the limit of
// every file system a stick may carry (FAT's 255 UTF-16 units are never fewer).
constexpr size_t kMaxNameBytes = 255;

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// A tag that was set from the library and is not empty.
bool Has(const cString& tag) {
    return tag.Length() > 0;
}

// Bytes the character at text[i] takes in UTF-8, and how many code units it spans.
size_t Utf8Bytes(std::u16string_view text, size_t i, size_t& units) {
    char16_t c = text[i];
    units = 1;
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
        units = 2;
        return 4;
    }
    return 3;  // a lone surrogate is written as U+FFFD
}

// text cut to at most maxBytes of UTF-8, never inside a surrogate pair.
void CutToBytes(std::u16string& text, size_t maxBytes) {
    size_t bytes = 0;
    for (size_t i = 0; i < text.size();) {
        size_t units;
        size_t n = Utf8Bytes(text, i, units);
        if (bytes + n > maxBytes) {
            text.resize(i);
            return;
        }
        bytes += n;
        i += units;
    }
}

// A folder or file name that the stick's file system takes as itself: never empty, never "."
// or ".." (a folder named after an artist ".." would put files outside PSP/MUSIC).
std::u16string SafeName(std::u16string name) {
    if (name.empty()) return u"_";
    if (name.find_first_not_of(u'.') == std::u16string::npos) name.assign(name.size(), u'_');
    return name;
}

// Text 197 or 198, filtered like a tag: a translation is outside data as well.
std::u16string FallbackWord(unsigned id) {
    cTextBuffer word(32);
    word.LoadString(id);
    return MakeStickName(word.View());
}

}  // namespace

const char16_t* cTrack::GetSource() {
    if (!m_source.Text()) m_source.Set(u"");
    return m_source.Text();
}

void cTrack::SetLocation(std::string_view location) {
    m_source.Set(std::u16string_view(platform::FromUtf8(PathFromLocation(location))));
}

const char16_t* cTrack::GetDestination() {
    if (m_destination.Text()) return m_destination.Text();
    const cRunSettings defaults;
    const cRunSettings& settings = m_run ? m_run->Settings() : defaults;
    const int32_t organize = settings.organizeMusic;
    const int32_t sort = settings.sortMusic;

    // Folders by playlist (0), by album (2), else by artist.
    const cString& grouping = organize == 0 ? m_playlist : organize == 2 ? m_album : m_artist;
    std::u16string folder = Has(grouping) ? MakeStickName(grouping.View()) : FallbackWord(IDS_UNSORTED);
    CutToBytes(folder, kMaxNameBytes);

    std::u16string stem;
    if (sort == 0 || sort == 2) {
        cTextBuffer number(32);
        number.Format(u"%.3d. ", sort == 0 ? m_position : m_trackNumber);
        stem.append(number.View());
    }
    // In a playlist's folder the songs of many artists meet, so the artist goes before the title.
    if (organize == 0 && Has(m_artist)) {
        stem.append(MakeStickName(m_artist.View()));
        stem.append(u" - ");
    }
    stem.append(Has(m_title) ? MakeStickName(m_title.View()) : FallbackWord(IDS_UNTITLED));
    // A long name is shortened before its extension, which the PSP needs to play the file.
    std::u16string extension(m_extension.View());
    const size_t extensionBytes = platform::ToUtf8(extension).size();
    CutToBytes(stem, extensionBytes < kMaxNameBytes ? kMaxNameBytes - extensionBytes : 0);

    cTextBuffer path(core::kMaxPath);
    const std::u16string root = m_run ? m_run->GetDrive() : std::u16string();
    core::JoinPath(path, {root, u"PSP", u"MUSIC", StickName(SafeName(std::move(folder))),
                          StickName(SafeName(stem + extension))});
    m_destination.Set(path.View());
    return m_destination.Text();
}

cPlaylist::cPlaylist(const char* utf8Name, uint32_t kind, uint32_t count) : m_kind(kind), m_count(count) {
    if (utf8Name) m_name.Set(std::u16string_view(platform::FromUtf8(utf8Name)));
}

bool cPlaylist::IsCalled(std::u16string_view name) const {
    if (m_name.Text() && m_name.View() == name) return true;
    for (const std::u16string& alias : m_aliases)
        if (alias == name) return true;
    return false;
}

}  // namespace media
