// A TCP server on 127.0.0.1 that serves one canned reply to every connection, for tests of
// what the programs make of a server's answer.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

// Accepts connections one after another, reads each request up to its empty line, sends the
// canned reply and closes, or with hold keeps the connection open, silent, until it stops.
class cReplyServer {
public:
    // Binding to port 0 lets the kernel pick a free port, which getsockname reads back for Port().
    // When the setup fails, the test is marked as failed but the thread starts all the same, so
    // the destructor has one to join.
    explicit cReplyServer(std::string reply, bool hold = false) : m_reply(std::move(reply)), m_hold(hold) {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listen, 4) != 0 ||
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "test server cannot listen";
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    // The stop flag has to be set before the join, since it is what ends each of Serve's waits.
    // The listening socket is closed last, once the thread no longer polls it.
    ~cReplyServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    uint16_t Port() const { return m_port; }
    // Gives the newest connection's request; Serve writes it from its own thread, hence the lock
    // and the copy.
    std::string Request() {
        std::lock_guard guard(m_lock);
        return m_request;
    }
    int Connections() const { return m_connections; }

private:
    // Polls in steps of 20 ms, so a stop is noticed even when no client ever comes or sends.
    bool WaitReadable(int fd) {
        while (!m_stop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) return true;
        }
        return false;
    }
    void Serve() {
        while (WaitReadable(m_listen)) {
            int client = ::accept(m_listen, nullptr, nullptr);
            if (client < 0) continue;
            ++m_connections;
            std::string request;
            char buffer[512];
            // The whole text is searched each time because the empty line may be split between two
            // receives.
            while (request.find("\r\n\r\n") == std::string::npos && WaitReadable(client)) {
                ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<size_t>(n));
            }
            {
                // Stored before the reply goes out, so a client that has its answer finds its
                // request here.
                std::lock_guard guard(m_lock);
                m_request = request;
            }
            for (size_t done = 0; done < m_reply.size();) {
                // MSG_NOSIGNAL turns a client that hung up early into a failed send instead of a
                // SIGPIPE that would end the test program.
                ssize_t n = ::send(client, m_reply.data() + done, m_reply.size() - done, MSG_NOSIGNAL);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
            if (m_hold)
                while (!m_stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ::close(client);
        }
    }

    std::string m_reply;
    bool m_hold;
    int m_listen = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::mutex m_lock;
    std::string m_request;
    std::thread m_thread;
};

}  // namespace testsupport
