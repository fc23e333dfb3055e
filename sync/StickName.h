// Names as they go onto the stick: the characters a name built from a tag may hold, and the
// form a name takes so that the stick's FAT file system keeps it as written.
#pragma once

#include <string>
#include <string_view>

#include "core/TextBuffer.h"

namespace syncing {

// A file or folder name as the stick's FAT file system takes it and keeps it: valid UTF-8 (raw
// bytes of a name that is not UTF-8 become U+FFFD), none of the characters FAT refuses (control
// characters and \ : * ? < > | become "_", a double quote a single one), no dots or blanks at
// its end (FAT drops them; a name of nothing else becomes "_"), at most 255 bytes with its
// extension kept.
std::u16string StickName(std::u16string_view name);

// Lower case as FAT compares names: ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic.
inline char16_t FoldChar(char16_t c) {
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return static_cast<char16_t>(c | 1);
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c & 1) ? static_cast<char16_t>(c + 1) : c;
    if (c == 0x178) return 0xFF;
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<char16_t>(c + 32);
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
    return c;
}

// The stick's file system compares names without regard to letter case: the key two names
// share when it would see them as one (each character by FoldChar).
std::u16string FoldedName(std::u16string_view name);

// path with " (n)" before the extension of its last part, the name cut to fit the stick.
std::u16string NumberedName(std::u16string_view path, int n);

// text with every character that a file name on the stick should not hold replaced: a double
// quote by an apostrophe, anything else outside IsStickNameChar by an underscore. Stops at the
// text's end or its first zero character. A surrogate pair is one character: kept when it is a
// letter or digit, else one underscore; a lone surrogate becomes an underscore.
std::u16string MakeStickName(std::u16string_view text);
// The same into buffer, which is grown to the text's length when it is smaller.
const char16_t* MakeStickName(const char16_t* text, core::cTextBuffer& buffer);

// True for a letter, a combining mark or a digit of any script (Unicode's general categories L,
// M and N, whatever the process locale) and for each of " !#$%&'()+,-.;=@[]^_`{}~".
// A surrogate code unit alone is not a character and answers false.
bool IsStickNameChar(char16_t character);
// The same test for a whole code point, planes beyond the BMP included.
bool IsStickNameCodePoint(char32_t codePoint);

}  // namespace syncing
