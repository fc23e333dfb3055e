// The control table of the Bookmarks page.
#pragma once

#include <cstddef>

#include "resources/dialogs/Templates.h"

namespace resources {

extern const cControlTemplate kBookmarksControls[];
extern const size_t kBookmarksControlCount;

}  // namespace resources
