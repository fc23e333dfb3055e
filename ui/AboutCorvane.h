// The About box: picture, product name, version and the maker's web address.
#pragma once

#include "resources/Version.h"
#include "ui/Dialog.h"

namespace ui {

class cAboutCorvane : public iDialog, public tDialogClass<cAboutCorvane> {
public:
    using iDialog::iDialog;
    bool OnInitDialog(LParam init) override;
    bool OnDestroy() override;
    bool OnCommand(int code, int id, Window control) override;
    LResult OnCtlColorStatic(cStaticLook* look, int controlId) override;
    LResult HandleMessage(Window window, unsigned message, WParam w, LParam l) override;

    // The address button 1110 opens (its template text).
    static const char16_t* WebAddress();
};

}  // namespace ui
