/*
 * Takes, drops and probes flock locks, with the open descriptor as the only record that a lock is
 * held. Errors are returned as errno values.
 */
#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>

namespace platform {

namespace {

int LockRetrying(int fd, int operation) {
    int rc;
    do {
        rc = ::flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc == 0 ? 0 : errno;
}

}  // namespace

int cFileLock::Acquire(const std::string& path, bool shared, bool wait) {
    // The old lock goes first, so a failed call leaves this object holding nothing.
    Release();
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);  // a lock needs no write access
    if (fd < 0) return errno;
    int error = LockRetrying(fd, (shared ? LOCK_SH : LOCK_EX) | (wait ? 0 : LOCK_NB));
    if (error != 0) {
        ::close(fd);
        return error;
    }
    m_fd = fd;
    return 0;
}

void cFileLock::Release() {
    if (m_fd < 0) return;
    ::close(m_fd);  // closing the only descriptor of the open file ends its lock
    m_fd = -1;
}

bool IsFileLocked(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    // Only EWOULDBLOCK proves a holder; another error reads as not locked. When the lock is
    // obtained, the close below ends it.
    bool locked = LockRetrying(fd, LOCK_EX | LOCK_NB) == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

}  // namespace platform
