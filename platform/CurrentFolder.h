// The process's current folder, and paths made absolute against it. Paths are native (UTF-8
// bytes as the kernel takes them).
#pragma once

#include <string>

namespace platform {

// The current folder, or empty when it cannot be had (it was removed, or its path is longer
// than 4095 bytes).
std::string CurrentFolder();
// Makes folder the current one. False with errno set when it cannot be entered.
bool SetCurrentFolder(const std::string& folder);

// path joined to the current folder unless it is absolute already, then normalised by its
// letters alone: "." and a name followed by ".." are taken out and repeated slashes become
// one; links are not looked at, and a trailing slash stays. Empty for an empty path or when
// the current folder cannot be had.
std::string AbsolutePath(const std::string& path);

}  // namespace platform
