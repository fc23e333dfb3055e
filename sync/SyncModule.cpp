#include "sync/SyncModule.h"

#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/TextBuffer.h"
#include "platform/FileCopy.h"
#include "platform/Files.h"
#include "resources/StringIds.h"
#include "sync/SyncManager.h"

using namespace core;

// The first item, in list order, that wants each destination or source path.
// The first item, in list order, that wants each destination or source path, and every item
// that shares a destination (two playlists can put one song in one place).
struct iSyncModule::Index {
    std::unordered_map<std::u16string, iContainer*> byPath;
    std::unordered_multimap<std::u16string, iContainer*> byDestination;
};

iSyncModule::iSyncModule() = default;

iSyncModule::~iSyncModule() {
    DropIndex();
}

void iSyncModule::DropIndex() {
    delete m_index;
    m_index = nullptr;
}

void iSyncModule::SetBasePath(const char16_t* relativeFolder) {
    std::u16string root = cSyncManager::Instance()->GetDrive();
    m_basePath.Set(JoinPath({root, relativeFolder ? relativeFolder : u""}));
}

void iSyncModule::Prepare() {
    RemoveUnneeded(m_basePath.Text(), true);
    ComputeTotal();
}

void iSyncModule::AddDropbox(const char16_t* subfolder, const char16_t* destinationFolder, int depth) {
    std::u16string docs = cConfig::Instance()->DocsFolderCopy();
    std::u16string folder = JoinPath({docs, u"Corvane/Dropboxes", subfolder});
    cFileSearch search;
    if (!search.First(folder.c_str(), FindAny, true)) return;
    DropIndex();
    do {
        std::u16string name = search.GetFileName();
        if (name.empty() || name[0] == u'.') continue;  // hidden entries are never synced
        if (search.IsFolder()) {
            if (depth != 0) {
                std::u16string sub = std::u16string(subfolder) + u"/" + name;
                AddDropbox(sub.c_str(), name.c_str(), depth - 1);
            }
            continue;
        }
        auto* item = new cDropItem();
        item->SetSource(JoinPath({folder, name}).c_str());
        item->SetDestination(JoinPath({m_basePath.View(), destinationFolder, name}).c_str());
        item->SetSize(static_cast<int64_t>(search.GetFileSize64()));
        m_items.Add(item);
    } while (search.NextAny());
}

iContainer* iSyncModule::FindItem(const char16_t* path) {
    if (!path) return nullptr;
    if (!m_index) {
        m_index = new Index();
        if (m_items.First()) {
            do {
                auto* item = m_items.CurrentAs<iContainer>();
                if (!item) continue;
                if (const char16_t* d = item->GetDestination()) {
                    m_index->byPath.emplace(d, item);
                    m_index->byDestination.emplace(d, item);
                }
                if (const char16_t* s = item->GetSource()) m_index->byPath.emplace(s, item);
            } while (m_items.Next());
        }
    }
    auto it = m_index->byPath.find(path);
    return it == m_index->byPath.end() ? nullptr : it->second;
}

void iSyncModule::RemoveUnneeded(const char16_t* path, bool checkDrive) {
    if (!path || !*path) return;
    // Only a folder strictly inside the stick's root is ever touched: never the root itself,
    // never a folder elsewhere.
    std::u16string root = cSyncManager::Instance()->GetDrive();
    std::u16string_view p(path);
    (void)checkDrive;  // the guard always holds: a path outside the stick is never walked
    if (root.empty() || p.size() <= root.size() + 1 || p.compare(0, root.size(), root) != 0 ||
        (root.back() != u'/' && p[root.size()] != u'/'))
        return;
    if (p.find(u"/../") != std::u16string_view::npos || p.ends_with(u"/..")) return;
    cFileSearch search;
    if (!search.First(path, FindAny, true)) return;
    do {
        std::u16string full = JoinPath({p, search.GetFileName()});
        if (search.IsFolder()) {
            RemoveUnneeded(full.c_str(), true);
            continue;
        }
        iContainer* item = FindItem(full.c_str());
        if (!item) {
            ::unlink(NativePath(full).c_str());
        } else if (static_cast<uint32_t>(item->GetSize()) == search.GetFileSize()) {
            item->SetNeedsCopy(false);
            // Items that only repeat this destination would copy the same file over itself.
            auto [from, to] = m_index->byDestination.equal_range(full);
            for (auto it = from; it != to; ++it)
                if (static_cast<uint32_t>(it->second->GetSize()) == search.GetFileSize())
                    it->second->SetNeedsCopy(false);
        }
    } while (search.NextAny());
}

void iSyncModule::ComputeTotal() {
    m_total = 0;
    m_stickTotal = 0;
    if (!m_items.First()) return;
    cSyncManager* manager = cSyncManager::Instance();
    const int64_t cluster = static_cast<int64_t>(manager->ClusterBytes());
    auto onDisk = [cluster](int64_t bytes) {
        return cluster > 0 ? (bytes + cluster - 1) / cluster * cluster : bytes;
    };
    // A FAT folder entry takes 32 bytes, and one more for each 13 characters of a long name.
    auto entryBytes = [](std::u16string_view name) {
        return static_cast<int64_t>(32 * (1 + (name.size() + 12) / 13));
    };
    std::unordered_set<std::u16string> seenFolders;
    do {
        auto* item = m_items.CurrentAs<iContainer>();
        if (!item || !item->NeedsCopy()) continue;
        const int64_t size = item->GetSize();
        m_total += size;
        const char16_t* destination = item->GetDestination();
        if (!destination || !manager->IsOnStick(destination)) continue;  // a backup goes to the computer
        std::u16string_view path(destination);
        size_t slash = path.rfind(u'/');
        m_stickTotal += onDisk(size) + entryBytes(path.substr(slash + 1));
        // Each folder the copy has to make takes a cluster of its own and an entry in its parent.
        for (std::u16string_view folder = path.substr(0, slash); manager->IsOnStick(folder);) {
            if (!seenFolders.emplace(folder).second || IsFolder(folder)) break;
            slash = folder.rfind(u'/');
            m_stickTotal += onDisk(1) + entryBytes(folder.substr(slash + 1));
            folder = folder.substr(0, slash);
        }
    } while (m_items.Next());
}

void iSyncModule::Transfer() {
    cSyncManager* manager = cSyncManager::Instance();
    if (!m_items.First()) return;
    do {
        // A stick that went away cancels the run from CopyItem, before anything is written.
        if (manager->IsCancelled()) return;
        auto* item = m_items.CurrentAs<iContainer>();
        if (item && item->NeedsCopy()) CopyItem(item);
    } while (m_items.Next());
}

void iSyncModule::Finish() {
    m_total = 0;
    DropIndex();
    m_items.DeleteAll();
    if (m_basePath.Text()) RemoveEmptyFolders(m_basePath.Text(), false);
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
        platform::FileStat st;
        if (platform::StatPath(folder, st) && st.type == platform::FileType::kFolder) continue;
        if (st.type != platform::FileType::kNone) return ENOTDIR;
        int rc = platform::Files().MakeFolder(folder, 0755);
        if (rc != 0) return rc == EEXIST ? ENOTDIR : rc;
    }
    return 0;
}

void AddTextFailure(cSyncManager* manager, const char16_t* path, unsigned textId) {
    cTextBuffer reason(256);
    reason.LoadString(textId);
    manager->AddFailure(path, reason.View());
}

}  // namespace

bool iSyncModule::CopyItem(iContainer* item) {
    cSyncManager* manager = cSyncManager::Instance();
    const char16_t* source = item->GetSource();
    const char16_t* destination = item->GetDestination();
    // A restore's backup copies outside a run; in a run, every copy asks for the stick first.
    const bool inRun = manager->IsSyncing();
    auto finish = [manager, item](bool copied) {
        manager->Sink().SetProgressPos(manager->AddDone(manager->ProgressSteps(item->GetSize())));
        return copied;
    };
    if (!source || !destination) return finish(false);
    // Once the stick is gone its paths lead onto the computer's own disk: nothing is created.
    if (inRun && !manager->StickStillThere()) return false;
    const bool toStick = manager->IsOnStick(destination);
    const std::string from = NativePath(source), to = NativePath(destination);
    int error = toStick ? manager->StickWriteError() : 0;
    if (error == 0 && !CreateFolderChain(destination)) error = FolderChainError(to);
    if (error == 0) {
        LogF(u"Sync File: %s -> %s", source, destination);
        manager->SetStatus(nullptr, item->GetName());
        const int32_t done = manager->GetDone();
        platform::CopyProgress progress = [manager, done](uint64_t copied, uint64_t) {
            if (manager->IsCancelled()) return false;
            if (copied > 0)
                manager->Sink().SetProgressPos(done + manager->ProgressSteps(static_cast<int64_t>(copied)));
            return true;
        };
        platform::CopyResult copied = platform::CopyFileWithProgress(from, to, progress);
        error = errno;
        if (copied == platform::CopyResult::kCopied) return finish(true);
        if (copied == platform::CopyResult::kCancelled) {
            Log(u" > CopyFileEx() Canceled");
            return finish(false);
        }
        if (copied == platform::CopyResult::kSourceChanged) {
            Log(u" > CopyFileEx() Failed - the source changed while it was read");
            AddTextFailure(manager, source, IDS_SOURCE_CHANGED_WHILE_COPIED);
            return finish(false);
        }
        Log(u" > CopyFileEx() Failed - ", true);
        if (!IsLasting(error) && !manager->IsCancelled() && (!inRun || manager->StickStillThere())) {
            Log(u" > Trying CopyFile()");
            // The same routine once more, without progress: a second chance for a passing fault.
            copied = platform::CopyFileWithProgress(from, to, nullptr);
            error = errno;
            if (copied == platform::CopyResult::kCopied) return finish(true);
            Log(u" > CopyFile() Failed - ", true);
            if (copied == platform::CopyResult::kSourceChanged) {
                AddTextFailure(manager, source, IDS_SOURCE_CHANGED_WHILE_COPIED);
                return finish(false);
            }
        }
    }
    // A stick pulled out mid-copy cancels the run; its files are not each a failure.
    if (inRun && !manager->StickStillThere()) return false;
    if (error == EINVAL && !IsRegularFile(source))
        AddTextFailure(manager, source, IDS_NOT_A_REGULAR_FILE);
    else
        manager->AddFailure(source, error ? error : EIO);
    if (toStick && EndsStickWrites(error) && manager->StickWriteError() == 0) {
        manager->SetStickWriteError(error);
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
    std::u16string docs = cConfig::Instance()->DocsFolderCopy();
    return JoinPath({docs, u"Corvane/Dropboxes", kind ? kind : u""});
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
