// A TCP server on 127.0.0.1 that accepts and never answers, as an update server that has hung:
// it keeps each connection open until it is told to hang up, and tells whether the client has
// given up on it first.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

class cSilentServer {
public:
    cSilentServer() {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_socket, 8) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            for (;;) {
                int peer = ::accept(m_socket, nullptr, nullptr);
                if (peer < 0) return;
                std::lock_guard guard(m_lock);
                m_peers.push_back(peer);
                ++m_accepted;
            }
        });
    }
    ~cSilentServer() {
        HangUp();
        ::shutdown(m_socket, SHUT_RDWR);
        if (m_thread.joinable()) m_thread.join();
        ::close(m_socket);
    }
    int Port() const { return m_port; }
    int Accepted() const { return m_accepted; }
    // Whether the client still holds the newest connection open (what it sent is passed over).
    bool ClientHoldsOn() {
        std::lock_guard guard(m_lock);
        if (m_peers.empty()) return false;
        char buffer[4096];
        for (;;) {
            ssize_t n = ::recv(m_peers.back(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) continue;
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
    // Closes every connection without a word.
    void HangUp() {
        std::lock_guard guard(m_lock);
        for (int peer : m_peers) ::close(peer);
        m_peers.clear();
    }

private:
    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_lock;
    std::vector<int> m_peers;
    std::atomic<int> m_accepted{0};
};

}  // namespace testsupport
