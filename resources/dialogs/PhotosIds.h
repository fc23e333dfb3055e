// Control ids of the Photos page (template 143).
#pragma once

inline constexpr int IDC_PHOTOS_REMOVE = 1002;
inline constexpr int IDC_PHOTOS_LIST = 1019;
inline constexpr int IDC_PHOTOS_SYNC = 1045;
inline constexpr int IDC_PHOTOS_ADD = 1096;
inline constexpr int IDC_PHOTOS_DROPBOX = 1097;
inline constexpr int IDC_PHOTOS_FIT = 1124;

// Button icons shared by the media pages.
inline constexpr unsigned IDI_MEDIA_DROPBOX = 225;
inline constexpr unsigned IDI_MEDIA_REMOVE = 226;
inline constexpr unsigned IDI_MEDIA_ADD = 227;
