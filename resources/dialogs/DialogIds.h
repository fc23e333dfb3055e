// Ids of the dialog templates, their controls, the tray menu and the commands, shared by the
// templates and the code that drives them.
#pragma once

// Dialog templates.
inline constexpr unsigned IDD_MAIN = 129;
inline constexpr unsigned IDD_STATUS = 132;
inline constexpr unsigned IDD_MUSIC = 142;
inline constexpr unsigned IDD_PHOTOS = 143;
inline constexpr unsigned IDD_MOVIES = 144;
inline constexpr unsigned IDD_BACKUP = 145;
inline constexpr unsigned IDD_ADVANCED = 148;
inline constexpr unsigned IDD_ABOUT = 165;
inline constexpr unsigned IDD_MESSAGE_BOX = 239;
inline constexpr unsigned IDD_BOOKMARKS = 244;
inline constexpr unsigned IDD_FILE_LIST = 556;

// Menus and accelerators.
inline constexpr unsigned IDR_TRAY_MENU = 131;
inline constexpr unsigned IDR_ACCELERATORS = 240;

// Standard button ids.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// Main window.
inline constexpr int IDC_SYNC_NOW = 1002;
inline constexpr int IDC_PAGE_STATUS = 1004;
inline constexpr int IDC_PAGE_MUSIC = 1005;
inline constexpr int IDC_PAGE_PHOTOS = 1006;
inline constexpr int IDC_PAGE_MOVIES = 1007;
inline constexpr int IDC_PAGE_BACKUP = 1008;
inline constexpr int IDC_PAGE_ADVANCED = 1009;
inline constexpr int IDC_PAGE_BOOKMARKS = 1094;
inline constexpr int IDC_STATUS_TEXT = 1011;  // the main window's status line and the strip's text
inline constexpr int IDC_BANNER = 1021;
inline constexpr int IDC_TOOLBAR = 1072;
inline constexpr int IDC_BUSY_BAR = 1079;
inline constexpr int IDC_EJECT = 1120;

// Status strip.
inline constexpr int IDC_SYNC_PROGRESS = 1012;

// Message box.
inline constexpr int IDC_MESSAGE_TITLE = 1091;
inline constexpr int IDC_MESSAGE_TEXT = 1092;
inline constexpr int IDC_MESSAGE_PICTURE = 1106;
// Shown when the message comes with a list of files (IDD_FILE_LIST shows them).
inline constexpr int IDC_MESSAGE_SHOW_FILES = 1556;

// A list of files shown from a message box.
inline constexpr int IDC_FILE_LIST_TITLE = 1557;
inline constexpr int IDC_FILE_LIST = 1558;

// About box.
inline constexpr int IDC_ABOUT_PRODUCT = 109;
inline constexpr int IDC_ABOUT_VERSION = 1084;
inline constexpr int IDC_ABOUT_PICTURE = 1119;
inline constexpr int IDC_ABOUT_WEB = 1110;

// Commands of the core window: tray menu and accelerators.
inline constexpr unsigned ID_TRAY_OPEN = 32780;
inline constexpr unsigned ID_TRAY_QUIT = 32782;
inline constexpr unsigned ID_TRAY_SYNC_NOW = 32783;
inline constexpr unsigned ID_TRAY_ABOUT = 32786;
inline constexpr unsigned ID_TRAY_HELP = 32791;
inline constexpr unsigned ID_TRAY_EJECT = 32792;
inline constexpr unsigned ID_ACCEL_SYNC = 32788;
inline constexpr unsigned ID_ACCEL_HELP = 32795;

// Icons and bitmaps of the program.
inline constexpr unsigned IDI_CORVANE = 107;
inline constexpr unsigned IDB_BANNER = 176;
inline constexpr unsigned IDB_ABOUT = 178;
