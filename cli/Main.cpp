/*
 * Turns the command line into one command run. main sorts the arguments into global options, the
 * command's name and the command's own arguments, looks the name up in the table the registrars
 * filled before main began, and answers version and help requests at once. Only then does it make
 * the process-wide objects, hold settings writes if the command asks for that, and call the
 * command's run function, whose result is the exit code.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "cli/Cli.h"
#include "core/Config.h"
#include "core/Settings.h"
#include "media/ProcessObjects.h"
#include "platform/Terminal.h"
#include "update/UpdateCheck.h"

using namespace syncing;
using namespace media;
using namespace update;

namespace {

void PrintHelp(std::FILE* to) {
    auto print = [to](const char* text) { std::fputs(text, to); };
    print(
        "Usage: corvane-cli [--yes] COMMAND [ARGS...]\n"
        "Keeps a PSP's Memory Stick in step with this computer, from a terminal.\n\n"
        "Commands:\n");
    // A copy is sorted, since the table is const and its order depends on the order in which the
    // registrars of the different files ran.
    std::vector<cli::cCommand> sorted = cli::Commands();
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const cli::cCommand& c : sorted) std::fprintf(to, "  %-12s %s\n", c.name, c.summary);
    print(
        "\nOptions:\n"
        "  --yes        answer every question with yes\n"
        "  --version    the program's version\n"
        "  --help       this text; COMMAND --help for a command's own\n\n"
        "Exit codes: 0 done, 1 cancelled or refused, 2 bad usage, 3 no PSP connected,\n"
        "4 a sync finished with errors (files that could not be synced).\n");
}

}  // namespace

int main(int argc, char** argv) {
    cli::cContext context;
    // Both ends must be a terminal. With the output sent to a file, Confirm refuses questions
    // unless --yes was given.
    context.interactive = platform::StandardInputIsTerminal() && platform::StandardOutputIsTerminal();
    const cli::cCommand* command = nullptr;
    bool wantHelp = false, wantVersion = false;
    // --yes, --help and --version count anywhere on the line. Other dashed arguments count only
    // after the command and are passed to it: "sync --dry-run --yes" runs sync with args
    // {"--dry-run"} and yes set.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--yes" || arg == "-y") {
            context.yes = true;
        } else if (arg == "--help" || arg == "-h") {
            wantHelp = true;
        } else if (arg == "--version") {
            wantVersion = true;
        } else if (!command && !arg.empty() && arg[0] == '-') {
            return cli::UsageError("unknown option " + arg);
        } else if (!command) {
            for (const cli::cCommand& c : cli::Commands())
                if (arg == c.name) command = &c;
            if (!command) return cli::UsageError("unknown command '" + arg + "'");
        } else {
            context.args.push_back(arg);
        }
    }
    if (wantVersion) {
        std::printf("corvane-cli %s\n", kFullVersion);
        return cli::kExitOk;
    }
    if (!command) {
        // Asked for, the usage is the answer; without a command it is the error message.
        PrintHelp(wantHelp ? stdout : stderr);
        return wantHelp ? cli::kExitOk : cli::kExitUsage;
    }
    // Answered before the process objects are made, so help touches no settings.
    if (wantHelp) {
        std::printf("%s", command->help);
        return cli::kExitOk;
    }
    // Every command returns here (none ends the process with exit), so the objects end in
    // reverse order of their making once it is done.
    cProcessObjects objects;
    // The hold has to be in force before KeepEarlierDefaults and the command itself, since either
    // may set values that would otherwise go to the file.
    if (command->writesNothing && command->writesNothing(context))
        core::cConfig::Instance()->HoldWrites(true);
    core::settings::KeepEarlierDefaults();
    return command->run(context);
}
