// Running an outside program: started from an argument vector (never through a shell, so no
// argument can change what runs), waited for with a time-out, and ended on request.
#pragma once

#include <sys/types.h>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// This process's id, for names that must differ between two running programs.
int CurrentProcessId();

class cProcess {
public:
    cProcess() = default;
    // A child still running is ended (SIGTERM, then SIGKILL) and reaped: no process outlives
    // the object that started it.
    ~cProcess();
    cProcess(const cProcess&) = delete;
    cProcess& operator=(const cProcess&) = delete;

    // Runs program with argv = {program, arguments...} and the current environment. The child
    // gets its own process group, so Terminate also reaches what it started in turn; its
    // standard input is /dev/null and its output goes to outputPath (appended, created when
    // missing), or to /dev/null when that is empty. False with errno set when it cannot start.
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               const std::string& outputPath = {});

    // Waits up to milliseconds (0 only looks) for the child to end. True once it has ended.
    bool Wait(int milliseconds);
    bool IsRunning() const { return m_pid > 0 && !m_ended; }

    // Sends SIGTERM to the child's process group, waits up to graceMilliseconds, then sends
    // SIGKILL, and reaps the child. ExitCode is then exitCode.
    void Terminate(int exitCode, int graceMilliseconds = 2000);

    // The exit status of a child that ended normally, 128 + the signal for one that a signal
    // ended, -1 while it runs or when it never started.
    int ExitCode() const { return m_exitCode; }
    pid_t Id() const { return m_pid; }

private:
    bool Reap(bool block);
    pid_t m_pid = -1;
    int m_pidFd = -1;  // pollable handle of the child where the kernel offers one
    bool m_ended = false;
    int m_exitCode = -1;
};

// The executable file called name in the first folder of PATH that has one (the system's
// usual folders when PATH is unset), or "" when there is none.
std::string FindProgram(std::string_view name);

// The argument as a POSIX shell would need it written to read back exactly this text: bare
// when it holds only safe characters, else in single quotes with every ' written as '\''.
std::string ShellQuote(std::string_view argument);

}  // namespace platform
