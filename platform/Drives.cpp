/*
 * Finds the mount points of removable or USB devices by combining the kernel's mount table with
 * sysfs. RemovableMounts reads the table and hands it, with the sysfs test, to the line parser,
 * which unescapes each mount point it keeps. Nothing is cached, so a result describes only the
 * moment of the call.
 */
#include "platform/Drives.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

bool ReadFlag(const std::string& path) {
    std::ifstream in(path);
    int v = 0;
    return (in >> v) && v == 1;
}

}  // namespace

bool IsRemovableDevice(const std::string& majorMinor) {
    char resolved[PATH_MAX];
    std::string link = "/sys/dev/block/" + majorMinor;
    if (!realpath(link.c_str(), resolved)) return false;
    std::string dev = resolved;
    if (dev.find("/usb") != std::string::npos) return true;
    // A partition carries no removable flag of its own: its disk does.
    if (ReadFlag(dev + "/removable")) return true;
    // For a path ending in block/sdb/sdb1, cutting at the last slash leaves block/sdb, whose flag
    // is then read.
    size_t slash = dev.rfind('/');
    return slash != std::string::npos && ReadFlag(dev.substr(0, slash) + "/removable");
}

std::vector<std::string> RemovableMountsFrom(const std::string& mountinfo,
                                             bool (*isRemovable)(const std::string&)) {
    std::vector<std::string> mounts;
    std::istringstream lines(mountinfo);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point;
        if (!(fields >> id >> parent >> device >> root >> point)) continue;
        // Searching from position 0 tests the prefix only, so "10:0" is not skipped.
        if (device.rfind("0:", 0) == 0) continue;  // virtual file systems
        if (isRemovable(device)) mounts.push_back(UnescapeMountField(point));
    }
    return mounts;
}

std::vector<std::string> RemovableMounts() {
    std::ifstream in("/proc/self/mountinfo");
    std::stringstream text;
    text << in.rdbuf();
    return RemovableMountsFrom(text.str(), &IsRemovableDevice);
}

std::string UnescapeMountField(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A first digit up to 3 keeps the value within one byte: \040 gives 0*64 + 4*8 + 0 = 32, a
        // blank. A cut-off escape at the end is copied unchanged.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3') {
            out.push_back(static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

}  // namespace platform
