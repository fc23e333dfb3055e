// Conversion between the program's UTF-16 text and the UTF-8 of file names, the environment
// and UTF-8 files. The one place where text changes encoding.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Strict conversion: false (and an empty result) when the bytes are not valid UTF-8.
bool Utf8ToUtf16(std::string_view utf8, std::u16string& out);

// Lenient conversion: every invalid sequence becomes U+FFFD.
std::u16string FromUtf8(std::string_view utf8);

// Unpaired surrogates become U+FFFD.
std::string ToUtf8(std::u16string_view text);

// File names: the kernel takes any bytes but "/" and NUL, so a name read from a folder must come
// back to the very same bytes. Bytes that are not part of valid UTF-8 are carried as the lone
// surrogates U+DC80..U+DCFF (one per byte) and turned back into those bytes by ToNativeName;
// any other lone surrogate becomes U+FFFD.
std::u16string FromNativeName(std::string_view bytes);
std::string ToNativeName(std::u16string_view text);
// True when text carries raw bytes of a name that is not UTF-8.
bool HasRawBytes(std::u16string_view text);
// text with every carried raw byte replaced by U+FFFD: the form written where names must be
// valid UTF-8 (the stick, the settings, the terminal).
std::u16string WithoutRawBytes(std::u16string_view text);

// At most limit bytes of UTF-8 text. A cut that would split a character leaves that whole
// character out (up to three bytes back), so a cut text ends one character early instead of in
// a broken one.
std::string_view CutUtf8(std::string_view text, size_t limit);

// Length of a zero-terminated UTF-16 text; 0 for null.
size_t TextLength(const char16_t* text);

}  // namespace platform
