// The control tables of the Movies page and the Movie Options dialog.
#pragma once

#include "resources/dialogs/Templates.h"

namespace resources {

extern const cControlTemplate kMoviesControls[];
extern const size_t kMoviesControlCount;
extern const cControlTemplate kMovieOptionsControls[];
extern const size_t kMovieOptionsControlCount;

}  // namespace resources
