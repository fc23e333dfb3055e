// The main window: the tool bar of pages, the banner with the status line and the Sync Now
// button, and one page below it.
#pragma once

#include "ui/Dialog.h"

namespace ui {

class cCorvaneDialog : public iDialog, public tDialogClass<cCorvaneDialog> {
public:
    using iDialog::iDialog;
    bool OnInitDialog(LParam init) override;
    bool OnDestroy() override;
    bool OnCommand(int code, int id, Window control) override;
    bool OnActivate(int state, Window other) override;
    bool OnSyncState(bool syncing) override;
    bool OnSizing(int edge, cRect* rect) override;
    LResult OnCtlColorStatic(cStaticLook* look, int controlId) override;
    LResult HandleMessage(Window window, unsigned message, WParam w, LParam l) override;

    Window CurrentPage() const { return m_currentPage; }
    cToolBar ToolBar() const;

private:
    void ShowPage(unsigned command);

    Window m_currentPage = 0;
};

}  // namespace ui
