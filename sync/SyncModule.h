// The base of the sync modules: the module's folder on the stick, its wanted items and the
// default mirroring (delete what no item wants, keep what has the right size, copy the rest).
#pragma once

#include <cstdint>
#include <string>

#include "core/LinkList.h"
#include "core/String.h"
#include "sync/Container.h"

class iSyncModule {
public:
    iSyncModule();
    virtual ~iSyncModule();
    iSyncModule(const iSyncModule&) = delete;
    iSyncModule& operator=(const iSyncModule&) = delete;

    virtual void Load() = 0;
    virtual void Prepare();
    virtual unsigned GetStatusTextId() = 0;
    virtual void Transfer();
    virtual void Finish();

    // The stick's root joined with the relative folder ("PSP/MUSIC").
    void SetBasePath(const char16_t* relativeFolder);
    const char16_t* GetBasePath() const { return m_basePath.Text(); }
    // Bytes of the items that need copying, and what they take on the stick (each file rounded
    // up to the stick's clusters, with its folder entries and the new folders it needs).
    int64_t GetTotal() const { return m_total; }
    int64_t GetStickTotal() const { return m_stickTotal; }
    core::cLinkList& Items() { return m_items; }

    // One cDropItem per file of Dropboxes/subfolder, going to base/destinationFolder/name;
    // folders are followed depth levels down.
    void AddDropbox(const char16_t* subfolder, const char16_t* destinationFolder, int depth);
    // Deletes the files below path that no item wants and marks the items already there.
    // Refuses any path that does not lie strictly inside the stick's root.
    void RemoveUnneeded(const char16_t* path, bool checkDrive);
    iContainer* FindItem(const char16_t* path);
    void ComputeTotal();
    // Copies one item; a copy that fails is added to the run's failures with its reason.
    bool CopyItem(iContainer* item);

protected:
    int64_t m_total = 0;
    int64_t m_stickTotal = 0;
    core::cString m_basePath;
    core::cLinkList m_items{true};

private:
    struct Index;
    Index* m_index = nullptr;  // destinations and sources, built on the first FindItem
    void DropIndex();
};

// Creates {documents}/Corvane/Dropboxes/{kind}/ and asks the desktop to open it; without a kind
// the three dropboxes are made and their parent is opened. The opener is set by the application.
using OpenPathHook = void (*)(const char16_t* path);
void SetOpenPathHook(OpenPathHook hook);
void RevealDropboxes(const char16_t* kind);

// The folder {documents}/Corvane/Dropboxes/{kind}.
std::u16string DropboxFolder(const char16_t* kind);
