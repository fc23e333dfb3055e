/*
 * Does the program's file work through platform::Files(): searching a folder by pattern, looking
 * up path facts, joining paths, and making and deleting folder trees. A cFileSearch reads a
 * folder's whole listing in First and then steps through it in memory: Advance applies the name
 * pattern, Passes the filter, and the Next methods repeat both until an entry fits. The getters
 * describe the entry last reached and share one stat result for it, fetched on first need unless
 * the listing brought it. UTF-16 paths go through NativePath before the platform sees them, and
 * platform results are 0 or an errno value.
 */
#include "core/FileSystem.h"

#include <cerrno>
#include <vector>

#include "platform/Text.h"

namespace core {

namespace {
constexpr int64_t kTicksPerSecond = 10'000'000;
constexpr int64_t kUnixEpochTicks = 116'444'736'000'000'000;  // 1601 -> 1970

// Folds A to Z only. The bytes of a non-ASCII UTF-8 character lie outside that range, so they are
// compared exactly.
char FoldAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// "*" and "?" are the only wildcards (every other character, "[" included, is itself), and
// letters match without regard to case, as names do on the stick's file system.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
    // starP is the last "*" met and starN the place in name where the text it swallows ends; a
    // later "*" replaces both, so no recursion is needed.
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || FoldAscii(pattern[p]) == FoldAscii(name[n]))) {
            ++p, ++n;
        } else if (starP != std::string_view::npos) {
            // On a mismatch the last "*" takes one more byte and matching restarts after it. For
            // "a*c" and "abcc", "*" first takes "b", then "bc" because a "c" is left over, and the
            // match succeeds.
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
    // Anything below 100 ns is dropped. One second and 500 ns give 10,000,000 + 5 ticks on top of
    // the 1970 offset.
    uint64_t ticks = static_cast<uint64_t>(seconds * kTicksPerSecond + nanoseconds / 100 + kUnixEpochTicks);
    return cFileTime{static_cast<uint32_t>(ticks), static_cast<uint32_t>(ticks >> 32)};
}

void cFileTime::ToUnix(int64_t& seconds, int64_t& nanoseconds) const {
    int64_t t = static_cast<int64_t>(Ticks()) - kUnixEpochTicks;
    seconds = t / kTicksPerSecond;
    nanoseconds = (t % kTicksPerSecond) * 100;
    // Division rounds toward zero, so a time before 1970 leaves a negative remainder. One tick
    // before 1970 gives 0 s and -100 ns, which becomes -1 s and 999,999,900 ns.
    if (nanoseconds < 0) {
        nanoseconds += 1'000'000'000;
        --seconds;
    }
}

std::string NativePath(std::u16string_view path) {
    return platform::ToNativeName(path);
}
std::string NativePath(const char16_t* path) {
    return path ? platform::ToNativeName(path) : std::string();
}

// Everything one search holds. The stat fields are mutable because the const getters fill them on
// first use.
struct cFileSearch::cState {
    std::string folder;   // with a trailing "/"
    std::string pattern;  // the name pattern; empty for every entry
    std::vector<platform::cFolderEntry> entries;
    size_t next = 0;
    std::string name;
    std::u16string wideName;
    platform::eFileType type = platform::eFileType::kNone;  // as lstat sees it
    mutable bool statDone = false;
    mutable bool statOk = false;
    mutable platform::cFileStat st;
    bool isFolder = false;

    // Follows links, so size and time are those of the target. statDone is set before the call, so
    // a failure is remembered too and yields null without asking again until Advance moves on.
    const platform::cFileStat* Stat() const {
        if (!statDone) {
            statDone = true;
            statOk = platform::Files().Stat(folder + name, st, true) == 0;
        }
        return statOk ? &st : nullptr;
    }
};

// Both are defined here because cState is incomplete in the header, and unique_ptr needs the full
// type to delete it.
cFileSearch::cFileSearch() = default;
cFileSearch::~cFileSearch() = default;

bool cFileSearch::First(const char16_t* path, eFindFilter filter, bool addWildcard, bool statsNow) {
    // Drops the earlier search first, so a First that fails leaves nothing of it behind.
    Close();
    if (!path) return false;
    std::string native = NativePath(path);
    auto state = std::make_unique<cState>();
    if (addWildcard) {
        state->folder = native.empty() ? "./" : native.back() == '/' ? native : native + "/";
    } else {
        size_t slash = native.rfind('/');
        if (slash == std::string::npos) {
            state->folder = "./";
            state->pattern = native;
        } else {
            state->folder = native.substr(0, slash + 1);
            state->pattern = native.substr(slash + 1);
        }
        // An empty pattern means every entry to Advance, so a path ending in "/" must be refused
        // here or it would list the whole folder.
        if (state->pattern.empty()) return false;
    }
    platform::iFiles& files = platform::Files();
    const int listed = statsNow ? files.ListFolderStats(state->folder, state->entries)
                                : files.ListFolder(state->folder, state->entries);
    // A listing that reports an error but still delivered entries is used as far as it got.
    if (listed != 0 && state->entries.empty()) return false;
    m_state = std::move(state);
    // The first entry that matches the pattern, then the filter's own walk.
    if (!Advance()) {
        Close();
        return false;
    }
    // Advance has already consumed this entry. If it fails the filter, the Next methods carry on
    // from the one after it.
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

// Steps to the next entry whose name fits the pattern and loads its facts into the state; the
// filter is left to the callers.
bool cFileSearch::Advance() {
    if (!m_state) return false;
    while (m_state->next < m_state->entries.size()) {
        platform::cFolderEntry& entry = m_state->entries[m_state->next++];
        if (!m_state->pattern.empty() && !WildcardMatch(m_state->pattern, entry.name)) continue;
        // The name is moved out, so entries before next no longer hold theirs; the current name is
        // found only in the state.
        m_state->name = std::move(entry.name);
        m_state->wideName = platform::FromNativeName(m_state->name);
        // A stat that the listing tried counts as done even if it failed, so Stat does not repeat
        // it.
        m_state->statDone = entry.statError != platform::cFolderEntry::kNotAsked;
        m_state->statOk = entry.statError == 0;
        if (m_state->statOk) m_state->st = entry.stat;
        m_state->type = entry.type;
        if (entry.type == platform::eFileType::kFolder) {
            m_state->isFolder = true;
        } else if (entry.type == platform::eFileType::kLink) {
            // Only the target tells whether a link counts as a folder. A dangling link gives null
            // here and is treated as a non-folder.
            const platform::cFileStat* st = m_state->Stat();
            m_state->isFolder = st && st->type == platform::eFileType::kFolder;
        } else {
            m_state->isFolder = false;
        }
        return true;
    }
    // The state stays as it was, so after the end the getters still answer for the last entry
    // loaded.
    return false;
}

// FindFiles means everything that is not a folder or a link to one, so FIFOs and dangling links
// pass; callers needing real files must also ask IsRegularFile.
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

bool cFileSearch::IsLink() const {
    return m_state && m_state->type == platform::eFileType::kLink;
}

bool cFileSearch::IsRegularFile() const {
    if (!m_state) return false;
    if (m_state->type == platform::eFileType::kFile) return true;
    if (m_state->type != platform::eFileType::kLink) return false;
    const platform::cFileStat* st = m_state->Stat();
    return st && st->type == platform::eFileType::kFile;
}

std::vector<std::u16string> cFileSearch::FolderNamesAhead() const {
    std::vector<std::u16string> names;
    if (!m_state) return names;
    auto plain = [](const std::string& name) { return name != "." && name != ".."; };
    // The current entry comes from the state because Advance emptied its name in the list. The
    // loop then reads ahead without moving the search.
    if (m_state->type == platform::eFileType::kFolder && plain(m_state->name))
        names.push_back(m_state->wideName);
    for (size_t i = m_state->next; i < m_state->entries.size(); ++i) {
        const platform::cFolderEntry& entry = m_state->entries[i];
        if (entry.type == platform::eFileType::kFolder && plain(entry.name))
            names.push_back(platform::FromNativeName(entry.name));
    }
    return names;
}

bool cFileSearch::IsDotEntry() const {
    return m_state && (m_state->name == "." || m_state->name == "..");
}

const char16_t* cFileSearch::GetFileName() const {
    return m_state ? m_state->wideName.c_str() : u"";
}

uint64_t cFileSearch::GetFileSize64() const {
    if (!m_state || m_state->isFolder) return 0;
    const platform::cFileStat* st = m_state->Stat();
    return st ? st->size : 0;
}

// Splits the size in two: 5,368,709,120 bytes give high 1 and a result of 1,073,741,824. Without
// high, the upper part is lost.
uint32_t cFileSearch::GetFileSize(uint32_t* high) const {
    uint64_t size = GetFileSize64();
    if (high) *high = static_cast<uint32_t>(size >> 32);
    return static_cast<uint32_t>(size);
}

cFileTime cFileSearch::GetLastWriteTime() const {
    if (!m_state) return {};
    const platform::cFileStat* st = m_state->Stat();
    // A failed stat yields the all-zero time, the same as when no search is open.
    return st ? cFileTime::FromUnix(st->mtimeSeconds, st->mtimeNanoseconds) : cFileTime{};
}

bool cFileSearch::LastWriteTimeEquals(const cFileTime& time) const {
    return GetLastWriteTime() == time;
}

bool GetPathInfo(std::u16string_view path, cPathInfo& info, bool followLinks) {
    info = {};
    platform::cFileStat st;
    if (path.empty() || platform::Files().Stat(NativePath(path), st, followLinks) != 0) return false;
    info.type = st.type;
    info.size = st.size;
    info.mtime = cFileTime::FromUnix(st.mtimeSeconds, st.mtimeNanoseconds);
    info.device = st.device;
    info.inode = st.inode;
    return true;
}

bool IsFolder(std::u16string_view path) {
    cPathInfo info;
    return GetPathInfo(path, info, true) && info.IsFolder();
}

bool IsRegularFile(std::u16string_view path) {
    cPathInfo info;
    return GetPathInfo(path, info, true) && info.IsFile();
}

bool LinkExists(std::u16string_view path) {
    cPathInfo info;
    return GetPathInfo(path, info, false);
}

bool RemoveFile(std::u16string_view path) {
    if (path.empty()) return false;
    int rc = platform::Files().Unlink(NativePath(path));
    return rc == 0 || rc == ENOENT;
}

bool RenamePath(std::u16string_view from, std::u16string_view to) {
    return platform::Files().Rename(NativePath(from), NativePath(to)) == 0;
}

std::u16string JoinPath(std::initializer_list<std::u16string_view> parts) {
    std::u16string out;
    bool first = true;
    for (std::u16string_view part : parts) {
        // Existing separators are not looked at: "a/" and "b" join to "a//b".
        if (!first) out.push_back(u'/');
        out.append(part);
        first = false;
    }
    return out;
}

const char16_t* JoinPath(cTextBuffer& destination, std::initializer_list<std::u16string_view> parts) {
    // The text is built in full before destination changes, so a part may point into destination
    // itself.
    std::u16string joined = JoinPath(parts);
    return destination.Copy(std::u16string_view(joined));
}

bool CreateFolderChain(const char16_t* path) {
    if (!path) return false;
    std::string p = NativePath(path);
    platform::iFiles& files = platform::Files();
    for (size_t i = 1; i < p.size(); ++i) {
        // Starting at 1 skips a root "/", and a doubled separator is passed over. "/a//b/c" makes
        // "/a" and "/a//b", but not "c".
        if (p[i] != '/' || p[i - 1] == '/') continue;
        std::string folder = p.substr(0, i);
        int rc = files.MakeFolder(folder, 0755);
        if (rc != 0 && rc != EEXIST) return false;
        // The name may belong to a file or a dangling link, so it must prove to be a folder; a
        // link to one is accepted.
        if (rc == EEXIST) {
            platform::cFileStat st;
            if (files.Stat(folder, st, true) != 0 || st.type != platform::eFileType::kFolder) return false;
        }
    }
    return true;
}

void RemoveEmptyFolders(const char16_t* path, bool recursive) {
    if (!path) return;
    platform::iFiles& files = platform::Files();
    std::string base = NativePath(path);
    std::vector<platform::cFolderEntry> entries;
    files.ListFolder(base, entries);
    for (const platform::cFolderEntry& entry : entries) {
        // A link to a folder is neither walked into nor removed.
        if (entry.type != platform::eFileType::kFolder) continue;
        std::string child = base + "/" + entry.name;
        // Children go first, so a folder that held only empty folders is itself empty when its
        // turn comes. The removal result is ignored, since folders still in use are expected to
        // stay.
        if (recursive) RemoveEmptyFolders(platform::FromNativeName(child).c_str(), true);
        files.RemoveFolder(child);
    }
}

namespace {
bool DeleteTreeNative(platform::iFiles& files, const std::string& path, bool top) {
    platform::cFileStat st;
    // Links are not followed here, so a link falls into the unlink branch below and its target is
    // untouched.
    if (files.Stat(path, st, false) != 0) return true;
    if (st.type != platform::eFileType::kFolder) {
        int rc = files.Unlink(path);
        return rc == 0 || rc == ENOENT;
    }
    std::vector<platform::cFolderEntry> entries;
    files.ListFolder(path, entries);
    // A folder that lists nothing at all is left in place, as it always has; an
    // empty folder inside the tree must not keep the tree alive, though.
    if (entries.empty() && top) return false;
    // Failures on single entries are not collected: whatever remains makes the folder's own
    // removal fail, and that decides the result. Nothing here tests for "." or "..", so the
    // listing must not contain them.
    for (const platform::cFolderEntry& entry : entries) {
        std::string child = path + "/" + entry.name;
        if (entry.type == platform::eFileType::kFolder)
            DeleteTreeNative(files, child, false);
        else
            files.Unlink(child);
    }
    int rc = files.RemoveFolder(path);
    return rc == 0 || rc == ENOENT;
}
}  // namespace

bool DeleteTree(const char16_t* path) {
    if (!path || !*path) return false;
    // Trailing slashes are then cut, because "link/" would resolve to the folder behind the link
    // and its contents would be deleted. A lone "/" is kept.
    std::string native = NativePath(path);
    while (native.size() > 1 && native.back() == '/') native.pop_back();
    return DeleteTreeNative(platform::Files(), native, true);
}

bool PathExists(const char16_t* path) {
    if (!path) return false;
    platform::cFileStat st;
    int rc = platform::Files().Stat(NativePath(path), st, true);
    return rc == 0 || rc == EACCES;
}

bool DriveFileExists(const char16_t* root, const char16_t* relative) {
    if (!root || !relative) return false;
    return PathExists(JoinPath({root, relative}).c_str());
}

std::u16string TrimSpaces(std::u16string text) {
    // Only a plain space at an end triggers trimming, but then tabs and line breaks go as well: a
    // tab before "x" stays, while a tab before "x " is removed with the space.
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
