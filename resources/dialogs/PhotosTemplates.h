// The control tables of the Photos page.
#pragma once

#include "resources/dialogs/Templates.h"

namespace resources {

extern const cControlTemplate kPhotosControls[];
extern const size_t kPhotosControlCount;

}  // namespace resources
