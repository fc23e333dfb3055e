// Advisory locks on files (flock): a lock belongs to the open file, so it ends when its holder
// lets go, closes it, or its process ends in any way, a crash and SIGKILL included. What it
// says is therefore always true of the moment it is asked, unlike a file's age or contents.
#pragma once

#include <string>

namespace platform {

class cFileLock {
public:
    cFileLock() = default;
    ~cFileLock() { Release(); }
    cFileLock(const cFileLock&) = delete;
    cFileLock& operator=(const cFileLock&) = delete;

    // Opens path (creating it, empty, when missing) and takes the lock: shared, so that any
    // number of holders may have it at once, or exclusive. With wait it waits for a holder of
    // the other kind to let go. 0, or an errno: EWOULDBLOCK when it is held and wait is false.
    // The descriptor is not passed on to programs this process starts.
    int Acquire(const std::string& path, bool shared, bool wait);
    void Release();
    bool IsHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// Whether some open file, of any process, this one included, holds a lock on path right now.
// It is asked by taking an exclusive lock without waiting and letting go at once, so a holder
// that wants it at that moment waits that long. False when there is no such file.
bool IsFileLocked(const std::string& path);

}  // namespace platform
