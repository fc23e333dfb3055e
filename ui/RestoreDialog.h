// The Restore dialog: the backups of one game save by date; the chosen one is copied back to
// the PSP. Opened with the save's folder name (a null-terminated UTF-16 text) as its parameter.
#pragma once

#include <string>

#include "ui/Dialog.h"

namespace ui {

class cRestoreDialog : public iDialog, public iDialogClass<cRestoreDialog> {
public:
    using iDialog::iDialog;
    ~cRestoreDialog() override = default;

    bool OnInitDialog(LParam init) override;
    bool OnClose() override;
    bool OnDestroy() override;
    bool OnCommand(int code, int id, Window control) override;
    LResult OnNotify(int id, const cNotify* notify) override;
    bool OnTimer(unsigned id) override;

    static constexpr unsigned kTimerId = 4;
    static constexpr int kTimerMilliseconds = 250;

private:
    void Restore();

    std::u16string m_saveDirectory;
    std::u16string m_title;
};

}  // namespace ui
