// The diagnostic log: one line per call appended to log.txt, only in debug mode.
#pragma once

#include <string>

#include "core/TextBuffer.h"

namespace core {

// Appends text and either the system's text for the calling thread's last error (errno as
// it stood on entry) or a bare line end. Lines end with CR LF; text is written as UTF-8.
void Log(const char16_t* text, bool withSystemError = false);

template <class... A>
void LogF(const char16_t* format, const A&... args) {
    const cFormatArg list[] = {cFormatArg(args)..., cFormatArg(0)};
    void LogFList(const char16_t* format, const cFormatArg* args, size_t count);
    LogFList(format, list, sizeof...(A));
}
void LogFList(const char16_t* format, const cFormatArg* args, size_t count);

// A line written whatever DebugMode says: for what the user must be able to look up later
// (a file a sync could not copy or remove, and why).
void LogAlways(std::u16string_view text);

// Where log.txt lives: start-up sets the program folder when it is writable, else the
// app-data folder. Until then it is "log.txt" in the current folder.
void SetLogPath(const std::string& path);
std::string LogPath();
// log.txt in programFolder when that folder can be written, else beside the settings file.
void ChooseLogPath(const std::u16string& programFolder);

}  // namespace core
