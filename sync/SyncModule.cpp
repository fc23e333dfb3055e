#include "sync/SyncModule.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/TextBuffer.h"
#include "platform/FileCopy.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "sync/StickName.h"

using namespace core;

namespace syncing {

namespace {

constexpr int64_t kNanosecondsPerSecond = 1'000'000'000;

bool SameSource(iContainer* a, iContainer* b) {
    const char16_t* x = a->GetSource();
    const char16_t* y = b->GetSource();
    return x && y && *x && std::u16string_view(x) == std::u16string_view(y);
}

// Removes one unwanted entry of the stick (a file or a link, never what a link points to); a
// planning run only notes it.
void RemoveFromStick(cSyncRun& run, const std::u16string& path) {
    if (run.IsPlanning()) {
        run.PlanDeletion(path);
        return;
    }
    int rc = platform::Files().Unlink(NativePath(path));
    if (rc != 0 && rc != ENOENT) run.AddFailure(path, rc);
}

// A folder on the way from the stick's root to path (path included) is a symbolic link.
bool LinkOnTheWay(std::u16string_view root, std::u16string_view path) {
    for (size_t i = root.size() + 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != u'/') continue;
        cPathInfo info;
        if (GetPathInfo(path.substr(0, i), info, false) && info.IsLink()) return true;
    }
    return false;
}

std::u16string_view LastPart(std::u16string_view path) {
    size_t slash = path.rfind(u'/');
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// A source the listing showed that is not a regular file: a link that leads nowhere (or
// nowhere readable) is chosen content that cannot be read; a FIFO, a socket or a device is
// never read and only skipped.
void SkipSource(cSyncRun& run, const std::u16string& path, const cFileSearch& entry) {
    if (entry.IsLink()) {
        platform::cFileStat st;
        int rc = platform::Files().Stat(NativePath(path), st, true);
        if (rc != 0) {
            run.AddFailure(path, rc);
            return;
        }
    }
    LogAlways(u"Skipped, not a regular file: " + platform::WithoutRawBytes(path));
}

// A folder of a FAT stick as ComputeTotal counts it: the 32-byte entries it holds ("." and ".."
// besides every name) and its names as the file system compares them. Entries the file system
// left free between names are taken as reusable; a long name needs a run of them in a row, so a
// folder emptied of many names of other lengths may fill a little sooner than counted.
struct cFatFolder {
    // The copy's temporary name (".~corvane-PID-N.part", at most 39 characters).
    static constexpr int64_t kCopyTemporaryEntries = 4;
    int64_t entries = 2;
    std::unordered_set<std::u16string> names;

    // One entry for a name that is its own 8.3 name in capitals; any other takes the short
    // alias and one per 13 UTF-16 units of its long name (a lower-case 8.3 name too, on a stick
    // mounted shortname=mixed, as desktops mount them).
    static int64_t Entries(std::u16string_view name) {
        auto isShortChar = [](char16_t c) {
            return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                   std::u16string_view(u"!#$%&'()-@^_`{}~").find(c) != std::u16string_view::npos;
        };
        size_t dot = name.find(u'.');
        std::u16string_view base = name.substr(0, dot);
        std::u16string_view extension = dot == std::u16string_view::npos ? u"" : name.substr(dot + 1);
        bool isShort = !base.empty() && base.size() <= 8 && extension.size() <= 3 &&
                       extension.find(u'.') == std::u16string_view::npos &&
                       (dot == std::u16string_view::npos || !extension.empty());
        for (char16_t c : name)
            if (c != u'.' && !isShortChar(c)) isShort = false;
        return isShort ? 1 : static_cast<int64_t>(1 + (name.size() + 12) / 13);
    }
    // What the folder holds now (nothing but "." and ".." when it is not there yet).
    void List(std::u16string_view folder) {
        std::vector<platform::cFolderEntry> listed;
        if (platform::Files().ListFolder(NativePath(folder), listed) != 0) return;
        for (const platform::cFolderEntry& entry : listed) {
            std::u16string name = platform::FromUtf8(entry.name);
            entries += Entries(name);
            names.insert(FoldedName(name));
        }
    }
    bool Holds(std::u16string_view name) const { return names.count(FoldedName(name)) != 0; }
};

}  // namespace

int64_t UnixNanoseconds(const cFileTime& time) {
    int64_t seconds = 0, nanoseconds = 0;
    time.ToUnix(seconds, nanoseconds);
    constexpr int64_t kLimit = INT64_MAX / kNanosecondsPerSecond - 1;
    if (seconds > kLimit) return kLimit * kNanosecondsPerSecond;
    if (seconds < -kLimit) return -kLimit * kNanosecondsPerSecond;
    return seconds * kNanosecondsPerSecond + nanoseconds;
}

bool SameFileTime(int64_t sourceNanoseconds, int64_t stickNanoseconds) {
    if (sourceNanoseconds == iContainer::kUnknownTime || stickNanoseconds == iContainer::kUnknownTime)
        return false;
    constexpr int64_t kSlack = 2 * kNanosecondsPerSecond;
    constexpr int64_t kHour = 3600 * kNanosecondsPerSecond;
    constexpr int kMaxHours = 13;
    // Both lie within the range UnixNanoseconds keeps, so the difference cannot overflow.
    const int64_t difference = stickNanoseconds - sourceNanoseconds;
    if (difference > kMaxHours * kHour + kSlack || difference < -(kMaxHours * kHour + kSlack)) return false;
    for (int hours = -kMaxHours; hours <= kMaxHours; ++hours) {
        int64_t off = difference - hours * kHour;
        if (off >= -kSlack && off <= kSlack) return true;
    }
    return false;
}

// Every item by its exact destination and its source, and by its destination as the stick's
// file system compares names (items of one source share a destination: two playlists can put
// one song in one place).
// Each is a list of (64-bit hash, item) sorted by hash, the items of one hash in the order of
// m_items: 16 bytes an entry and no allocation per item, where maps keyed by whole paths took
// most of a large re-sync's time and memory. A hit is checked against the item's own path, so
// a collision costs a comparison, never a wrong match.
struct iSyncModule::cIndex {
    using Entry = std::pair<uint64_t, iContainer*>;
    std::vector<Entry> byPath;
    std::vector<Entry> byFolded;

    static uint64_t Hash(std::u16string_view path) { return std::hash<std::u16string_view>{}(path); }
    static void Sort(std::vector<Entry>& entries) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.first < b.first; });
    }
    // The items under hash, in the order of m_items.
    static std::pair<const Entry*, const Entry*> Under(const std::vector<Entry>& entries, uint64_t hash) {
        auto range = std::equal_range(entries.begin(), entries.end(), Entry{hash, nullptr},
                                      [](const Entry& a, const Entry& b) { return a.first < b.first; });
        return {entries.data() + (range.first - entries.begin()),
                entries.data() + (range.second - entries.begin())};
    }
    iContainer* Find(std::u16string_view path) const {
        auto [from, to] = Under(byPath, Hash(path));
        for (const Entry* e = from; e != to; ++e) {
            const char16_t* d = e->second->GetDestination();
            const char16_t* s = e->second->GetSource();
            if ((d && path == d) || (s && path == s)) return e->second;
        }
        return nullptr;
    }
    // The items whose destination folds to folded (path: its spelling, which matches without
    // folding again).
    template <class Visit>
    void EachFolded(const std::u16string& folded, std::u16string_view path, Visit visit) const {
        auto [from, to] = Under(byFolded, Hash(folded));
        for (const Entry* e = from; e != to; ++e) {
            const char16_t* d = e->second->GetDestination();
            if (path == d || FoldedName(d) == folded) visit(e->second);
        }
    }
};

struct iSyncModule::cCopyWindow {
    iContainer* item = nullptr;
    bool toStick = false;
    platform::cCopyInFlight copy;
    std::unordered_set<std::string> folders;  // native paths made or found in this transfer
};

iSyncModule::iSyncModule() = default;

iSyncModule::~iSyncModule() {
    DropIndex();
}

void iSyncModule::DropIndex() {
    delete m_index;
    m_index = nullptr;
}

void iSyncModule::SetBasePath(const cSyncRun& run, const char16_t* relativeFolder) {
    std::u16string root = run.GetDrive();
    m_basePath.Set(JoinPath({root, relativeFolder ? relativeFolder : u""}));
    m_managed.clear();
    AddManagedFolder(relativeFolder);
}

void iSyncModule::AddManagedFolder(const char16_t* relativeFolder) {
    if (relativeFolder && *relativeFolder) m_managed.emplace_back(relativeFolder);
}

bool iSyncModule::ManagedFoldersAreReal(cSyncRun& run, bool record) {
    std::u16string root = run.GetDrive();
    if (root.empty()) return true;
    for (const std::u16string& relative : m_managed) {
        std::u16string path = root;
        size_t start = 0;
        while (start <= relative.size()) {
            size_t slash = relative.find(u'/', start);
            if (slash == std::u16string::npos) slash = relative.size();
            if (slash > start) {
                path.push_back(u'/');
                path.append(relative, start, slash - start);
                cPathInfo info;
                if (GetPathInfo(path, info, false) && info.IsLink()) {
                    if (record) {
                        LogF(u"%s is a symbolic link: nothing is written or removed through it",
                             path.c_str());
                        run.AddFailure(path, ELOOP);
                    }
                    return false;
                }
            }
            start = slash + 1;
        }
    }
    return true;
}

void iSyncModule::Prepare(cSyncRun& run) {
    if (!ManagedFoldersAreReal(run, true)) {
        // Nothing is removed or copied through a link: the module sits this sync out.
        DropIndex();
        m_items.DeleteAll();
        m_total = 0;
        return;
    }
    if (!m_index) BuildIndex();
    RemoveUnneeded(run, m_basePath.Text());
    ComputeTotal(run);
}

void iSyncModule::AddDropbox(cSyncRun& run, const char16_t* subfolder, const char16_t* destinationFolder,
                             int depth) {
    std::u16string folder = DropboxFolderIn(run.Settings().docsFolder, subfolder);
    cFileSearch search;
    if (!search.First(folder.c_str(), FindAny, true)) {
        // Empty, or not readable: a dropbox that is not there is simply empty, but one that
        // cannot be listed (or a subfolder that was there a moment ago) holds chosen files.
        std::vector<platform::cFolderEntry> entries;
        int rc = platform::Files().ListFolder(NativePath(folder), entries);
        bool topLevel = std::u16string_view(subfolder).find(u'/') == std::u16string_view::npos;
        if (rc != 0 && !(rc == ENOENT && topLevel)) run.AddFailure(folder, rc);
        return;
    }
    DropIndex();
    const std::u16string destination = StickName(destinationFolder);
    do {
        std::u16string name = search.GetFileName();
        if (name.empty() || name[0] == u'.') continue;  // hidden entries are never synced
        std::u16string path = JoinPath({folder, name});
        if (search.IsFolder()) {
            if (depth != 0) {
                std::u16string sub = std::u16string(subfolder) + u"/" + name;
                AddDropbox(run, sub.c_str(), name.c_str(), depth - 1);
            }
            continue;
        }
        if (!search.IsRegularFile()) {
            SkipSource(run, path, search);
            continue;
        }
        auto* item = new cDropItem();
        item->SetSource(path.c_str());
        item->SetDestination(JoinPath({m_basePath.View(), destination, StickName(name)}).c_str());
        item->SetSize(static_cast<int64_t>(search.GetFileSize64()));
        item->SetSourceTime(UnixNanoseconds(search.GetLastWriteTime()));
        m_items.Add(item);
    } while (search.NextAny());
}

void iSyncModule::SeparateDestinations() {
    std::vector<iContainer*> items;
    for (auto* item : Each<iContainer>(m_items)) {
        const char16_t* d = item->GetDestination();
        if (d && *d) items.push_back(item);
    }
    // A numbered name never takes a name some item has by itself.
    std::unordered_set<std::u16string> natural;
    natural.reserve(items.size());
    for (iContainer* item : items) natural.insert(FoldedName(item->GetDestination()));

    std::unordered_map<std::u16string, std::u16string> folders;  // folded -> first spelling
    std::unordered_map<std::u16string, iContainer*> owners;      // folded destination -> first item
    owners.reserve(items.size());
    // Items come folder by folder: the folder of the item before is spelled once, not again
    // for each of its files.
    std::u16string lastWanted, lastSpelled;
    bool haveLast = false;
    for (iContainer* item : items) {
        // Folders that differ only in letter case are one folder on the stick: every item
        // writes it as the first one did.
        std::u16string_view wanted(item->GetDestination());
        const size_t lastSlash = wanted.rfind(u'/');
        const size_t start = lastSlash == std::u16string_view::npos ? 0 : lastSlash + 1;
        std::u16string path;
        if (haveLast && wanted.substr(0, start) == lastWanted) {
            path = lastSpelled;
        } else {
            for (size_t from = 0, slash; from < start; from = slash + 1) {
                slash = wanted.find(u'/', from);
                path.append(wanted.substr(from, slash - from));
                auto [spelled, added] = folders.try_emplace(FoldedName(path), path);
                if (!added) path = spelled->second;
                path.push_back(u'/');
            }
            lastWanted.assign(wanted.substr(0, start));
            lastSpelled = path;
            haveLast = true;
        }
        path.append(wanted.substr(start));

        std::u16string key = FoldedName(path);
        auto owner = owners.find(key);
        if (owner != owners.end()) {
            if (SameSource(owner->second, item)) {
                path = owner->second->GetDestination();
            } else {
                const std::u16string first = path;
                for (int n = 2;; ++n) {
                    path = NumberedName(first, n);
                    key = FoldedName(path);
                    if (!natural.count(key) && !owners.count(key)) break;
                }
                owners.emplace(key, item);
            }
        } else {
            owners.emplace(key, item);
        }
        if (path != wanted) item->SetDestination(path.c_str());
    }
}

void iSyncModule::BuildIndex() {
    DropIndex();
    SeparateDestinations();
    m_index = new cIndex();
    const size_t count = static_cast<size_t>(m_items.Count());
    m_index->byPath.reserve(2 * count);
    m_index->byFolded.reserve(count);
    for (auto* item : Each<iContainer>(m_items)) {
        const char16_t* d = item->GetDestination();
        if (d && *d) {
            m_index->byPath.emplace_back(cIndex::Hash(d), item);
            m_index->byFolded.emplace_back(cIndex::Hash(FoldedName(d)), item);
        }
        const char16_t* s = item->GetSource();
        if (s && *s) m_index->byPath.emplace_back(cIndex::Hash(s), item);
    }
    cIndex::Sort(m_index->byPath);
    cIndex::Sort(m_index->byFolded);
}

iContainer* iSyncModule::FindItem(const char16_t* path) {
    if (!path) return nullptr;
    if (!m_index) BuildIndex();
    return m_index->Find(path);
}

void iSyncModule::RemoveUnneeded(cSyncRun& run, const char16_t* path) {
    if (!path || !*path) return;
    // Only a folder strictly inside the stick's root is ever touched: never the root itself,
    // never a folder elsewhere, never one reached through a link.
    std::u16string root = run.GetDrive();
    std::u16string folder(path);
    while (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
    if (root.empty() || folder.size() <= root.size() + 1 || folder.compare(0, root.size(), root) != 0 ||
        (root.back() != u'/' && folder[root.size()] != u'/'))
        return;
    std::u16string_view p(folder);
    if (p.find(u"/../") != std::u16string_view::npos || p.ends_with(u"/..")) return;
    if (LinkOnTheWay(root.back() == u'/' ? std::u16string_view(root).substr(0, root.size() - 1) : root, p)) {
        LogAlways(u"Not cleaned up: " + platform::WithoutRawBytes(folder) + u" lies behind a symbolic link");
        return;
    }
    if (!m_index) BuildIndex();
    Walk(run, folder);
}

void iSyncModule::Walk(cSyncRun& run, const std::u16string& folder) {
    cFileSearch search;
    if (!search.First(folder.c_str(), FindAny, true)) return;
    do {
        std::u16string full = JoinPath({folder, search.GetFileName()});
        if (search.IsLink()) {
            // Never followed: what a link points to is not the stick's. A wanted name that
            // is a link is replaced by the copy.
            if (!FindItem(full.c_str())) {
                LogF(u"Removing the link %s", full.c_str());
                RemoveFromStick(run, full);
            }
            continue;
        }
        if (search.IsFolder()) {
            Walk(run, full);
            continue;
        }
        if (platform::IsCopyTemporaryName(NativePath(search.GetFileName()))) {
            LogF(u"Removing the left-over %s", full.c_str());
            RemoveFromStick(run, full);
            continue;
        }
        Match(run, full, search);
    } while (search.NextAny());
}

void iSyncModule::Match(cSyncRun& run, const std::u16string& path, const cFileSearch& entry) {
    const bool regular = entry.IsRegularFile();
    const uint64_t size = entry.GetFileSize64();
    const int64_t time = UnixNanoseconds(entry.GetLastWriteTime());
    const std::u16string folded = FoldedName(path);
    auto markCurrent = [this, size, time](const std::u16string& destination, const std::u16string& folded) {
        // Items that only repeat this destination would copy the same file over itself.
        m_index->EachFolded(folded, destination, [size, time](iContainer* item) {
            if (static_cast<uint64_t>(item->GetSize()) == size && SameFileTime(item->GetSourceTime(), time))
                item->SetNeedsCopy(false);
        });
    };

    if (m_index->Find(path)) {
        if (regular) markCurrent(path, folded);
        return;  // a wanted name stays; the copy replaces it when it is not current
    }
    iContainer* first = nullptr;
    m_index->EachFolded(folded, path, [&first](iContainer* item) {
        if (!first) first = item;
    });
    if (!first || !regular) {
        if (!(regular && m_keepUnwanted)) RemoveFromStick(run, path);
        return;
    }
    // The name differs from a wanted one only in letter case.
    const std::u16string wanted = first->GetDestination();
    cPathInfo here, there;
    GetPathInfo(path, here, false);
    if (run.IsPlanning()) {
        // A sync renames it (or drops it as the left-over twin of the wanted file); either way
        // the wanted file needs no copy when this one is current.
        if (!GetPathInfo(wanted, there, false) || (there.device == here.device && there.inode == here.inode))
            markCurrent(wanted, FoldedName(wanted));
        else
            RemoveFromStick(run, path);
        return;
    }
    if (GetPathInfo(wanted, there, false)) {
        if (there.device != here.device || there.inode != here.inode) {
            RemoveFromStick(run, path);  // the wanted name is there too: this is a left-over twin
            return;
        }
        // The file system takes both for one name: only the spelling of the last part is
        // changed, through a temporary name (a rename to the same name in other letters does
        // nothing on FAT).
        std::u16string_view name = LastPart(wanted);
        if (LastPart(path) != name) {
            std::u16string folder = path.substr(0, path.size() - LastPart(path).size());
            std::u16string temporary = folder + u".~corvane-case.part";
            std::u16string renamed = folder + std::u16string(name);
            if (RenamePath(path, temporary)) {
                if (!RenamePath(temporary, renamed))
                    RenamePath(temporary, path);
                else if (LinkExists(temporary))
                    RemoveFile(temporary);  // two links of one file: the rename did nothing
            }
        }
        markCurrent(wanted, FoldedName(wanted));
        return;
    }
    if (CreateFolderChain(wanted.c_str()) && RenamePath(path, wanted)) {
        LogF(u"Renamed %s to %s", path.c_str(), wanted.c_str());
        markCurrent(wanted, FoldedName(wanted));
    } else {
        RemoveFromStick(run, path);
    }
}

void iSyncModule::ComputeTotal(const cSyncRun& run) {
    m_total = 0;
    m_stickTotal = 0;
    m_overfull.clear();
    if (m_items.Count() == 0) return;
    const int64_t cluster = static_cast<int64_t>(run.ClusterBytes());
    auto onDisk = [cluster](int64_t bytes) {
        return cluster > 0 ? (bytes + cluster - 1) / cluster * cluster : bytes;
    };
    // A FAT folder entry takes 32 bytes, and one more for each 13 characters of a long name.
    auto entryBytes = [](std::u16string_view name) {
        return static_cast<int64_t>(32 * (1 + (name.size() + 12) / 13));
    };
    const bool fat = run.StickIsFat();
    std::unordered_map<std::u16string, cFatFolder> fatFolders;
    auto fatFolder = [&fatFolders](std::u16string_view folder) -> cFatFolder& {
        auto [it, added] = fatFolders.try_emplace(std::u16string(folder));
        if (added) it->second.List(folder);
        return it->second;
    };
    std::unordered_set<std::u16string> seenFolders, seenDestinations;
    for (auto* item : Each<iContainer>(m_items)) {
        if (!item->NeedsCopy()) continue;
        const int64_t size = item->GetSize();
        const char16_t* destination = item->GetDestination();
        // Items of one source share a destination (a song in two chosen playlists): the first
        // one's copy serves them all.
        if (destination && *destination && !seenDestinations.emplace(destination).second) {
            item->SetNeedsCopy(false);
            continue;
        }
        if (!destination || !run.IsOnStick(destination)) {  // a backup goes to the computer
            m_total += size;
            continue;
        }
        std::u16string_view path(destination);
        size_t slash = path.rfind(u'/');
        const std::u16string_view folder = path.substr(0, slash), name = path.substr(slash + 1);
        // The folders the copy has to make, deepest first.
        std::vector<std::u16string_view> newFolders;
        for (std::u16string_view f = folder; run.IsOnStick(f); f = f.substr(0, f.rfind(u'/'))) {
            if (seenFolders.count(std::u16string(f)) || IsFolder(f)) break;
            newFolders.push_back(f);
        }
        if (fat) {
            // Each folder the item adds a name to must keep room for it; the file's own folder
            // also holds the copy's temporary name while it is renamed.
            std::vector<std::pair<std::u16string_view, int64_t>> adds;
            adds.emplace_back(folder, fatFolder(folder).Holds(name) ? 0 : cFatFolder::Entries(name));
            for (std::u16string_view f : newFolders) {
                size_t cut = f.rfind(u'/');
                adds.emplace_back(f.substr(0, cut), cFatFolder::Entries(f.substr(cut + 1)));
            }
            std::u16string_view full;
            for (const auto& [f, n] : adds)
                if (fatFolder(f).entries + n + (f == folder ? cFatFolder::kCopyTemporaryEntries : 0) >
                    kFatFolderEntries) {
                    full = f;
                    break;
                }
            if (!full.empty()) {
                m_overfull.push_back({item, std::u16string(full)});
                continue;
            }
            for (const auto& [f, n] : adds) fatFolder(f).entries += n;
            fatFolder(folder).names.insert(FoldedName(name));
        }
        m_total += size;
        m_stickTotal += onDisk(size) + entryBytes(name);
        // Each folder the copy has to make takes a cluster of its own and an entry in its parent.
        for (std::u16string_view f : newFolders) {
            seenFolders.emplace(f);
            m_stickTotal += onDisk(1) + entryBytes(f.substr(f.rfind(u'/') + 1));
        }
    }
}

void iSyncModule::Transfer(cSyncRun& run) {
    cCopyWindow window;
    for (auto* item : Each<iContainer>(m_items)) {
        // A stick that went away cancels the run from CopyItem, before anything is written.
        if (run.IsCancelled()) break;
        if (item->NeedsCopy()) CopyItem(run, item, &window);
    }
    CompleteInFlight(run, window);
}

void iSyncModule::Finish(cSyncRun& run) {
    m_total = 0;
    DropIndex();
    m_items.DeleteAll();
    // Never through a link: the empty folders it would find are not the stick's.
    if (m_basePath.Text() && ManagedFoldersAreReal(run, false)) RemoveEmptyFolders(m_basePath.Text(), false);
    m_basePath.Free();
}

namespace {

// Failures a second attempt cannot mend.
bool IsLasting(int error) {
    switch (error) {
        case ENOSPC:
        case EDQUOT:
        case EROFS:
        case EFBIG:
        case EINVAL:
        case EISDIR:
        case ENOTDIR:
        case ENAMETOOLONG:
            return true;
        default:
            return false;
    }
}

// Failures of the stick as a whole: every later copy onto it would fail the same way.
bool EndsStickWrites(int error) {
    return error == ENOSPC || error == EDQUOT || error == EROFS;
}

// Why the folders of a destination could not be made: the error of the first missing one.
int FolderChainError(const std::string& path) {
    for (size_t i = 1; i < path.size(); ++i) {
        if (path[i] != '/' || path[i - 1] == '/') continue;
        std::string folder = path.substr(0, i);
        platform::cFileStat st;
        if (platform::StatPath(folder, st) && st.type == platform::eFileType::kFolder) continue;
        if (st.type != platform::eFileType::kNone) return ENOTDIR;
        int rc = platform::Files().MakeFolder(folder, 0755);
        if (rc != 0) return rc == EEXIST ? ENOTDIR : rc;
    }
    return 0;
}

// On FAT a copy is named before it is closed (see cCopyOptions).
platform::cCopyOptions CopyOptions(const cSyncRun& run, bool toStick) {
    platform::cCopyOptions options;
    options.nameBeforeClose = toStick && run.StickIsFat();
    return options;
}

}  // namespace

bool iSyncModule::FitForPsp(cSyncRun& run) {
    return !run.IsCancelled();
}

bool iSyncModule::CopyItem(cSyncRun& run, iContainer* item) {
    return CopyItem(run, item, nullptr);
}

bool iSyncModule::CopyItem(cSyncRun& run, iContainer* item, cCopyWindow* folders) {
    const char16_t* source = item->GetSource();
    const char16_t* destination = item->GetDestination();
    // A restore's backup copies outside a run; in a run, every copy asks for the stick first.
    const bool inRun = run.IsSyncing();
    auto finish = [&run, item](bool copied) {
        run.Sink().SetProgressPos(run.AddDone(run.ProgressSteps(item->GetSize())));
        return copied;
    };
    if (!source || !destination) return finish(false);
    // Once the stick is gone its paths lead onto the computer's own disk: nothing is created.
    if (inRun && !run.StickStillThere()) return false;
    const bool toStick = run.IsOnStick(destination);
    // On FAT each file is flushed with the whole file system once named: a next file half in
    // the page cache then would leave its clusters allocated and unowned on a stick pulled
    // out. There, every file is named before the next one starts.
    cCopyWindow* window = folders;
    if (folders && toStick && run.StickIsFat()) {
        CompleteInFlight(run, *folders);
        if (run.IsCancelled()) return false;
        window = nullptr;
    }
    const std::string from = NativePath(source), to = NativePath(destination);
    int error = toStick ? run.StickWriteError() : 0;
    if (error == 0) {
        // A folder already made in this transfer is not asked for again; one that went away
        // since fails the copy, whose second attempt makes it anew.
        const std::string folder = to.substr(0, to.rfind('/') + 1);
        if (!folders || !folders->folders.count(folder)) {
            // On FAT a new folder's records are written out before a file goes into it, apart
            // from the file's own: a pull at the file's flush then cannot take the folder's
            // cluster with it.
            const std::u16string_view to16(destination);
            const bool settle = toStick && run.StickIsFat() &&
                                !PathExists(std::u16string(to16.substr(0, to16.rfind(u'/'))).c_str());
            if (!CreateFolderChain(destination))
                error = FolderChainError(to);
            else if (folders)
                folders->folders.insert(folder);
            if (error == 0 && settle) run.FileCompletedOnStick();
        }
    }
    if (error != 0) return CopyFailed(run, item, error, window, false);
    LogF(u"Sync File: %s -> %s", source, destination);
    run.SetStatus(nullptr, item->GetName());
    platform::CopyProgress progress = [this, &run, window, done = run.GetDone()](uint64_t copied,
                                                                                 uint64_t) mutable {
        if (run.IsCancelled()) return false;
        if (copied == 0) return true;
        if (window && window->copy.Active()) {
            // A large file has a first stretch on the device: the file before it is named
            // first, so the progress bar never moves back.
            CompleteInFlight(run, *window);
            if (run.IsCancelled()) return false;
            done = run.GetDone();
        }
        run.Sink().SetProgressPos(done + run.ProgressSteps(static_cast<int64_t>(copied)));
        return true;
    };
    platform::cCopyInFlight started;
    platform::eCopyResult copied =
        window ? platform::StartCopy(from, to, progress, started)
               : platform::CopyFileWithProgress(from, to, progress, CopyOptions(run, toStick));
    error = errno;
    if (copied == platform::eCopyResult::kCopied) {
        if (!window) {
            if (toStick) run.FileCompletedOnStick();
            return finish(true);
        }
        // This file's data travels while the one before it is waited for and named; a run
        // that ends there drops this one unnamed.
        CompleteInFlight(run, *window);
        if (run.IsCancelled()) return false;
        window->item = item;
        window->toStick = toStick;
        window->copy = std::move(started);
        return true;
    }
    if (copied == platform::eCopyResult::kCancelled) {
        Log(u" > CopyFileEx() Canceled");
        return finish(false);
    }
    if (copied == platform::eCopyResult::kSourceChanged) {
        Log(u" > CopyFileEx() Failed - the source changed while it was read");
        if (window) CompleteInFlight(run, *window);  // the failures in the order of the files
        run.AddFailureText(source, IDS_SOURCE_CHANGED_WHILE_COPIED);
        return finish(false);
    }
    Log(u" > CopyFileEx() Failed - ", true);
    return CopyFailed(run, item, error, window, true);
}

void iSyncModule::CompleteInFlight(cSyncRun& run, cCopyWindow& window) {
    if (!window.copy.Active()) return;
    iContainer* item = window.item;
    window.item = nullptr;
    // A stick gone meanwhile gets no rename: its paths may lead onto the computer's disk.
    if (run.IsCancelled() || (run.IsSyncing() && !run.StickStillThere())) {
        window.copy.Abandon();
        return;
    }
    if (window.copy.Complete() == platform::eCopyResult::kCopied) {
        if (window.toStick) run.FileCompletedOnStick();
        run.Sink().SetProgressPos(run.AddDone(run.ProgressSteps(item->GetSize())));
        return;
    }
    const int error = errno;
    Log(u" > CopyFileEx() Failed - ", true);
    CopyFailed(run, item, error, nullptr, true);
}

bool iSyncModule::CopyFailed(cSyncRun& run, iContainer* item, int error, cCopyWindow* window, bool retry) {
    const char16_t* source = item->GetSource();
    const char16_t* destination = item->GetDestination();
    const bool inRun = run.IsSyncing();
    const bool toStick = run.IsOnStick(destination);
    auto finish = [&run, item](bool copied) {
        run.Sink().SetProgressPos(run.AddDone(run.ProgressSteps(item->GetSize())));
        return copied;
    };
    if (window) {
        // The file before this one is named first, so the failures come in order and the
        // second attempt below does not run beside it.
        CompleteInFlight(run, *window);
        if (run.IsCancelled()) return false;
    }
    if (retry && !IsLasting(error) && !run.IsCancelled() && (!inRun || run.StickStillThere())) {
        Log(u" > Trying CopyFile()");
        // The same routine once more, without progress: a second chance for a passing fault.
        const std::string from = NativePath(source), to = NativePath(destination);
        if (error == ENOENT) CreateFolderChain(destination);  // a folder gone since it was made
        platform::eCopyResult copied =
            platform::CopyFileWithProgress(from, to, nullptr, CopyOptions(run, toStick));
        error = errno;
        if (copied == platform::eCopyResult::kCopied) {
            if (toStick) run.FileCompletedOnStick();
            return finish(true);
        }
        Log(u" > CopyFile() Failed - ", true);
        if (copied == platform::eCopyResult::kSourceChanged) {
            run.AddFailureText(source, IDS_SOURCE_CHANGED_WHILE_COPIED);
            return finish(false);
        }
    }
    // A stick pulled out mid-copy cancels the run; its files are not each a failure. A stick
    // still mounted after its device went away answers with I/O errors: the same.
    if (inRun && !run.StickStillThere()) return false;
    if (inRun && toStick && (error == EIO || error == ENODEV || error == ENXIO) && !run.StickFlushes()) {
        LogAlways(u"The stick answers with I/O errors; the sync stops: " + std::u16string(destination));
        run.SetCancel(true);
        return false;
    }
    if (error == EINVAL && !IsRegularFile(source))
        run.AddFailureText(source, IDS_NOT_A_REGULAR_FILE);
    else
        run.AddFailure(source, error ? error : EIO);
    if (toStick && EndsStickWrites(error) && run.StickWriteError() == 0) {
        run.SetStickWriteError(error);
        LogAlways(u"The Memory Stick takes no more files: the rest of the copies onto it are not tried");
    }
    return finish(false);
}

namespace {
std::atomic<OpenPathHook> g_openPath{nullptr};
}

void SetOpenPathHook(OpenPathHook hook) {
    g_openPath.store(hook);
}

std::u16string DropboxFolder(const char16_t* kind) {
    return DropboxFolderIn(cConfig::Instance()->DocsFolderCopy(), kind);
}

std::u16string DropboxFolderIn(std::u16string_view documentsFolder, const char16_t* kind) {
    return JoinPath({documentsFolder, u"Corvane/Dropboxes", kind ? kind : u""});
}

void RevealDropboxes(const char16_t* kind) {
    OpenPathHook open = g_openPath.load();
    if (kind && *kind) {
        std::u16string folder = DropboxFolder(kind) + u"/";
        CreateFolderChain(folder.c_str());
        if (open) open(folder.c_str());
        return;
    }
    for (const char16_t* k : {u"Music", u"Photos", u"Movies"})
        CreateFolderChain((DropboxFolder(k) + u"/").c_str());
    std::u16string parent = DropboxFolder(nullptr);
    parent.pop_back();  // no trailing separator
    if (open) open(parent.c_str());
}

}  // namespace syncing
