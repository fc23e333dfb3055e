#include "imaging/FileBytes.h"

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace imaging {
namespace {

class cFileDescriptor {
public:
    explicit cFileDescriptor(int fd) : m_fd(fd) {}
    ~cFileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    cFileDescriptor(const cFileDescriptor&) = delete;
    cFileDescriptor& operator=(const cFileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

std::unique_ptr<uint8_t[]> AllocateBytes(size_t size) {
    try {
        return std::make_unique_for_overwrite<uint8_t[]>(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

FileBytesStatus ReadFileBytes(const char* path, uint64_t maxBytes, std::unique_ptr<uint8_t[]>& bytes,
                              size_t& size) {
    bytes.reset();
    size = 0;
    if (path == nullptr) return FileBytesStatus::kCannotRead;
    // Non-blocking so that a FIFO given as a picture cannot hang the caller in open(); it is then
    // refused as not a regular file.
    cFileDescriptor fd(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st;
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return FileBytesStatus::kCannotRead;
    if (static_cast<uint64_t>(st.st_size) > maxBytes) return FileBytesStatus::kTooLarge;
    const size_t want = static_cast<size_t>(st.st_size);
    std::unique_ptr<uint8_t[]> buffer = AllocateBytes(want != 0 ? want : 1);
    if (!buffer) return FileBytesStatus::kNoMemory;
    size_t done = 0;
    while (done < want) {
        const ssize_t n = ::read(fd.Get(), buffer.get() + done, want - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return FileBytesStatus::kCannotRead;  // an error, or the file shrank meanwhile
        done += static_cast<size_t>(n);
    }
    bytes = std::move(buffer);
    size = want;
    return FileBytesStatus::kOk;
}

}  // namespace imaging
