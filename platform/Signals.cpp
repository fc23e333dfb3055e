/*
 * Turns SIGTERM and SIGINT into bytes on the pipe in g_pipe, which the handler, the setup and the
 * teardown share, for a reader that drains it with TakeTerminationSignal.
 */
#include "platform/Signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform {
namespace {

int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT};

void OnSignal(int) {
    // write may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const char byte = 1;
    if (g_pipe[1] >= 0) {
        [[maybe_unused]] ssize_t written = ::write(g_pipe[1], &byte, 1);
    }
    errno = saved;
}

}  // namespace

int WatchTerminationSignals() {
    if (g_pipe[0] >= 0) return g_pipe[0];
    // Non-blocking ends keep a full pipe from stalling the handler and let the draining loop stop
    // once the pipe is empty.
    if (::pipe2(g_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return -1;
    }
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
    return g_pipe[0];
}

void StopWatchingTerminationSignals() {
    if (g_pipe[0] < 0) return;
    // The handlers go first, so that none writes to a closed descriptor.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

bool TakeTerminationSignal(int fd) {
    bool arrived = false;
    char bytes[16];
    ssize_t got;
    while ((got = ::read(fd, bytes, sizeof bytes)) > 0) arrived = true;
    return arrived;
}

}  // namespace platform
