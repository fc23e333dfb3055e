/*
 * Formats printf-style UTF-16 text and keeps it in buffers of fixed capacity that cut what does
 * not fit. FormatInto walks the format, collects each directive and passes it with the next
 * argument to the text, character or number helper; arguments carry their own kind, so the value
 * is converted to suit the directive. FormatList builds the whole result in a separate string
 * before copying it into the buffer. Strings asked for by id come from the installed language
 * lookup first and from the built-in resources second. A buffer of capacity 0 has no storage, and
 * its copying, loading and formatting methods return null.
 */
#include "core/TextBuffer.h"

#include <locale.h>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "core/String.h"
#include "platform/Text.h"
#include "resources/StringTable.h"

namespace core {

// An unset string formats as empty text, not as "(null)". The argument only borrows the pointer,
// so v must stay alive and unchanged until the formatting is done.
cFormatArg::cFormatArg(const cString& v) : kind(kText), text(v.TextOrEmpty()) {}
cFormatArg::cFormatArg(const cTextBuffer& v) : kind(kText), text(v.TextOrEmpty()) {}

namespace {

// Atomic because SetLanguageStrings may replace the lookup while another thread is in LoadString.
// Null means that only the built-in strings are used.
std::atomic<StringLookup> g_languageStrings{nullptr};

// One parsed "%" directive. -1 means that the width or precision was not given, which differs from
// 0: "%.0s" prints no characters, "%s" prints them all.
struct cDirective {
    std::string flags;
    int width = -1;
    int precision = -1;
    char conversion = 0;
};

// Pads text to the directive's width (left- or right-aligned).
void AppendPadded(std::u16string& out, std::u16string_view text, const cDirective& directive) {
    const bool left = directive.flags.find('-') != std::string::npos;
    // Width 5 and "abc" give 2 spaces; a text as long as the width or longer gets none and is not
    // cut. The comparison comes before the subtraction, which would wrap for a longer text.
    size_t pad = directive.width > 0 && static_cast<size_t>(directive.width) > text.size()
                     ? directive.width - text.size()
                     : 0;
    if (!left) out.append(pad, u' ');
    out.append(text);
    if (left) out.append(pad, u' ');
}

std::u16string Widen(const char* ascii) {
    std::u16string s;
    while (*ascii) s.push_back(static_cast<unsigned char>(*ascii++));
    return s;
}

// Numbers go through snprintf with a narrow copy of the conversion, which is ASCII only.
void AppendNumber(std::u16string& out, const cDirective& directive, const cFormatArg* arg) {
    if (!arg) return;  // a missing argument formats as nothing
    char conv = directive.conversion;
    // The directive is put together again for snprintf: flags "0", width 8 and conversion x become
    // "%08llx".
    std::string fmt = "%" + directive.flags;
    if (directive.width >= 0) fmt += std::to_string(directive.width);
    if (directive.precision >= 0) fmt += "." + std::to_string(directive.precision);
    char buf[512];
    const bool isFloat = std::strchr("fFeEgGaA", conv) != nullptr;
    if (isFloat) {
        double v = 0;
        if (arg) {
            switch (arg->kind) {
                case cFormatArg::kDouble:
                    v = arg->d;
                    break;
                case cFormatArg::kSigned:
                    v = static_cast<double>(arg->s);
                    break;
                case cFormatArg::kUnsigned:
                    v = static_cast<double>(arg->u);
                    break;
                case cFormatArg::kChar:
                    v = arg->c;
                    break;
                case cFormatArg::kText:
                    v = 0;
                    break;
            }
        }
        fmt += conv;
        std::snprintf(buf, sizeof buf, fmt.c_str(), v);
    } else {
        long long sv = 0;
        unsigned long long uv = 0;
        if (arg) {
            switch (arg->kind) {
                case cFormatArg::kSigned:
                    // Both forms are filled because the conversion picks one later: -1 prints as
                    // "-1" with %d and as ffffffffffffffff with %x.
                    sv = arg->s, uv = static_cast<unsigned long long>(arg->s);
                    break;
                case cFormatArg::kUnsigned:
                    uv = arg->u, sv = static_cast<long long>(arg->u);
                    break;
                case cFormatArg::kDouble:
                    // A double given to an integer conversion loses its fraction, so 2.9 prints as
                    // 2.
                    sv = static_cast<long long>(arg->d), uv = static_cast<unsigned long long>(sv);
                    break;
                case cFormatArg::kChar:
                    sv = arg->c, uv = arg->c;
                    break;
                case cFormatArg::kText:
                    break;
            }
        }
        // The value passed below is a long long or unsigned long long, so the length must be "ll"
        // whatever modifier the caller's format had.
        fmt += "ll";
        fmt += conv;
        if (conv == 'd' || conv == 'i')
            std::snprintf(buf, sizeof buf, fmt.c_str(), sv);
        else
            std::snprintf(buf, sizeof buf, fmt.c_str(), uv);
    }
    out += Widen(buf);
}

void AppendText(std::u16string& out, const cDirective& directive, const cFormatArg* arg) {
    std::u16string_view text;
    std::u16string number;
    if (arg) {
        if (arg->kind == cFormatArg::kText) {
            // A null pointer shows as "(null)"; a missing argument leaves the text empty, so only
            // the padding is written.
            text = arg->text ? std::u16string_view(arg->text) : std::u16string_view(u"(null)");
        } else if (arg->kind == cFormatArg::kChar) {
            number.assign(1, arg->c);
            text = number;
        } else {
            // A number given to %s is first written without width or precision, because those
            // belong to the finished text: "%5s" with 42 gives three spaces and "42".
            cDirective plain;
            plain.conversion =
                arg->kind == cFormatArg::kDouble ? 'g' : (arg->kind == cFormatArg::kUnsigned ? 'u' : 'd');
            AppendNumber(number, plain, arg);
            text = number;
        }
    }
    // Precision is the largest number of characters taken, so "%.3s" with "abcdef" gives "abc".
    // The cut comes before the padding, which then counts only what is left.
    if (directive.precision >= 0 && text.size() > static_cast<size_t>(directive.precision))
        text = text.substr(0, directive.precision);
    AppendPadded(out, text, directive);
}

void AppendChar(std::u16string& out, const cDirective& directive, const cFormatArg* arg) {
    char16_t c = 0;
    if (arg) {
        switch (arg->kind) {
            case cFormatArg::kChar:
                c = arg->c;
                break;
            case cFormatArg::kSigned:
                c = static_cast<char16_t>(arg->s);
                break;
            case cFormatArg::kUnsigned:
                c = static_cast<char16_t>(arg->u);
                break;
            case cFormatArg::kText:
                c = arg->text ? arg->text[0] : 0;
                break;
            case cFormatArg::kDouble:
                break;
        }
    }
    std::u16string one;
    // A zero character adds nothing, since inside the result it would end the text early for
    // whoever reads up to the terminator. The width is still padded.
    if (c) one.assign(1, c);
    AppendPadded(out, one, directive);
}

}  // namespace

void FormatInto(std::u16string& out, std::u16string_view format, const cFormatArg* args, size_t count) {
    size_t next = 0;
    // Hands out the arguments in order and null once they run out, so a format with too many
    // directives does not read past the list.
    auto take = [&]() -> const cFormatArg* { return next < count ? &args[next++] : nullptr; };
    for (size_t i = 0; i < format.size(); ++i) {
        char16_t ch = format[i];
        if (ch != u'%') {
            out.push_back(ch);
            continue;
        }
        size_t start = i++;
        cDirective directive;
        while (i < format.size() &&
               std::u16string_view(u"-+ #0").find(format[i]) != std::u16string_view::npos)
            directive.flags.push_back(static_cast<char>(format[i++]));
        auto readNumber = [&](int& into) {
            if (i < format.size() && format[i] == u'*') {
                const cFormatArg* a = take();
                // Only a signed argument can supply a "*"; a missing one or one of another kind
                // counts as 0.
                into = a && a->kind == cFormatArg::kSigned ? static_cast<int>(a->s) : 0;
                // A negative width means left alignment: "%*d" with -5 and 42 becomes "%-5lld" and
                // gives "42" and three spaces.
                if (into < 0) {
                    directive.flags.push_back('-');
                    into = -into;
                }
                ++i;
                return;
            }
            while (i < format.size() && format[i] >= u'0' && format[i] <= u'9') {
                // The first digit replaces the -1 that stands for "not given"; without digits that
                // mark stays.
                if (into < 0) into = 0;
                // Further digits are skipped once the value reaches 10000, so it ends at 99999 at
                // most and cannot overflow an int.
                if (into < 10000) into = into * 10 + (format[i] - u'0');
                ++i;
            }
        };
        readNumber(directive.width);
        if (i < format.size() && format[i] == u'.') {
            ++i;
            // A "." without digits means precision 0, as in printf.
            directive.precision = 0;
            readNumber(directive.precision);
        }
        // Limits the padding or digits that a single directive can ask for.
        if (directive.width > 4096) directive.width = 4096;
        if (directive.precision > 4096) directive.precision = 4096;
        // Length modifiers carry no meaning here: arguments know their own size.
        while (i < format.size() &&
               std::u16string_view(u"hlLjztI").find(format[i]) != std::u16string_view::npos) {
            // "I64" has to be skipped as one unit, or the 6 would be taken for the conversion. The
            // step of 2 here and the one below pass all three characters.
            if (format[i] == u'I' && i + 2 < format.size() && format[i + 1] == u'6' && format[i + 2] == u'4')
                i += 2;
            ++i;
        }
        if (i >= format.size()) {
            out.append(format.substr(start));  // a lone "%" at the end stays as it is
            break;
        }
        char16_t conv = format[i];
        directive.conversion = static_cast<char>(conv);
        switch (conv) {
            // "%%" takes no argument, so the following directive still gets its own.
            case u'%':
                out.push_back(u'%');
                break;
            case u's':
            case u'S':
                AppendText(out, directive, take());
                break;
            case u'c':
            case u'C':
                AppendChar(out, directive, take());
                break;
            case u'd':
            case u'i':
            case u'u':
            case u'x':
            case u'X':
            case u'o':
            case u'f':
            case u'F':
            case u'e':
            case u'E':
            case u'g':
            case u'G':
            case u'a':
            case u'A':
                AppendNumber(out, directive, take());
                break;
            default:
                // No argument is taken for an unknown conversion: in "%y %d" the text "%y" stays
                // and %d gets the first argument.
                out.append(format.substr(start, i - start + 1));
                break;  // unknown: kept literally
        }
    }
}

cTextBuffer::cTextBuffer(uint32_t capacity) {
    Resize(capacity);
}

cTextBuffer::~cTextBuffer() {
    delete[] m_text;
}

// Drops the old text instead of carrying it over. Capacity counts characters without the
// terminator, and 0 leaves m_text null, the state the other methods test for.
void cTextBuffer::Resize(uint32_t capacity) {
    delete[] m_text;
    m_text = nullptr;
    m_capacity = capacity;
    if (capacity) {
        // Widened before adding 1, so the largest uint32_t capacity does not wrap to 0.
        m_text = new char16_t[static_cast<size_t>(capacity) + 1];
        m_text[0] = 0;
    }
}

uint32_t cTextBuffer::Length() const {
    return static_cast<uint32_t>(platform::TextLength(m_text));
}

const char16_t* cTextBuffer::Copy(const char16_t* text) {
    if (!m_text) return nullptr;
    return Copy(text ? std::u16string_view(text) : std::u16string_view());
}

const char16_t* cTextBuffer::Copy(std::u16string_view text) {
    if (!m_text) return nullptr;
    size_t n = text.size() < m_capacity ? text.size() : m_capacity;
    // memmove because text may be a piece of this very buffer. What exceeds the capacity is cut:
    // capacity 5 keeps "abcde" of "abcdefg".
    std::memmove(m_text, text.data(), n * sizeof(char16_t));
    m_text[n] = 0;
    return m_text;
}

const char16_t* cTextBuffer::Append(const char16_t* text) {
    return Append(text ? std::u16string_view(text) : std::u16string_view());
}

const char16_t* cTextBuffer::Append(std::u16string_view text) {
    if (!m_text) return nullptr;
    uint32_t len = Length();
    // Room excludes the terminator's place: with capacity 8 and "abcde" stored, 3 characters fit,
    // so appending "wxyz" gives "abcdewxy".
    size_t room = m_capacity - len;
    size_t n = text.size() < room ? text.size() : room;
    std::memmove(m_text + len, text.data(), n * sizeof(char16_t));
    m_text[len + n] = 0;
    return m_text;
}

const char16_t* cTextBuffer::Append(const cString& text) {
    return Append(text.View());
}
const char16_t* cTextBuffer::Append(const cTextBuffer& text) {
    // Works from a separate copy, so the source does not change while the buffer is being
    // extended.
    if (&text == this) {
        std::u16string copy(text.View());
        return Append(std::u16string_view(copy));
    }
    return Append(text.View());
}

const char16_t* cTextBuffer::LoadString(unsigned id) {
    if (!m_text) return nullptr;
    // Cleared first, so a failed load leaves empty text behind and not the previous one.
    m_text[0] = 0;
    // Below 2 the unsigned subtraction capacity - 2 further down would wrap and the cut would not
    // happen.
    if (id == 0 || m_capacity < 2) return nullptr;
    const char16_t* found = nullptr;
    if (StringLookup lookup = g_languageStrings.load()) found = lookup(id);
    // An entry that is missing or empty in the language falls back to the built-in string.
    if (!found || !*found) found = resources::FindString(id);
    if (!found || !*found) return nullptr;
    // The lookup is given room for capacity - 1 characters with its terminator, so the text
    // keeps one spare zero behind it.
    std::u16string_view text(found);
    // Capacity 10 keeps at most 8 characters; the terminator then sits at index 8 and the spare
    // zero at index 9.
    if (text.size() > m_capacity - 2) text = text.substr(0, m_capacity - 2);
    Copy(text);
    m_text[text.size() + 1] = 0;
    return m_text;
}

const char16_t* cTextBuffer::FormatList(const char16_t* format, const cFormatArg* args, size_t count) {
    if (!m_text) return nullptr;
    // Since the result is built apart from the buffer, the format and the arguments may point into
    // this buffer's own text.
    std::u16string out;
    if (format) FormatInto(out, format, args, count);
    return Copy(std::u16string_view(out));
}

const char16_t* cTextBuffer::FormatStringList(unsigned id, const cFormatArg* args, size_t count) {
    if (!m_text) return nullptr;
    // With 256 here, LoadString keeps at most 254 characters of the format; a longer one is cut
    // before formatting.
    cTextBuffer format(256);
    if (!format.LoadString(id)) {
        // An unknown id gives empty text, not null; null is returned only when the buffer has no
        // storage.
        m_text[0] = 0;
        return m_text;
    }
    return FormatList(format.Text(), args, count);
}

const char16_t* cTextBuffer::FormatTime(unsigned id, int64_t seconds) {
    if (!m_text) return nullptr;
    cTextBuffer format(256);
    if (!format.LoadString(id)) {
        m_text[0] = 0;
        return m_text;
    }
    return FormatTimeWith(format.Text(), seconds);
}

const char16_t* cTextBuffer::FormatTimeWith(const char16_t* format, int64_t seconds) {
    if (!m_text) return nullptr;
    m_text[0] = 0;
    if (!format || !*format) return m_text;
    time_t t = static_cast<time_t>(seconds);
    struct tm local {};
    // Fails when the year cannot be represented, and the text then stays empty.
    if (!localtime_r(&t, &local)) return m_text;
    // The user's locale for month and day names, without touching the process locale.
    locale_t loc = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    // The first call fails when the environment names a locale that is not installed; "C" then
    // supplies English names.
    if (!loc) loc = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    std::string narrow = platform::ToUtf8(format);
    char out[1024];
    // strftime_l returns 0 when the result does not fit and leaves the array's contents undefined,
    // so only the first n bytes are used and such a result becomes empty text.
    size_t n = loc ? strftime_l(out, sizeof out, narrow.c_str(), &local, loc) : 0;
    if (loc) freelocale(loc);
    out[n] = 0;
    return Copy(std::u16string_view(platform::FromUtf8(std::string_view(out, n))));
}

const char16_t* cTextBuffer::SetInt(int n) {
    return Format(u"%d", n);
}

void cTextBuffer::ToLower() {
    if (!m_text) return;
    // Only ASCII letters change ('A' is 65 and becomes 97); accented and other letters stay as
    // they are.
    for (uint32_t i = 0; i < m_capacity && m_text[i]; ++i)
        if (m_text[i] >= u'A' && m_text[i] <= u'Z') m_text[i] = static_cast<char16_t>(m_text[i] + 32);
}

bool cTextBuffer::Equals(const char16_t* text) const {
    // A buffer without storage equals nothing, not even the empty text.
    if (!text || !m_text) return false;
    return View() == std::u16string_view(text);
}

// The pointer that lookup returns must stay valid until LoadString has copied the text. Passing
// null goes back to the built-in strings.
void SetLanguageStrings(StringLookup lookup) {
    g_languageStrings.store(lookup);
}

void FormatSize(int64_t bytes, char16_t* out, size_t outCapacity) {
    // A capacity of 0 must stop here, because outCapacity - 1 below would wrap and allow the whole
    // text to be written.
    if (!out || outCapacity == 0) return;
    std::u16string text = FormatSize(bytes);
    size_t n = text.size() < outCapacity - 1 ? text.size() : outCapacity - 1;
    std::memcpy(out, text.data(), n * sizeof(char16_t));
    out[n] = 0;
}

std::u16string FormatSize(int64_t bytes) {
    double x = static_cast<double>(bytes);
    const char16_t* unit;
    if (x <= 0) {
        unit = u"?";
    } else if (x <= 1024.0) {
        unit = u"b";
    } else if (x <= 1048576.0) {
        unit = u"KB", x /= 1024.0;
    } else if (x <= 1073741824.0) {
        unit = u"MB", x /= 1048576.0;
    } else if (x <= 1099511627776.0) {
        unit = u"GB", x /= 1073741824.0;
    } else {
        unit = u"TB", x /= 1099511627776.0;
    }
    cTextBuffer buffer(32);
    buffer.Format(u"%.1f %s", x, unit);
    return std::u16string(buffer.View());
}

}  // namespace core
