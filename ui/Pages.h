// The pages of the main window, found by the command id of their tool-bar button. A page is an
// iDialog class with a modeless opener; a button whose page is not registered shows an empty
// page of its template.
#pragma once

#include "ui/Messages.h"

namespace ui {

using PageOpener = Window (*)(Window parent, unsigned templateId, LParam init);

void RegisterPage(unsigned command, PageOpener opener);
// The registered opener, or null.
PageOpener FindPage(unsigned command);
// Registers every page the program has (called once before the main window opens a page).
void RegisterPages();
// The empty page that stands for a page not built.
Window CreatePlaceholderPage(Window parent, unsigned templateId, LParam init);

}  // namespace ui
