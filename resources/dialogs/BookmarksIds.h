// Ids of the Bookmarks page (template 244).
#pragma once

inline constexpr int IDC_BOOKMARKS_LIST = 1019;
inline constexpr int IDC_BOOKMARKS_SYNC = 1123;

// Icons of the collection kinds.
inline constexpr unsigned IDI_BOOKMARK_LINK = 245;    // a single link at the top of Favorites
inline constexpr unsigned IDI_BOOKMARK_FOLDER = 246;  // a Favorites folder
