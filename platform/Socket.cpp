/*
 * Opens and drives one TCP connection on a non-blocking descriptor, so that waiting for the peer
 * happens in poll and can be bounded. Connect gets an address list from Resolve, then hands the
 * addresses to ConnectOne until one accepts, and keeps that descriptor in m_fd. SendAll and
 * Receive try the system call first and turn to WaitFor only when it would block. Connecting,
 * sending and receiving each make one deadline of their time-out, so retries share the time
 * instead of starting it afresh.
 */
#include "platform/Socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

struct cAddrInfoDeleter {
    void operator()(addrinfo* list) const {
        if (list) freeaddrinfo(list);
    }
};
using AddrList = std::unique_ptr<addrinfo, cAddrInfoDeleter>;

// What a resolver thread hands back. Shared, because a resolution that takes too long is
// left to finish on its own thread after the caller has given up on it.
struct cResolution {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    addrinfo* result = nullptr;
    // Frees a list that nobody took, as when the resolver finishes after the caller has timed out.
    ~cResolution() {
        if (result) freeaddrinfo(result);
    }
};

AddrList Resolve(const std::string& host, uint16_t port, int timeoutMs) {
    const std::string service = std::to_string(port);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;

    // A numeric address needs no resolver and cannot block.
    addrinfo numericHints = hints;
    numericHints.ai_flags = AI_NUMERICHOST;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), service.c_str(), &numericHints, &list) == 0) return AddrList(list);

    // getaddrinfo has no time-out of its own, so it runs on a thread of its own.
    auto state = std::make_shared<cResolution>();
    try {
        // The thread may outlive this call, so it works on copies and holds its own share of the
        // state. It is detached because joining it would bring back the unbounded wait.
        std::thread([state, host, service, hints] {
            addrinfo* found = nullptr;
            if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) found = nullptr;
            std::lock_guard guard(state->lock);
            state->result = found;
            state->finished = true;
            state->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // No thread could be started; Connect reports this as kUnresolved too.
        return nullptr;
    }
    std::unique_lock guard(state->lock);
    // The predicate is tested under the lock, so a result that came before the wait began is not
    // missed and a spurious wake-up does not end the wait.
    if (!state->done.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return state->finished; }))
        return nullptr;
    AddrList owned(state->result);
    // The list now belongs to owned; without this, ~cResolution would free it a second time.
    state->result = nullptr;
    return owned;
}

// Stops at 0 because poll takes a negative time-out as waiting without limit. Fractions are cut
// off, so 0.9 ms left counts as 0.
int MillisecondsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Waits for events on fd until the deadline; false on time-out or error.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int n = ::poll(&p, 1, MillisecondsLeft(deadline));
        // Errors and hang-ups also count as ready; the caller's next call on the socket finds out
        // what happened.
        if (n > 0) return true;
        if (n == 0) {
            errno = ETIMEDOUT;
            return false;
        }
        if (errno != EINTR) return false;
    }
}

// Connects a non-blocking socket within the deadline; the socket stays non-blocking.
bool ConnectOne(int fd, const addrinfo& address, Clock::time_point deadline) {
    if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) return true;
    // An interrupted connect goes on in the background like one in progress, so both are waited
    // for rather than started again.
    if (errno != EINPROGRESS && errno != EINTR) return false;
    if (!WaitFor(fd, POLLOUT, deadline)) return false;
    // Being writable only says that the attempt is over; SO_ERROR tells whether it succeeded.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
    if (error != 0) {
        errno = error;
        return false;
    }
    return true;
}

}  // namespace

cSocket::eConnectResult cSocket::Connect(const std::string& host, uint16_t port, int resolveMs,
                                         int connectMs) {
    Close();
    AddrList addresses = Resolve(host, port, resolveMs);
    if (!addresses) return eConnectResult::kUnresolved;

    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(connectMs);
    bool anySocket = false;
    for (const addrinfo* a = addresses.get(); a; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        // An address whose kind of socket cannot be made is passed over, and the next one may
        // still work.
        if (fd < 0) continue;
        anySocket = true;
        if (ConnectOne(fd, *a, deadline)) {
            m_fd = fd;
            return eConnectResult::kConnected;
        }
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        // The deadline covers the addresses together: of 3000 ms, a first address that uses 2000
        // leaves 1000 for the rest.
        if (MillisecondsLeft(deadline) == 0) break;
    }
    return anySocket ? eConnectResult::kFailed : eConnectResult::kNoSocket;
}

bool cSocket::SendAll(std::string_view bytes, int timeoutMs) {
    if (m_fd < 0) return false;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t done = 0;
    while (done < bytes.size()) {
        // send may take only a part: if 600 of 1000 bytes are accepted, the next round goes on
        // from offset 600.
        ssize_t n = ::send(m_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(m_fd, POLLOUT, deadline)) return false;
            continue;
        }
        return false;
    }
    return true;
}

ssize_t cSocket::Receive(char* buffer, size_t capacity, int timeoutMs) {
    // Capacity 0 is refused because recv could then return 0, which callers read as the peer
    // having closed.
    if (m_fd < 0 || capacity == 0) return -1;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        ssize_t n = ::recv(m_fd, buffer, capacity, 0);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        if (!WaitFor(m_fd, POLLIN, deadline)) return -1;
    }
}

bool LocalPeerIsThisUser(intptr_t descriptor) {
    if (descriptor < 0) return false;
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    // The length is checked too, so that a partly filled structure is not judged; a failed query
    // answers false.
    if (::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials)
        return false;
    return credentials.uid == ::getuid();
}

void cSocket::Close() {
    if (m_fd < 0) return;
    ::shutdown(m_fd, SHUT_RDWR);
    ::close(m_fd);
    // Marks the socket as closed, so that a later Close or the destructor does not close a reused
    // descriptor number.
    m_fd = -1;
}

}  // namespace platform
