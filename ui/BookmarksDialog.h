// The Bookmarks page: the Favorites collections with a check box and their number of links,
// and the bookmarks switch.
#pragma once

#include "ui/Dialog.h"

namespace ui {

class cBookmarksDialog : public iDialog, public iDialogClass<cBookmarksDialog> {
public:
    using iDialog::iDialog;
    bool OnInitDialog(LParam init) override;
    bool OnDestroy() override;
    bool OnCommand(int code, int id, Window control) override;
    bool OnSyncState(bool syncing) override;

private:
    void SaveSelection();

    // Favorites was there when the page opened; without it the stored choice is kept.
    bool m_listed = false;
};

}  // namespace ui
