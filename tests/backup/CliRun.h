// Runs the built corvane-cli in the current test world (HOME and XDG_CONFIG_HOME as the world
// set them) and captures what it prints.
#pragma once

#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace testsupport {

struct CliResult {
    int exitCode = -1;
    std::string output;
};

inline CliResult RunCli(const std::string& arguments) {
    CliResult result;
    const char* bin = std::getenv("CORVANE_BIN_DIR");
    std::string command = std::string("CORVANE_SYNC_WAIT_SCALE=0 '") + (bin ? bin : ".") + "/corvane-cli' " +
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

}  // namespace testsupport
