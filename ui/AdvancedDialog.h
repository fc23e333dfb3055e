// The Advanced page: the program-wide switches, each stored the moment it changes, and the
// buttons for the dropboxes, the log, the update check and the About box.
#pragma once

#include <string>

#include "ui/Dialog.h"

namespace ui {

class cAdvancedDialog : public iDialog, public iDialogClass<cAdvancedDialog> {
public:
    using iDialog::iDialog;
    bool OnInitDialog(LParam init) override;
    bool OnCommand(int code, int id, Window control) override;
    bool OnSyncState(bool syncing) override;
    LResult OnCtlColorStatic(cStaticLook* look, int controlId) override;

    // Tests answer the folder browser here instead of a person; null restores the browser.
    using FolderChooser = std::u16string (*)(Window owner, const std::u16string& start);
    static void SetFolderChooser(FolderChooser chooser);

private:
    void UseProfilesChanged();
    void StartOnLoginChanged();
    void ChooseDocsFolder();
};

}  // namespace ui
