#include "app/Help.h"

#include "core/FileSystem.h"
#include "core/Language.h"
#include "core/TextBuffer.h"
#include "platform/CurrentFolder.h"
#include "platform/Text.h"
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
    std::u16string help = u"Corvane.html";
    // The help speaks the interface's language; a Lang stored by an older run does not count.
    std::u16string lang = core::LanguageName();
    if (lang.empty()) lang = u"English";
    if (IsPlainName(lang)) {
        core::cTextBuffer path(core::kMaxPath);
        path.Format(u"Lang/%s.html", lang.c_str());
        if (core::PathExists(path.Text())) help = path.Text();
    }
    // Relative to the program folder, which start-up made the current one.
    ui::OpenPath(core::JoinPath({platform::FromUtf8(platform::CurrentFolder()), help}));
}
