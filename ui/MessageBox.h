// The program's own message box: a bold title, a message, one or two buttons and a picture,
// driven by a request the caller fills in.
#pragma once

#include <vector>

#include "core/String.h"
#include "sync/StatusSink.h"
#include "ui/Dialog.h"

namespace ui {

class cMessageBoxRequest {
public:
    cMessageBoxRequest() = default;
    cMessageBoxRequest(unsigned titleId, unsigned textId);

    // A string id that does not load leaves the text as it was.
    void SetTitle(unsigned id);
    void SetText(unsigned id);
    void SetOkText(unsigned id);
    void SetCancelText(unsigned id);
    void SetText(const char16_t* text) { m_text.Set(text ? text : u""); }
    void SetYesNo();
    // A "Show files" button that lists them, with that title above the list.
    void SetFiles(std::vector<syncing::cListedFile> files, unsigned titleId);
    // Modal; from another thread it opens on the window thread while the caller waits. 1 for
    // the first button, 0 for the second or for closing the box.
    int Show(Window parent) const;

    core::cString m_title;
    core::cString m_text;
    core::cString m_okText;
    core::cString m_cancelText;
    std::vector<syncing::cListedFile> m_files;
    core::cString m_filesTitle;
};

class cMessageBoxDialog : public iDialog, public iDialogClass<cMessageBoxDialog> {
public:
    using iDialog::iDialog;
    bool OnInitDialog(LParam init) override;
    bool OnClose() override;
    bool OnDestroy() override;
    bool OnCommand(int code, int id, Window control) override;
    LResult OnCtlColorStatic(cStaticLook* look, int controlId) override;

private:
    // A text taller than the box's text area (a list of files, a long translation) makes the
    // box grow downwards, so that none of it is cut off; it never shrinks.
    void FitText();
    const cMessageBoxRequest* m_request = nullptr;
};

// The files of a message box's request, one row each with its size, above a Close button.
class cFileListDialog : public iDialog, public iDialogClass<cFileListDialog> {
public:
    using iDialog::iDialog;
    bool OnInitDialog(LParam init) override;
    bool OnClose() override;
    bool OnCommand(int code, int id, Window control) override;
    LResult OnCtlColorStatic(cStaticLook* look, int controlId) override;
};

}  // namespace ui
