// Ids of the Music page (template 142) and the Music Options dialog (template 150).
#pragma once

inline constexpr unsigned IDD_MUSIC_OPTIONS = 150;

// Music page.
inline constexpr int IDC_MUSIC_SYNC = 1016;     // "Sync the following playlists" check box
inline constexpr int IDC_MUSIC_LIST = 1046;     // the playlists
inline constexpr int IDC_MUSIC_OPTIONS = 1073;  // "Options..."
inline constexpr int IDC_MUSIC_DROPBOX = 1097;  // opens the music dropbox

// Music Options.
inline constexpr int IDC_MUSIC_CLOSE = 1;
inline constexpr int IDC_SORT_MUSIC = 1015;
inline constexpr int IDC_ORGANIZE_MUSIC = 1074;
inline constexpr int IDC_MUSIC_MODE = 1116;
inline constexpr int IDC_CONVERT_MUSIC = 1130;  // what songs the PSP cannot play become

// Icons of the Music page: the playlist kinds and the dropbox button.
inline constexpr unsigned IDI_PLAYLIST_SMART = 153;
inline constexpr unsigned IDI_PLAYLIST_LIBRARY = 154;
inline constexpr unsigned IDI_PLAYLIST = 155;
inline constexpr unsigned IDI_DROPBOX = 225;
inline constexpr unsigned IDI_PLAYLIST_PODCASTS = 241;
