// A fixed-capacity UTF-16 text buffer: every write keeps the text within the capacity and
// terminated. Messages, status lines, key names and paths are built in these.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <type_traits>

namespace core {

class cString;

// One argument of Format. Arguments carry their type, so a format that does not match
// them cannot read past what was given: a missing argument formats as nothing, a text given
// for a number formats as 0, a number given for "%s" formats as its decimal text.
struct cFormatArg {
    enum eKind : uint8_t { kSigned, kUnsigned, kDouble, kText, kChar };
    eKind kind;
    union {
        int64_t s;
        uint64_t u;
        double d;
        const char16_t* text;
        char16_t c;
    };
    cFormatArg(int v) : kind(kSigned), s(v) {}
    cFormatArg(long v) : kind(kSigned), s(v) {}
    cFormatArg(long long v) : kind(kSigned), s(v) {}
    cFormatArg(unsigned v) : kind(kUnsigned), u(v) {}
    cFormatArg(unsigned long v) : kind(kUnsigned), u(v) {}
    cFormatArg(unsigned long long v) : kind(kUnsigned), u(v) {}
    cFormatArg(bool v) : kind(kSigned), s(v) {}
    cFormatArg(double v) : kind(kDouble), d(v) {}
    cFormatArg(float v) : kind(kDouble), d(v) {}
    cFormatArg(char16_t v) : kind(kChar), c(v) {}
    cFormatArg(const char16_t* v) : kind(kText), text(v) {}
    cFormatArg(const cString& v);
    cFormatArg(const class cTextBuffer& v);
    cFormatArg(const std::u16string& v) : kind(kText), text(v.c_str()) {}
};

// Formats into out (appending) by printf's rules for UTF-16 text.
void FormatInto(std::u16string& out, std::u16string_view format, const cFormatArg* args, size_t count);

class cTextBuffer {
public:
    explicit cTextBuffer(uint32_t capacity = 0);
    ~cTextBuffer();
    cTextBuffer(const cTextBuffer&) = delete;
    cTextBuffer& operator=(const cTextBuffer&) = delete;

    void Resize(uint32_t capacity);
    uint32_t Capacity() const { return m_capacity; }
    const char16_t* Text() const { return m_text; }
    // Never null: the empty text without storage.
    const char16_t* TextOrEmpty() const { return m_text ? m_text : u""; }
    uint32_t Length() const;
    std::u16string_view View() const { return std::u16string_view(TextOrEmpty(), Length()); }
    char16_t* Data() { return m_text; }

    const char16_t* Copy(const char16_t* text);
    const char16_t* Copy(std::u16string_view text);
    const char16_t* Append(const char16_t* text);
    const char16_t* Append(std::u16string_view text);
    const char16_t* Append(const cString& text);
    const char16_t* Append(const cTextBuffer& text);

    // The string-table text of id: the language pack first, then the program's own table.
    // Null (and the empty text) when no non-empty text is found, and for id 0.
    const char16_t* LoadString(unsigned id);

    template <class... A>
    const char16_t* Format(const char16_t* format, const A&... args) {
        const cFormatArg list[] = {cFormatArg(args)..., cFormatArg(0)};
        return FormatList(format, list, sizeof...(A));
    }
    template <class... A>
    const char16_t* FormatString(unsigned id, const A&... args) {
        const cFormatArg list[] = {cFormatArg(args)..., cFormatArg(0)};
        return FormatStringList(id, list, sizeof...(A));
    }
    // strftime's conventions, in the user's locale, on the local time of seconds.
    const char16_t* FormatTime(unsigned id, int64_t seconds);
    const char16_t* FormatTimeWith(const char16_t* format, int64_t seconds);

    const char16_t* SetInt(int n);
    void ToLower();
    bool Equals(const char16_t* text) const;

    const char16_t* FormatList(const char16_t* format, const cFormatArg* args, size_t count);
    const char16_t* FormatStringList(unsigned id, const cFormatArg* args, size_t count);

private:
    uint32_t m_capacity = 0;
    char16_t* m_text = nullptr;
};

// A hook through which the language pack supplies translated string-table texts; it yields
// null for an id the pack lacks. Set by the application core; null means English only.
using StringLookup = const char16_t* (*)(unsigned id);
void SetLanguageStrings(StringLookup lookup);

// "%.1f %s": the byte count with one decimal and a unit word ("?", "b", "KB" ... "TB").
void FormatSize(int64_t bytes, char16_t* out, size_t outCapacity = 32);
std::u16string FormatSize(int64_t bytes);

}  // namespace core
