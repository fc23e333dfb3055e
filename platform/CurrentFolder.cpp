/*
 * Wraps the system's folder calls and the standard path functions, reporting their failures
 * through the return value.
 */
#include "platform/CurrentFolder.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace platform {

std::string CurrentFolder() {
    char buffer[4096];
    if (!::getcwd(buffer, sizeof buffer)) return {};
    return buffer;
}

bool SetCurrentFolder(const std::string& folder) {
    return ::chdir(folder.c_str()) == 0;
}

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    // With an error code passed, a failed lookup is reported there instead of thrown.
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return {};
    return absolute.lexically_normal().string();
}

}  // namespace platform
