#include "platform/Ini.h"

#include <sys/file.h>
#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Text.h"

namespace platform {
namespace {

// Files larger than this are not settings files; they read as empty and every write to them
// fails (rewriting one would cut it off).
constexpr uint64_t kMaxIniSize = 16 * 1024 * 1024;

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
struct cLine {
    std::string raw;     // the bytes of the line, without the line end
    std::string ending;  // "\r\n", "\n" or "" for a last line without one
};

struct cParsed {
    bool exists = false;
    bool tooLarge = false;
    bool unreadable = false;  // there, but not a regular file or not readable: never replaced
    std::vector<cLine> lines;
    std::string newline = "\n";
    bool bom = false;
};

cParsed Load(const std::string& path) {
    cParsed p;
    std::string bytes;
    // Only a regular file is read, opened without blocking: a FIFO or a device under the name
    // (a .url bookmark, say) reads as nothing instead of hanging the reader.
    int rc = ReadWholeFile(path, bytes, kMaxIniSize);
    if (rc == ENOENT || rc == ENOTDIR) return p;
    p.exists = true;
    if (rc == EFBIG) {
        p.tooLarge = true;
        return p;
    }
    if (rc != 0) {
        p.unreadable = true;
        return p;
    }
    size_t pos = 0;
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        p.bom = true;
        pos = 3;
    }
    bool sawCrLf = false, sawLf = false;
    while (pos < bytes.size()) {
        size_t nl = bytes.find('\n', pos);
        cLine line;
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

struct cFound {
    long sectionLine = -1;    // header of the first section of that name
    long lastEntryLine = -1;  // last key line of that section (or the header)
    long keyLine = -1;
    std::string_view value;
};

cFound Find(const cParsed& p, std::u16string_view section, std::u16string_view key) {
    cFound f;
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

// A value in a pair of matching quotes, which a read takes off.
bool IsQuoted(std::string_view v) {
    return v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
}

// The value as it is written: quoted when a read would otherwise lose part of it, that is
// blanks at either end (trimmed) or a pair of quotes around it (taken off).
std::string Encoded(std::string value) {
    if (value.empty()) return value;
    if (IsBlank(value.front()) || IsBlank(value.back()) || IsQuoted(value)) return '"' + value + '"';
    return value;
}

// The file a write replaces: path itself, or what a symbolic link under that name leads to,
// so that a linked settings file is written through and the link stays. False for a loop.
bool WriteTarget(const std::string& path, std::string& target) {
    target = path;
    for (int hops = 0; hops < 40; ++hops) {
        cFileStat st;
        int rc = Files().Stat(target, st, false);
        if (rc == ENOENT) return true;  // made by the write
        if (rc != 0) return false;
        if (st.type != eFileType::kLink) return true;
        char buffer[PATH_MAX];
        ssize_t n = ::readlink(target.c_str(), buffer, sizeof buffer);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return false;
        std::string link(buffer, static_cast<size_t>(n));
        size_t slash = target.rfind('/');
        target =
            link.front() == '/' || slash == std::string::npos ? link : target.substr(0, slash + 1) + link;
    }
    return false;
}

// The exclusive right to rewrite one file, between programs and threads: a lock file beside
// it, held with flock and removed by its holder when done, so nothing is left behind. A waiter
// that then holds a lock file no longer under that name tries again with the new one, so two
// writers never both hold it.
class cWriteLock {
public:
    explicit cWriteLock(const std::string& target) : m_path(target + ".lock") {
        for (int attempt = 0; attempt < 1000 && m_fd < 0; ++attempt) {
            int fd = Files().Open(m_path, kOpenRead | kOpenWrite | kOpenCreate | kOpenNoFollow, 0644);
            if (fd < 0) return;
            int rc;
            do rc = ::flock(fd, LOCK_EX);
            while (rc != 0 && errno == EINTR);
            if (rc != 0) {
                // A file system without locks: still written whole, only not guarded.
                m_fd = fd;
                return;
            }
            cFileStat held, named;
            if (Files().StatOpen(fd, held) == 0 && Files().Stat(m_path, named, false) == 0 &&
                held.device == named.device && held.inode == named.inode) {
                m_fd = fd;
                return;
            }
            Files().Close(fd);
        }
    }
    ~cWriteLock() {
        if (m_fd < 0) return;
        Files().Unlink(m_path);  // before the lock goes, so no one locks this one again
        Files().Close(m_fd);
    }
    cWriteLock(const cWriteLock&) = delete;
    cWriteLock& operator=(const cWriteLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    std::string m_path;
    int m_fd = -1;
};

// Replaces target whole: the bytes go to a temporary file of a name no other writer uses,
// which then takes the final name, so a reader or a cut-off write never sees half a file.
bool Save(const std::string& target, const cParsed& p) {
    std::string bytes;
    if (p.bom) bytes = "\xEF\xBB\xBF";
    for (const cLine& line : p.lines) {
        bytes += line.raw;
        bytes += line.ending;
    }
    cFileStat old;
    bool keepMode = Files().Stat(target, old, true) == 0;
    static std::atomic<unsigned> counter{0};
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = target.substr(slash == std::string::npos ? 0 : slash + 1);
    std::string tmp;
    int fd = -EEXIST;
    for (int attempt = 0; attempt < 100 && fd == -EEXIST; ++attempt) {
        tmp = folder + ".~" + name + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
              ".tmp";
        fd = Files().Open(tmp, kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow, 0644);
    }
    if (fd < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = Files().Write(fd, bytes.data() + done, bytes.size() - done);
        if (n == -EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    bool ok = done == bytes.size();
    if (Files().Close(fd) != 0) ok = false;
    if (ok && keepMode) ok = Files().SetMode(tmp, old.mode & 07777) == 0;
    if (ok) ok = Files().Rename(tmp, target) == 0;
    if (!ok) Files().Unlink(tmp);
    return ok;
}

// Reads the file again under its lock, lets change alter it (false: nothing to alter) and
// writes it back, so that what another writer stored in between is kept. True when the file is
// as wanted afterwards; on false it is as it was.
bool Modify(const std::string& path, const std::function<bool(cParsed&)>& change) {
    std::string target;
    if (!WriteTarget(path, target)) return false;
    cWriteLock lock(target);
    if (!lock.Held()) return false;
    cParsed p = Load(target);
    if (p.tooLarge || p.unreadable) return false;
    return !change(p) || Save(target, p);
}

// A section header or key line added to a file whose last line has no line end needs one first.
void EnsureLastLineEnded(cParsed& p) {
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
    cParsed p = Load(path);
    if (!p.exists || p.tooLarge || p.unreadable) return std::nullopt;
    cFound f = Find(p, section, key);
    if (f.keyLine < 0) return std::nullopt;
    std::string_view v = f.value;
    if (IsQuoted(v)) v = v.substr(1, v.size() - 2);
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
    const cIniValue one[] = {{key, value}};
    return IniWriteStrings(path, section, one);
}

bool IniWriteStrings(const std::string& path, std::u16string_view section,
                     std::span<const cIniValue> values) {
    // Keep a key as the file spells it; only the value changes.
    auto rewritten = [](const cLine& line, const std::string& valueText) {
        size_t eq = line.raw.find('=');
        return std::string(Trim(std::string_view(line.raw).substr(0, eq))) + "=" + valueText;
    };
    std::vector<std::string> valueTexts;
    valueTexts.reserve(values.size());
    for (const cIniValue& v : values) valueTexts.push_back(Encoded(Sanitize(v.value)));
    // Values the file already holds are not written again: no lock file, no new file, so a
    // stick's autorun.inf is not rewritten at every sync.
    cParsed first = Load(path);
    if (first.exists && !first.tooLarge && !first.unreadable) {
        bool same = true;
        for (size_t i = 0; i < values.size() && same; ++i) {
            cFound f = Find(first, section, values[i].key);
            same =
                f.keyLine >= 0 && first.lines[static_cast<size_t>(f.keyLine)].raw ==
                                      rewritten(first.lines[static_cast<size_t>(f.keyLine)], valueTexts[i]);
        }
        if (same) return true;
    }
    return Modify(path, [&](cParsed& p) {
        bool changed = false;
        for (size_t i = 0; i < values.size(); ++i) {
            const std::string& valueText = valueTexts[i];
            cFound f = Find(p, section, values[i].key);
            if (f.keyLine >= 0) {
                cLine& line = p.lines[static_cast<size_t>(f.keyLine)];
                std::string raw = rewritten(line, valueText);
                if (raw == line.raw) continue;
                line.raw = std::move(raw);
            } else if (f.sectionLine >= 0) {
                size_t at = static_cast<size_t>(f.lastEntryLine);
                if (p.lines[at].ending.empty()) p.lines[at].ending = p.newline;
                p.lines.insert(p.lines.begin() + static_cast<long>(at) + 1,
                               cLine{Sanitize(values[i].key) + "=" + valueText, p.newline});
            } else {
                EnsureLastLineEnded(p);
                p.lines.push_back(cLine{"[" + Sanitize(section) + "]", p.newline});
                p.lines.push_back(cLine{Sanitize(values[i].key) + "=" + valueText, p.newline});
            }
            changed = true;
        }
        return changed;
    });
}

bool IniDeleteKey(const std::string& path, std::u16string_view section, std::u16string_view key) {
    // Nothing to remove: nothing is written (and no lock taken where nothing may be made).
    cParsed first = Load(path);
    if (!first.exists) return true;
    if (first.tooLarge || first.unreadable) return false;
    if (Find(first, section, key).keyLine < 0) return true;
    return Modify(path, [&](cParsed& p) {
        cFound f = Find(p, section, key);
        if (f.keyLine < 0) return false;
        p.lines.erase(p.lines.begin() + f.keyLine);
        return true;
    });
}

namespace {

// Drops every section of that name; false when there was none.
bool DropSection(cParsed& p, std::u16string_view section) {
    std::vector<cLine> kept;
    bool dropping = false, changed = false;
    std::u16string name;
    for (cLine& line : p.lines) {
        if (SectionName(line.raw, name)) dropping = IniNamesEqual(name, section);
        if (dropping) {
            changed = true;
            continue;
        }
        kept.push_back(std::move(line));
    }
    p.lines = std::move(kept);
    return changed;
}

}  // namespace

bool IniDeleteSection(const std::string& path, std::u16string_view section) {
    cParsed first = Load(path);
    if (!first.exists) return true;
    if (first.tooLarge || first.unreadable) return false;
    if (!DropSection(first, section)) return true;
    return Modify(path, [&](cParsed& p) { return DropSection(p, section); });
}

std::vector<std::u16string> IniSectionNames(const std::string& path) {
    std::vector<std::u16string> names;
    cParsed p = Load(path);
    std::u16string name;
    for (const cLine& line : p.lines)
        if (SectionName(line.raw, name)) names.push_back(name);
    return names;
}

}  // namespace platform
