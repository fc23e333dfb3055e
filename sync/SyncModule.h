// The base of the sync modules: the module's folder on the stick, its wanted items and the
// default mirroring (delete what no item wants, keep what has the right size, copy the rest).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/FileSystem.h"
#include "core/LinkList.h"
#include "core/String.h"
#include "sync/Container.h"
#include "sync/SyncRun.h"

namespace syncing {

// A file on the stick is current when its size is the source's and its modification time the
// source's within 2 seconds, or within 2 seconds of a whole-hour offset of up to 13 hours
// (FAT keeps local time, so a time-zone or daylight-saving change shifts every file).
bool SameFileTime(int64_t sourceNanoseconds, int64_t stickNanoseconds);
// A file time as nanoseconds since 1970 (times centuries away are held at the range's end).
int64_t UnixNanoseconds(const core::cFileTime& time);

class iSyncModule {
public:
    iSyncModule();
    virtual ~iSyncModule();
    iSyncModule(const iSyncModule&) = delete;
    iSyncModule& operator=(const iSyncModule&) = delete;

    // The four steps of a sync, each given the run: a module learns the stick, the settings,
    // the cancel flag and where to report only from it.
    virtual void Load(cSyncRun& run) = 0;
    // After Load and before the size check: a module whose files are first made into the form
    // the PSP takes on the computer (photos fitted to its screen) does that here, so that the
    // check and the copy see the files that go. A preview of the sync skips it. False when the
    // run was cancelled on the way.
    virtual bool FitForPsp(cSyncRun& run);
    virtual void Prepare(cSyncRun& run);
    virtual unsigned GetStatusTextId() = 0;
    virtual void Transfer(cSyncRun& run);
    virtual void Finish(cSyncRun& run);
    // Known before Load: true when a sync could remove nothing from the stick at root (the
    // module's folder is not there, or empty), so that the first sync's question needs no plan
    // of the whole sync to say so. A module that does not say is planned.
    virtual bool RemovesNothingFrom(std::u16string_view root) const;

    // The run's stick root joined with the relative folder ("PSP/MUSIC"). The folder is managed:
    // when it or a folder on the way to it is a symbolic link, the module is refused.
    void SetBasePath(const cSyncRun& run, const char16_t* relativeFolder);
    // One more managed folder, relative to the stick's root ("MP_ROOT/100MNV01").
    void AddManagedFolder(const char16_t* relativeFolder);
    // False (logged, and recorded as a failure of the run when record is set) when a managed
    // folder or one on the way to it is a symbolic link: the module then neither deletes nor
    // copies anything.
    bool ManagedFoldersAreReal(cSyncRun& run, bool record);
    const char16_t* GetBasePath() const { return m_basePath.Text(); }
    // Which module this is, as the sync manager made it.
    void SetKind(eModuleKind kind) { m_kind = kind; }
    eModuleKind Kind() const { return m_kind; }
    // Bytes of the items that need copying, and what they take on the stick (each file rounded
    // up to the stick's clusters, with its folder entries and the new folders it needs).
    int64_t GetTotal() const { return m_total; }
    int64_t GetStickTotal() const { return m_stickTotal; }
    core::cLinkList& Items() { return m_items; }
    // Files below the module's folders that no item wants are kept instead of removed (a source
    // of the module's items could not be read: what is on the stick may still be wanted).
    void KeepUnwanted(bool keep) { m_keepUnwanted = keep; }
    // On a FAT stick, the items ComputeTotal found no room for in their folder, with the folder:
    // a FAT folder holds at most kFatFolderEntries entries of 32 bytes.
    static constexpr int64_t kFatFolderEntries = 65536;
    struct cOverfull {
        iContainer* item;
        std::u16string folder;
    };
    const std::vector<cOverfull>& OverfullFolders() const { return m_overfull; }

    // One cDropItem per file of Dropboxes/subfolder, going to base/destinationFolder/name;
    // folders are followed depth levels down.
    void AddDropbox(cSyncRun& run, const char16_t* subfolder, const char16_t* destinationFolder, int depth);
    // Deletes the files below path that no item wants and marks the items already there (same
    // size and time); a file whose name differs from a wanted one only in letter case is
    // renamed to it. Symbolic links are never followed: an unwanted one is removed as a link.
    // Refuses any path that does not lie strictly inside the stick's root, or that passes
    // through a link.
    void RemoveUnneeded(cSyncRun& run, const char16_t* path);
    iContainer* FindItem(const char16_t* path);
    void ComputeTotal(const cSyncRun& run);
    // Copies one item; a copy that fails is added to the run's failures with its reason.
    bool CopyItem(cSyncRun& run, iContainer* item);
    // The copies of one Transfer: the file whose data is still on its way to the device while
    // the next one is written, and the folders already made.
    struct cCopyWindow;

protected:
    // True when the folder (relative to root) is not there or holds no entry at all.
    static bool HoldsNothing(std::u16string_view root, const char16_t* relativeFolder);

    // The index of the items' destinations and sources, with every item given a destination of
    // its own. Prepare builds it when it is not built yet; a module may build it before, once
    // its items are final.
    void BuildIndex();

    int64_t m_total = 0;
    bool m_keepUnwanted = false;
    int64_t m_stickTotal = 0;
    core::cString m_basePath;
    // Before the items, so that they go first: the folders of the dropbox items.
    std::vector<std::unique_ptr<cDropFolder>> m_dropFolders;
    core::cLinkList m_items{true};

private:
    eModuleKind m_kind = kModuleMusic;
    std::vector<cOverfull> m_overfull;
    struct cIndex;
    cIndex* m_index = nullptr;              // destinations and sources, built on the first FindItem
    std::vector<std::u16string> m_managed;  // relative to the stick's root
    void DropIndex();
    // With a window, a copy whose data is written stays in it while the next few are written:
    // only then is it waited for and named, oldest first. Without one, the file has its name on
    // return. (On a FAT stick every file is named before the next one starts.)
    bool CopyItem(cSyncRun& run, iContainer* item, cCopyWindow* window);
    // Names every copy in flight, oldest first, once its data reached the device, and reports
    // each as CopyItem does; a cancelled run drops them unnamed.
    void CompleteInFlight(cSyncRun& run, cCopyWindow& window);
    // The same for the oldest copy in flight alone.
    void CompleteOldest(cSyncRun& run, cCopyWindow& window);
    // Reports a failed copy (after a second attempt when retry and the fault may pass).
    bool CopyFailed(cSyncRun& run, iContainer* item, int error, cCopyWindow* window, bool retry);
    // Gives every item a destination no other item has in any letter case (items of one
    // source share theirs).
    void SeparateDestinations();
    // Walks folder; with listed (whose First was asked already) it walks that listing. A
    // listing that could not be made is walked as an empty folder.
    struct cListing;
    void Walk(cSyncRun& run, const std::u16string& folder, cListing* listed = nullptr);
    void Match(cSyncRun& run, const std::u16string& path, const core::cFileSearch& entry);
};

// Creates {documents}/Corvane/Dropboxes/{kind}/ and asks the desktop to open it; without a kind
// the three dropboxes are made and their parent is opened. The opener is set by the application.
using OpenPathHook = void (*)(const char16_t* path);
void SetOpenPathHook(OpenPathHook hook);
void RevealDropboxes(const char16_t* kind);

// The folder {documents}/Corvane/Dropboxes/{kind}, for the settings' documents folder or the
// one given.
std::u16string DropboxFolder(const char16_t* kind);
std::u16string DropboxFolderIn(std::u16string_view documentsFolder, const char16_t* kind);

}  // namespace syncing
