// The control tables of the Music page and the Music Options dialog.
#pragma once

#include <cstddef>

#include "resources/dialogs/Templates.h"

namespace resources {

extern const cControlTemplate kMusicControls[];
extern const size_t kMusicControlCount;
extern const cControlTemplate kMusicOptionsControls[];
extern const size_t kMusicOptionsControlCount;

}  // namespace resources
