/*
 * Holds the Advanced page as plain data: one row for each control with its id, kind, text, style
 * value and rectangle, running from the top of the page to the bottom. Other code reaches the rows
 * through the array and its separate count, which must be used together because no row marks the
 * end.
 */
#include "resources/dialogs/AdvancedTemplates.h"

#include <iterator>

#include "resources/dialogs/AdvancedIds.h"

namespace resources {
namespace {
// Shared by the check boxes; it differs from kPush just in its lowest bits.
constexpr uint32_t kCheck = 0x50010003;
constexpr uint32_t kPush = 0x50010000;
// For the captions beside or above a field; the longer explanations use kNote.
constexpr uint32_t kLabel = 0x50020200;
constexpr uint32_t kNote = 0x50020000;
constexpr uint32_t kLine = 0x50000010;
}  // namespace

// The last four numbers are left, top, width and height. Moving a row means shifting those below
// it: the profiles note starts at 100 and is 17 high, so it ends at 117, just above the line at
// 118. Captions and lines share the id -1, so they can't be told apart by id; a control that code
// must address needs its own.
const cControlTemplate kAdvancedControls[] = {
    {-1, kControlStatic, u"PSP firmware version:", kLabel, 7, 4, 71, 12},
    {IDC_ADV_FIRMWARE, kControlCombo, u"", 0x50210103, 80, 4, 128, 30},
    {-1, kControlEtchedLine, u"", kLine, 0, 22, 242, 1},
    {-1, kControlStatic, u"Store Corvane folder in:", kLabel, 7, 25, 90, 8},
    {IDC_ADV_DOCS_FOLDER, kControlEdit, u"", 0x50810880, 7, 36, 206, 12},
    {IDC_ADV_CHOOSE_DOCS, kControlButton, u"...", kPush, 219, 36, 16, 12},
    {-1, kControlEtchedLine, u"", kLine, 0, 54, 242, 1},
    {IDC_ADV_SYNC_DROPBOXES, kControlCheckBox, u"Sync dropboxes:", kCheck, 7, 57, 67, 13},
    {IDC_ADV_REVEAL_DROPBOXES, kControlButton, u"Reveal Dropboxes...", kPush, 78, 57, 78, 13},
    {IDC_ADV_DROPBOX_NOTE, kControlStatic,
     u"Dropboxes allow you to sync pre-converted content to the PSP by dropping files into the appropriate "
     u"folders in the Corvane documents folder.",
     kNote, 8, 71, 227, 15},
    {IDC_ADV_USE_PROFILES, kControlCheckBox, u"Use sync profiles (multiple Memory Sticks)", kCheck, 7, 89,
     149, 10},
    {IDC_ADV_PROFILES_NOTE, kControlStatic,
     u"Sync profiles allow you to sync different files onto each memory stick, however you cannot modify the "
     u"list of files to sync unless a PSP is connected.",
     kNote, 8, 100, 227, 17},
    {-1, kControlEtchedLine, u"", kLine, 0, 118, 242, 1},
    {IDC_ADV_START_ON_LOGIN, kControlCheckBox, u"Start Corvane on login", kCheck, 7, 122, 90, 10},
    {IDC_ADV_OPEN_ON_MOUNT, kControlCheckBox, u"Open Corvane when a PSP is connected", kCheck, 7, 134, 146,
     10},
    {IDC_ADV_SYNC_ON_MOUNT, kControlCheckBox, u"Perform sync when a PSP is connected", kCheck, 7, 146, 163,
     10},
    {IDC_ADV_SYNC_SOUND, kControlCheckBox, u"Play a sound upon sync completion", kCheck, 7, 158, 127, 10},
    {-1, kControlEtchedLine, u"", kLine, 0, 170, 242, 1},
    {IDC_ADV_CHECK_UPDATES, kControlCheckBox, u"Check for a new version of Corvane on startup", kCheck, 7,
     174, 169, 10},
    {IDC_ADV_FORMAT_WARNING, kControlCheckBox, u"Warn about unformatted Memory Sticks", kCheck, 7, 186, 143,
     10},
    {IDC_ADV_DEBUG_MODE, kControlCheckBox, u"Use detailed logging (debug mode)", kCheck, 7, 198, 127, 10},
    {-1, kControlEtchedLine, u"", kLine, 0, 210, 241, 1},
    {IDC_ADV_MOUNT_PSP, kControlCheckBox, u"Mount the PSP when it is connected", kCheck, 7, 214, 140, 10},
    {IDC_ADV_EJECT_AFTER_SYNC, kControlCheckBox, u"Eject the PSP after a successful sync", kCheck, 7, 226,
     150, 10},
    {IDC_ADV_ACCEPT_OTHER, kControlCheckBox, u"Use other USB drives as a Memory Stick", kCheck, 7, 238, 155,
     10},
    {-1, kControlEtchedLine, u"", kLine, 0, 250, 241, 1},
    {IDC_ADV_ABOUT, kControlButton, u"About Corvane...", kPush, 7, 258, 74, 14},
    {IDC_ADV_UPDATE_NOW, kControlButton, u"Check For Updates...", kPush, 102, 258, 77, 14},
    {IDC_ADV_VIEW_LOG, kControlButton, u"View Log...", kPush, 186, 258, 50, 14},
};
// Computed here because the header declares the array without a length, so std::size would not
// compile elsewhere. It follows the table when rows are added or removed.
const size_t kAdvancedControlCount = std::size(kAdvancedControls);

}  // namespace resources
