#include "media/Music.h"

#include <algorithm>
#include <iterator>

#include "core/Config.h"
#include "core/FileSystem.h"
#include "media/ITunesLibrary.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "sync/SyncManager.h"

using core::cConfig;
using core::cString;
using core::cTextBuffer;

namespace {

// The code points whose Unicode general category is a letter (L), a mark (M) or a number (N),
// as ranges (Unicode 14). Marks count because they are parts of words: accents written as
// combining characters (libraries made on a Mac hold names in decomposed form) and the vowel
// signs of Indic scripts. Unassigned code points between two ranges are folded into them to
// keep the table short.
struct CodePointRange {
    char32_t first;
    char32_t last;
};
constexpr CodePointRange kNameLetters[] = {
    {0x0030, 0x0039},   {0x0041, 0x005A},   {0x0061, 0x007A},   {0x00AA, 0x00AA},   {0x00B2, 0x00B3},
    {0x00B5, 0x00B5},   {0x00B9, 0x00BA},   {0x00BC, 0x00BE},   {0x00C0, 0x00D6},   {0x00D8, 0x00F6},
    {0x00F8, 0x02C1},   {0x02C6, 0x02D1},   {0x02E0, 0x02E4},   {0x02EC, 0x02EC},   {0x02EE, 0x02EE},
    {0x0300, 0x0374},   {0x0376, 0x037D},   {0x037F, 0x037F},   {0x0386, 0x0386},   {0x0388, 0x03F5},
    {0x03F7, 0x0481},   {0x0483, 0x0559},   {0x0560, 0x0588},   {0x0591, 0x05BD},   {0x05BF, 0x05BF},
    {0x05C1, 0x05C2},   {0x05C4, 0x05C5},   {0x05C7, 0x05F2},   {0x0610, 0x061A},   {0x0620, 0x0669},
    {0x066E, 0x06D3},   {0x06D5, 0x06DC},   {0x06DF, 0x06E8},   {0x06EA, 0x06FC},   {0x06FF, 0x06FF},
    {0x0710, 0x07F5},   {0x07FA, 0x07FD},   {0x0800, 0x082D},   {0x0840, 0x085B},   {0x0860, 0x0887},
    {0x0889, 0x088E},   {0x0898, 0x08E1},   {0x08E3, 0x0963},   {0x0966, 0x096F},   {0x0971, 0x09F1},
    {0x09F4, 0x09F9},   {0x09FC, 0x09FC},   {0x09FE, 0x0A75},   {0x0A81, 0x0AEF},   {0x0AF9, 0x0B6F},
    {0x0B71, 0x0BF2},   {0x0C00, 0x0C6F},   {0x0C78, 0x0C7E},   {0x0C80, 0x0C83},   {0x0C85, 0x0D4E},
    {0x0D54, 0x0D78},   {0x0D7A, 0x0DF3},   {0x0E01, 0x0E3A},   {0x0E40, 0x0E4E},   {0x0E50, 0x0E59},
    {0x0E81, 0x0F00},   {0x0F18, 0x0F19},   {0x0F20, 0x0F33},   {0x0F35, 0x0F35},   {0x0F37, 0x0F37},
    {0x0F39, 0x0F39},   {0x0F3E, 0x0F84},   {0x0F86, 0x0FBC},   {0x0FC6, 0x0FC6},   {0x1000, 0x1049},
    {0x1050, 0x109D},   {0x10A0, 0x10FA},   {0x10FC, 0x135F},   {0x1369, 0x138F},   {0x13A0, 0x13FD},
    {0x1401, 0x166C},   {0x166F, 0x167F},   {0x1681, 0x169A},   {0x16A0, 0x16EA},   {0x16EE, 0x1734},
    {0x1740, 0x17D3},   {0x17D7, 0x17D7},   {0x17DC, 0x17F9},   {0x180B, 0x180D},   {0x180F, 0x193B},
    {0x1946, 0x19DA},   {0x1A00, 0x1A1B},   {0x1A20, 0x1A99},   {0x1AA7, 0x1AA7},   {0x1AB0, 0x1B59},
    {0x1B6B, 0x1B73},   {0x1B80, 0x1BF3},   {0x1C00, 0x1C37},   {0x1C40, 0x1C7D},   {0x1C80, 0x1CBF},
    {0x1CD0, 0x1CD2},   {0x1CD4, 0x1FBC},   {0x1FBE, 0x1FBE},   {0x1FC2, 0x1FCC},   {0x1FD0, 0x1FDB},
    {0x1FE0, 0x1FEC},   {0x1FF2, 0x1FFC},   {0x2070, 0x2079},   {0x207F, 0x2089},   {0x2090, 0x209C},
    {0x20D0, 0x20F0},   {0x2102, 0x2102},   {0x2107, 0x2107},   {0x210A, 0x2113},   {0x2115, 0x2115},
    {0x2119, 0x211D},   {0x2124, 0x2124},   {0x2126, 0x2126},   {0x2128, 0x2128},   {0x212A, 0x212D},
    {0x212F, 0x2139},   {0x213C, 0x213F},   {0x2145, 0x2149},   {0x214E, 0x214E},   {0x2150, 0x2189},
    {0x2460, 0x249B},   {0x24EA, 0x24FF},   {0x2776, 0x2793},   {0x2C00, 0x2CE4},   {0x2CEB, 0x2CF3},
    {0x2CFD, 0x2CFD},   {0x2D00, 0x2D6F},   {0x2D7F, 0x2DFF},   {0x2E2F, 0x2E2F},   {0x3005, 0x3007},
    {0x3021, 0x302F},   {0x3031, 0x3035},   {0x3038, 0x303C},   {0x3041, 0x309A},   {0x309D, 0x309F},
    {0x30A1, 0x30FA},   {0x30FC, 0x318E},   {0x3192, 0x3195},   {0x31A0, 0x31BF},   {0x31F0, 0x31FF},
    {0x3220, 0x3229},   {0x3248, 0x324F},   {0x3251, 0x325F},   {0x3280, 0x3289},   {0x32B1, 0x32BF},
    {0x3400, 0x4DBF},   {0x4E00, 0xA48C},   {0xA4D0, 0xA4FD},   {0xA500, 0xA60C},   {0xA610, 0xA672},
    {0xA674, 0xA67D},   {0xA67F, 0xA6F1},   {0xA717, 0xA71F},   {0xA722, 0xA788},   {0xA78B, 0xA827},
    {0xA82C, 0xA835},   {0xA840, 0xA873},   {0xA880, 0xA8C5},   {0xA8D0, 0xA8F7},   {0xA8FB, 0xA8FB},
    {0xA8FD, 0xA92D},   {0xA930, 0xA953},   {0xA960, 0xA9C0},   {0xA9CF, 0xA9D9},   {0xA9E0, 0xAA59},
    {0xAA60, 0xAA76},   {0xAA7A, 0xAADD},   {0xAAE0, 0xAAEF},   {0xAAF2, 0xAB5A},   {0xAB5C, 0xAB69},
    {0xAB70, 0xABEA},   {0xABEC, 0xD7FB},   {0xF900, 0xFB28},   {0xFB2A, 0xFBB1},   {0xFBD3, 0xFD3D},
    {0xFD50, 0xFDC7},   {0xFDF0, 0xFDFB},   {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},   {0xFE70, 0xFEFC},
    {0xFF10, 0xFF19},   {0xFF21, 0xFF3A},   {0xFF41, 0xFF5A},   {0xFF66, 0xFFDC},   {0x10000, 0x100FA},
    {0x10107, 0x10133}, {0x10140, 0x10178}, {0x1018A, 0x1018B}, {0x101FD, 0x1039D}, {0x103A0, 0x103CF},
    {0x103D1, 0x10563}, {0x10570, 0x10855}, {0x10858, 0x10876}, {0x10879, 0x1091B}, {0x10920, 0x10939},
    {0x10980, 0x10A48}, {0x10A60, 0x10A7E}, {0x10A80, 0x10AC7}, {0x10AC9, 0x10AEF}, {0x10B00, 0x10B35},
    {0x10B40, 0x10B91}, {0x10BA9, 0x10EAC}, {0x10EB0, 0x10F54}, {0x10F70, 0x10F85}, {0x10FB0, 0x11046},
    {0x11052, 0x110BA}, {0x110C2, 0x110C2}, {0x110D0, 0x1113F}, {0x11144, 0x11173}, {0x11176, 0x111C4},
    {0x111C9, 0x111CC}, {0x111CE, 0x111DA}, {0x111DC, 0x111DC}, {0x111E1, 0x11237}, {0x1123E, 0x112A8},
    {0x112B0, 0x1144A}, {0x11450, 0x11459}, {0x1145E, 0x114C5}, {0x114C7, 0x115C0}, {0x115D8, 0x11640},
    {0x11644, 0x11659}, {0x11680, 0x116B8}, {0x116C0, 0x1173B}, {0x11740, 0x1183A}, {0x118A0, 0x11943},
    {0x11950, 0x119E1}, {0x119E3, 0x11A3E}, {0x11A47, 0x11A99}, {0x11A9D, 0x11A9D}, {0x11AB0, 0x11C40},
    {0x11C50, 0x11C6C}, {0x11C72, 0x11EF6}, {0x11FB0, 0x11FD4}, {0x12000, 0x1246E}, {0x12480, 0x12FF0},
    {0x13000, 0x1342E}, {0x14400, 0x16A69}, {0x16A70, 0x16AF4}, {0x16B00, 0x16B36}, {0x16B40, 0x16B43},
    {0x16B50, 0x16E96}, {0x16F00, 0x16FE1}, {0x16FE3, 0x1BC99}, {0x1BC9D, 0x1BC9E}, {0x1CF00, 0x1CF46},
    {0x1D165, 0x1D169}, {0x1D16D, 0x1D172}, {0x1D17B, 0x1D182}, {0x1D185, 0x1D18B}, {0x1D1AA, 0x1D1AD},
    {0x1D242, 0x1D244}, {0x1D2E0, 0x1D2F3}, {0x1D360, 0x1D6C0}, {0x1D6C2, 0x1D6DA}, {0x1D6DC, 0x1D6FA},
    {0x1D6FC, 0x1D714}, {0x1D716, 0x1D734}, {0x1D736, 0x1D74E}, {0x1D750, 0x1D76E}, {0x1D770, 0x1D788},
    {0x1D78A, 0x1D7A8}, {0x1D7AA, 0x1D7C2}, {0x1D7C4, 0x1D7FF}, {0x1DA00, 0x1DA36}, {0x1DA3B, 0x1DA6C},
    {0x1DA75, 0x1DA75}, {0x1DA84, 0x1DA84}, {0x1DA9B, 0x1E14E}, {0x1E290, 0x1E2F9}, {0x1E7E0, 0x1E959},
    {0x1EC71, 0x1ECAB}, {0x1ECAD, 0x1ECAF}, {0x1ECB1, 0x1ED2D}, {0x1ED2F, 0x1EEBB}, {0x1F100, 0x1F10C},
    {0x1FBF0, 0x3134A}, {0xE0100, 0xE01EF},
};

constexpr char16_t kStickPunctuation[] = u" !#$%&'()+,-.;=@[]^_`{}~";

// A file or folder name on the stick holds at most this many bytes of UTF-8: the limit of
// every file system a stick may carry (FAT's 255 UTF-16 units are never fewer).
constexpr size_t kMaxNameBytes = 255;

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool IsLetterMarkOrNumber(char32_t codePoint) {
    const CodePointRange* end = std::end(kNameLetters);
    const CodePointRange* after =
        std::upper_bound(std::begin(kNameLetters), end, codePoint,
                         [](char32_t c, const CodePointRange& r) { return c < r.first; });
    return after != std::begin(kNameLetters) && codePoint <= (after - 1)->last;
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

bool IsStickNameChar(char16_t character) {
    if (character < 0x80) {
        if ((character >= u'0' && character <= u'9') || (character >= u'A' && character <= u'Z') ||
            (character >= u'a' && character <= u'z'))
            return true;
        return character != 0 &&
               std::u16string_view(kStickPunctuation).find(character) != std::u16string_view::npos;
    }
    if (IsHighSurrogate(character) || IsLowSurrogate(character)) return false;
    return IsLetterMarkOrNumber(character);
}

bool IsStickNameCodePoint(char32_t codePoint) {
    if (codePoint < 0x10000) return IsStickNameChar(static_cast<char16_t>(codePoint));
    return codePoint <= 0x10FFFF && IsLetterMarkOrNumber(codePoint);
}

std::u16string MakeStickName(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size() && text[i] != 0; ++i) {
        const char16_t c = text[i];
        if (c == u'"') {
            out.push_back(u'\'');
        } else if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            char32_t codePoint =
                0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            if (IsStickNameCodePoint(codePoint)) {
                out.push_back(c);
                out.push_back(text[i + 1]);
            } else {
                out.push_back(u'_');
            }
            ++i;
        } else {
            out.push_back(IsStickNameChar(c) ? c : u'_');
        }
    }
    return out;
}

const char16_t* MakeStickName(const char16_t* text, cTextBuffer& buffer) {
    std::u16string_view view(text ? text : u"");
    if (buffer.Capacity() < view.size() || !buffer.Data())
        buffer.Resize(static_cast<uint32_t>(std::max<size_t>(view.size(), 1)));
    return buffer.Copy(std::u16string_view(MakeStickName(view)));
}

const char16_t* cTrack::GetSource() {
    if (!m_source.Text()) m_source.Set(u"");
    return m_source.Text();
}

void cTrack::SetLocation(std::string_view location) {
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
    // sequence becomes its character, and so does one that iTunes left unescaped. An escaped
    // zero byte stays as it is written, so that no path can be cut short by it; bytes that
    // are not UTF-8 become U+FFFD (no such file exists, so the copy fails and is logged).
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
    m_source.Set(std::u16string_view(platform::FromUtf8(bytes)));
}

const char16_t* cTrack::GetDestination() {
    if (m_destination.Text()) return m_destination.Text();
    cConfig* config = cConfig::Instance();
    const int32_t organize = config->GetInt(u"OrganizeMusic", core::kSectionProfile, 1);
    const int32_t sort = config->GetInt(u"SortMusic", core::kSectionProfile, 1);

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
    const std::u16string root = cSyncManager::Instance()->GetDrive();
    core::JoinPath(path, {root, u"PSP", u"MUSIC", StickName(SafeName(std::move(folder))),
                          StickName(SafeName(stem + extension))});
    m_destination.Set(path.View());
    return m_destination.Text();
}

cPlaylist::cPlaylist(const char* utf8Name, uint32_t kind, uint32_t count) : m_kind(kind), m_count(count) {
    if (utf8Name) m_name.Set(std::u16string_view(platform::FromUtf8(utf8Name)));
}

void cSyncMusic::Load() {
    SetBasePath(u"PSP/MUSIC");
    cITunesLibrary library;
    m_items.DeleteAll();
    if (cConfig::Instance()->GetBool(u"SyncDropboxes", core::kSectionProfile, true))
        AddDropbox(u"Music", u"Dropbox", 1);
    core::cLinkList chosen(true);
    LoadChosenPlaylists(chosen);
    if (chosen.First()) {
        do {
            if (auto* name = chosen.CurrentAs<cString>()) library.GetPlaylistTracks(*name, m_items);
        } while (chosen.Next());
    }
}

unsigned cSyncMusic::GetStatusTextId() {
    return IDS_SYNCING_MUSIC;
}

unsigned LoadChosenPlaylists(core::cLinkList& list) {
    cConfig* config = cConfig::Instance();
    unsigned count = 0;
    for (;; ++count) {
        cTextBuffer key(32);
        key.Format(u"Playlist_%u", count);
        std::u16string name = config->GetStringCopy(key.Text(), core::kSectionMusic, u"");
        if (name.empty()) break;
        list.Add(new cString(std::u16string_view(name)));  // the list owns its entries
    }
    return count;
}

void SaveChosenPlaylists(core::cLinkList& list) {
    cConfig* config = cConfig::Instance();
    config->ClearSection(core::kSectionMusic);
    if (!list.First()) return;
    unsigned index = 0;
    do {
        auto* name = list.CurrentAs<cString>();
        if (!name || name->Length() == 0) continue;
        cTextBuffer key(32);
        key.Format(u"Playlist_%u", index++);
        config->SetString(key.Text(), core::kSectionMusic, name->Text());
    } while (list.Next());
}
