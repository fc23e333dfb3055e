/*
 * Gathers the dialogs, the tray menu and the accelerators into constant tables and hands out
 * pointers into them. A dialog entry points at a control table, either one defined here, counted
 * with std::size, or one from a page's own file, which comes with its count because its size is
 * not visible here. Dialogs and menus are looked up by id with a linear search; accelerators are
 * given out as a whole table. The tables are const and live as long as the program, so callers
 * neither free nor change what they get.
 */
#include "resources/dialogs/Templates.h"

#include <iterator>

#include "resources/dialogs/AdvancedTemplates.h"
#include "resources/dialogs/BackupIds.h"
#include "resources/dialogs/BackupTemplates.h"
#include "resources/dialogs/BookmarksTemplates.h"
#include "resources/dialogs/DialogIds.h"
#include "resources/dialogs/MoviesIds.h"
#include "resources/dialogs/MoviesTemplates.h"
#include "resources/dialogs/MusicIds.h"
#include "resources/dialogs/MusicTemplates.h"
#include "resources/dialogs/PhotosTemplates.h"

namespace resources {
namespace {

// Without WS_VISIBLE a control exists but stays hidden until something shows it.
constexpr uint32_t kChildVisible = WS_CHILD | WS_VISIBLE;
constexpr uint32_t kPageStyle = 0x40080048;  // child page, shown by its class once it is filled

// The banner covers y 34 to 55, the line lies at 55 and the pages start at 57, so these numbers
// move together. The busy bar has no WS_VISIBLE and starts hidden.
const cControlTemplate kMainControls[] = {
    {IDC_BANNER, kControlPicture, u"", kChildVisible | 0x0E, 0, 34, 242, 21},
    // The eject shows only while it is offered; the status line takes its room otherwise.
    {IDC_STATUS_TEXT, kControlStatic, u"No PSP Connected", kChildVisible | 0x0C, 5, 40, 129, 10},
    {IDC_EJECT, kControlButton, u"Eject", kChildVisible | WS_TABSTOP, 136, 38, 48, 13},
    {IDC_SYNC_NOW, kControlButton, u"Sync Now", kChildVisible | WS_TABSTOP, 188, 38, 48, 13},
    {IDC_BUSY_BAR, kControlProgress, u"", WS_CHILD | PBS_SMOOTH, 79, 67, 80, 10},
    {-1, kControlEtchedLine, u"", kChildVisible | 0x10, 0, 55, 242, 1},
};

// IDC_STATUS_TEXT is also used in the main window; an id need only be unique within its dialog, as
// texts are replaced by dialog id and control id together.
const cControlTemplate kStatusControls[] = {
    {IDC_STATUS_TEXT, kControlStatic, u"Last Synced: Never", 0x50020000, 5, 3, 230, 8},
    {IDC_SYNC_PROGRESS, kControlProgress, u"", 0x50800000, 4, 16, 232, 9},
};

// Cancel and "Show files" have style 0x40010000, which lacks WS_VISIBLE (0x10000000), so a plain
// notice shows OK alone unless they are made visible.
const cControlTemplate kMessageBoxControls[] = {
    {IDOK, kControlButton, u"OK", 0x50010001, 177, 64, 50, 14},
    {IDCANCEL, kControlButton, u"Cancel", 0x40010000, 123, 64, 50, 14},
    {IDC_MESSAGE_PICTURE, kControlPicture, u"", 0x5000000E, 5, 4, 15, 13},
    {IDC_MESSAGE_TEXT, kControlStatic, u"Static", 0x50020000, 55, 18, 170, 42},
    {IDC_MESSAGE_TITLE, kControlStatic, u"Static", 0x50020000, 55, 4, 170, 8},
    {-1, kControlEtchedLine, u"", 0x50000010, 0, 61, 232, 1},
    {IDC_MESSAGE_SHOW_FILES, kControlButton, u"Show files", 0x40010000, 5, 64, 60, 14},
};

// The low style bits of the list, 5, are LVS_REPORT (1) plus LVS_SINGLESEL (4): rows in report
// view, one selected at a time.
const cControlTemplate kFileListControls[] = {
    {IDC_FILE_LIST_TITLE, kControlStatic, u"Static", 0x50020000, 5, 4, 250, 10},
    {IDC_FILE_LIST, kControlListView, u"", 0x50810005, 4, 16, 252, 130},
    {IDOK, kControlButton, u"Close", 0x50010001, 206, 150, 50, 14},
};

// The three text lines start at 0 and are 175 wide, the width of the dialog, so SS_CENTER centres
// them in it; a change of width must be made in both places.
const cControlTemplate kAboutControls[] = {
    {IDC_ABOUT_PICTURE, kControlPicture, u"", 0x5000000E, 46, 4, 15, 13},
    {IDC_ABOUT_PRODUCT, kControlStatic, u"Corvane", 0x50020201, 0, 57, 175, 16},
    {IDC_ABOUT_VERSION, kControlStatic, u"Version 0.0.0 (0)", 0x50020201, 0, 72, 175, 12},
    {-1, kControlStatic, u"\u00A9 Halvorn. All rights reserved.", 0x50020201, 0, 85, 175, 12},
    {IDC_ABOUT_WEB, kControlButton, u"https://corvane.halvorn.example/", 0x50010000, 1, 100, 173, 12},
};

// The pages below the banner sit at 0, 57 of the main window. Their controls are added with the
// pages themselves; until then a page is its empty area.
const cDialogTemplate kTemplates[] = {
    {IDD_MAIN, u"Corvane", 0x80CA0848, 0, 0, 240, 132, kMainControls, std::size(kMainControls)},
    {IDD_STATUS, u"", kPageStyle, 0, 57, 240, 32, kStatusControls, std::size(kStatusControls)},
    {IDD_MUSIC, u"", kPageStyle, 0, 57, 240, 168, kMusicControls, kMusicControlCount},
    {IDD_MUSIC_OPTIONS, u"Music Options", 0x90C80AC8, 0, 0, 150, 127, kMusicOptionsControls,
     kMusicOptionsControlCount},
    {IDD_PHOTOS, u"", 0x40000048, 0, 57, 240, 168, kPhotosControls, kPhotosControlCount},
    {IDD_MOVIES, u"", kPageStyle, 0, 57, 240, 169, kMoviesControls, kMoviesControlCount},
    {IDD_MOVIE_OPTIONS, u"Movie Options", 0x80C808C8, 0, 0, 198, 123, kMovieOptionsControls,
     kMovieOptionsControlCount},
    {IDD_BACKUP, u"", kPageStyle, 0, 57, 240, 169, kBackupControls, kBackupControlCount},
    {IDD_RESTORE, u"Restore", 0x90C808C8, 0, 0, 250, 144, kRestoreControls, kRestoreControlCount},
    {IDD_BACKUP_OPTIONS, u"Backup Options", 0x80C808C8, 0, 0, 154, 49, kBackupOptionsControls,
     kBackupOptionsControlCount},
    {IDD_ADVANCED, u"", kPageStyle, 0, 57, 242, 276, kAdvancedControls, kAdvancedControlCount},
    {IDD_ABOUT, u"About Corvane", 0x90C80AC8, 0, 0, 175, 113, kAboutControls, std::size(kAboutControls)},
    {IDD_MESSAGE_BOX, u"Corvane", 0x80C808C8, 0, 0, 230, 80, kMessageBoxControls,
     std::size(kMessageBoxControls)},
    {IDD_BOOKMARKS, u"", kPageStyle, 0, 57, 240, 150, kBookmarksControls, kBookmarksControlCount},
    {IDD_FILE_LIST, u"Corvane", 0x80C808C8, 0, 0, 260, 168, kFileListControls, std::size(kFileListControls)},
};

// A separator has command 0 and a null text, so test the command before reading the text. Sync and
// Eject start greyed and have to be enabled once they apply.
const cMenuItem kTrayMenu[] = {
    {ID_TRAY_ABOUT, u"About Corvane...", false},
    {0, nullptr, false},
    {ID_TRAY_SYNC_NOW, u"&Sync Now", true},
    {ID_TRAY_EJECT, u"&Eject the PSP", true},
    {ID_TRAY_OPEN, u"&Open Corvane...", false},
    {ID_TRAY_HELP, u"Corvane &Help", false},
    {0, nullptr, false},
    {ID_TRAY_QUIT, u"&Quit Corvane", false},
};

const cMenuTemplate kMenus[] = {{IDR_TRAY_MENU, kTrayMenu, std::size(kTrayMenu)}};

const cAccelerator kAccelerators[] = {
    {0x53, true, ID_ACCEL_SYNC},   // Ctrl+S
    {0x70, false, ID_ACCEL_HELP},  // F1
};

}  // namespace

// The first entry with the id wins, so a second one with the same id would never be found.
const cDialogTemplate* FindDialogTemplate(unsigned id) {
    for (const cDialogTemplate& t : kTemplates)
        if (t.id == id) return &t;
    return nullptr;
}

// The count is written without a test, so it must not be null. The pointer is to the first entry,
// and only the count marks the end.
const cDialogTemplate* DialogTemplates(size_t* count) {
    *count = std::size(kTemplates);
    return kTemplates;
}

// Gives null for an id that is not in kMenus, so check the result before reading its items.
const cMenuTemplate* FindMenuTemplate(unsigned id) {
    for (const cMenuTemplate& m : kMenus)
        if (m.id == id) return &m;
    return nullptr;
}

// Like DialogTemplates, this needs a valid count pointer; the table has no end marker.
const cAccelerator* Accelerators(size_t* count) {
    *count = std::size(kAccelerators);
    return kAccelerators;
}

}  // namespace resources
