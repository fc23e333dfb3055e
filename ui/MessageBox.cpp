/*
 * Fills a request with texts and files, shows it as a modal box and turns the box's end code into
 * 1 or 0. The request travels by address: Show hands itself to the box as the init parameter, and
 * the box hands the same pointer on to the file list. Neither dialog copies or owns it, so it has
 * to outlive both; the modal calls ensure that by returning only once their dialog has ended.
 * Texts must be set before Show, as the dialogs read them once, while they initialise.
 */
#include "ui/MessageBox.h"

#include <algorithm>

#include "core/TextBuffer.h"
#include "imaging/PngResources.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "resources/dialogs/DialogIds.h"

namespace ui {
namespace {

// Loads into a buffer of its own first, so a failed load never touches the old text.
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

// Setting the cancel text is also what brings up the second button, see OnInitDialog.
void cMessageBoxRequest::SetYesNo() {
    SetOkText(IDS_YES);
    SetCancelText(IDS_NO);
}

void cMessageBoxRequest::SetFiles(std::vector<syncing::cListedFile> files, unsigned titleId) {
    m_files = std::move(files);
    Load(m_filesTitle, titleId, 256);
}

int cMessageBoxRequest::Show(Window parent) const {
    int code = cMessageBoxDialog::DoModal(parent, IDD_MESSAGE_BOX, reinterpret_cast<LParam>(this));
    // Any code but 1 counts as the second button: DoModal's -1, when the box could not be made,
    // becomes 0, so a question nobody saw is answered "No".
    return code == 1 ? 1 : 0;
}

// An empty text leaves its control as the template made it. The second button and the file button
// are shown only when the request has something for them.
bool cMessageBoxDialog::OnInitDialog(LParam init) {
    m_request = reinterpret_cast<const cMessageBoxRequest*>(init);
    if (const auto* request = m_request) {
        if (request->m_title.Length()) Static(IDC_MESSAGE_TITLE).SetText(request->m_title.Text());
        if (request->m_text.Length()) Static(IDC_MESSAGE_TEXT).SetText(request->m_text.Text());
        if (request->m_okText.Length()) Button(IDOK).SetText(request->m_okText.Text());
        if (request->m_cancelText.Length()) {
            Button(IDCANCEL).Show(true);
            Button(IDCANCEL).SetText(request->m_cancelText.Text());
        }
        if (!request->m_files.empty()) Button(IDC_MESSAGE_SHOW_FILES).Show(true);
    }
    SetStaticPng(IDC_MESSAGE_PICTURE, imaging::IDR_PNG_PSP);
    // Only after the message is set, as the growth is measured from it, and before the window
    // shows.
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

// The file list opens on top and its result is ignored: this box stays open and still waits for an
// answer.
bool cMessageBoxDialog::OnCommand(int, int id, Window) {
    // Escape arrives as IDCANCEL, which is the second button: it answers "No" also when that
    // button is hidden, as closing the box does.
    if (id == IDOK)
        EndDialog(m_window, 1);
    else if (id == IDCANCEL)
        EndDialog(m_window, 0);
    else if (id == IDC_MESSAGE_SHOW_FILES && m_request)
        cFileListDialog::DoModal(m_window, IDD_FILE_LIST, reinterpret_cast<LParam>(m_request));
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

bool cFileListDialog::OnInitDialog(LParam init) {
    const auto* request = reinterpret_cast<const cMessageBoxRequest*>(init);
    const cListView list = ListView(IDC_FILE_LIST);
    core::cTextBuffer column(64);
    // The heading falls back to a fixed English word when its string does not load.
    list.AddColumn(column.LoadString(IDS_COLUMN_FILE) ? column.Text() : u"File", 315);
    list.AddColumn(column.LoadString(IDS_COLUMN_SIZE) ? column.Text() : u"Size", 105);
    if (request) {
        Static(IDC_FILE_LIST_TITLE)
            .SetText(request->m_filesTitle.Length() ? request->m_filesTitle.Text() : u"");
        int row = 0;
        for (const syncing::cListedFile& file : request->m_files) {
            list.InsertRow(row, platform::WithoutRawBytes(file.path).c_str());
            list.SetSubItem(row, 1, core::FormatSize(file.bytes).c_str());
            // Keeps the size in the row of its path: the third file goes to row 2, its size to
            // column 1.
            ++row;
        }
    }
    ShowWindow(m_window);
    return true;
}

bool cFileListDialog::OnClose() {
    EndDialog(m_window, 0);
    return false;
}

bool cFileListDialog::OnCommand(int, int id, Window) {
    if (id != IDOK && id != IDCANCEL) return false;
    EndDialog(m_window, 0);
    return true;
}

LResult cFileListDialog::OnCtlColorStatic(cStaticLook* look, int controlId) {
    if (controlId != IDC_FILE_LIST_TITLE) return 0;
    look->fontWeight = 700;
    look->transparent = true;
    return 1;
}

}  // namespace ui
