/*
 * Turns free text and file names into names for the stick. MakeStickName is the strict way: it
 * keeps letters, marks, numbers and a short list of punctuation, looked up in a sorted table of
 * code points, and sets no length limit. StickName is the mild way: it replaces only what FAT
 * refuses and cuts names that are too long. NumberedName adds a counter and shares the cutting
 * step, Fitted, with StickName, so the extension stays when the stem is shortened. The functions
 * keep no state between calls.
 */
#include "sync/StickName.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "platform/Text.h"

namespace syncing {

using core::cTextBuffer;

namespace {

// The most bytes of UTF-8 a name on the stick may take.
constexpr size_t kMaxNameBytes = 255;

// The limit counts bytes, not UTF-16 units: "é" is one unit but two bytes.
size_t Utf8Size(std::u16string_view text) {
    return platform::ToUtf8(text).size();
}

// Where the extension of a name begins (its size when it has none; a leading dot is no
// extension's).
size_t ExtensionStart(std::u16string_view name) {
    // "a.tar.gz" gives 5, the last dot. ".hidden" gives 7, its whole size, so the name counts as
    // all stem.
    size_t dot = name.rfind(u'.');
    return dot == 0 || dot == std::u16string_view::npos ? name.size() : dot;
}

// stem + tail within the stick's name limit: the stem is cut, never inside a surrogate pair.
std::u16string Fitted(std::u16string stem, std::u16string_view tail) {
    // The tail is never shortened. With " (2).mp3", 8 bytes, the stem may keep 247 bytes, so one
    // of 250 ASCII letters loses its last three.
    const size_t tailBytes = Utf8Size(tail);
    while (!stem.empty() && Utf8Size(stem) + tailBytes > kMaxNameBytes) {
        // A character beyond U+FFFF is two units, high half then low half. Removing only the low
        // one would leave half a character, which has no valid UTF-8 form.
        bool pair = stem.size() >= 2 && stem.back() >= 0xDC00 && stem.back() <= 0xDFFF &&
                    stem[stem.size() - 2] >= 0xD800 && stem[stem.size() - 2] <= 0xDBFF;
        stem.resize(stem.size() - (pair ? 2 : 1));
    }
    return stem + std::u16string(tail);
}

// The code points whose Unicode general category is a letter (L), a mark (M) or a number (N),
// as ranges (Unicode 14). Marks count because they are parts of words: accents written as
// combining characters (libraries made on a Mac hold names in decomposed form) and the vowel
// signs of Indic scripts. Unassigned code points between two ranges are folded into them to
// keep the table short.
struct cCodePointRange {
    // Both ends belong to the range.
    char32_t first;
    char32_t last;
};
// The ranges must stay in rising order and must not overlap, since IsLetterMarkOrNumber searches
// them by halves. As an example, "½" (U+00BD) falls in 0x00BC to 0x00BE and counts as a number,
// while "©" (U+00A9) falls in no range.
constexpr cCodePointRange kNameLetters[] = {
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

// The ASCII signs a name may hold, the blank included. Left out are the double quote, the slash,
// the backslash, the colon, the star, the question mark, the angle brackets and the bar, which FAT
// does not allow in names.
constexpr char16_t kStickPunctuation[] = u" !#$%&'()+,-.;=@[]^_`{}~";

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Finds the first range that starts after the code point; only the range before that one can hold
// it. For U+00B4 the search stops at 0x00B5, and the range before ends at 0x00B3, so the answer is
// no.
bool IsLetterMarkOrNumber(char32_t codePoint) {
    const cCodePointRange* end = std::end(kNameLetters);
    const cCodePointRange* after =
        std::upper_bound(std::begin(kNameLetters), end, codePoint,
                         [](char32_t c, const cCodePointRange& r) { return c < r.first; });
    // Below the first range, under 0x0030, there is no range before, and the first test keeps
    // after - 1 from pointing ahead of the table.
    return after != std::begin(kNameLetters) && codePoint <= (after - 1)->last;
}

}  // namespace

// ASCII is decided here without the table: digits, letters and the listed signs pass, while
// control characters and 0x7F do not.
bool IsStickNameChar(char16_t character) {
    if (character < 0x80) {
        if ((character >= u'0' && character <= u'9') || (character >= u'A' && character <= u'Z') ||
            (character >= u'a' && character <= u'z'))
            return true;
        return character != 0 &&
               std::u16string_view(kStickPunctuation).find(character) != std::u16string_view::npos;
    }
    // Half of a surrogate pair is no character by itself; whole pairs are judged by
    // IsStickNameCodePoint.
    if (IsHighSurrogate(character) || IsLowSurrogate(character)) return false;
    return IsLetterMarkOrNumber(character);
}

// Values below 0x10000 go through IsStickNameChar, so the ASCII list and the ban on lone
// surrogates hold for both functions. The cast loses nothing there. Values above 0x10FFFF, the end
// of Unicode, are refused.
bool IsStickNameCodePoint(char32_t codePoint) {
    if (codePoint < 0x10000) return IsStickNameChar(static_cast<char16_t>(codePoint));
    return codePoint <= 0x10FFFF && IsLetterMarkOrNumber(codePoint);
}

// Works on one name, not a path, as a "/" is replaced too: AC/DC: "Live" becomes AC_DC_ 'Live'. An
// empty text gives an empty name. The result never has more units than the text, which the other
// overload relies on to size its buffer.
std::u16string MakeStickName(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    // A zero unit ends the text even when the view goes on.
    for (size_t i = 0; i < text.size() && text[i] != 0; ++i) {
        const char16_t c = text[i];
        if (c == u'"') {
            out.push_back(u'\'');
        } else if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            // Each half carries 10 bits: 0xD840 and 0xDC00 give 0x10000 + (0x40 << 10) + 0 =
            // 0x20000, which the table holds, so the pair is kept.
            char32_t codePoint =
                0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            if (IsStickNameCodePoint(codePoint)) {
                out.push_back(c);
                out.push_back(text[i + 1]);
            } else {
                // One "_" stands for the whole pair: 0xD83D and 0xDE00 make U+1F600, which is in
                // no range, and give a single "_".
                out.push_back(u'_');
            }
            // The low half has been dealt with; without this step it would be read again as a lone
            // half and add another "_".
            ++i;
        } else {
            // A surrogate half without its partner also ends up here and becomes "_".
            out.push_back(IsStickNameChar(c) ? c : u'_');
        }
    }
    return out;
}

// A null text is treated as an empty one.
const char16_t* MakeStickName(const char16_t* text, cTextBuffer& buffer) {
    std::u16string_view view(text ? text : u"");
    // The buffer is sized by the input, which is enough because the result is never longer. At
    // least one unit is asked for, so an empty text does not lead to a request for zero.
    if (buffer.Capacity() < view.size() || !buffer.Data())
        buffer.Resize(static_cast<uint32_t>(std::max<size_t>(view.size(), 1)));
    return buffer.Copy(std::u16string_view(MakeStickName(view)));
}

// Expects a single name: unlike MakeStickName, it leaves a "/" as it is. Characters are replaced
// first, then the end is trimmed, then the length is checked, because the earlier steps decide
// what there is to measure.
std::u16string StickName(std::u16string_view name) {
    // A character FAT refuses in a name becomes "_", a double quote "'".
    auto refused = [](char16_t c) {
        // Control characters, those below 0x20, are refused along with the listed signs.
        return c < 0x20 || std::u16string_view(u"\\:*?<>|").find(c) != std::u16string_view::npos;
    };
    // FAT drops dots and blanks at the end of a name; without them here, the stick holds the
    // very name the next sync looks for.
    auto droppedAtEnd = [](char16_t c) { return c == u'.' || c == u' '; };
    // Most names are short and plain ASCII, with nothing to replace or drop: kept as they are.
    if (!name.empty() && name.size() <= kMaxNameBytes && !droppedAtEnd(name.back()) &&
        std::all_of(name.begin(), name.end(),
                    [&refused](char16_t c) { return c < 0x7F && c != u'"' && !refused(c); }))
        return std::u16string(name);
    // Names that get here are empty, too long, not plain ASCII, or have something to replace or
    // drop.
    std::u16string out = platform::WithoutRawBytes(name);
    // Each replacement is one unit for one unit, so the loop can work in place.
    for (char16_t& c : out) {
        if (refused(c))
            c = u'_';
        else if (c == u'"')
            c = u'\'';
    }
    while (!out.empty() && droppedAtEnd(out.back())) out.pop_back();
    // A name made only of dots and blanks, such as "...", has nothing left after the trimming, and
    // a file needs some name.
    if (out.empty()) return u"_";
    // U+FFFD takes three bytes where the raw byte took one: the name is cut to the limit
    // before its extension.
    if (Utf8Size(out) > kMaxNameBytes) {
        // For 200 times "é" and ".mp3", 404 bytes, the stem is cut to 125 letters: 250 bytes and 4
        // for the extension make 254.
        size_t dot = ExtensionStart(out);
        // From 127 bytes on (255 / 2, rounded down) the text after the last dot is not treated as
        // an extension. Kept whole, it would take up half the name or more, so the name is cut at
        // its very end instead.
        if (Utf8Size(std::u16string_view(out).substr(dot)) >= kMaxNameBytes / 2)
            dot = out.size();  // no extension
        out = Fitted(out.substr(0, dot), std::u16string_view(out).substr(dot));
    }
    return out;
}

// Folds unit by unit, so the result has the same length and each position matches the one in the
// name.
std::u16string FoldedName(std::u16string_view name) {
    std::u16string out(name);
    for (char16_t& c : out) c = FoldChar(c);
    return out;
}

// "MUSIC/song.mp3" with 2 gives "MUSIC/song (2).mp3". The byte limit is applied to the name alone;
// the folder is put back unchanged and not counted.
std::u16string NumberedName(std::u16string_view path, int n) {
    size_t slash = path.rfind(u'/');
    std::u16string_view folder =
        slash == std::u16string_view::npos ? std::u16string_view() : path.substr(0, slash + 1);
    std::u16string_view name = path.substr(folder.size());
    // Looked for in the name only, so the dot in a folder such as "Vol. 1/track" is not taken for
    // the start of an extension.
    const size_t dot = ExtensionStart(name);
    // The number belongs to the tail, which Fitted never cuts. If it were part of the stem, a long
    // name would lose it and different numbers could give the same name.
    const std::u16string tail =
        u" (" + platform::FromUtf8(std::to_string(n)) + u")" + std::u16string(name.substr(dot));
    return std::u16string(folder) + Fitted(std::u16string(name.substr(0, dot)), tail);
}

}  // namespace syncing
