// The one file interface of the engine: every stat, open, read, write, rename, unlink and
// folder call of core/, sync/ and media/ goes through iFiles, so a test can put a file system
// in its place that fills up, turns read-only, loses its root or fails a read on command.
// Paths are native (UTF-8 bytes as the kernel takes them). Results are 0 or an errno value.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class eFileType { kNone, kFile, kFolder, kLink, kOther };

struct cFileStat {
    eFileType type = eFileType::kNone;
    uint64_t size = 0;
    int64_t mtimeSeconds = 0;
    int64_t mtimeNanoseconds = 0;
    int64_t atimeSeconds = 0;
    int64_t atimeNanoseconds = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t mode = 0;  // permission bits
};

struct cFolderEntry {
    std::string name;                   // raw bytes of the name
    eFileType type = eFileType::kNone;  // as lstat sees it: a link is kLink, never its target
    // Only from ListFolderStats: 0 and what stat (following a link) says of the entry, or the
    // errno of that stat. kNotAsked from ListFolder.
    static constexpr int kNotAsked = -1;
    int statError = kNotAsked;
    cFileStat stat;
};

struct cSpaceInfo {
    uint64_t freeBytes = 0;     // for an unprivileged user
    uint64_t clusterBytes = 0;  // the allocation unit every file is rounded up to
    uint64_t maxNameBytes = 255;
    // FAT (vfat, msdos): a renamed file's directory entry reaches the device only with the
    // file system's own write-back, so a stick pulled before it keeps 0-byte files.
    bool isFat = false;
    // exFAT, which the PSP cannot read: nothing is synced onto it.
    bool isExFat = false;
    // Held in memory only (tmpfs, ramfs): there is no device to write back to.
    bool inMemory = false;
};

// Flags of Open, a subset of open(2)'s that every implementation understands.
enum eOpenFlags : unsigned {
    kOpenRead = 1u << 0,
    kOpenWrite = 1u << 1,
    kOpenCreate = 1u << 2,
    kOpenExclusive = 1u << 3,  // with kOpenCreate: fails with EEXIST when the name is taken
    kOpenTruncate = 1u << 4,
    kOpenNonBlocking = 1u << 5,  // a FIFO or a device never blocks the open or a read
    kOpenNoFollow = 1u << 6,
    kOpenAppend = 1u << 7,  // every write goes to the end, whole, even with other writers
};

class iFiles {
public:
    virtual ~iFiles() = default;

    // stat (followLinks) or lstat.
    virtual int Stat(const std::string& path, cFileStat& out, bool followLinks) = 0;
    // The entries of a folder, "." and ".." left out, in the order the folder gives them.
    virtual int ListFolder(const std::string& path, std::vector<cFolderEntry>& out) = 0;
    // ListFolder with each entry's stat (following links) taken as well. The real file system
    // asks relative to the open folder, which spares the kernel the walk of the whole path for
    // every entry of a large folder tree; this default asks Stat with the joined path.
    virtual int ListFolderStats(const std::string& path, std::vector<cFolderEntry>& out);

    // A file descriptor, or -errno.
    virtual int Open(const std::string& path, unsigned flags, uint32_t mode = 0644) = 0;
    virtual int StatOpen(int fd, cFileStat& out) = 0;
    // Bytes read (0 at the end), or -errno.
    virtual ssize_t Read(int fd, void* buffer, size_t size) = 0;
    // Reads at offset without moving the file position: bytes read (0 at the end), or -errno.
    // A file system that cannot seek (and a test double that does not say) gives -ENOSYS.
    virtual ssize_t ReadAt(int fd, void* buffer, size_t size, uint64_t offset);
    // Bytes written, or -errno.
    virtual ssize_t Write(int fd, const void* data, size_t size) = 0;
    // Copies up to size bytes from one file's position to another's inside the kernel: bytes
    // copied (0 at the end), or -errno (-EXDEV, -EINVAL, -ENOSYS, -EOPNOTSUPP where the two
    // file systems do not allow it: the caller reads and writes instead).
    virtual ssize_t CopyRange(int from, int to, size_t size) = 0;
    // Starts writing [from, from+length) to the device; with wait, returns once it is there.
    virtual int FlushRange(int fd, uint64_t from, uint64_t length, bool wait) = 0;
    virtual int SetTimes(int fd, const cFileStat& times) = 0;
    virtual int Close(int fd) = 0;

    // A file without a name in folder, open for writing: it takes one only with LinkUnnamed,
    // and a file never named goes with its descriptor, so that a process cut off mid-copy
    // leaves nothing behind. A descriptor, or -errno; a file system without such files (FAT),
    // and a test double that does not say, give -EOPNOTSUPP.
    virtual int OpenUnnamed(const std::string& folder, uint32_t mode = 0644);
    // Gives the unnamed file open as fd the name path: 0, EEXIST when the name is taken, or
    // another errno value.
    virtual int LinkUnnamed(int fd, const std::string& path);

    virtual int Rename(const std::string& from, const std::string& to) = 0;
    virtual int Unlink(const std::string& path) = 0;
    virtual int MakeFolder(const std::string& path, uint32_t mode = 0755) = 0;
    virtual int RemoveFolder(const std::string& path) = 0;
    virtual int SetMode(const std::string& path, uint32_t mode) = 0;
    // 0 when this user may create files in the folder (access W_OK).
    virtual int CanWrite(const std::string& folder) = 0;

    virtual int Space(const std::string& path, cSpaceInfo& out) = 0;
    // Flushes the whole file system that holds path to its device.
    virtual int FlushFileSystem(const std::string& path) = 0;
};

// The operating system's own file system.
iFiles& RealFiles();
// The file system the engine uses right now: the real one unless a test put another in place.
iFiles& Files();
// Puts files in place of the real file system (null restores it). For tests; not thread-safe
// against calls running at the same moment.
void SetFiles(iFiles* files);

// Convenience over Files().
bool StatPath(const std::string& path, cFileStat& out, bool followLinks = true);
inline bool IsFolderPath(const std::string& path) {
    cFileStat st;
    return StatPath(path, st, true) && st.type == eFileType::kFolder;
}
inline bool IsFilePath(const std::string& path) {
    cFileStat st;
    return StatPath(path, st, true) && st.type == eFileType::kFile;
}

// Closes a descriptor of Files() when it goes out of scope.
class cFileHandle {
public:
    explicit cFileHandle(int fd = -1) : m_fd(fd) {}
    ~cFileHandle() { Close(); }
    cFileHandle(const cFileHandle&) = delete;
    cFileHandle& operator=(const cFileHandle&) = delete;
    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }
    // 0, or the errno of a failed close (a write the device refused late).
    int Close() {
        if (m_fd < 0) return 0;
        int rc = Files().Close(m_fd);
        m_fd = -1;
        return rc;
    }

private:
    int m_fd;
};

// Reads a whole regular file of at most maxBytes (opened non-blocking, so a FIFO never hangs
// the caller). 0, or an errno: EFBIG when larger, EINVAL when not a regular file.
int ReadWholeFile(const std::string& path, std::string& out, uint64_t maxBytes);
// The same into memory that is not cleared first, for a file of hundreds of megabytes: size
// bytes, and a zero after them. Null on failure.
int ReadWholeFile(const std::string& path, std::unique_ptr<char[]>& out, size_t& size, uint64_t maxBytes);

}  // namespace platform
