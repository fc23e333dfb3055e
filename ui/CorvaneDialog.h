// The main window: the tool bar of pages, the banner with the status line and the Sync Now
// button, and one page below it.
#pragma once

#include <vector>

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
    void ProfileChanging();
    void ProfileChanged();
    // The next (step 1) or previous (step -1) page whose button is enabled, round the bar.
    void StepPage(int step);
    // A key of the window (VK_ code, MOD_ flags); true when it changed the page or named one.
    bool PressPageKey(int key, int modifiers);

    Window m_currentPage = 0;
    unsigned m_currentCommand = 0;
    // The page closed for a change of profile, opened again once its button is enabled.
    unsigned m_pageToReopen = 0;
    int m_templateWidth = 0;  // the window's width before any page widened it
    // Ctrl+Tab, Ctrl+PgDn and the Alt+letter keys of the pages are watched in the whole window.
    std::vector<int> m_pageLetters;  // per page button, the key of its Alt letter (0: none)
};

}  // namespace ui
