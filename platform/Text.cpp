#include "platform/Text.h"

#include <cstdint>
#include <cstring>

namespace platform {
namespace {

// Decodes one code point at s[i]; returns false for an invalid sequence (overlong forms,
// surrogates and values above U+10FFFF included) and advances i past what was consumed.
bool DecodeOne(std::string_view s, size_t& i, char32_t& cp) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        cp = b0;
        ++i;
        return true;
    }
    int extra;
    char32_t min;
    // min is the smallest value that needs this many bytes. It exposes overlong forms: C0 80
    // decodes to 0, which is below 0x80, and is refused at the end.
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        // A stray continuation byte, or one that can start no sequence, is consumed alone so that
        // the caller's loop moves on.
        ++i;
        return false;
    }
    size_t j = i + 1;
    for (int k = 0; k < extra; ++k, ++j) {
        if (j >= s.size() || (static_cast<unsigned char>(s[j]) & 0xC0) != 0x80) {
            // The byte that broke the sequence is left for the next call: E2 82 41 gives one
            // failure and then the letter A.
            i = j;
            return false;
        }
        // Each byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (static_cast<unsigned char>(s[j]) & 0x3F);
    }
    i = j;
    return cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
}

void AppendUtf16(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000) {
        // U+1F600 leaves 0xF600 here; its upper bits, 0x3D, give 0xD83D and its lower ten, 0x200,
        // give 0xDE00.
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

}  // namespace

bool Utf8ToUtf16(std::string_view utf8, std::u16string& out) {
    out.clear();
    // No sequence yields more UTF-16 units than it has bytes, so this one reservation is enough.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp;
        if (!DecodeOne(utf8, i, cp)) {
            // Drops what was converted so far, so that a failure leaves no partial text behind.
            out.clear();
            return false;
        }
        AppendUtf16(out, cp);
    }
    return true;
}

std::u16string FromUtf8(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp;
        // One U+FFFD stands for everything DecodeOne consumed, not one for each byte.
        AppendUtf16(out, DecodeOne(utf8, i, cp) ? cp : 0xFFFD);
    }
    return out;
}

namespace {

bool IsRawByte(char16_t c) {
    return c >= 0xDC80 && c <= 0xDCFF;
}
bool IsHigh(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLow(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// UTF-8 of text in one pass, written straight into a string of the largest size it can take
// (three bytes per unit) and cut to what it took. A lone surrogate is U+FFFD, except, with
// rawBytes, one of U+DC80..U+DCFF, which is the byte it carries.
std::string EncodeUtf8(std::u16string_view text, bool rawBytes) {
    std::string out(text.size() * 3, '\0');
    char* o = out.data();
    for (size_t i = 0; i < text.size(); ++i) {
        // Paths are mostly ASCII: four units at a time while they are.
        while (i + 4 <= text.size()) {
            uint64_t units;
            std::memcpy(&units, text.data() + i, sizeof units);
            if (units & 0xFF80FF80FF80FF80ull) break;
            for (int k = 0; k < 4; ++k) o[k] = static_cast<char>(text[i + k]);
            o += 4;
            i += 4;
        }
        if (i == text.size()) break;
        char32_t cp = text[i];
        if (cp < 0x80) {
            *o++ = static_cast<char>(cp);
            continue;
        }
        if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (rawBytes && IsRawByte(text[i])) {
            *o++ = static_cast<char>(cp - 0xDC00);
            continue;
        } else if (IsHigh(text[i]) || IsLow(text[i])) {
            cp = 0xFFFD;
        }
        if (cp < 0x800) {
            *o++ = static_cast<char>(0xC0 | (cp >> 6));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            *o++ = static_cast<char>(0xE0 | (cp >> 12));
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {  // two units in, four bytes out
            *o++ = static_cast<char>(0xF0 | (cp >> 18));
            *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

}  // namespace

std::string ToUtf8(std::u16string_view text) {
    return EncodeUtf8(text, false);
}

std::u16string FromNativeName(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            out.push_back(static_cast<char16_t>(bytes[i++]));
            continue;
        }
        size_t start = i;
        char32_t cp;
        if (DecodeOne(bytes, i, cp)) {
            AppendUtf16(out, cp);
            continue;
        }
        // Every byte of the bad sequence is carried on its own, so nothing is lost.
        for (size_t k = start; k < i; ++k)
            out.push_back(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[k])));
    }
    return out;
}

std::string ToNativeName(std::u16string_view text) {
    return EncodeUtf8(text, true);
}

bool HasRawBytes(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) {
            ++i;
            continue;
        }
        if (IsRawByte(text[i])) return true;
    }
    return false;
}

std::u16string WithoutRawBytes(std::u16string_view text) {
    std::u16string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        if (IsHigh(out[i]) && i + 1 < out.size() && IsLow(out[i + 1])) {
            ++i;
            continue;
        }
        // One unit replaces one unit, so the length and all positions stay the same.
        if (IsRawByte(out[i])) out[i] = 0xFFFD;
    }
    return out;
}

std::string_view CutUtf8(std::string_view text, size_t limit) {
    if (text.size() <= limit) return text;
    size_t n = limit;
    for (int back = 0; back < 3 && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80; ++back) --n;
    return text.substr(0, n);
}

size_t TextLength(const char16_t* text) {
    // Null counts as empty text. The result is in UTF-16 units, so a surrogate pair counts as 2.
    if (!text) return 0;
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

}  // namespace platform
