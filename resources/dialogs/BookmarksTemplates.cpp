/*
 * Lays out the Bookmarks page as a check box above a list, and exports the table with a count that
 * follows its rows.
 */
#include "resources/dialogs/BookmarksTemplates.h"

#include <iterator>

#include "resources/dialogs/BookmarksIds.h"

namespace resources {

const cControlTemplate kBookmarksControls[] = {
    {IDC_BOOKMARKS_LIST, kControlListView, u"", 0x50810801, 4, 16, 232, 130},
    {IDC_BOOKMARKS_SYNC, kControlCheckBox, u"Sync the following checked bookmark collections to the PSP:",
     0x50010003, 4, 3, 235, 10},
};
const size_t kBookmarksControlCount = std::size(kBookmarksControls);

}  // namespace resources
