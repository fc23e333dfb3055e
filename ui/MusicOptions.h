// Music Options: how the songs are organized and sorted on the stick. A modal dialog is not the
// main window's page, so it polls the sync state to lock its choices while a sync runs.
#pragma once

#include "ui/Dialog.h"

namespace ui {

class cMusicOptions : public iDialog, public iDialogClass<cMusicOptions> {
public:
    using iDialog::iDialog;
    bool OnInitDialog(LParam init) override;
    bool OnClose() override;
    bool OnCommand(int code, int id, Window control) override;
    bool OnTimer(unsigned id) override;
    bool OnSyncState(bool syncing) override;

    static constexpr unsigned kPollTimer = 0;
    static constexpr int kPollMs = 1000;

private:
    bool m_syncing = false;  // the sync state the timer saw last
};

}  // namespace ui
