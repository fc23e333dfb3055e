// The Bookmarks page: the collections of Favorites and of the browsers with a check box, their
// number of links and their source, and the bookmarks switch.
#pragma once

#include <string>
#include <vector>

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

    // The stored name of each row's collection, by the row's data.
    std::vector<std::u16string> m_keys;
    // Chosen collections of sources that could not be listed: kept by a save.
    std::vector<std::u16string> m_unlisted;
};

}  // namespace ui
