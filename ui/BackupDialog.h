// The Backup page: one tile per backed-up game save with its icon, title and the time of its
// latest backup; from here a save's backups are removed or one of them restored.
#pragma once

#include <string>

#include "ui/Dialog.h"

namespace ui {

class cBackupDialog : public iDialog, public iDialogClass<cBackupDialog> {
public:
    using iDialog::iDialog;

    bool OnInitDialog(LParam init) override;
    bool OnCommand(int code, int id, Window control) override;
    LResult OnNotify(int id, const cNotify* notify) override;
    bool OnSyncState(bool syncing) override;

    static constexpr int kIconWidth = 68, kIconHeight = 38;

private:
    void FillList();
    int AddIcon(const std::u16string& pngPath);
    void OpenRestore(int row);
    void RemoveSelected();
    void EnableRowButtons(bool enable);
};

// How many backups of each save are kept.
class cBackupOptions : public iDialog, public iDialogClass<cBackupOptions> {
public:
    using iDialog::iDialog;

    bool OnInitDialog(LParam init) override;
    bool OnClose() override;
    bool OnCommand(int code, int id, Window control) override;
};

}  // namespace ui
