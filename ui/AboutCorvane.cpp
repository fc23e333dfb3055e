/*
 * Fills the About box with version and picture, opens the web address on a click and destroys the
 * window on OK or Cancel. The address comes from the dialog's own template, so it is kept in one
 * place. Black on white is set twice, in OnCtlColorStatic for the controls and in HandleMessage
 * for the dialog itself, and the two must agree.
 */
#include "ui/AboutCorvane.h"

#include "core/TextBuffer.h"
#include "resources/StringIds.h"
#include "resources/dialogs/DialogIds.h"
#include "resources/dialogs/Templates.h"

namespace ui {

// Without the template or the control the result is an empty string, not null.
const char16_t* cAboutCorvane::WebAddress() {
    if (const resources::cDialogTemplate* t = resources::FindDialogTemplate(IDD_ABOUT))
        for (size_t i = 0; i < t->controlCount; ++i)
            if (t->controls[i].id == IDC_ABOUT_WEB) return t->controls[i].text;
    return u"";
}

bool cAboutCorvane::OnInitDialog(LParam) {
    core::cTextBuffer version(64);
    version.FormatString(IDS_VERSION_FMT, kVersionMajor, kVersionMinor, kVersionPatch, kVersionBuild);
    Static(IDC_ABOUT_VERSION).SetText(version.TextOrEmpty());
    Static(IDC_ABOUT_PICTURE).SetArt(IDB_ABOUT);
    return true;
}

bool cAboutCorvane::OnDestroy() {
    // The picture is taken out while its control still exists, before the base class handles the
    // destruction.
    ClearStaticImage(IDC_ABOUT_PICTURE);
    return iDialog::OnDestroy();
}

bool cAboutCorvane::OnCommand(int, int id, Window) {
    // Enter and Escape both close the box.
    if (id == IDOK || id == IDCANCEL)
        DestroyWindow(m_window);
    else if (id == IDC_ABOUT_WEB)
        OpenUrl(WebAddress());
    return true;
}

LResult cAboutCorvane::OnCtlColorStatic(cStaticLook* look, int controlId) {
    if (controlId == IDC_ABOUT_PRODUCT) {
        look->fontHeight = 20;
        look->fontWeight = 700;
        look->antialiased = true;
    }
    // Black on the white box, whatever the desktop's palette would give the text.
    look->hasTextColor = true;
    look->textColor = 0x000000;
    look->hasBackground = true;
    look->background = 0xFFFFFF;
    return 1;
}

LResult cAboutCorvane::HandleMessage(Window window, unsigned message, WParam w, LParam l) {
    if (message == WM_CTLCOLORDLG) {
        // For this message the WParam carries a pointer to the look to fill in; returning 1
        // without calling the base class keeps these colours.
        auto* look = reinterpret_cast<cStaticLook*>(w);
        look->hasTextColor = true;
        look->textColor = 0x000000;
        look->hasBackground = true;
        look->background = 0xFFFFFF;
        return 1;
    }
    return iDialog::HandleMessage(window, message, w, l);
}

}  // namespace ui
