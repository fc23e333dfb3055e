#include "app/Help.h"

#include "core/FileSystem.h"
#include "core/Language.h"
#include "platform/ProgramFiles.h"
#include "ui/Window.h"

namespace {

// The Lang setting names a file: anything but a plain name is not taken.
bool IsPlainName(const std::u16string& name) {
    if (name.empty() || name[0] == u'.') return false;
    for (char16_t c : name)
        if (c == u'/' || c == u'\\' || c < 0x20) return false;
    return true;
}

}  // namespace

void ShowHelp() {
    // Beside the program (Corvane.html, Lang/<Name>.html) or where the help is installed.
    std::u16string help =
        core::JoinPath({platform::ProgramFilesFolder(platform::ProgramFiles::kHelp), u"Corvane.html"});
    // The help speaks the interface's language; a Lang stored by an older run does not count.
    std::u16string lang = core::LanguageName();
    if (lang.empty()) lang = u"English";
    if (IsPlainName(lang)) {
        const std::u16string page = core::JoinPath(
            {platform::ProgramFilesFolder(platform::ProgramFiles::kTranslatedHelp), lang + u".html"});
        if (core::PathExists(page.c_str())) help = page;
    }
    ui::OpenPath(help);
}
