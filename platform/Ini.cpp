#include "platform/Ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/Text.h"

namespace platform {
namespace {

// Files larger than this are not settings files; they read as empty and are never rewritten.
constexpr off_t kMaxIniSize = 16 * 1024 * 1024;

char16_t Fold(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    if (c >= 0x100 && c <= 0x17F && (c & 1) == 0 && c != 0x130 && c != 0x138)
        return static_cast<char16_t>(c + 1);
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<char16_t>(c + 32);
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
    return c;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// One line of the file as it stands, with its line end, so that a rewrite keeps it exactly.
struct Line {
    std::string raw;     // the bytes of the line, without the line end
    std::string ending;  // "\r\n", "\n" or "" for a last line without one
};

struct Parsed {
    bool exists = false;
    bool tooLarge = false;
    std::vector<Line> lines;
    std::string newline = "\n";
    bool bom = false;
};

Parsed Load(const std::string& path) {
    Parsed p;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return p;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return p;
    }
    p.exists = true;
    if (st.st_size > kMaxIniSize) {
        p.tooLarge = true;
        ::close(fd);
        return p;
    }
    std::string bytes;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buf, static_cast<size_t>(n));
        if (static_cast<off_t>(bytes.size()) > kMaxIniSize) {
            p.tooLarge = true;
            break;
        }
    }
    ::close(fd);
    if (p.tooLarge) return p;
    size_t pos = 0;
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        p.bom = true;
        pos = 3;
    }
    bool sawCrLf = false, sawLf = false;
    while (pos < bytes.size()) {
        size_t nl = bytes.find('\n', pos);
        Line line;
        if (nl == std::string::npos) {
            line.raw = bytes.substr(pos);
            pos = bytes.size();
        } else {
            size_t end = nl;
            if (end > pos && bytes[end - 1] == '\r') {
                --end;
                line.ending = "\r\n";
                sawCrLf = true;
            } else {
                line.ending = "\n";
                sawLf = true;
            }
            line.raw = bytes.substr(pos, end - pos);
            pos = nl + 1;
        }
        p.lines.push_back(std::move(line));
    }
    p.newline = sawCrLf && !sawLf ? "\r\n" : (sawCrLf && sawLf ? "\r\n" : "\n");
    return p;
}

// The section name when the line is a section header.
bool SectionName(const std::string& raw, std::u16string& name) {
    std::string_view s = Trim(raw);
    if (s.empty() || s.front() != '[') return false;
    s.remove_prefix(1);
    size_t close = s.rfind(']');
    if (close != std::string_view::npos) s = s.substr(0, close);
    name = FromUtf8(Trim(s));
    return true;
}

// The key and value when the line is "key = value"; comments and lines without "=" are not.
bool KeyValue(const std::string& raw, std::u16string& key, std::string_view& value) {
    std::string_view s = Trim(raw);
    if (s.empty() || s.front() == ';') return false;
    size_t eq = s.find('=');
    if (eq == std::string_view::npos) return false;
    key = FromUtf8(Trim(s.substr(0, eq)));
    value = Trim(s.substr(eq + 1));
    return !key.empty();
}

struct Found {
    long sectionLine = -1;    // header of the first section of that name
    long lastEntryLine = -1;  // last key line of that section (or the header)
    long keyLine = -1;
    std::string_view value;
};

Found Find(const Parsed& p, std::u16string_view section, std::u16string_view key) {
    Found f;
    bool inSection = false;
    std::u16string name;
    for (size_t i = 0; i < p.lines.size(); ++i) {
        const std::string& raw = p.lines[i].raw;
        if (SectionName(raw, name)) {
            if (inSection) break;  // only the first section of that name counts
            inSection = IniNamesEqual(name, section);
            if (inSection) f.sectionLine = f.lastEntryLine = static_cast<long>(i);
            continue;
        }
        if (!inSection) continue;
        std::u16string k;
        std::string_view v;
        if (KeyValue(raw, k, v)) {
            f.lastEntryLine = static_cast<long>(i);
            if (f.keyLine < 0 && !key.empty() && IniNamesEqual(k, key)) {
                f.keyLine = static_cast<long>(i);
                f.value = v;
            }
        }
    }
    return f;
}

std::string Sanitize(std::u16string_view text) {
    std::string s = ToUtf8(text);
    for (char& c : s)
        if (c == '\r' || c == '\n' || c == '\0') c = ' ';
    return s;
}

bool Save(const std::string& path, const Parsed& p) {
    std::string bytes;
    if (p.bom) bytes = "\xEF\xBB\xBF";
    for (const Line& line : p.lines) {
        bytes += line.raw;
        bytes += line.ending;
    }
    size_t slash = path.rfind('/');
    std::string tmp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + ".~" +
                      path.substr(slash == std::string::npos ? 0 : slash + 1) + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    bool ok = done == bytes.size();
    if (::close(fd) != 0) ok = false;
    if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    return ok;
}

// A section header or key line added to a file whose last line has no line end needs one first.
void EnsureLastLineEnded(Parsed& p) {
    if (!p.lines.empty() && p.lines.back().ending.empty()) p.lines.back().ending = p.newline;
}

}  // namespace

bool IniNamesEqual(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

std::optional<std::u16string> IniRead(const std::string& path, std::u16string_view section,
                                      std::u16string_view key) {
    Parsed p = Load(path);
    if (!p.exists || p.tooLarge) return std::nullopt;
    Found f = Find(p, section, key);
    if (f.keyLine < 0) return std::nullopt;
    std::string_view v = f.value;
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return FromUtf8(v);
}

std::u16string IniGetString(const std::string& path, std::u16string_view section, std::u16string_view key,
                            std::u16string_view defaultValue) {
    auto v = IniRead(path, section, key);
    return v ? *v : std::u16string(defaultValue);
}

int IniGetInt(const std::string& path, std::u16string_view section, std::u16string_view key,
              int defaultValue) {
    auto v = IniRead(path, section, key);
    if (!v || v->empty()) return defaultValue;
    size_t i = 0;
    bool negative = false;
    if ((*v)[i] == u'-' || (*v)[i] == u'+') negative = (*v)[i++] == u'-';
    uint32_t n = 0;
    for (; i < v->size() && (*v)[i] >= u'0' && (*v)[i] <= u'9'; ++i) n = n * 10u + ((*v)[i] - u'0');
    return static_cast<int>(negative ? 0u - n : n);
}

bool IniWriteString(const std::string& path, std::u16string_view section, std::u16string_view key,
                    std::u16string_view value) {
    Parsed p = Load(path);
    if (p.tooLarge) return false;
    std::string keyText = Sanitize(key), valueText = Sanitize(value);
    Found f = Find(p, section, key);
    if (f.keyLine >= 0) {
        // Keep the key as the file spells it; only the value changes.
        Line& line = p.lines[static_cast<size_t>(f.keyLine)];
        size_t eq = line.raw.find('=');
        std::string_view k = Trim(std::string_view(line.raw).substr(0, eq));
        line.raw = std::string(k) + "=" + valueText;
    } else if (f.sectionLine >= 0) {
        size_t at = static_cast<size_t>(f.lastEntryLine);
        if (p.lines[at].ending.empty()) p.lines[at].ending = p.newline;
        p.lines.insert(p.lines.begin() + static_cast<long>(at) + 1,
                       Line{keyText + "=" + valueText, p.newline});
    } else {
        EnsureLastLineEnded(p);
        p.lines.push_back(Line{"[" + Sanitize(section) + "]", p.newline});
        p.lines.push_back(Line{keyText + "=" + valueText, p.newline});
    }
    return Save(path, p);
}

bool IniDeleteKey(const std::string& path, std::u16string_view section, std::u16string_view key) {
    Parsed p = Load(path);
    if (!p.exists) return true;
    if (p.tooLarge) return false;
    Found f = Find(p, section, key);
    if (f.keyLine < 0) return true;
    p.lines.erase(p.lines.begin() + f.keyLine);
    return Save(path, p);
}

bool IniDeleteSection(const std::string& path, std::u16string_view section) {
    Parsed p = Load(path);
    if (!p.exists) return true;
    if (p.tooLarge) return false;
    std::vector<Line> kept;
    bool dropping = false, changed = false;
    std::u16string name;
    for (Line& line : p.lines) {
        if (SectionName(line.raw, name)) dropping = IniNamesEqual(name, section);
        if (dropping) {
            changed = true;
            continue;
        }
        kept.push_back(std::move(line));
    }
    if (!changed) return true;
    p.lines = std::move(kept);
    return Save(path, p);
}

}  // namespace platform
