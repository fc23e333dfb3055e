// The desktop's folder browser and file-open dialog, modal to a window of the layer.
#pragma once

#include <string>
#include <vector>

#include "ui/Messages.h"

namespace ui {

// The chosen folder, or empty when the user cancelled.
std::u16string BrowseForFolder(Window owner, const char16_t* title, const std::u16string& start = {});
// The chosen files (several when allowed), or none. filter is Qt's form, e.g. u"Movies (*.avi *.mp4)".
std::vector<std::u16string> OpenFiles(Window owner, const char16_t* title, const char16_t* filter,
                                      bool several);

}  // namespace ui
