// The status strip: the main window's first page, into which the core writes the sync's
// status text and progress.
#pragma once

#include "ui/Dialog.h"

namespace ui {

class cStatusDialog : public iDialog, public iDialogClass<cStatusDialog> {
public:
    using iDialog::iDialog;
    bool OnInitDialog(LParam init) override;
    bool OnDestroy() override;
};

}  // namespace ui
