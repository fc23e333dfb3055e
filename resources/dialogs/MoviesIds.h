// Ids of the Movies page (template 144), the Movie Options dialog (180) and the tile pictures.
#pragma once

inline constexpr unsigned IDD_MOVIE_OPTIONS = 180;

inline constexpr int IDC_MOVIES_REMOVE = 1002;
inline constexpr int IDC_MOVIES_SYNC = 1016;
inline constexpr int IDC_MOVIES_LIST = 1019;
inline constexpr int IDC_MOVIES_OPTIONS = 1057;
inline constexpr int IDC_MOVIES_ADD = 1096;
inline constexpr int IDC_MOVIES_DROPBOX = 1097;
inline constexpr int IDC_MOVIES_PLAY = 1108;

inline constexpr int IDC_MOVIE_RESOLUTION = 1015;
inline constexpr int IDC_MOVIE_VIDEO_QUALITY = 1093;
inline constexpr int IDC_MOVIE_AUDIO_QUALITY = 1094;
inline constexpr int IDC_MOVIE_ESTIMATE = 1095;

inline constexpr unsigned IDI_MOVIE_PLAY = 218;

// Tile pictures, 72 x 38: the empty tile, the ticked tile, and the queue signs.
inline constexpr unsigned IDB_MOVIE_TILE_CHECKED = 206;
inline constexpr unsigned IDB_MOVIE_TILE = 207;
inline constexpr unsigned IDB_MOVIE_QUEUED = 211;
inline constexpr unsigned IDB_MOVIE_CONVERTING_1 = 212;  // 212 to 215: the four frames
inline constexpr unsigned IDB_MOVIE_FAILED = 216;
