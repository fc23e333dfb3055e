#include "core/Log.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include "core/Config.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace core {
namespace {

std::mutex g_pathLock;
std::string g_path = "log.txt";

// One write in append mode, so lines of several threads never interleave or get lost.
void AppendLine(const std::string& line) {
    // A dry run writes nothing, its log lines neither: what it found it prints.
    if (cConfig* config = cConfig::Existing(); config && config->WritesHeld()) return;
    std::string path = LogPath();
    platform::iFiles& files = platform::Files();
    platform::cFileHandle file(
        files.Open(path, platform::kOpenWrite | platform::kOpenCreate | platform::kOpenAppend, 0644));
    if (!file.Valid()) return;
    size_t done = 0;
    while (done < line.size()) {
        ssize_t n = files.Write(file.Get(), line.data() + done, line.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}

// Without a settings store (a tool or fuzz driver that makes none, or while the objects end)
// the log stays off.
bool DebugOn() {
    cConfig* config = cConfig::Existing();
    return config && config->IsDebugMode();
}

}  // namespace

void SetLogPath(const std::string& path) {
    std::lock_guard guard(g_pathLock);
    g_path = path;
}

void ChooseLogPath(const std::u16string& programFolder) {
    std::string folder = platform::ToUtf8(programFolder);
    if (!folder.empty() && platform::Files().CanWrite(folder) == 0) {
        if (folder.back() != '/') folder += '/';
        SetLogPath(folder + "log.txt");
        return;
    }
    std::string ini = cConfig::Instance()->IniPath(kSectionCorvane);
    SetLogPath(ini.substr(0, ini.rfind('/') + 1) + "log.txt");
}

std::string LogPath() {
    std::lock_guard guard(g_pathLock);
    return g_path;
}

void Log(const char16_t* text, bool withSystemError) {
    const int error = errno;  // before anything else can change it
    if (!DebugOn()) return;
    std::string line = platform::ToUtf8(text ? text : u"");
    if (withSystemError && error != 0) {
        char buf[512];
        // GNU strerror_r returns the text, which may or may not be buf.
        const char* message = strerror_r(error, buf, sizeof buf);
        line += message ? message : "";
    }
    line += "\r\n";
    AppendLine(line);
}

void LogAlways(std::u16string_view text) {
    AppendLine(platform::ToUtf8(text) + "\r\n");
}

void LogFList(const char16_t* format, const cFormatArg* args, size_t count) {
    if (!DebugOn()) return;
    cTextBuffer buffer(511);
    buffer.FormatList(format, args, count);
    AppendLine(platform::ToUtf8(buffer.View()) + "\r\n");
}

}  // namespace core
