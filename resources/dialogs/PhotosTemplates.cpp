/*
 * Holds the Photos page's control table and its element count as constant data, for the dialog
 * template that points at them.
 */
#include "resources/dialogs/PhotosTemplates.h"

#include <iterator>

#include "resources/dialogs/PhotosIds.h"

namespace resources {

// Remove's style has the WS_DISABLED bit, 0x08000000, that Add and the dropbox button lack, so it
// starts greyed.
const cControlTemplate kPhotosControls[] = {
    {IDC_PHOTOS_SYNC, kControlCheckBox, u"Sync images in the following folders to the PSP:", 0x50010003, 4, 3,
     167, 10},
    {IDC_PHOTOS_LIST, kControlListView, u"", 0x50810045, 4, 16, 232, 118},
    {IDC_PHOTOS_FIT, kControlCheckBox, u"Resize photos to fit the PSP (saves space)", 0x50010003, 4, 137, 232,
     10},
    {IDC_PHOTOS_ADD, kControlButton, u"", 0x50010040, 22, 150, 16, 14, IDI_MEDIA_ADD},
    {IDC_PHOTOS_REMOVE, kControlButton, u"", 0x58010040, 40, 150, 16, 14, IDI_MEDIA_REMOVE},
    {IDC_PHOTOS_DROPBOX, kControlButton, u"", 0x50010040, 4, 150, 16, 14, IDI_MEDIA_DROPBOX},
};
const size_t kPhotosControlCount = std::size(kPhotosControls);

}  // namespace resources
