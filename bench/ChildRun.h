// One measured run of a benchmark side as a child process of its own, so that its peak memory
// is its own: this program again in a child mode that prints "SECONDS COUNT" (its work, timed
// inside), or a peer command timed as a whole process.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

struct cChildRun {
    double seconds = 0;
    double peakMB = 0;  // the child's peak resident memory
    long count = 0;
};

// Runs program (looked for on PATH; "/proc/self/exe" for this one) with argv. With reports, the child's
// output is its own "SECONDS COUNT"; without, its output goes to /dev/null and its time is its whole life. A
// child that fails, or reports nothing, ends the benchmark with a message naming what.
inline cChildRun RunChild(const char* program, const std::vector<std::string>& argv, bool reports,
                          const char* what) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        const int out = reports ? fds[1] : open("/dev/null", O_WRONLY);
        dup2(out, STDOUT_FILENO);
        close(fds[0]);
        close(fds[1]);
        execvp(program, args.data());
        _exit(127);
    }
    close(fds[1]);
    char buf[128] = {};
    ssize_t n = read(fds[0], buf, sizeof buf - 1);
    close(fds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    cChildRun run;
    const bool parsed = !reports || (n > 0 && std::sscanf(buf, "%lf %ld", &run.seconds, &run.count) == 2);
    if (!parsed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s: the child failed\n", what);
        std::exit(1);
    }
    if (!reports)
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMB = usage.ru_maxrss / 1024.0;  // ru_maxrss is in KiB
    return run;
}

}  // namespace bench
