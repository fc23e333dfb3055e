// Where the program's own files are: the language packs, the tools copied to sticks and run
// (launcher, convert.sh), the sync sound and the help pages. A program folder that holds them
// beside the programs (the build's bin/, laid out like a Windows program folder) is used first;
// otherwise the installed places are found from the program's folder, so an installed tree
// works under any prefix (/usr, /usr/local, a staging folder).
#pragma once

#include <string>

namespace platform {

enum class ProgramFiles {
    kLanguages,       // <Name>.lang       beside: Lang/      installed: share/corvane/Lang/
    kTools,           // corvane-launcher, convert.sh  beside: Tools/  installed: lib/corvane/
    kSounds,          // sync.wav          beside: Sounds/    installed: share/corvane/sounds/
    kHelp,            // Corvane.html      beside: the folder itself  installed: share/doc/corvane/
    kTranslatedHelp,  // <Name>.html       beside: Lang/      installed: share/doc/corvane/
};

// The folder of one kind for a program whose file lies in programFolder: the one beside it
// when it exists, else the installed one when that exists, else the one beside it all the same
// (so what is missing is reported where the build puts it). No slash at the end.
std::u16string ProgramFilesFolderFor(const std::u16string& programFolder, ProgramFiles kind);
// The same for the running program.
std::u16string ProgramFilesFolder(ProgramFiles kind);

// True when the running program has no files of its own beside it but an installed tree
// around it: it runs installed, and its folder (/usr/bin) is no place for a log file.
bool RunsInstalled();

}  // namespace platform
