// The update check's questions and reports, asked with the program's message box.
#pragma once

#include <string>

#include "core/TextBuffer.h"
#include "resources/StringIds.h"
#include "ui/MessageBox.h"
#include "ui/Window.h"
#include "update/UpdateCheck.h"

namespace ui {

class cUpdateBoxes : public iUpdateUi {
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

}  // namespace ui
