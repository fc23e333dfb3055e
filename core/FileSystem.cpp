#include "core/FileSystem.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <cwctype>

#include "platform/Text.h"

namespace core {

namespace {
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kUnixEpochTicks = 116'444'736'000'000'000;  // 1601 -> 1970

char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// "*" and "?" are the only wildcards (every other character, "[" included, is itself), and
// letters match without regard to case, as names do on the stick's file system.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
            ++p, ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}
}  // namespace

cFileTime cFileTime::FromUnix(int64_t seconds, int64_t nanoseconds) {
    uint64_t ticks = static_cast<uint64_t>(seconds * kTicksPerSecond + nanoseconds / 100 + kUnixEpochTicks);
    return cFileTime{static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
}

void cFileTime::ToUnix(int64_t& seconds, int64_t& nanoseconds) const {
    int64_t t = static_cast<int64_t>(Ticks()) - kUnixEpochTicks;
    seconds = t / kTicksPerSecond;
    nanoseconds = (t % kTicksPerSecond) * 100;
    if (nanoseconds < 0) {
        nanoseconds += 1'000'000'000;
        --seconds;
    }
}

std::string NativePath(std::u16string_view path) {
    return platform::ToUtf8(path);
}
std::string NativePath(const char16_t* path) {
    return path ? platform::ToUtf8(path) : std::string();
}

struct cFileSearch::State {
    DIR* dir = nullptr;
    std::string folder;   // with a trailing "/"
    std::string pattern;  // the name pattern
    std::string name;
    std::u16string wideName;
    mutable bool statDone = false;
    mutable bool statOk = false;
    mutable struct stat st {};
    unsigned char type = DT_UNKNOWN;
    bool isFolder = false;

    ~State() {
        if (dir) closedir(dir);
    }
    const struct stat* Stat() const {
        if (!statDone) {
            statDone = true;
            statOk = ::stat((folder + name).c_str(), &st) == 0;
        }
        return statOk ? &st : nullptr;
    }
};

cFileSearch::cFileSearch() = default;
cFileSearch::~cFileSearch() = default;

bool cFileSearch::First(const char16_t* path, eFindFilter filter, bool addWildcard) {
    Close();
    if (!path) return false;
    std::string pattern = NativePath(path);
    // A pattern that already holds a wildcard in its last part is searched as it is.
    size_t lastSlash = pattern.rfind('/');
    bool hasWildcard =
        pattern.find_first_of("*?", lastSlash == std::string::npos ? 0 : lastSlash) != std::string::npos;
    if (addWildcard && !hasWildcard) pattern += pattern.empty() || pattern.back() == '/' ? "*" : "/*";
    auto state = std::make_unique<State>();
    size_t slash = pattern.rfind('/');
    if (slash == std::string::npos) {
        state->folder = "./";
        state->pattern = pattern;
    } else {
        state->folder = pattern.substr(0, slash + 1);
        state->pattern = pattern.substr(slash + 1);
    }
    state->dir = opendir(state->folder.c_str());
    if (!state->dir) return false;
    m_state = std::move(state);
    // The first entry that matches the pattern, then the filter's own walk.
    if (!Advance()) {
        Close();
        return false;
    }
    if (Passes(filter)) return true;
    switch (filter) {
        case FindFiles:
            return NextFile();
        case FindFolders:
            return NextFolder();
        default:
            return NextAny();
    }
}

bool cFileSearch::Advance() {
    if (!m_state || !m_state->dir) return false;
    for (;;) {
        errno = 0;
        dirent* entry = readdir(m_state->dir);
        if (!entry) return false;
        if (!WildcardMatch(m_state->pattern, entry->d_name)) continue;
        m_state->name = entry->d_name;
        m_state->wideName = platform::FromUtf8(m_state->name);
        m_state->statDone = false;
        m_state->type = entry->d_type;
        if (entry->d_type == DT_DIR) {
            m_state->isFolder = true;
        } else if (entry->d_type == DT_REG) {
            m_state->isFolder = false;
        } else {
            const struct stat* st = m_state->Stat();
            m_state->isFolder = st && S_ISDIR(st->st_mode);
        }
        return true;
    }
}

bool cFileSearch::Passes(eFindFilter filter) const {
    switch (filter) {
        case FindFiles:
            return !IsFolder();
        case FindFolders:
            return IsFolder() && !IsDotEntry();
        default:
            return !IsDotEntry();
    }
}

bool cFileSearch::NextAny() {
    while (Advance())
        if (Passes(FindAny)) return true;
    return false;
}

bool cFileSearch::NextFile() {
    while (Advance())
        if (Passes(FindFiles)) return true;
    return false;
}

bool cFileSearch::NextFolder() {
    while (Advance())
        if (Passes(FindFolders)) return true;
    return false;
}

void cFileSearch::Close() {
    m_state.reset();
}

bool cFileSearch::IsFolder() const {
    return m_state && m_state->isFolder;
}

bool cFileSearch::IsDotEntry() const {
    return m_state && (m_state->name == "." || m_state->name == "..");
}

const char16_t* cFileSearch::GetFileName() const {
    return m_state ? m_state->wideName.c_str() : u"";
}

uint64_t cFileSearch::GetFileSize64() const {
    if (!m_state || m_state->isFolder) return 0;
    const struct stat* st = m_state->Stat();
    return st ? static_cast<uint64_t>(st->st_size) : 0;
}

uint32_t cFileSearch::GetFileSize(uint32_t* high) const {
    uint64_t size = GetFileSize64();
    if (high) *high = static_cast<uint32_t>(size >> 32);
    return static_cast<uint32_t>(size);
}

cFileTime cFileSearch::GetLastWriteTime() const {
    if (!m_state) return {};
    const struct stat* st = m_state->Stat();
    return st ? cFileTime::FromUnix(st->st_mtim.tv_sec, st->st_mtim.tv_nsec) : cFileTime{};
}

bool cFileSearch::LastWriteTimeEquals(const cFileTime& time) const {
    return GetLastWriteTime() == time;
}

std::u16string JoinPath(std::initializer_list<std::u16string_view> parts) {
    std::u16string out;
    bool first = true;
    for (std::u16string_view part : parts) {
        if (!first) out.push_back(u'/');
        out.append(part);
        first = false;
    }
    return out;
}

const char16_t* JoinPath(cTextBuffer& destination, std::initializer_list<std::u16string_view> parts) {
    std::u16string joined = JoinPath(parts);
    return destination.Copy(std::u16string_view(joined));
}

void CreateFolderChain(const char16_t* path) {
    if (!path) return;
    std::string p = NativePath(path);
    for (size_t i = 1; i < p.size(); ++i)
        if (p[i] == '/') ::mkdir(p.substr(0, i).c_str(), 0755);
}

void RemoveEmptyFolders(const char16_t* path, bool recursive) {
    if (!path) return;
    cFileSearch search;
    if (!search.First(path, FindFolders, true)) return;
    std::u16string base(path);
    do {
        std::u16string child = JoinPath({base, search.GetFileName()});
        if (recursive) {
            struct stat st {};
            // Never walk into a link to a folder elsewhere.
            if (::lstat(NativePath(child).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                RemoveEmptyFolders(child.c_str(), true);
        }
        ::rmdir(NativePath(child).c_str());
    } while (search.NextFolder());
}

void DeleteTree(const char16_t* path) {
    if (!path) return;
    cFileSearch search;
    if (!search.First(path, FindAny, true)) return;
    std::u16string base(path);
    do {
        std::u16string child = JoinPath({base, search.GetFileName()});
        std::string native = NativePath(child);
        struct stat st {};
        if (::lstat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            DeleteTree(child.c_str());
            ::rmdir(native.c_str());  // an empty folder inside the tree must not keep the tree alive
        } else
            ::unlink(native.c_str());
    } while (search.NextAny());
    search.Close();
    ::rmdir(NativePath(path).c_str());
}

bool PathExists(const char16_t* path) {
    if (!path) return false;
    struct stat st {};
    if (::stat(NativePath(path).c_str(), &st) == 0) return true;
    return errno == EACCES;
}

bool DriveFileExists(const char16_t* root, const char16_t* relative) {
    if (!root || !relative) return false;
    return PathExists(JoinPath({root, relative}).c_str());
}

std::u16string TrimSpaces(std::u16string text) {
    if (text.empty() || (text.front() != u' ' && text.back() != u' ')) return text;
    auto blank = [](char16_t c) { return c == u' ' || (c >= 9 && c <= 13); };
    size_t b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    return text.substr(b, e - b);
}

std::string NarrowCopy(std::u16string_view text) {
    return platform::ToUtf8(text);
}

}  // namespace core
