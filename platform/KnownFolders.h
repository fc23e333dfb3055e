// The user's known folders and the program's own path. They follow HOME and the XDG
// variables, so tests can move them into a temporary folder.
#pragma once

#include <string>

namespace platform {

std::u16string HomeFolder();
// $XDG_CONFIG_HOME, else ~/.config: the application-data folder.
std::u16string AppDataFolder();
// The XDG user folders (user-dirs.dirs), else ~/Documents, ~/Music, ~/Pictures.
std::u16string DocumentsFolder();
std::u16string MusicFolder();
std::u16string PicturesFolder();
// ~/Favorites: a folder of .url shortcut files.
std::u16string FavoritesFolder();
// $XDG_DATA_HOME, else ~/.local/share: where other programs keep their libraries.
std::u16string DataHomeFolder();

// $XDG_CACHE_HOME when it is an absolute path, else ~/.cache: what the program keeps only to
// save work (it may be removed at any time).
std::u16string CacheFolder();

// A folder for this user's sockets that no other user can enter or replace:
// $XDG_RUNTIME_DIR when it is this user's own folder with no rights for anyone else, else
// $XDG_CACHE_HOME/corvane/run (~/.cache when unset), made with rights for the user alone.
// Empty when neither can be had.
std::u16string PrivateRuntimeFolder();

// $XDG_CACHE_HOME (an absolute path), else ~/.cache: the user's cache folder, which may be
// emptied at any time.
std::u16string CacheFolder();

// The running program file and its folder.
std::u16string ProgramPath();
std::u16string ProgramFolder();

}  // namespace platform
