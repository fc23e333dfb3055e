// The folders that could hold a Memory Stick: mounted file systems whose device is removable
// or on USB.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Mount points of removable or USB block devices, from the mount table and sysfs.
std::vector<std::string> RemovableMounts();

// The same test for one mount-table text (for tests): lines of /proc/self/mountinfo, and a
// function that says whether a device "major:minor" is removable or on USB.
std::vector<std::string> RemovableMountsFrom(const std::string& mountinfo,
                                             bool (*isRemovable)(const std::string&));

bool IsRemovableDevice(const std::string& majorMinor);

// A field of the mount table as it is: mountinfo escapes blanks, tabs, newlines and
// backslashes in octal (\040).
std::string UnescapeMountField(const std::string& field);

}  // namespace platform
