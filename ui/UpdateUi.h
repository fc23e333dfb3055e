// The update check's questions and reports, asked with the program's message box.
#pragma once

#include <string>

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
    void OpenUrl(const std::u16string& url) override { ui::OpenUrl(url); }

private:
    Window m_owner;
};

}  // namespace ui
