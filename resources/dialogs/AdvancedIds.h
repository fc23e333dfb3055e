// Ids of the Advanced page (template 148).
#pragma once

// Names the controls that code addresses on the Advanced page. The numbers are unique within this
// page only: 1002 and 1016 also occur on the Backup, Movies and other pages, so a control must be
// looked up inside its own page.
inline constexpr int IDC_ADV_VIEW_LOG = 1002;
inline constexpr int IDC_ADV_USE_PROFILES = 1016;
inline constexpr int IDC_ADV_SYNC_ON_MOUNT = 1058;
inline constexpr int IDC_ADV_FORMAT_WARNING = 1060;
inline constexpr int IDC_ADV_DEBUG_MODE = 1061;
inline constexpr int IDC_ADV_SYNC_SOUND = 1062;
inline constexpr int IDC_ADV_CHECK_UPDATES = 1063;
inline constexpr int IDC_ADV_SYNC_DROPBOXES = 1065;
inline constexpr int IDC_ADV_START_ON_LOGIN = 1078;
inline constexpr int IDC_ADV_DOCS_FOLDER = 1086;
inline constexpr int IDC_ADV_UPDATE_NOW = 1087;
inline constexpr int IDC_ADV_DROPBOX_NOTE = 1088;
inline constexpr int IDC_ADV_PROFILES_NOTE = 1089;
inline constexpr int IDC_ADV_CHOOSE_DOCS = 1090;
inline constexpr int IDC_ADV_REVEAL_DROPBOXES = 1097;
inline constexpr int IDC_ADV_OPEN_ON_MOUNT = 1099;
inline constexpr int IDC_ADV_ABOUT = 1111;
inline constexpr int IDC_ADV_FIRMWARE = 1118;
inline constexpr int IDC_ADV_EJECT_AFTER_SYNC = 1121;
inline constexpr int IDC_ADV_MOUNT_PSP = 1122;
// Shares its value with IDC_BOOKMARKS_SYNC, which is harmless while the two sit on different
// pages.
inline constexpr int IDC_ADV_ACCEPT_OTHER = 1123;
