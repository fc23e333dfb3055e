#include "platform/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace platform {

int CurrentProcessId() {
    return static_cast<int>(::getpid());
}

namespace {

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#else
    (void)pid;
#endif
    return -1;  // older kernels: Wait polls instead
}

// RAII for the spawn attribute objects.
struct cSpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    cSpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~cSpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

}  // namespace

cProcess::~cProcess() {
    // Terminate's default grace applies here, so destroying a running child can block for two
    // seconds or so.
    if (IsRunning()) Terminate(-1);
    if (m_pidFd >= 0) ::close(m_pidFd);
}

bool cProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& outputPath) {
    // m_pid stays set after the child has ended, so one object starts at most one child; a failed
    // start leaves it unset and can be tried again.
    if (m_pid > 0) {
        errno = EBUSY;
        return false;
    }
    // The vector borrows the strings' own buffers, which outlive the spawn call. The two extra
    // places are for the program name and the closing null.
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    cSpawnSetup setup;
    posix_spawn_file_actions_addopen(&setup.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const char* output = outputPath.empty() ? "/dev/null" : outputPath.c_str();
    posix_spawn_file_actions_addopen(&setup.actions, STDOUT_FILENO, output, O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    // File actions run in the order they were added, so standard error copies the output opened
    // above, not the parent's.
    posix_spawn_file_actions_adddup2(&setup.actions, STDOUT_FILENO, STDERR_FILENO);
    // Its own group: a terminal's Ctrl+C does not reach it behind our back, and Terminate
    // reaches its children too. Signal dispositions go back to the defaults.
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&setup.attributes, &all);
    posix_spawnattr_setsigmask(&setup.attributes, &none);
    posix_spawnattr_setflags(&setup.attributes,
                             POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    int error = posix_spawn(&pid, program.c_str(), &setup.actions, &setup.attributes, argv.data(), environ);
    if (error != 0) {
        // posix_spawn returns its error instead of setting errno.
        errno = error;
        return false;
    }
    m_pid = pid;
    m_ended = false;
    m_exitCode = -1;
    m_pidFd = OpenPidFd(pid);
    return true;
}

// True means that the end is known. Later calls answer from m_ended without another waitpid, since
// a collected id may be given to another process.
bool cProcess::Reap(bool block) {
    if (m_pid <= 0) return false;
    if (m_ended) return true;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(m_pid, &status, block ? 0 : WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    m_ended = true;
    // An exit with status 3 gives 3; an end by SIGKILL, signal 9, gives 128 + 9 = 137.
    if (r < 0)
        m_exitCode = -1;  // reaped elsewhere: the result cannot be had
    else if (WIFEXITED(status))
        m_exitCode = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        m_exitCode = 128 + WTERMSIG(status);
    return true;
}

bool cProcess::Wait(int milliseconds) {
    if (m_pid <= 0) return false;
    if (m_ended || Reap(false)) return true;
    if (milliseconds <= 0) return false;
    // One fixed deadline, so interrupted polls and short sleeps do not add up to a longer wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) return Reap(false);
        if (m_pidFd >= 0) {
            pollfd p{m_pidFd, POLLIN, 0};
            int r = ::poll(&p, 1, static_cast<int>(left.count()));
            // A readable pidfd means that the child has ended, so the blocking reap returns at
            // once.
            if (r > 0) return Reap(true);
            if (r < 0 && errno != EINTR) return Reap(false);
        } else {
            // Without a pidfd the child is looked at about every 5 ms, or sooner when less time is
            // left.
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(5)));
        }
        if (Reap(false)) return true;
    }
}

void cProcess::Terminate(int exitCode, int graceMilliseconds) {
    if (m_pid <= 0) return;
    if (!m_ended) {
        ::kill(-m_pid, SIGTERM);
        if (!Wait(graceMilliseconds)) {
            ::kill(-m_pid, SIGKILL);
            Reap(true);
        }
        // A grandchild that ignored SIGTERM is still in the group: end it too.
        ::kill(-m_pid, SIGKILL);
    }
    // Replaces whatever Reap stored, even for a child that had ended before the call.
    m_exitCode = exitCode;
}

std::string FindProgram(std::string_view name) {
    if (name.empty() || name.find('/') != std::string_view::npos) return {};
    const char* search = std::getenv("PATH");
    std::string_view folders(search ? search : "/usr/local/bin:/usr/bin:/bin");
    for (;;) {
        const size_t colon = folders.find(':');
        std::string folder(folders.substr(0, colon));
        // An empty entry means the current folder to a shell; a program is never taken from
        // there behind the user's back.
        if (!folder.empty() && folder.front() == '/') {
            std::string candidate = folder + "/" + std::string(name);
            struct stat st {};
            if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
                ::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string_view::npos) return {};
        folders.remove_prefix(colon + 1);
    }
}

std::string ShellQuote(std::string_view argument) {
    auto safe = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
               c == '.' || c == '_' || c == '-' || c == '+' || c == ',' || c == ':' || c == '=' || c == '@' ||
               c == '%';
    };
    // Empty text must be quoted: '' still counts as an argument, while nothing at all would vanish
    // from the command line. For it's the quote closes, an escaped ' follows and a new quote
    // opens, giving 'it'\''s'.
    bool bare = !argument.empty();
    for (char c : argument) bare = bare && safe(c);
    if (bare) return std::string(argument);
    std::string out = "'";
    for (char c : argument) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += "'";
    return out;
}

}  // namespace platform
