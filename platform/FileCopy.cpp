#include "platform/FileCopy.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/Files.h"

namespace platform {
namespace {

// The temporary name is short whatever the final name is, so a name that uses the whole
// 255 bytes a file system allows still copies.
constexpr std::string_view kTempPrefix = ".~corvane-";
constexpr std::string_view kTempSuffix = ".part";
// Earlier versions wrote ".~NAME.corvane-part"; their leftovers are recognised too.
constexpr std::string_view kOldTempPrefix = ".~";
constexpr std::string_view kOldTempSuffix = ".corvane-part";

std::atomic<uint32_t> g_tempCounter{0};
// Set once naming an unnamed copy failed for another reason than a taken name (a kernel that
// refuses both ways of linking one): the copies after it take a temporary name instead.
std::atomic<bool> g_unnamedRefused{false};

std::string TemporaryName(const std::string& folder) {
    static const pid_t process = ::getpid();
    return folder + std::string(kTempPrefix) + std::to_string(process) + "-" +
           std::to_string(g_tempCounter.fetch_add(1)) + std::string(kTempSuffix);
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Names the unnamed file of fd as destination. A destination already there (a file replaced)
// is replaced whole: the copy is named beside it first and then renamed over it. On failure
// no temporary name is left.
int NameUnnamed(iFiles& files, int fd, const std::string& destination) {
    int rc = files.LinkUnnamed(fd, destination);
    if (rc != EEXIST) return rc;
    const std::string folder = FolderOf(destination);
    std::string temp;
    for (int attempt = 0; attempt < 100 && rc == EEXIST; ++attempt) {
        temp = TemporaryName(folder);
        rc = files.LinkUnnamed(fd, temp);
    }
    if (rc != 0) return rc;
    rc = files.Rename(temp, destination);
    if (rc != 0) files.Unlink(temp);
    return rc;
}

int WriteAll(iFiles& files, int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = files.Write(fd, data, size);
        if (n < 0) return static_cast<int>(-n);
        if (n == 0) return ENOSPC;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

bool SameFile(const cFileStat& a, const cFileStat& b) {
    return a.size == b.size && a.mtimeSeconds == b.mtimeSeconds && a.mtimeNanoseconds == b.mtimeNanoseconds;
}

}  // namespace

bool IsCopyTemporaryName(const std::string& name) {
    auto wraps = [&name](std::string_view prefix, std::string_view suffix) {
        return name.size() > prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
               name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    return wraps(kTempPrefix, kTempSuffix) || wraps(kOldTempPrefix, kOldTempSuffix);
}

eCopyResult cCopyInFlight::Complete() {
    if (m_fd < 0) {
        errno = EBADF;
        return eCopyResult::kFailed;
    }
    iFiles& files = Files();
    // The file's data is on the device before it takes its final name; the file system's own
    // records follow with the flush that ends the sync.
    int rc = m_writeBack ? files.FlushRange(m_fd, m_flushedAt, m_written - m_flushedAt, true) : 0;
    if (rc == 0) {
        m_flushedAt = m_written;
        files.SetTimes(m_fd, m_times);  // a file system without times keeps its own
    }
    // Named while still open where asked: a FAT mounted with "flush" starts writing its records
    // out as a written file is closed, and those of the temporary name would then reach the
    // device apart from the rename's.
    if (rc == 0 && m_nameBeforeClose) {
        rc = files.Rename(m_temp, m_destination);
        if (rc == 0) m_temp.clear();
    }
    // An unnamed copy is named while open: its descriptor is all that holds it.
    if (rc == 0 && m_unnamed) {
        rc = NameUnnamed(files, m_fd, m_destination);
        if (rc != 0 && rc != EEXIST) g_unnamedRefused = true;
    }
    if (rc == 0) {
        rc = files.Close(m_fd);
        m_fd = -1;
    }
    if (rc == 0 && !m_temp.empty()) rc = files.Rename(m_temp, m_destination);
    if (rc != 0) {
        Abandon();
        errno = rc;
        return eCopyResult::kFailed;
    }
    m_temp.clear();
    return eCopyResult::kCopied;
}

cCopyInFlight& cCopyInFlight::operator=(cCopyInFlight&& other) noexcept {
    if (this == &other) return *this;
    Abandon();
    m_temp = std::move(other.m_temp);
    m_destination = std::move(other.m_destination);
    m_fd = std::exchange(other.m_fd, -1);
    m_times = other.m_times;
    m_flushedAt = other.m_flushedAt;
    m_written = other.m_written;
    m_nameBeforeClose = other.m_nameBeforeClose;
    m_unnamed = other.m_unnamed;
    m_writeBack = other.m_writeBack;
    other.m_temp.clear();
    return *this;
}

void cCopyInFlight::Abandon() {
    iFiles& files = Files();
    if (m_fd >= 0) files.Close(m_fd);
    m_fd = -1;
    if (!m_temp.empty()) files.Unlink(m_temp);
    m_temp.clear();
}

eCopyResult StartCopy(const std::string& source, const std::string& destination, const CopyProgress& progress,
                      cCopyInFlight& inFlight, const cCopyOptions& options) {
    inFlight.Abandon();
    iFiles& files = Files();
    // Non-blocking, so that a FIFO among the sources cannot hold the sync forever; only a
    // regular file is read.
    cFileHandle in(files.Open(source, kOpenRead | kOpenNonBlocking));
    if (!in.Valid()) {
        errno = -in.Get();
        return eCopyResult::kFailed;
    }
    cFileStat st;
    if (int rc = files.StatOpen(in.Get(), st)) {
        errno = rc;
        return eCopyResult::kFailed;
    }
    if (st.type != eFileType::kFile) {
        errno = st.type == eFileType::kFolder ? EISDIR : EINVAL;
        return eCopyResult::kFailed;
    }
    const std::string folder = FolderOf(destination);
    // A file without a name where the file system has them: nothing of it is ever seen under
    // any name before it is whole, and a process cut off mid-copy leaves nothing at all. Else
    // (FAT, or a copy to be named before it is closed) a temporary name, and a rename.
    std::string temp;
    int outFd = !options.nameBeforeClose && !g_unnamedRefused ? files.OpenUnnamed(folder, 0644) : -EOPNOTSUPP;
    const bool unnamed = outFd >= 0;
    if (!unnamed) outFd = -EEXIST;
    for (int attempt = 0; attempt < 100 && outFd == -EEXIST; ++attempt) {
        temp = TemporaryName(folder);
        outFd = files.Open(temp, kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow, 0644);
    }
    if (outFd < 0) {
        errno = -outFd;
        return eCopyResult::kFailed;
    }
    // From here the temporary file belongs to inFlight: a failure abandons it.
    inFlight.m_fd = outFd;
    inFlight.m_temp = temp;
    inFlight.m_destination = destination;
    inFlight.m_times = st;
    inFlight.m_flushedAt = inFlight.m_written = 0;
    inFlight.m_nameBeforeClose = options.nameBeforeClose;
    inFlight.m_unnamed = unnamed;
    inFlight.m_writeBack = options.writeBack;
    auto fail = [&inFlight](eCopyResult result, int error) {
        inFlight.Abandon();
        errno = error;
        return result;
    };

    const uint64_t total = st.size;
    const size_t block = options.blockSize < (128u << 10) ? (128u << 10) : options.blockSize;
    // One buffer for every copy of this thread: a fresh one per file costs more than a small
    // file's own copy.
    thread_local std::unique_ptr<char[]> buffer;
    thread_local size_t bufferSize = 0;
    if (bufferSize < block) {
        buffer = std::make_unique_for_overwrite<char[]>(block);
        bufferSize = block;
    }
    uint64_t written = 0, flushedAt = 0, startedAt = 0, pendingEnd = 0;
    posix_fadvise(in.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // Inside the kernel while the two file systems allow it; a refusal, or an end before the
    // size the source had, goes on with reads and writes from where it stopped.
    bool inKernel = true;
    for (;;) {
        ssize_t n = 0;
        if (inKernel) {
            n = files.CopyRange(in.Get(), outFd, block);
            if (n == -EXDEV || n == -EINVAL || n == -ENOSYS || n == -EOPNOTSUPP || n == -EBADF ||
                (n == 0 && written < total)) {
                inKernel = false;
                continue;
            }
            if (n < 0) return fail(eCopyResult::kFailed, static_cast<int>(-n));
            if (n == 0) break;
        } else {
            n = files.Read(in.Get(), buffer.get(), block);
            if (n < 0) return fail(eCopyResult::kFailed, static_cast<int>(-n));
            if (n == 0) break;
            if (int rc = WriteAll(files, outFd, buffer.get(), static_cast<size_t>(n)))
                return fail(eCopyResult::kFailed, rc);
        }
        written += static_cast<uint64_t>(n);
        if (!options.writeBack) {
            flushedAt = written;  // in memory, it is there once written
        } else if (written - flushedAt >= options.flushEvery) {
            // Start writing this stretch to the device and wait for the one before it, so the
            // device stays busy while the page cache never holds more than a few MB of the
            // stick's data, and progress shows what really reached the device.
            files.FlushRange(outFd, startedAt, written - startedAt, false);
            startedAt = written;
            if (int rc = files.FlushRange(outFd, flushedAt, pendingEnd - flushedAt, true))
                return fail(eCopyResult::kFailed, rc);
            flushedAt = pendingEnd;
            pendingEnd = written;
        }
        // Asked after every block, so a cancel stops the copy within one block.
        if (progress && !progress(flushedAt, total)) return fail(eCopyResult::kCancelled, ECANCELED);
    }
    // A source that changed while it was read gives a file that is neither the old one nor
    // the new one: it never takes the final name.
    cFileStat after;
    if (files.StatOpen(in.Get(), after) != 0 || !SameFile(st, after) || written != st.size)
        return fail(eCopyResult::kSourceChanged, EAGAIN);
    // The rest travels to the device while the caller goes on; Complete waits for it.
    if (options.writeBack) files.FlushRange(outFd, startedAt, written - startedAt, false);
    inFlight.m_flushedAt = flushedAt;
    inFlight.m_written = written;
    return eCopyResult::kCopied;
}

eCopyResult CopyFileWithProgress(const std::string& source, const std::string& destination,
                                 const CopyProgress& progress, const cCopyOptions& options) {
    cCopyInFlight copy;
    eCopyResult result = StartCopy(source, destination, progress, copy, options);
    if (result != eCopyResult::kCopied) return result;
    const uint64_t total = copy.Bytes();
    result = copy.Complete();
    if (result == eCopyResult::kCopied && progress) progress(total, total);
    return result;
}

bool FlushFileSystem(const std::string& path) {
    return Files().FlushFileSystem(path) == 0;
}

bool FreeSpace(const std::string& path, uint64_t& bytes) {
    cSpaceInfo space;
    if (Files().Space(path, space) != 0) return false;
    bytes = space.freeBytes;
    return true;
}

}  // namespace platform
