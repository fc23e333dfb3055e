#include "platform/FileCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <vector>

namespace platform {
namespace {

constexpr const char* kTempPrefix = ".~";
constexpr const char* kTempSuffix = ".corvane-part";

class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { Close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return m_fd; }
    bool Close() {
        if (m_fd < 0) return true;
        int rc = ::close(m_fd);
        m_fd = -1;
        return rc == 0;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Waits until bytes [from, to) of fd are on the device. File systems without the call fall
// back to a full data flush.
bool WaitWritten(int fd, uint64_t from, uint64_t to) {
    if (to <= from) return true;
    if (sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(to - from),
                        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) ==
        0)
        return true;
    if (errno == ENOSYS || errno == EINVAL || errno == ESPIPE || errno == EOPNOTSUPP)
        return fdatasync(fd) == 0 || errno == EINVAL;
    return false;
}

}  // namespace

bool IsCopyTemporaryName(const std::string& name) {
    size_t p = std::strlen(kTempPrefix), s = std::strlen(kTempSuffix);
    return name.size() > p + s && name.compare(0, p, kTempPrefix) == 0 &&
           name.compare(name.size() - s, s, kTempSuffix) == 0;
}

CopyResult CopyFileWithProgress(const std::string& source, const std::string& destination,
                                const CopyProgress& progress, const CopyOptions& options) {
    Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) return CopyResult::kFailed;
    struct stat st {};
    if (fstat(in.Get(), &st) != 0) return CopyResult::kFailed;
    if (!S_ISREG(st.st_mode)) {
        errno = EISDIR;
        return CopyResult::kFailed;
    }
    size_t slash = destination.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : destination.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? destination : destination.substr(slash + 1);
    std::string temp = folder + kTempPrefix + name + kTempSuffix;
    Fd out(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (out.Get() < 0) return CopyResult::kFailed;

    auto fail = [&](CopyResult result) {
        int saved = errno;
        out.Close();
        ::unlink(temp.c_str());
        errno = saved;
        return result;
    };

    const uint64_t total = static_cast<uint64_t>(st.st_size);
    size_t block = options.blockSize < (128u << 10) ? (128u << 10) : options.blockSize;
    std::vector<char> buffer(block);
    uint64_t written = 0, flushedAt = 0, startedAt = 0, pendingEnd = 0;
    posix_fadvise(in.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    for (;;) {
        ssize_t n = ::read(in.Get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(CopyResult::kFailed);
        if (n == 0) break;
        if (!WriteAll(out.Get(), buffer.data(), static_cast<size_t>(n))) return fail(CopyResult::kFailed);
        written += static_cast<uint64_t>(n);
        if (written - flushedAt >= options.flushEvery) {
            // Start writing this stretch to the device and wait for the one before it, so the
            // device stays busy while the page cache never holds more than a few MB of the
            // stick's data, and progress shows what really reached the device.
            sync_file_range(out.Get(), static_cast<off_t>(startedAt), static_cast<off_t>(written - startedAt),
                            SYNC_FILE_RANGE_WRITE);
            startedAt = written;
            if (!WaitWritten(out.Get(), flushedAt, pendingEnd)) return fail(CopyResult::kFailed);
            flushedAt = pendingEnd;
            pendingEnd = written;
        }
        // Asked after every block, so a cancel stops the copy within one block.
        if (progress && !progress(flushedAt, total)) {
            errno = ECANCELED;
            return fail(CopyResult::kCancelled);
        }
    }
    // The file's data is on the device before it takes its final name; the file system's own
    // records follow with the flush that ends the sync.
    if (!WaitWritten(out.Get(), flushedAt, written)) return fail(CopyResult::kFailed);
    struct timespec times[2] = {st.st_atim, st.st_mtim};
    futimens(out.Get(), times);  // a file system without times keeps its own
    if (!out.Close()) return fail(CopyResult::kFailed);
    if (::rename(temp.c_str(), destination.c_str()) != 0) {
        int saved = errno;
        ::unlink(temp.c_str());
        errno = saved;
        return CopyResult::kFailed;
    }
    if (progress) progress(written, total);
    return CopyResult::kCopied;
}

bool FlushFileSystem(const std::string& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0) return false;
    return syncfs(fd.Get()) == 0;
}

bool FreeSpace(const std::string& path, uint64_t& bytes) {
    struct statvfs st {};
    if (statvfs(path.c_str(), &st) != 0) return false;
    bytes = static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
    return true;
}

}  // namespace platform
