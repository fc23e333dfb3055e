// The About box: picture, product name, version and the maker's web address.
#pragma once

#include "ui/Dialog.h"

namespace ui {

// The program's version as the About box shows it.
inline constexpr int kVersionMajor = 2, kVersionMinor = 1, kVersionRevision = 5, kVersionBuild = 296;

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
