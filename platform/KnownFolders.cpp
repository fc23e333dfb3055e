#include "platform/KnownFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "platform/Text.h"

namespace platform {
namespace {

std::string HomeUtf8() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* pw = getpwuid(getuid())) return pw->pw_dir;
    return "/";
}

// An XDG base folder: the variable when it holds an absolute path, else HOME/fallback.
std::string XdgHomeUtf8(const char* variable, const char* fallback) {
    const char* xdg = std::getenv(variable);
    if (xdg && *xdg == '/') return xdg;
    return HomeUtf8() + "/" + fallback;
}

std::string ConfigHomeUtf8() {
    return XdgHomeUtf8("XDG_CONFIG_HOME", ".config");
}

// Looks NAME up in user-dirs.dirs (lines such as XDG_MUSIC_DIR="$HOME/Music"), else
// HOME/fallback.
std::string UserDir(const char* name, const char* fallback) {
    std::ifstream in(ConfigHomeUtf8() + "/user-dirs.dirs");
    std::string line, prefix = std::string(name) + "=";
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) != 0) continue;
        std::string value = line.substr(prefix.size());
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0) value = HomeUtf8() + value.substr(5);
        // "$HOME/" alone means the folder is switched off; fall back as the desktop does.
        if (value.empty() || value[0] != '/' || value == HomeUtf8() || value == HomeUtf8() + "/") break;
        while (value.size() > 1 && value.back() == '/') value.pop_back();
        return value;
    }
    return HomeUtf8() + "/" + fallback;
}

// A real folder (not a link to one) of this user's that nobody else may enter.
bool IsPrivateFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && path[0] == '/' && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid() && (st.st_mode & 077) == 0;
}

// Makes each missing folder of path; the last one gets rights for the user alone, and an
// existing last one of the user's own is narrowed to them.
bool MakePrivateFolder(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        if (::mkdir(path.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) return false;
    return IsPrivateFolder(path);
}

}  // namespace

std::u16string PrivateRuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && IsPrivateFolder(runtime)) return FromUtf8(runtime);
    const std::string folder = XdgHomeUtf8("XDG_CACHE_HOME", ".cache") + "/corvane/run";
    return MakePrivateFolder(folder) ? FromUtf8(folder) : std::u16string();
}

std::u16string CacheFolder() {
    return FromUtf8(XdgHomeUtf8("XDG_CACHE_HOME", ".cache"));
}

std::u16string HomeFolder() {
    return FromUtf8(HomeUtf8());
}
std::u16string AppDataFolder() {
    return FromUtf8(ConfigHomeUtf8());
}
std::u16string DocumentsFolder() {
    return FromUtf8(UserDir("XDG_DOCUMENTS_DIR", "Documents"));
}
std::u16string MusicFolder() {
    return FromUtf8(UserDir("XDG_MUSIC_DIR", "Music"));
}
std::u16string PicturesFolder() {
    return FromUtf8(UserDir("XDG_PICTURES_DIR", "Pictures"));
}
std::u16string FavoritesFolder() {
    return FromUtf8(HomeUtf8() + "/Favorites");
}
std::u16string DataHomeFolder() {
    return FromUtf8(XdgHomeUtf8("XDG_DATA_HOME", ".local/share"));
}

std::u16string ProgramPath() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::u16string();
    return FromUtf8(std::string_view(buf, static_cast<size_t>(n)));
}

std::u16string ProgramFolder() {
    std::u16string path = ProgramPath();
    size_t slash = path.rfind(u'/');
    return slash == std::u16string::npos ? std::u16string(u".") : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace platform
