// Ids of the Backup page (template 145), the Backup Options dialog (190) and the Restore
// dialog (179).
#pragma once

inline constexpr unsigned IDD_RESTORE = 179;
inline constexpr unsigned IDD_BACKUP_OPTIONS = 190;

inline constexpr int IDC_BACKUP_RESTORE = 1002;
inline constexpr int IDC_BACKUP_SYNC = 1016;
inline constexpr int IDC_BACKUP_LIST = 1019;
inline constexpr int IDC_BACKUP_OPTIONS = 1057;
inline constexpr int IDC_BACKUP_REMOVE = 1082;

inline constexpr int IDC_BACKUPS_TO_KEEP = 1015;

inline constexpr int IDC_RESTORE_LIST = 1019;
inline constexpr int IDC_RESTORE_HEADER = 1091;
inline constexpr int IDC_RESTORE_STATUS = 1092;
