/*
 * Lays out the Movies page and the Movie Options dialog as two constant tables, each exported with
 * its own row count.
 */
#include "resources/dialogs/MoviesTemplates.h"

#include <iterator>

#include "resources/dialogs/MoviesIds.h"
#include "resources/dialogs/PhotosIds.h"

namespace resources {

// The picture buttons stand 18 units apart, at 4, 22, 40 and 58, but their rows are not in that
// order: Dropbox is leftmost although it comes after Add and Remove.
const cControlTemplate kMoviesControls[] = {
    {IDC_MOVIES_SYNC, kControlCheckBox, u"Sync the following checked movies to the PSP:", 0x50010003, 4, 3,
     164, 10},
    {IDC_MOVIES_LIST, kControlListView, u"", 0x50810104, 4, 16, 232, 131},
    {IDC_MOVIES_OPTIONS, kControlButton, u"Options...", 0x50010000, 186, 151, 50, 14},
    {IDC_MOVIES_ADD, kControlButton, u"", 0x50010040, 22, 151, 16, 14, IDI_MEDIA_ADD},
    {IDC_MOVIES_REMOVE, kControlButton, u"", 0x58010040, 40, 151, 16, 14, IDI_MEDIA_REMOVE},
    {IDC_MOVIES_DROPBOX, kControlButton, u"", 0x50010040, 4, 151, 16, 14, IDI_MEDIA_DROPBOX},
    {IDC_MOVIES_PLAY, kControlButton, u"", 0x58010040, 58, 151, 16, 14, IDI_MOVIE_PLAY},
};
const size_t kMoviesControlCount = std::size(kMoviesControls);

// Each slider has its own Low, Normal and High captions 21 units below it: 28 + 21 = 49 for video
// and 65 + 21 = 86 for audio, so a slider and its captions must move together. Close has the value
// of IDCANCEL here, unlike in Backup Options. The estimate starts as IDS_MOVIE_SIZE_ESTIMATE_FMT
// would read for 0.0.
const cControlTemplate kMovieOptionsControls[] = {
    {2, kControlButton, u"Close", 0x50010000, 141, 102, 50, 14},
    {IDC_MOVIE_VIDEO_QUALITY, kControlTrackbar, u"", 0x50010001, 91, 28, 100, 18},
    {IDC_MOVIE_AUDIO_QUALITY, kControlTrackbar, u"", 0x50010001, 91, 65, 100, 18},
    {-1, kControlStatic, u"Low", 0x50020000, 94, 49, 24, 8},
    {-1, kControlStatic, u"Normal", 0x50020001, 126, 49, 34, 8},
    {-1, kControlStatic, u"High", 0x50020000, 176, 49, 20, 8},
    {-1, kControlStatic, u"Low", 0x50020000, 94, 86, 24, 8},
    {-1, kControlStatic, u"Normal", 0x50020001, 126, 86, 34, 8},
    {-1, kControlStatic, u"High", 0x50020000, 176, 86, 20, 8},
    {-1, kControlStatic, u"Video Resolution:", 0x50020000, 29, 10, 64, 8},
    {-1, kControlStatic, u"Video Quality:", 0x50020000, 39, 31, 52, 8},
    {-1, kControlStatic, u"Audio Quality:", 0x50020000, 39, 66, 52, 8},
    {IDC_MOVIE_ESTIMATE, kControlStatic, u"Approximately 0.0 MB/hour", 0x50020200, 7, 102, 127, 14},
    {IDC_MOVIE_RESOLUTION, kControlCombo, u"", 0x50210103, 97, 7, 90, 30},
};
const size_t kMovieOptionsControlCount = std::size(kMovieOptionsControls);

}  // namespace resources
