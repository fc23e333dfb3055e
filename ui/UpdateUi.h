// The update check's questions and reports, asked with the program's message box, and the
// check itself run on a worker thread so that no window waits for the network.
#pragma once

#include <functional>
#include <string>

#include "core/TextBuffer.h"
#include "resources/StringIds.h"
#include "ui/MessageBox.h"
#include "ui/Window.h"
#include "update/UpdateCheck.h"

namespace ui {

class cUpdateBoxes : public update::iUpdateUi {
public:
    explicit cUpdateBoxes(Window owner) : m_owner(owner) {}
    bool Ask(unsigned titleId, const std::u16string& text, unsigned okId, unsigned cancelId) override {
        cMessageBoxRequest request;
        request.SetTitle(titleId);
        request.SetText(text.c_str());
        request.SetOkText(okId);
        request.SetCancelText(cancelId);
        return request.Show(m_owner) == 1;
    }
    void Tell(unsigned titleId, const std::u16string& text) override {
        cMessageBoxRequest request;
        request.SetTitle(titleId);
        request.SetText(text.c_str());
        request.Show(m_owner);
    }
    void OpenUrl(const std::u16string& url) override {
        if (ui::OpenUrl(url)) return;
        core::cTextBuffer text(1024);
        text.FormatString(IDS_DOWNLOAD_NOT_OPENED_FMT, url);
        Tell(IDS_DOWNLOAD_FAILED_TITLE, std::u16string(text.View()));
    }

private:
    Window m_owner;
};

// Starts the update check on a worker thread and returns at once; the result is reported on
// the window thread with message boxes owned by owner, or by the core window when owner has
// gone by then. A check the user asked for (manual) shows the busy cursor while it runs, and
// also says when the version is current or no answer came. done, when given, runs on the
// window thread once the check has ended, before the report. One check at a time: false (and
// nothing started) while one runs.
bool StartUpdateCheck(Window owner, bool notifyWhenNewer, bool manual, std::function<void()> done = nullptr);
bool IsUpdateCheckRunning();
// Waits for a running check to end (at most its time-outs) and drops its report: for quitting.
void StopUpdateCheck();

}  // namespace ui
