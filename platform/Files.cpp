/*
 * Wraps the Linux file calls behind one replaceable interface and builds a few whole-file helpers
 * on top of it. Callers reach the calls through Files(), which gives whatever SetFiles last
 * installed, or the real implementation when that is null. That choice is the one piece of shared
 * mutable state here, an atomic pointer. StatPath and both forms of ReadWholeFile go through
 * Files() too, so an installed replacement serves them as well. Errors travel as return values, so
 * a caller need not read errno.
 */
#include "platform/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

constexpr decltype(statfs::f_type) kFatMagic = 0x4d44;        // MSDOS_SUPER_MAGIC, vfat and msdos
constexpr decltype(statfs::f_type) kExFatMagic = 0x2011BAB0;  // EXFAT_SUPER_MAGIC
constexpr decltype(statfs::f_type) kTmpfsMagic = 0x01021994;  // TMPFS_MAGIC
// These carry the type of f_type itself, so Space compares equal types. This value has the top bit
// of 32 set, and would be negative in a signed field of that width.
constexpr decltype(statfs::f_type) kRamfsMagic = 0x858458f6;  // RAMFS_MAGIC

eFileType TypeOf(mode_t mode) {
    if (S_ISREG(mode)) return eFileType::kFile;
    if (S_ISDIR(mode)) return eFileType::kFolder;
    if (S_ISLNK(mode)) return eFileType::kLink;
    return eFileType::kOther;
}

void Fill(const struct stat& st, cFileStat& out) {
    out.type = TypeOf(st.st_mode);
    out.size = static_cast<uint64_t>(st.st_size);
    out.mtimeSeconds = st.st_mtim.tv_sec;
    out.mtimeNanoseconds = st.st_mtim.tv_nsec;
    out.atimeSeconds = st.st_atim.tv_sec;
    out.atimeNanoseconds = st.st_atim.tv_nsec;
    out.device = static_cast<uint64_t>(st.st_dev);
    out.inode = static_cast<uint64_t>(st.st_ino);
    // Keeps the permission, set-id and sticky bits and drops the file type, which out.type already
    // holds: 0100644 becomes 0644.
    out.mode = static_cast<uint32_t>(st.st_mode & 07777);
}

// For calls that return 0 or -1. It has to wrap the call directly, because another call in between
// could overwrite errno.
int Result(int rc) {
    return rc == 0 ? 0 : errno;
}

// Two conventions for errors: calls that only succeed or fail return 0 or a positive errno, while
// those that return a descriptor or a byte count return a negative errno, since their positive
// values are results.
class cRealFiles : public iFiles {
public:
    int Stat(const std::string& path, cFileStat& out, bool followLinks) override {
        out = {};
        struct stat st {};
        int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
        if (rc != 0) return errno;
        Fill(st, out);
        return 0;
    }

    int ListFolder(const std::string& path, std::vector<cFolderEntry>& out) override {
        return List(path, out, false);
    }

    int ListFolderStats(const std::string& path, std::vector<cFolderEntry>& out) override {
        return List(path, out, true);
    }

    // Shared by both listings. An error part way through leaves the entries read so far in out,
    // next to the errno returned.
    int List(const std::string& path, std::vector<cFolderEntry>& out, bool withStats) {
        out.clear();
        int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return errno;
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            int saved = errno;
            ::close(fd);
            // Until fdopendir succeeds the descriptor is still ours to close; afterwards closedir
            // closes it. errno is saved first because close may change it.
            return saved;
        }
        for (;;) {
            // readdir returns null both at the end and on an error, and only errno tells them
            // apart. It is cleared on each round because the calls further down, such as fstatat
            // on a dangling link, may leave a value behind.
            errno = 0;
            dirent* entry = ::readdir(dir);
            if (!entry) break;
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            cFolderEntry e;
            e.name = entry->d_name;
            switch (entry->d_type) {
                case DT_REG:
                    e.type = eFileType::kFile;
                    break;
                case DT_DIR:
                    e.type = eFileType::kFolder;
                    break;
                case DT_LNK:
                    e.type = eFileType::kLink;
                    break;
                default: {
                    // File systems that do not fill d_type: ask, without following a link.
                    struct stat st {};
                    e.type = ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 ? TypeOf(st.st_mode)
                                                                                         : eFileType::kOther;
                }
            }
            if (withStats) {
                struct stat st {};
                // Flags 0 follow links, so a link keeps the type kLink while its stat describes
                // the target. A dangling link stays in the list with ENOENT in statError and does
                // not fail the listing.
                if (::fstatat(fd, entry->d_name, &st, 0) == 0) {
                    Fill(st, e.stat);
                    e.statError = 0;
                } else {
                    e.statError = errno;
                }
            }
            out.push_back(std::move(e));
        }
        // Still 0 from the reset above when the folder simply ended; read before closedir can
        // change it.
        int saved = errno;
        ::closedir(dir);
        return saved;
    }

    int Open(const std::string& path, unsigned flags, uint32_t mode) override {
        // Every descriptor is close-on-exec, so programs started by this process do not inherit
        // it. With neither read nor write asked for, the file is opened for reading.
        int f = O_CLOEXEC;
        if ((flags & kOpenRead) && (flags & kOpenWrite))
            f |= O_RDWR;
        else if (flags & kOpenWrite)
            f |= O_WRONLY;
        else
            f |= O_RDONLY;
        if (flags & kOpenCreate) f |= O_CREAT;
        if (flags & kOpenExclusive) f |= O_EXCL;
        if (flags & kOpenTruncate) f |= O_TRUNC;
        if (flags & kOpenNonBlocking) f |= O_NONBLOCK;
        if (flags & kOpenNoFollow) f |= O_NOFOLLOW;
        if (flags & kOpenAppend) f |= O_APPEND;
        int fd = ::open(path.c_str(), f, static_cast<mode_t>(mode));
        return fd >= 0 ? fd : -errno;
    }

    int StatOpen(int fd, cFileStat& out) override {
        out = {};
        struct stat st {};
        if (::fstat(fd, &st) != 0) return errno;
        Fill(st, out);
        return 0;
    }

    // Retries only when a signal interrupted the call. It may return fewer bytes than asked for; 0
    // means the end of the file for a non-zero size.
    ssize_t Read(int fd, void* buffer, size_t size) override {
        for (;;) {
            ssize_t n = ::read(fd, buffer, size);
            if (n >= 0) return n;
            if (errno != EINTR) return -errno;
        }
    }

    ssize_t ReadAt(int fd, void* buffer, size_t size, uint64_t offset) override {
        // off_t is signed, so a larger offset would turn negative in the cast below.
        if (offset > static_cast<uint64_t>(INT64_MAX)) return -EINVAL;
        for (;;) {
            ssize_t n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
            if (n >= 0) return n;
            if (errno != EINTR) return -errno;
        }
    }

    ssize_t Write(int fd, const void* data, size_t size) override {
        for (;;) {
            ssize_t n = ::write(fd, data, size);
            if (n >= 0) return n;
            if (errno != EINTR) return -errno;
        }
    }

    ssize_t CopyRange(int from, int to, size_t size) override {
        for (;;) {
            // Null offsets make the kernel use and advance the positions of both descriptors. That
            // is what lets StartCopy switch to Read and Write midway and go on exactly where this
            // stopped.
            ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, size, 0);
            if (n >= 0) return n;
            if (errno != EINTR) return -errno;
        }
    }

    int FlushRange(int fd, uint64_t from, uint64_t length, bool wait) override {
        // sync_file_range takes a length of 0 to mean everything up to the end of the file, so an
        // empty stretch must not reach it.
        if (length == 0) return 0;
        // Waiting takes all three flags: pages already being written are waited for, dirty ones
        // are then started, and those are waited for in turn. Without waiting, write-out is only
        // started.
        unsigned how = wait ? SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER
                            : SYNC_FILE_RANGE_WRITE;
        if (::sync_file_range(fd, static_cast<off_t>(from), static_cast<off_t>(length), how) == 0) return 0;
        // File systems without the call: a full data flush when the caller waits.
        if (errno == ENOSYS || errno == EINVAL || errno == ESPIPE || errno == EOPNOTSUPP) {
            // Nothing is lost by doing nothing here: the data stays dirty until a waiting call,
            // such as the one in cCopyInFlight::Complete, flushes it.
            if (!wait) return 0;
            return ::fdatasync(fd) == 0 || errno == EINVAL ? 0 : errno;
        }
        return errno;
    }

    int SetTimes(int fd, const cFileStat& times) override {
        // futimens expects the access time first and the modification time second.
        struct timespec t[2] = {
            {static_cast<time_t>(times.atimeSeconds), static_cast<long>(times.atimeNanoseconds)},
            {static_cast<time_t>(times.mtimeSeconds), static_cast<long>(times.mtimeNanoseconds)}};
        return Result(::futimens(fd, t));
    }

    // Not retried on EINTR: Linux has released the descriptor by then, and a second close could
    // hit the same number just given to another thread.
    int Close(int fd) override { return Result(::close(fd)); }

    int OpenUnnamed(const std::string& folder, uint32_t mode) override {
        // O_TMPFILE takes the folder, not a file name. An empty folder means the current one,
        // which is what FolderOf gives for a path without a slash. O_EXCL is left out because it
        // would forbid linking the file later.
        int fd = ::open(folder.empty() ? "." : folder.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC,
                        static_cast<mode_t>(mode));
        return fd >= 0 ? fd : -errno;
    }

    int LinkUnnamed(int fd, const std::string& path) override {
        // Unlike a rename, a link never replaces an existing file: it fails with EEXIST, on which
        // NameUnnamed goes over to a temporary name and a rename.
        if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
        if (errno != ENOENT && errno != EPERM) return errno;
        // Kernels before 6.10 link a descriptor itself only for a user with CAP_DAC_READ_SEARCH;
        // its entry in /proc does the same for anyone.
        char link[40];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        // The entry in /proc is a symbolic link, so it has to be followed to reach the open file.
        return Result(::linkat(AT_FDCWD, link, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW));
    }

    int Rename(const std::string& from, const std::string& to) override {
        return Result(::rename(from.c_str(), to.c_str()));
    }
    int Unlink(const std::string& path) override { return Result(::unlink(path.c_str())); }
    int MakeFolder(const std::string& path, uint32_t mode) override {
        return Result(::mkdir(path.c_str(), static_cast<mode_t>(mode)));
    }
    int RemoveFolder(const std::string& path) override { return Result(::rmdir(path.c_str())); }
    int SetMode(const std::string& path, uint32_t mode) override {
        return Result(::chmod(path.c_str(), static_cast<mode_t>(mode)));
    }

    int CanWrite(const std::string& folder) override { return Result(::access(folder.c_str(), W_OK)); }

    int Space(const std::string& path, cSpaceInfo& out) override {
        out = {};
        struct statvfs st {};
        if (::statvfs(path.c_str(), &st) != 0) return errno;
        // f_bavail leaves out the blocks reserved for root, and is counted in units of f_frsize,
        // not f_bsize.
        out.freeBytes = static_cast<uint64_t>(st.f_bavail) * static_cast<uint64_t>(st.f_frsize);
        out.clusterBytes =
            st.f_bsize ? static_cast<uint64_t>(st.f_bsize) : static_cast<uint64_t>(st.f_frsize);
        out.maxNameBytes = st.f_namemax ? static_cast<uint64_t>(st.f_namemax) : 255;
        struct statfs fs {};
        // The kind of file system is extra: if this call fails the three flags stay false and the
        // sizes are still returned as a success.
        if (::statfs(path.c_str(), &fs) == 0) {
            out.isFat = fs.f_type == kFatMagic;
            out.isExFat = fs.f_type == kExFatMagic;
            out.inMemory = fs.f_type == kTmpfsMagic || fs.f_type == kRamfsMagic;
        }
        return 0;
    }

    int FlushFileSystem(const std::string& path) override {
        // The path has to be a folder; a file gives ENOTDIR.
        int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return errno;
        int rc = ::syncfs(fd) == 0 ? 0 : errno;
        ::close(fd);
        return rc;
    }
};

std::atomic<iFiles*> g_current{nullptr};

}  // namespace

// Fallback for implementations that provide only ListFolder and Stat. It follows links as the real
// listing does, and also fills in the entries of a listing that failed part way.
int iFiles::ListFolderStats(const std::string& path, std::vector<cFolderEntry>& out) {
    int rc = ListFolder(path, out);
    // Adds a slash only where one is needed: "/a" becomes "/a/", "/" stays as it is, and an empty
    // path leaves the names relative.
    const std::string folder = path.empty() || path.back() == '/' ? path : path + "/";
    for (cFolderEntry& entry : out) entry.statError = Stat(folder + entry.name, entry.stat, true);
    return rc;
}

int iFiles::OpenUnnamed(const std::string&, uint32_t) {
    // Negative, as a descriptor is expected here; StartCopy then falls back to a temporary name.
    // LinkUnnamed below returns the plain errno instead.
    return -EOPNOTSUPP;
}

int iFiles::LinkUnnamed(int, const std::string&) {
    return EOPNOTSUPP;
}

ssize_t iFiles::ReadAt(int, void*, size_t, uint64_t) {
    return -ENOSYS;
}

// Never destroyed: a reader thread still running while the process exits (a page's library
// loader) must not meet a file layer that static destruction has already taken down.
iFiles& RealFiles() {
    static cRealFiles* const real = new cRealFiles;
    return *real;
}

iFiles& Files() {
    iFiles* files = g_current.load(std::memory_order_acquire);
    return files ? *files : RealFiles();
}

// The object is not owned and must outlive every use, including by threads that fetched it
// earlier. Release here pairs with acquire in Files(), so a thread that sees the pointer also sees
// the object fully built. Null brings back the real files.
void SetFiles(iFiles* files) {
    g_current.store(files, std::memory_order_release);
}

bool StatPath(const std::string& path, cFileStat& out, bool followLinks) {
    return Files().Stat(path, out, followLinks) == 0;
}

namespace {

// The reading of ReadWholeFile into a buffer that grow(bytes) gives room for (keeping what is
// in it) and that holds the first have bytes read on success.
template <class Grow>
int ReadWholeFileInto(const std::string& path, uint64_t maxBytes, Grow grow, size_t& have) {
    have = 0;
    // Non-blocking, so opening a FIFO returns at once and the type check below can refuse it.
    cFileHandle file(Files().Open(path, kOpenRead | kOpenNonBlocking));
    if (!file.Valid()) return -file.Get();
    cFileStat st;
    if (int rc = Files().StatOpen(file.Get(), st)) return rc;
    if (st.type != eFileType::kFile) return EINVAL;
    if (st.size > maxBytes) return EFBIG;
    // Read straight into the result, one byte beyond the size so a file that grew is noticed.
    size_t capacity = static_cast<size_t>(st.size) + 1;
    char* data = grow(capacity);
    for (;;) {
        if (have == capacity) {
            if (capacity > maxBytes) return EFBIG;  // grew while read
            // Doubles, but stops one byte above the limit, enough to prove the file too large.
            // With size 100 and a limit of 150, room goes from 101 to 151, and filling that gives
            // EFBIG. A file that reports size 0 but has content, as many in /proc do, grows
            // through 1, 2, 4 and so on.
            capacity = static_cast<size_t>(std::min<uint64_t>(capacity * 2, maxBytes + 1));
            data = grow(capacity);
        }
        ssize_t n = Files().Read(file.Get(), data + have, capacity - have);
        if (n < 0) return static_cast<int>(-n);
        if (n == 0) break;
        have += static_cast<size_t>(n);
    }
    return have > maxBytes ? EFBIG : 0;
}

}  // namespace

int ReadWholeFile(const std::string& path, std::string& out, uint64_t maxBytes) {
    out.clear();
    size_t have = 0;
    auto grow = [&out](size_t bytes) {
        // Keeps the bytes already read, but may move them, so the new address is returned each
        // time.
        out.resize(bytes);
        return out.data();
    };
    const int rc = ReadWholeFileInto(path, maxBytes, grow, have);
    if (rc != 0) {
        out.clear();
        return rc;
    }
    out.resize(have);
    return 0;
}

int ReadWholeFile(const std::string& path, std::unique_ptr<char[]>& out, size_t& size, uint64_t maxBytes) {
    out.reset();
    size = 0;
    size_t room = 0, have = 0;
    auto grow = [&out, &room, &have](size_t bytes) {
        // Not cleared: every byte of it that is kept was read.
        std::unique_ptr<char[]> larger(new char[bytes + 1]);
        // have is the same variable the reading advances, so this copies just what has been read
        // so far.
        if (out) std::memcpy(larger.get(), out.get(), std::min(room, have));
        out = std::move(larger);
        room = bytes;
        return out.get();
    };
    const int rc = ReadWholeFileInto(path, maxBytes, grow, have);
    if (rc != 0) {
        out.reset();
        return rc;
    }
    // The zero is not counted in size. An empty file therefore gives a valid buffer holding only
    // the zero, and size 0.
    out[have] = 0;
    size = have;
    return 0;
}

}  // namespace platform
