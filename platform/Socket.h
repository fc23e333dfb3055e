// A TCP client connection over BSD sockets in which every step has a time-out: name
// resolution, connecting, sending and receiving. Nothing here can hang its caller for longer
// than the time it was given, which matters because the update check runs on the window thread.
#pragma once

#include <sys/types.h>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class cSocket {
public:
    enum class eConnectResult {
        kConnected,
        kUnresolved,  // the name has no address, or resolving it took too long
        kNoSocket,    // no socket could be created for any address
        kFailed,      // every address refused the connection or did not answer in time
    };

    cSocket() = default;
    ~cSocket() { Close(); }
    cSocket(const cSocket&) = delete;
    cSocket& operator=(const cSocket&) = delete;

    // Resolves host (a name or a numeric address) within resolveMs and connects to its
    // addresses in the resolver's order until one accepts; all of them together get
    // connectMs. A connection already open is closed first.
    eConnectResult Connect(const std::string& host, uint16_t port, int resolveMs, int connectMs);

    // Sends every byte, or gives up after timeoutMs in all. A peer that has gone away makes
    // this fail rather than raise SIGPIPE.
    bool SendAll(std::string_view bytes, int timeoutMs);

    // Waits up to timeoutMs for bytes. More than 0: that many bytes were stored; 0: the peer
    // closed its side; -1: an error, or nothing arrived in time.
    ssize_t Receive(char* buffer, size_t capacity, int timeoutMs);

    // Shuts both directions down and closes. Safe to call more than once.
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Whether the process at the other end of a connected local (AF_UNIX) socket runs as this
// program's user, by the credentials the kernel recorded when it connected or listened.
bool LocalPeerIsThisUser(intptr_t descriptor);

}  // namespace platform
