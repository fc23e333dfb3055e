// The control table of the Advanced page.
#pragma once

#include <cstddef>

#include "resources/dialogs/Templates.h"

namespace resources {

extern const cControlTemplate kAdvancedControls[];
extern const size_t kAdvancedControlCount;

}  // namespace resources
