// corvane-cli: the sync engine and the settings from a terminal. Each command lives in a file
// of its own and registers itself with the table that main() walks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

enum eExitCode { kExitOk = 0, kExitRefused = 1, kExitUsage = 2, kExitNoStick = 3, kExitSyncErrors = 4 };

struct cContext {
    std::vector<std::string> args;  // after the command name, without the global options
    bool yes = false;               // --yes: accept every question
    bool interactive = false;       // standard input and output are a terminal
};

using CommandFn = int (*)(cContext& context);
using WritesNothingFn = bool (*)(const cContext& context);

struct cCommand {
    const char* name;
    const char* summary;  // one line for the program's --help
    const char* help;     // the command's own --help text
    CommandFn run;
    // True when these arguments ask for a run that writes nothing (sync --dry-run): the
    // settings store then keeps every change in memory, from before the first one is made.
    WritesNothingFn writesNothing = nullptr;
};

// Commands register themselves from a static object:
//   static const cli::cRegistrar reg({"status", "...", "...", &RunStatus});
struct cRegistrar {
    explicit cRegistrar(const cCommand& command);
};
const std::vector<cCommand>& Commands();

// Asks a yes/no question on the terminal: true with --yes, false without a terminal.
bool Confirm(const cContext& context, std::u16string_view question);
// Prints a usage error to standard error and yields kExitUsage.
int UsageError(const std::string& message, const char* command = nullptr);

std::string Utf8(std::u16string_view text);
std::string Utf8(const char16_t* text);
// Text from the command line or the environment; raw bytes of a name that is not UTF-8 are kept.
std::u16string Wide(std::string_view text);
// Text from outside the program (a server's reply, a save's title, a file, folder, playlist or
// collection name) as it may be printed: every C0 control, DEL and C1 control, and every
// unpaired surrogate (a raw byte of a name that is not UTF-8), becomes "?", so that no such text
// can start a terminal escape sequence or move the cursor. With keepLineFeeds a line feed stays,
// for texts whose own lines the terminal should show.
std::string Printable(std::u16string_view text, bool keepLineFeeds = false);
// A string-table text in the user's language.
std::string Text(unsigned id);

// Reloads the settings, registers the sync modules, finds the stick (quietly) and hooks the
// engine up to a terminal status sink. Every command that touches the engine calls it first.
void StartEngine(const cContext& context);
// Mounts a PSP that is present but not mounted (a desktop without an automounter) when MountPsp
// is on, says so, and looks for the stick again. After StartEngine.
void MountPresentPsp();
// Ejects the connected stick and says how it went: kExitOk, or kExitRefused with the reason.
int EjectAndSay();
// The folder of the running program (build/bin): Tools/ lies beside it.
std::string ProgramFolder();

}  // namespace cli
