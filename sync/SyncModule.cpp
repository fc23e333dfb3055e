#include "sync/SyncModule.h"

#include <unistd.h>
#include <atomic>
#include <cerrno>
#include <string>
#include <unordered_map>

#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "platform/FileCopy.h"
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
        item->SetSize(static_cast<int32_t>(search.GetFileSize()));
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
    if (!m_items.First()) return;
    do {
        auto* item = m_items.CurrentAs<iContainer>();
        if (item && item->NeedsCopy()) m_total += item->GetSize();
    } while (m_items.Next());
}

void iSyncModule::Transfer() {
    cSyncManager* manager = cSyncManager::Instance();
    if (!m_items.First()) return;
    do {
        if (manager->IsCancelled()) return;
        auto* item = m_items.CurrentAs<iContainer>();
        if (item && item->NeedsCopy() && !CopyItem(item)) {
            // A stick pulled out mid-sync: stop rather than fail every remaining item.
            std::u16string root = manager->GetDrive();
            if (!DriveFileExists(root.c_str(), u"MEMSTICK.IND")) manager->SetCancel(true);
        }
    } while (m_items.Next());
}

void iSyncModule::Finish() {
    m_total = 0;
    DropIndex();
    m_items.DeleteAll();
    if (m_basePath.Text()) RemoveEmptyFolders(m_basePath.Text(), false);
    m_basePath.Free();
}

bool iSyncModule::CopyItem(iContainer* item) {
    cSyncManager* manager = cSyncManager::Instance();
    const char16_t* source = item->GetSource();
    const char16_t* destination = item->GetDestination();
    const int32_t totalKB = manager->GetTotalKB();
    auto step = [totalKB](int64_t bytes) -> int32_t {
        return totalKB > 0 ? static_cast<int32_t>(bytes / totalKB) : 0;
    };
    bool result = false;
    if (source && destination) {
        CreateFolderChain(destination);
        LogF(u"Sync File: %s -> %s", source, destination);
        manager->SetStatus(nullptr, item->GetName());
        const int32_t done = manager->GetDone();
        platform::CopyProgress progress = [manager, done, step](uint64_t copied, uint64_t) {
            if (manager->IsCancelled()) return false;
            if (copied > 0) manager->Sink().SetProgressPos(done + step(static_cast<int64_t>(copied)));
            return true;
        };
        std::string from = NativePath(source), to = NativePath(destination);
        platform::CopyResult copied = platform::CopyFileWithProgress(from, to, progress);
        if (copied == platform::CopyResult::kCopied) {
            result = true;
        } else if (copied == platform::CopyResult::kCancelled) {
            Log(u" > CopyFileEx() Canceled");
        } else {
            Log(u" > CopyFileEx() Failed - ", true);
            Log(u" > Trying CopyFile()");
            // The same routine once more, without progress: a second chance for a passing fault.
            if (platform::CopyFileWithProgress(from, to, nullptr) == platform::CopyResult::kCopied)
                result = true;
            else
                Log(u" > CopyFile() Failed - ", true);
        }
    }
    manager->Sink().SetProgressPos(manager->AddDone(step(item->GetSize())));
    return result;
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
