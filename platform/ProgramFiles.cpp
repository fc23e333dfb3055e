#include "platform/ProgramFiles.h"

#include "platform/Files.h"
#include "platform/KnownFolders.h"
#include "platform/Text.h"

// The installed places relative to the programs' folder, from the build's install rules.
#ifndef CORVANE_INSTALLED_TOOLS
#define CORVANE_INSTALLED_TOOLS "../lib/corvane"
#endif
#ifndef CORVANE_INSTALLED_DATA
#define CORVANE_INSTALLED_DATA "../share/corvane"
#endif
#ifndef CORVANE_INSTALLED_DOC
#define CORVANE_INSTALLED_DOC "../share/doc/corvane"
#endif

namespace platform {
namespace {

// folder joined with a relative path whose leading "../" steps are taken on folder itself, so
// that /usr/bin and ../share/corvane give /usr/share/corvane.
std::string Resolve(std::string folder, std::string_view relative) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    while (relative.substr(0, 3) == "../") {
        const size_t slash = folder.rfind('/');
        if (slash == std::string::npos) break;
        folder.erase(slash == 0 ? 1 : slash);
        relative.remove_prefix(3);
    }
    if (relative.empty()) return folder;
    return folder + (folder.back() == '/' ? "" : "/") + std::string(relative);
}

struct Places {
    const char* beside;     // relative to the program folder; "" is the folder itself
    const char* installed;  // relative to the program folder
    const char* sign;       // a file that shows the beside folder is the program's own; "" for any folder
};

Places PlacesOf(ProgramFiles kind) {
    switch (kind) {
        case ProgramFiles::kLanguages:
            return {"Lang", CORVANE_INSTALLED_DATA "/Lang", ""};
        case ProgramFiles::kTools:
            return {"Tools", CORVANE_INSTALLED_TOOLS, ""};
        case ProgramFiles::kSounds:
            return {"Sounds", CORVANE_INSTALLED_DATA "/sounds", ""};
        case ProgramFiles::kHelp:
            return {"", CORVANE_INSTALLED_DOC, "Corvane.html"};
        case ProgramFiles::kTranslatedHelp:
            return {"Lang", CORVANE_INSTALLED_DOC, ""};
    }
    return {"", "", ""};
}

}  // namespace

std::u16string ProgramFilesFolderFor(const std::u16string& programFolder, ProgramFiles kind) {
    const Places places = PlacesOf(kind);
    const std::string folder = ToNativeName(programFolder);
    const std::string beside = Resolve(folder, places.beside);
    const bool besideThere = *places.sign ? IsFilePath(beside + "/" + places.sign) : IsFolderPath(beside);
    if (!besideThere) {
        const std::string installed = Resolve(folder, places.installed);
        if (IsFolderPath(installed)) return FromNativeName(installed);
    }
    return FromNativeName(beside);
}

std::u16string ProgramFilesFolder(ProgramFiles kind) {
    return ProgramFilesFolderFor(ProgramFolder(), kind);
}

bool RunsInstalled() {
    const std::string folder = ToNativeName(ProgramFolder());
    return !IsFolderPath(Resolve(folder, "Lang")) && IsFolderPath(Resolve(folder, CORVANE_INSTALLED_DATA));
}

}  // namespace platform
