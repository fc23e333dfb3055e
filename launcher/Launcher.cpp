// corvane-launcher: opened from a Memory Stick, it starts the Corvane installed for this user.
// It knows nothing of the stick: it reads where Corvane lives from Corvane's settings file
// (section Corvane, key ExeLocation, which Corvane writes at every start), starts that program
// detached with no arguments in its own folder, and exits 0 whatever happened. It takes no
// options, shows nothing and has no settings of its own.
#include <fstream>
#include <string>
#include <string_view>

#include "platform/Launch.h"

namespace {

std::string_view Trim(std::string_view text) {
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Reads one value the way Corvane's own settings reader does: section and key names without
// regard to letter case, blanks trimmed, the first of duplicate keys, a pair of matching quotes
// taken off. Empty when the file, the section or the key is missing.
std::string ReadIniValue(const std::string& path, std::string_view section, std::string_view key) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    bool inSection = false;
    bool first = true;
    while (std::getline(in, line)) {
        std::string_view text = line;
        if (first && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        first = false;
        text = Trim(text);
        if (!text.empty() && text.front() == '[') {
            size_t close = text.find(']');
            inSection = close != std::string_view::npos && SameName(Trim(text.substr(1, close - 1)), section);
            continue;
        }
        if (!inSection) continue;
        size_t equals = text.find('=');
        if (equals == std::string_view::npos || !SameName(Trim(text.substr(0, equals)), key)) continue;
        std::string_view value = Trim(text.substr(equals + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return std::string(value);
    }
    return {};
}

}  // namespace

int main() {
    const std::string configHome = platform::LaunchConfigHome();
    if (configHome.empty()) return 0;
    const std::string program = ReadIniValue(configHome + "/Halvorn/Corvane.ini", "Corvane", "ExeLocation");
    // Only an absolute path is started. A bare name would be looked up nowhere sensible, and a
    // relative one would resolve against the launcher's own folder, which is on the stick:
    // whatever lies there must not be what runs.
    if (program.empty() || program.front() != '/') return 0;
    const std::string folder = program.substr(0, program.rfind('/') + 1);
    platform::StartDetached(program, folder);
    return 0;
}
