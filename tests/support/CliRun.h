// Runs the built corvane-cli in the current test world (HOME and XDG_CONFIG_HOME as the world
// set them), in English and with the run's fixed pauses cut, and captures what it prints.
#pragma once

#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Process.h"

namespace testsupport {

struct CliResult {
    int exitCode = -1;
    std::string output;
};

// arguments are given to the shell as they are (quote them with platform::ShellQuote).
inline CliResult RunCli(const std::string& arguments) {
    CliResult result;
    const char* bin = std::getenv("CORVANE_BIN_DIR");
    std::string command = std::string("CORVANE_SYNC_WAIT_SCALE=0 LC_ALL=C LANG=C ") +
                          platform::ShellQuote(std::string(bin ? bin : ".") + "/corvane-cli") + " " +
                          arguments + " </dev/null 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline CliResult RunCli(const std::vector<std::string>& words) {
    std::string arguments;
    for (const std::string& w : words) arguments += (arguments.empty() ? "" : " ") + platform::ShellQuote(w);
    return RunCli(arguments);
}

}  // namespace testsupport
