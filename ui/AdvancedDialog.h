// The Advanced page: the program-wide switches, each stored the moment it changes, and the
// buttons for the dropboxes, the log, the update check and the About box.
#pragma once

#include <string>

#include "ui/Dialog.h"

namespace ui {

class cAdvancedDialog : public iDialog, public tDialogClass<cAdvancedDialog> {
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

// The login autostart entry: $XDG_CONFIG_HOME/autostart/corvane.desktop (~/.config when unset).
std::u16string AutostartEntryPath();
// The entry's Exec value for the program at path: the path quoted and escaped as desktop
// entries require, then "nowindow".
std::u16string AutostartExec(const std::u16string& programPath);
// Writes (replacing) or removes the entry; false when it could not be done.
bool WriteAutostartEntry(const std::u16string& programPath);
bool RemoveAutostartEntry();

}  // namespace ui
