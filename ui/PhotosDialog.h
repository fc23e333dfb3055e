// The Photos page: the folders whose pictures are synced, each with a check mark and the number
// of pictures in it. Edits live in the list until the page closes or a sync starts.
#pragma once

#include <string>

#include "core/LinkList.h"
#include "ui/Dialog.h"

namespace media {
struct cPhotosDir;
}

namespace ui {

class cPhotosDialog : public iDialog, public iDialogClass<cPhotosDialog> {
public:
    using iDialog::iDialog;
    ~cPhotosDialog() override = default;

    bool OnInitDialog(LParam init) override;
    bool OnDestroy() override;
    bool OnCommand(int code, int id, Window control) override;
    LResult OnNotify(int id, const cNotify* notify) override;
    bool OnDropFiles(const cDropFiles* drop) override;
    bool OnSyncState(bool syncing) override;

    // Adds the folder the browser gave: refused (false) unless it is an existing folder with a
    // name, as a shell item without a real path would be.
    bool AddBrowsedFolder(const std::u16string& path);

private:
    void AddRow(const media::cPhotosDir& folder, int index, bool forceChecked);
    void StoreState();
    void RemoveSelected();
    void BuildDefaultList();

    core::cLinkList m_folders{true};
    int m_folderImage = -1;
};

}  // namespace ui
