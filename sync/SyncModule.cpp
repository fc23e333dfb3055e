#include "sync/SyncModule.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/Parallel.h"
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

namespace {

// A path's hash as the stick's file system compares names (letter case folded), from its
// pieces: 64-bit FNV-1a over the folded UTF-16 units, folded to 32 bits.
uint32_t FoldedHash(const cPathPieces& path) {
    uint64_t h = 14695981039346656037ull;
    for (std::u16string_view part : {path.head, path.tail})
        for (char16_t c : part) h = (h ^ FoldChar(c)) * 1099511628211ull;
    return static_cast<uint32_t>(h ^ (h >> 32));
}

// Both paths the same once folded (the folded texts have the lengths of the texts).
bool SameFolded(const cPathPieces& a, std::u16string_view b) {
    if (a.Size() != b.size()) return false;
    size_t i = 0;
    for (std::u16string_view part : {a.head, a.tail})
        for (char16_t c : part)
            if (FoldChar(c) != FoldChar(b[i++])) return false;
    return true;
}

bool SamePieces(const cPathPieces& a, const cPathPieces& b) {
    if (a.Size() != b.Size()) return false;
    for (size_t i = 0; i < a.Size(); ++i)
        if (a[i] != b[i]) return false;
    return true;
}

bool SameSource(iContainer* a, iContainer* b) {
    const cPathPieces x = a->SourcePieces();
    return !x.Empty() && SamePieces(x, b->SourcePieces());
}

// The folder part of a path with its last "/", and the name after it.
std::pair<std::u16string_view, std::u16string_view> SplitLast(const cPathPieces& path) {
    if (!path.tail.empty()) return {path.head, path.tail};
    const size_t slash = path.head.rfind(u'/');
    const size_t start = slash == std::u16string_view::npos ? 0 : slash + 1;
    return {path.head.substr(0, start), path.head.substr(start)};
}

}  // namespace

// Every item by its destination and by its source, both hashed as the stick's file system
// compares names: one entry of 8 bytes for each path, sorted by hash and then by the item's
// place in m_items, and a table of where each range of hashes starts, so that a lookup reads
// one short run of entries. Maps keyed by whole paths took most of a large re-sync's time and
// memory. A hit is checked against the item's own path, so a collision costs a comparison,
// never a wrong match; the exact paths are found among the folded ones.
struct iSyncModule::cIndex {
    struct cEntry {
        uint32_t hash;
        uint32_t ref;  // the item's place in items, times 2, plus 1 for its source
    };
    std::vector<iContainer*> items;  // in the order of m_items
    std::vector<cEntry> entries;
    std::vector<uint32_t> starts;  // where the entries of each value of the hash's top bits begin
    unsigned shift = 32;

    iContainer* Item(const cEntry& e) const { return items[e.ref >> 1]; }
    static bool IsSource(const cEntry& e) { return (e.ref & 1) != 0; }

    void Build() {
        entries.clear();
        entries.reserve(2 * items.size());
        for (uint32_t i = 0; i < items.size(); ++i) {
            const cPathPieces d = items[i]->DestinationPieces();
            if (!d.Empty()) entries.push_back({FoldedHash(d), 2 * i});
            const cPathPieces s = items[i]->SourcePieces();
            if (!s.Empty()) entries.push_back({FoldedHash(s), 2 * i + 1});
        }
        std::sort(entries.begin(), entries.end(), [](const cEntry& a, const cEntry& b) {
            return a.hash != b.hash ? a.hash < b.hash : a.ref < b.ref;
        });
        unsigned bits = 1;
        while (bits < 30 && (size_t{1} << bits) < entries.size() / 2) ++bits;
        shift = 32 - bits;
        starts.assign((size_t{1} << bits) + 1, 0);
        size_t e = 0;
        for (size_t bucket = 0; bucket + 1 < starts.size(); ++bucket) {
            starts[bucket] = static_cast<uint32_t>(e);
            while (e < entries.size() && (entries[e].hash >> shift) == bucket) ++e;
        }
        starts.back() = static_cast<uint32_t>(entries.size());
    }
    // The entries under hash, in the order of m_items.
    std::pair<const cEntry*, const cEntry*> Under(uint32_t hash) const {
        const size_t bucket = hash >> shift;
        const cEntry* from = entries.data() + starts[bucket];
        const cEntry* to = entries.data() + starts[bucket + 1];
        while (from != to && from->hash < hash) ++from;
        const cEntry* end = from;
        while (end != to && end->hash == hash) ++end;
        return {from, end};
    }
    // The first item whose destination or source is path.
    iContainer* Find(std::u16string_view path, uint32_t hash) const {
        auto [from, to] = Under(hash);
        for (const cEntry* e = from; e != to; ++e) {
            iContainer* item = Item(*e);
            if ((IsSource(*e) ? item->SourcePieces() : item->DestinationPieces()).Equals(path)) return item;
        }
        return nullptr;
    }
    // The items whose destination is path as the stick's file system compares names, in order.
    template <class Visit>
    void EachFolded(std::u16string_view path, uint32_t hash, Visit visit) const {
        auto [from, to] = Under(hash);
        for (const cEntry* e = from; e != to; ++e) {
            if (IsSource(*e)) continue;
            iContainer* item = Item(*e);
            if (SameFolded(item->DestinationPieces(), path)) visit(item);
        }
    }
};

// The copies whose data is on its way to the device, oldest first. A few files at a time keep
// the device's queue full where it is slow to answer each write (a file's wait would otherwise
// hold the next one back), while the page cache holds at most a few MB of the stick's data.
struct iSyncModule::cCopyWindow {
    static constexpr size_t kFiles = 4;
    static constexpr uint64_t kBytes = 8 << 20;
    struct cCopy {
        iContainer* item;
        bool toStick;
        platform::cCopyInFlight copy;
    };
    std::deque<cCopy> copies;
    uint64_t bytes = 0;                       // written by the copies in flight
    std::unordered_set<std::string> folders;  // native paths made or found in this transfer
    bool Full() const { return copies.size() > kFiles || (copies.size() > 1 && bytes > kBytes); }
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
    if (!search.First(folder.c_str(), FindAny, true, true)) {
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
    // The folder's paths are kept once for all its files.
    cDropFolder* shared = nullptr;
    do {
        std::u16string name = search.GetFileName();
        if (name.empty() || name[0] == u'.') continue;  // hidden entries are never synced
        if (search.IsFolder()) {
            if (depth != 0) {
                std::u16string sub = std::u16string(subfolder) + u"/" + name;
                AddDropbox(run, sub.c_str(), name.c_str(), depth - 1);
            }
            continue;
        }
        if (!search.IsRegularFile()) {
            SkipSource(run, JoinPath({folder, name}), search);
            continue;
        }
        if (!shared) {
            shared = m_dropFolders.emplace_back(std::make_unique<cDropFolder>()).get();
            shared->source = folder + u"/";
            shared->destination = JoinPath({m_basePath.View(), destination, u""});
        }
        auto* item = new cDropItem(shared, name, StickName(name));
        item->SetSize(static_cast<int64_t>(search.GetFileSize64()));
        item->SetSourceTime(UnixNanoseconds(search.GetLastWriteTime()));
        m_items.Add(item);
    } while (search.NextAny());
    if (shared) shared->names.shrink_to_fit();
}

void iSyncModule::SeparateDestinations() {
    // The index holds every item's wanted destination now: it answers which folded names
    // some item has by itself, and which items repeat an earlier one's.
    cIndex& index = *m_index;
    bool changed = false;

    // Folders that differ only in letter case are one folder on the stick: every item writes
    // it as the first one did. Items come folder by folder: the folder of the item before is
    // spelled once, not again for each of its files.
    std::unordered_map<std::u16string, std::u16string> folders;  // folded -> first spelling
    std::u16string lastWanted, lastSpelled;
    bool haveLast = false;
    for (iContainer* item : index.items) {
        const cPathPieces wanted = item->DestinationPieces();
        if (wanted.Empty()) continue;
        const auto [folder, name] = SplitLast(wanted);
        if (!haveLast || folder != lastWanted) {
            std::u16string path;
            for (size_t from = 0, slash; from < folder.size(); from = slash + 1) {
                slash = folder.find(u'/', from);
                path.append(folder.substr(from, slash - from));
                auto [spelled, added] = folders.try_emplace(FoldedName(path), path);
                if (!added) path = spelled->second;
                path.push_back(u'/');
            }
            lastWanted.assign(folder);
            lastSpelled = std::move(path);
            haveLast = true;
        }
        if (lastSpelled != folder) {
            item->SetDestination((lastSpelled + std::u16string(name)).c_str());
            changed = true;
        }
    }

    // An item whose destination folds to an earlier item's: the same file when both come
    // from one source (two playlists can put one song in one place), else it takes a
    // numbered name that no item has by itself and no earlier item was given.
    struct cRepeat {
        uint32_t item;
        uint32_t owner;
    };
    std::vector<cRepeat> repeats;
    const auto& entries = index.entries;
    for (size_t from = 0, to; from < entries.size(); from = to) {
        for (to = from + 1; to < entries.size() && entries[to].hash == entries[from].hash;) ++to;
        for (size_t e = from + 1; e < to; ++e) {
            if (cIndex::IsSource(entries[e])) continue;
            const cPathPieces path = index.Item(entries[e])->DestinationPieces();
            const std::u16string folded = FoldedName(path.Joined());
            for (size_t o = from; o < e; ++o) {
                if (cIndex::IsSource(entries[o]) ||
                    !SameFolded(index.Item(entries[o])->DestinationPieces(), folded))
                    continue;
                repeats.push_back({entries[e].ref >> 1, entries[o].ref >> 1});
                break;
            }
        }
    }
    std::sort(repeats.begin(), repeats.end(),
              [](const cRepeat& a, const cRepeat& b) { return a.item < b.item; });
    std::unordered_set<std::u16string> numbered;  // folded
    for (const cRepeat& repeat : repeats) {
        iContainer* item = index.items[repeat.item];
        iContainer* owner = index.items[repeat.owner];
        std::u16string path;
        if (SameSource(owner, item)) {
            path = owner->DestinationPieces().Joined();
        } else {
            const std::u16string first = item->DestinationPieces().Joined();
            for (int n = 2;; ++n) {
                path = NumberedName(first, n);
                std::u16string key = FoldedName(path);
                bool natural = false;
                index.EachFolded(key, FoldedHash({key, {}}), [&natural](iContainer*) { natural = true; });
                if (!natural && numbered.insert(std::move(key)).second) break;
            }
        }
        if (!item->DestinationPieces().Equals(path)) {
            item->SetDestination(path.c_str());
            changed = true;
        }
    }
    if (changed) index.Build();
}

void iSyncModule::BuildIndex() {
    DropIndex();
    m_index = new cIndex();
    m_index->items.reserve(m_items.Count());
    for (auto* item : Each<iContainer>(m_items)) m_index->items.push_back(item);
    m_index->Build();
    SeparateDestinations();
}

iContainer* iSyncModule::FindItem(const char16_t* path) {
    if (!path) return nullptr;
    if (!m_index) BuildIndex();
    return m_index->Find(path, FoldedHash({path, {}}));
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

// A folder's listing, made ahead of its walk.
struct iSyncModule::cListing {
    cFileSearch search;
    bool found = false;  // First found an entry
};

void iSyncModule::Walk(cSyncRun& run, const std::u16string& folder, cListing* listed) {
    cListing own;
    cListing& listing = listed ? *listed : own;
    if (!listed) listing.found = listing.search.First(folder.c_str(), FindAny, true, true);
    if (!listing.found) return;
    cFileSearch& search = listing.search;
    // A stick's music lies in hundreds of folders of a few files each: the listings of a
    // folder's folders are made on a few threads, a window of them at a time, before they are
    // walked. The walk only ever removes or renames the entry it stands on (a name that
    // differs from a wanted one only in letter case may move into another folder, where it is
    // already counted as current), so a listing made ahead finds what one made on arrival would.
    constexpr size_t kFoldersAhead = 32;
    constexpr size_t kWindow = 64;  // a few thousand entries held at once
    std::vector<std::u16string> names = search.FolderNamesAhead();
    if (names.size() < kFoldersAhead) names.clear();
    std::vector<cListing> ahead(std::min(names.size(), kWindow));
    size_t windowStart = 0, windowEnd = 0;
    auto listWindow = [&](size_t from) {
        windowStart = from;
        windowEnd = std::min(names.size(), from + ahead.size());
        core::ForEachRange(windowEnd - windowStart, kFoldersAhead / 4, [&](size_t begin, size_t end) {
            for (size_t i = begin; i < end; ++i)
                ahead[i].found = ahead[i].search.First(JoinPath({folder, names[windowStart + i]}).c_str(),
                                                       FindAny, true, true);
        });
    };
    size_t nextAhead = 0;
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
            // The folders come in the order FolderNamesAhead gave them.
            cListing* listed = nullptr;
            if (nextAhead < names.size() && names[nextAhead] == search.GetFileName()) {
                if (nextAhead >= windowEnd) listWindow(nextAhead);
                listed = &ahead[nextAhead++ - windowStart];
            }
            Walk(run, full, listed);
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
    // The name and any other spelling of it share this hash.
    const uint32_t hash = FoldedHash({path, {}});
    auto markCurrent = [this, size, time, hash](std::u16string_view destination) {
        // Items that only repeat this destination would copy the same file over itself.
        m_index->EachFolded(destination, hash, [size, time](iContainer* item) {
            if (static_cast<uint64_t>(item->GetSize()) == size && SameFileTime(item->GetSourceTime(), time))
                item->SetNeedsCopy(false);
        });
    };

    if (m_index->Find(path, hash)) {
        if (regular) markCurrent(path);
        return;  // a wanted name stays; the copy replaces it when it is not current
    }
    iContainer* first = nullptr;
    m_index->EachFolded(path, hash, [&first](iContainer* item) {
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
            markCurrent(wanted);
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
        markCurrent(wanted);
        return;
    }
    if (CreateFolderChain(wanted.c_str()) && RenamePath(path, wanted)) {
        LogF(u"Renamed %s to %s", path.c_str(), wanted.c_str());
        markCurrent(wanted);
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
    // Views into the items' own destinations, which stay as they are meanwhile.
    std::unordered_set<std::u16string_view> seenFolders, seenDestinations;
    seenDestinations.reserve(m_items.Count());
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
            if (seenFolders.count(f) || IsFolder(f)) break;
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
    m_dropFolders.clear();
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
    options.writeBack = !(toStick && run.StickInMemory());
    return options;
}

}  // namespace

bool iSyncModule::RemovesNothingFrom(std::u16string_view) const {
    return false;
}

bool iSyncModule::HoldsNothing(std::u16string_view root, const char16_t* relativeFolder) {
    std::vector<platform::cFolderEntry> entries;
    const int rc = platform::Files().ListFolder(NativePath(JoinPath({root, relativeFolder})), entries);
    return rc == ENOENT || (rc == 0 && entries.empty());
}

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
            platform::cFileStat there;
            const bool settle = toStick && run.StickIsFat() && !platform::StatPath(folder, there);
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
        if (window && !window->copies.empty()) {
            // A large file has a first stretch on the device: the files before it are named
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
        window ? platform::StartCopy(from, to, progress, started, CopyOptions(run, toStick))
               : platform::CopyFileWithProgress(from, to, progress, CopyOptions(run, toStick));
    error = errno;
    if (copied == platform::eCopyResult::kCopied) {
        if (!window) {
            if (toStick) run.FileCompletedOnStick();
            return finish(true);
        }
        // This file's data travels while the ones before it are waited for and named; a run
        // that ends there drops it unnamed.
        window->bytes += started.Bytes();
        window->copies.push_back({item, toStick, std::move(started)});
        while (window->Full()) {
            CompleteOldest(run, *window);
            if (run.IsCancelled()) return false;
        }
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
    while (!window.copies.empty()) CompleteOldest(run, window);
}

void iSyncModule::CompleteOldest(cSyncRun& run, cCopyWindow& window) {
    if (window.copies.empty()) return;
    cCopyWindow::cCopy oldest = std::move(window.copies.front());
    window.copies.pop_front();
    window.bytes -= oldest.copy.Bytes();
    iContainer* item = oldest.item;
    // The stick is not asked for again here: the copy lives on the stick's file system, and
    // naming it there cannot write anywhere else. With the stick gone its paths lead onto the
    // computer's disk, where the naming fails (another file system, or a folder that is not
    // there) and CopyFailed sees the stick gone.
    if (run.IsCancelled()) {
        oldest.copy.Abandon();
        return;
    }
    if (oldest.copy.Complete() == platform::eCopyResult::kCopied) {
        if (oldest.toStick) run.FileCompletedOnStick();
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
