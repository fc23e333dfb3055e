#include "platform/Autostart.h"

#include <cerrno>

#include "platform/Files.h"
#include "platform/KnownFolders.h"
#include "platform/Text.h"

namespace platform {
namespace {

// Makes every missing folder of the chain down to folder; true when folder is one afterwards.
bool MakeFolderChain(const std::string& folder) {
    for (size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1))
        Files().MakeFolder(folder.substr(0, slash));
    Files().MakeFolder(folder);
    return IsFolderPath(folder);
}

bool WriteBytes(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = Files().Write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::u16string AutostartEntryPath() {
    return AppDataFolder() + u"/autostart/corvane.desktop";
}

std::u16string AutostartExec(std::u16string_view programPath) {
    // The path is one argument in double quotes, inside which a double quote, a backquote, a
    // dollar sign and a backslash take a backslash before them. The whole command is then a
    // string value of the file, whose own escapes double every backslash (so a literal one in
    // the path is four) and spell out the line breaks and tabs; a percent sign, which would
    // start a field code, is doubled.
    std::u16string quoted = u"\"";
    for (char16_t c : programPath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    quoted += u"\" nowindow";
    std::u16string value;
    for (char16_t c : quoted) {
        switch (c) {
            case u'\\':
                value += u"\\\\";
                break;
            case u'\n':
                value += u"\\n";
                break;
            case u'\r':
                value += u"\\r";
                break;
            case u'\t':
                value += u"\\t";
                break;
            case u'%':
                value += u"%%";
                break;
            default:
                value += c;
        }
    }
    return value;
}

bool AutostartEntryExists() {
    return IsFilePath(ToNativeName(AutostartEntryPath()));
}

bool WriteAutostartEntry(std::u16string_view programPath) {
    // The file is UTF-8: raw bytes of a path would be written as U+FFFD, naming another program.
    if (programPath.empty() || HasRawBytes(programPath)) return false;
    const std::string entry = ToNativeName(AutostartEntryPath());
    if (!MakeFolderChain(entry.substr(0, entry.rfind('/')))) return false;
    const std::string text =
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=Corvane\n"
        "Exec=" +
        ToUtf8(AutostartExec(programPath)) +
        "\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n";
    // Written beside the entry and renamed over it, so the desktop never reads half an entry.
    const std::string temporary = entry + ".new";
    cFileHandle file(Files().Open(temporary, kOpenWrite | kOpenCreate | kOpenTruncate, 0644));
    if (!file.Valid()) return false;
    const bool written = WriteBytes(file.Get(), text);
    if (file.Close() == 0 && written && Files().Rename(temporary, entry) == 0) return true;
    Files().Unlink(temporary);
    return false;
}

bool RemoveAutostartEntry() {
    const int rc = Files().Unlink(ToNativeName(AutostartEntryPath()));
    return rc == 0 || rc == ENOENT;
}

}  // namespace platform
