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

// Length of a zero-terminated UTF-16 text; 0 for null.
size_t TextLength(const char16_t* text);

}  // namespace platform
