/*
 * Holds the control tables of the Music page and its options dialog as constant data, each with
 * its element count, for the template list in Templates.cpp to point at.
 */
#include "resources/dialogs/MusicTemplates.h"

#include <iterator>

#include "resources/dialogs/MusicIds.h"

namespace resources {

const cControlTemplate kMusicControls[] = {
    {IDC_MUSIC_SYNC, kControlCheckBox, u"Sync the following playlists to the PSP:", 0x50010003, 4, 3, 162,
     10},
    {IDC_MUSIC_LIST, kControlListView, u"", 0x50810005, 4, 16, 232, 130},
    {IDC_MUSIC_OPTIONS, kControlButton, u"Options...", 0x50010000, 186, 150, 50, 14},
    {IDC_MUSIC_DROPBOX, kControlButton, u"", 0x50010040, 4, 150, 16, 14},
};
// The header declares the array without a size, so std::size works only here, where the elements
// are visible; the count follows by itself when a row is added.
const size_t kMusicControlCount = std::size(kMusicControls);

// The first three settings sit at y 7, 27 and 47, each label beside its drop-down list.
const cControlTemplate kMusicOptionsControls[] = {
    {IDC_MUSIC_CLOSE, kControlButton, u"Close", 0x50010001, 93, 106, 50, 14},
    {IDC_ORGANIZE_MUSIC, kControlCombo, u"", 0x50210003, 79, 27, 64, 48},
    {-1, kControlStatic, u"Organize on PSP by:", 0x50020200, 7, 27, 66, 12},
    {IDC_SORT_MUSIC, kControlCombo, u"", 0x50210003, 79, 47, 64, 46},
    {-1, kControlStatic, u"Sort on PSP by:", 0x50020200, 22, 47, 51, 12},
    {-1, kControlStatic, u"Music Mode:", 0x50020202, 31, 7, 42, 12},
    {IDC_MUSIC_MODE, kControlCombo, u"", 0x50210103, 79, 7, 64, 30},
    {-1, kControlStatic, u"Convert songs the PSP cannot play to:", 0x50020000, 7, 66, 136, 18},
    {IDC_CONVERT_MUSIC, kControlCombo, u"", 0x50210003, 63, 86, 80, 100},
};
const size_t kMusicOptionsControlCount = std::size(kMusicOptionsControls);

}  // namespace resources
