/*
 * Shows a modal message box and reduces its answer to 1 or 0. A request first gathers its texts
 * from the string table; Show then passes the request's address through DoModal to OnInitDialog,
 * which puts the texts into the controls. A text left empty keeps what the template holds. The
 * buttons, Escape and closing the box all end in EndDialog, whose code travels back to Show.
 */
#include "ui/MessageBox.h"

#include <algorithm>

#include "core/TextBuffer.h"
#include "imaging/PngResources.h"
#include "resources/StringIds.h"
#include "resources/dialogs/DialogIds.h"

namespace ui {
namespace {

// When the load fails, the string keeps its earlier value.
void Load(core::cString& into, unsigned id, uint32_t capacity) {
    core::cTextBuffer text(capacity);
    if (text.LoadString(id)) into.Set(text);
}

}  // namespace

cMessageBoxRequest::cMessageBoxRequest(unsigned titleId, unsigned textId) {
    SetTitle(titleId);
    SetText(textId);
}

void cMessageBoxRequest::SetTitle(unsigned id) {
    Load(m_title, id, 128);
}
void cMessageBoxRequest::SetText(unsigned id) {
    Load(m_text, id, 256);
}
void cMessageBoxRequest::SetOkText(unsigned id) {
    Load(m_okText, id, 128);
}
void cMessageBoxRequest::SetCancelText(unsigned id) {
    Load(m_cancelText, id, 128);
}

void cMessageBoxRequest::SetYesNo() {
    SetOkText(IDS_YES);
    SetCancelText(IDS_NO);
}

int cMessageBoxRequest::Show(Window parent) const {
    // The dialog gets a bare pointer to this request, valid throughout because DoModal returns
    // only after the box has ended.
    int code = cMessageBoxDialog::DoModal(parent, IDD_MESSAGE_BOX, reinterpret_cast<LParam>(this));
    // A box that could not be made gives -1, which becomes 0, the same as "No".
    return code == 1 ? 1 : 0;
}

bool cMessageBoxDialog::OnInitDialog(LParam init) {
    if (const auto* request = reinterpret_cast<const cMessageBoxRequest*>(init)) {
        if (request->m_title.Length()) Static(IDC_MESSAGE_TITLE).SetText(request->m_title.Text());
        if (request->m_text.Length()) Static(IDC_MESSAGE_TEXT).SetText(request->m_text.Text());
        if (request->m_okText.Length()) Button(IDOK).SetText(request->m_okText.Text());
        if (request->m_cancelText.Length()) {
            Button(IDCANCEL).Show(true);
            Button(IDCANCEL).SetText(request->m_cancelText.Text());
        }
    }
    SetStaticPng(IDC_MESSAGE_PICTURE, imaging::IDR_PNG_PSP);
    // Must follow SetText, since the growth depends on the text, and precede ShowWindow so that
    // the box appears at its final size.
    FitText();
    ShowWindow(m_window);
    return true;
}

void cMessageBoxDialog::FitText() {
    // Up to forty lines more; a longer text is cut off rather than pushing the buttons away.
    GrowTextDown(m_window, IDC_MESSAGE_TEXT, 40);
}

bool cMessageBoxDialog::OnClose() {
    EndDialog(m_window, 0);
    return false;
}

bool cMessageBoxDialog::OnDestroy() {
    ClearStaticImage(IDC_MESSAGE_PICTURE);
    return iDialog::OnDestroy();
}

bool cMessageBoxDialog::OnCommand(int, int id, Window) {
    // Escape arrives as IDCANCEL, which is the second button: it answers "No" also when that
    // button is hidden, as closing the box does.
    if (id == IDOK)
        EndDialog(m_window, 1);
    else if (id == IDCANCEL)
        EndDialog(m_window, 0);
    else
        return false;
    return true;
}

LResult cMessageBoxDialog::OnCtlColorStatic(cStaticLook* look, int controlId) {
    if (controlId != IDC_MESSAGE_TITLE) return 0;
    look->fontHeight = 14;
    look->fontWeight = 700;
    look->transparent = true;
    return 1;
}

}  // namespace ui
