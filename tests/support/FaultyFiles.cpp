/*
 * Sits between the engine and the real file system: each call checks the faults set for its path,
 * then passes on to m_real or returns the error. Faults are matched against the path the caller
 * gave, and Map then turns that path into the one really used once the root has vanished. Open
 * remembers the path behind each descriptor in m_open, so that Read, Write, CopyRange and
 * FlushRange can find their faults from the number alone. m_lock guards the settings and counters
 * but is let go before each real call, so slow I/O in one thread does not hold up the others.
 * Open, Read, Write and CopyRange report errors as negative errno values, the other calls as
 * positive ones.
 */
#include "tests/support/FaultyFiles.h"

#include <algorithm>
#include <cerrno>

namespace testsupport {

// Takes the object out of use before it dies, so the engine is not left with a pointer to it.
FaultyFiles::~FaultyFiles() {
    Uninstall();
}

void FaultyFiles::Install() {
    platform::SetFiles(this);
    m_installed = true;
}

void FaultyFiles::Uninstall() {
    // An object that is not installed leaves the engine's file system alone, so its end does not
    // undo another one's Install.
    if (m_installed) platform::SetFiles(nullptr);
    m_installed = false;
}

// The count starts again from 0 here, so bytes written before this call do not use up the room.
void FaultyFiles::FillAfter(const std::string& prefix, uint64_t bytes) {
    std::lock_guard guard(m_lock);
    m_fullPrefix = prefix;
    m_fullAfter = bytes;
    m_written = 0;
}

void FaultyFiles::FailWrites(const std::string& prefix, int error) {
    std::lock_guard guard(m_lock);
    m_failWritePrefix = prefix;
    m_writeError = error;
}

void FaultyFiles::PretendFat(const std::string& prefix) {
    std::lock_guard guard(m_lock);
    m_fatPrefix = prefix;
}

void FaultyFiles::PretendExFat(const std::string& prefix) {
    std::lock_guard guard(m_lock);
    m_exFatPrefix = prefix;
}

void FaultyFiles::ReadOnly(const std::string& prefix) {
    std::lock_guard guard(m_lock);
    m_readOnlyPrefix = prefix;
}

void FaultyFiles::FailReads(const std::string& prefix, int error) {
    std::lock_guard guard(m_lock);
    m_failReadPrefix = prefix;
    m_readError = error;
}

void FaultyFiles::ShortReads(const std::string& prefix, uint64_t bytes) {
    std::lock_guard guard(m_lock);
    m_shortPrefix = prefix;
    m_shortAfter = bytes;
}

void FaultyFiles::FailOpen(const std::string& path, int error) {
    std::lock_guard guard(m_lock);
    m_failOpen[path] = error;
}

void FaultyFiles::VanishAfter(const std::string& root, int files, const std::string& leftBehind) {
    std::lock_guard guard(m_lock);
    m_vanishRoot = root;
    m_vanishAfter = files;
    m_leftBehind = leftBehind;
    m_created = 0;
    // With files at 0 the root is gone at once, before any Open. A negative number means it does
    // not vanish by counting.
    m_vanished = files == 0;
}

int FaultyFiles::FilesCreated() const {
    std::lock_guard guard(m_lock);
    return m_created;
}

bool FaultyFiles::Vanished() const {
    std::lock_guard guard(m_lock);
    return m_vanished;
}

// True for the prefix itself and for what lies under it, on whole path parts: /mnt/stick covers
// /mnt/stick/a but not /mnt/stick2. An empty prefix matches nothing, which is how a fault that was
// not set stays off.
bool FaultyFiles::Below(const std::string& path, const std::string& prefix) {
    if (prefix.empty() || path.size() < prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
        return false;
    return path.size() == prefix.size() || prefix.back() == '/' || path[prefix.size()] == '/';
}

// Swaps the vanished root for the folder left behind: with root /mnt/stick and leftBehind
// /tmp/left, /mnt/stick/a becomes /tmp/left/a. The caller must hold m_lock.
std::string FaultyFiles::Map(const std::string& path) {
    if (!m_vanished || !Below(path, m_vanishRoot)) return path;
    return m_leftBehind + path.substr(m_vanishRoot.size());
}

bool FaultyFiles::IsReadOnly(const std::string& path) const {
    return Below(path, m_readOnlyPrefix);
}

// Reports the real size even for a file under ShortReads, so a caller can meet an end of file
// earlier than the size promised.
int FaultyFiles::Stat(const std::string& path, platform::cFileStat& out, bool followLinks) {
    std::string p;
    {
        std::lock_guard guard(m_lock);
        p = Map(path);
    }
    return m_real.Stat(p, out, followLinks);
}

int FaultyFiles::ListFolder(const std::string& path, std::vector<platform::cFolderEntry>& out) {
    std::string p;
    {
        std::lock_guard guard(m_lock);
        p = Map(path);
    }
    return m_real.ListFolder(p, out);
}

int FaultyFiles::Open(const std::string& path, unsigned flags, uint32_t mode) {
    std::string p;
    {
        std::lock_guard guard(m_lock);
        // Looked up by the exact path and before the other checks, so this error wins over EROFS.
        auto failing = m_failOpen.find(path);
        if (failing != m_failOpen.end()) return -failing->second;
        bool writes = flags & (platform::kOpenWrite | platform::kOpenCreate | platform::kOpenTruncate);
        if (writes && IsReadOnly(path)) return -EROFS;
        p = Map(path);
    }
    int fd = m_real.Open(p, flags, mode);
    if (fd < 0) return fd;
    std::lock_guard guard(m_lock);
    // Keeps the caller's path, not the mapped one, so the faults set for a prefix still match
    // after the root has vanished. A reused descriptor number starts with fresh counts.
    m_open[fd] = OpenFile{path, 0};
    if ((flags & platform::kOpenCreate) && Below(path, m_vanishRoot) && !m_vanished) {
        // The file that reaches the limit is still created under the real root; paths used after
        // it are mapped. With a limit of 2, the second create succeeds in place and the third
        // lands in leftBehind. Descriptors already open go on working on their old files.
        if (++m_created >= m_vanishAfter && m_vanishAfter >= 0) m_vanished = true;
    }
    return fd;
}

int FaultyFiles::StatOpen(int fd, platform::cFileStat& out) {
    return m_real.StatOpen(fd, out);
}

ssize_t FaultyFiles::Read(int fd, void* buffer, size_t size) {
    {
        std::lock_guard guard(m_lock);
        auto it = m_open.find(fd);
        if (it != m_open.end()) {
            if (Below(it->second.path, m_failReadPrefix)) return -m_readError;
            if (Below(it->second.path, m_shortPrefix)) {
                // With a limit of 10 and 8 bytes read, a request for 4 is cut to 2, and the next
                // one returns 0 like a true end of file.
                uint64_t left = m_shortAfter > it->second.readSoFar ? m_shortAfter - it->second.readSoFar : 0;
                if (left == 0) return 0;
                if (size > left) size = static_cast<size_t>(left);
            }
        }
    }
    ssize_t n = m_real.Read(fd, buffer, size);
    if (n > 0) {
        std::lock_guard guard(m_lock);
        auto it = m_open.find(fd);
        // Counts what the real read returned, not what was asked for, so a read that came back
        // short does not use up the limit early.
        if (it != m_open.end()) it->second.readSoFar += static_cast<uint64_t>(n);
    }
    return n;
}

ssize_t FaultyFiles::Write(int fd, const void* data, size_t size) {
    {
        std::lock_guard guard(m_lock);
        auto it = m_open.find(fd);
        if (it != m_open.end()) {
            if (IsReadOnly(it->second.path)) return -EROFS;
            if (Below(it->second.path, m_failWritePrefix)) return -m_writeError;
            if (Below(it->second.path, m_fullPrefix)) {
                // The last write that fits is cut short instead of refused, as on a real full
                // disk: with room for 100 and 80 written, a write of 50 takes 30 and the next gets
                // ENOSPC.
                if (m_written >= m_fullAfter) return -ENOSPC;
                uint64_t room = m_fullAfter - m_written;
                if (size > room) size = static_cast<size_t>(room);
            }
        }
    }
    ssize_t n = m_real.Write(fd, data, size);
    if (n > 0) {
        std::lock_guard guard(m_lock);
        auto it = m_open.find(fd);
        // One count serves all files below the prefix, and deleting a file gives no room back.
        if (it != m_open.end() && Below(it->second.path, m_fullPrefix)) m_written += static_cast<uint64_t>(n);
    }
    return n;
}

ssize_t FaultyFiles::CopyRange(int from, int to, size_t size) {
    // The faults of a read of from and a write to to, as Read and Write have them.
    {
        std::lock_guard guard(m_lock);
        // The source is checked first, so a read fault hides a write fault. When both sides limit
        // the size, the smaller limit holds.
        auto in = m_open.find(from);
        if (in != m_open.end()) {
            if (Below(in->second.path, m_failReadPrefix)) return -m_readError;
            if (Below(in->second.path, m_shortPrefix)) {
                uint64_t left = m_shortAfter > in->second.readSoFar ? m_shortAfter - in->second.readSoFar : 0;
                if (left == 0) return 0;
                if (size > left) size = static_cast<size_t>(left);
            }
        }
        auto out = m_open.find(to);
        if (out != m_open.end()) {
            if (IsReadOnly(out->second.path)) return -EROFS;
            if (Below(out->second.path, m_failWritePrefix)) return -m_writeError;
            if (Below(out->second.path, m_fullPrefix)) {
                if (m_written >= m_fullAfter) return -ENOSPC;
                uint64_t room = m_fullAfter - m_written;
                if (size > room) size = static_cast<size_t>(room);
            }
        }
    }
    ssize_t n = m_real.CopyRange(from, to, size);
    if (n > 0) {
        std::lock_guard guard(m_lock);
        auto in = m_open.find(from);
        // One copy counts as both a read and a write, so copies and plain Read and Write calls can
        // be mixed on the same descriptors.
        if (in != m_open.end()) in->second.readSoFar += static_cast<uint64_t>(n);
        auto out = m_open.find(to);
        if (out != m_open.end() && Below(out->second.path, m_fullPrefix))
            m_written += static_cast<uint64_t>(n);
    }
    return n;
}

void FaultyFiles::FailFlushes(const std::string& prefix, int error, int skip, int count) {
    std::lock_guard guard(m_lock);
    m_failFlushPrefix = prefix;
    m_flushError = error;
    m_flushSkip = skip;
    m_flushFailures = count;
}

void FaultyFiles::CountFlushed(const std::string& prefix) {
    std::lock_guard guard(m_lock);
    m_countFlushPrefix = prefix;
    // Resets the total but not each open file's flushedTo, so a stretch already waited for under
    // the same prefix is not counted again.
    m_flushed = 0;
}

uint64_t FaultyFiles::BytesFlushed() const {
    std::lock_guard guard(m_lock);
    return m_flushed;
}

int FaultyFiles::FlushRange(int fd, uint64_t from, uint64_t length, bool wait) {
    // Calls that do not wait, or have length 0, pass without using up skip or count.
    if (wait && length > 0) {
        std::lock_guard guard(m_lock);
        auto it = m_open.find(fd);
        if (it != m_open.end() && Below(it->second.path, m_failFlushPrefix) && m_flushFailures > 0) {
            // Skips are spent first, then failures: skip 1 and count 2 let the first wait through,
            // fail the second and third, and let later ones through again.
            if (m_flushSkip > 0) {
                --m_flushSkip;
            } else {
                --m_flushFailures;
                return m_flushError;
            }
        }
    }
    int rc = m_real.FlushRange(fd, from, length, wait);
    if (rc == 0 && wait) {
        // A wait covers everything written before it up to the range's end (the copy waits
        // for whole stretches from the file's start).
        std::lock_guard guard(m_lock);
        auto it = m_open.find(fd);
        if (it != m_open.end() && Below(it->second.path, m_countFlushPrefix) &&
            from + length > it->second.flushedTo) {
            // Adds just the part beyond what was counted before: a wait for 0 to 100 adds 100, and
            // one for 50 to 150 then adds 50.
            m_flushed += from + length - std::max(from, it->second.flushedTo);
            it->second.flushedTo = from + length;
        }
    }
    return rc;
}

int FaultyFiles::SetTimes(int fd, const platform::cFileStat& times) {
    return m_real.SetTimes(fd, times);
}

int FaultyFiles::Close(int fd) {
    {
        std::lock_guard guard(m_lock);
        // Forgotten before the real close, because the number can be handed out again as soon as
        // it is closed, and a late erase could then drop the entry of another thread's new file.
        m_open.erase(fd);
    }
    return m_real.Close(fd);
}

// Shared start of the calls that change a single path: it returns EROFS from the calling method
// for a read-only path, or else leaves the mapped path in p for the line that follows. The inner
// block frees the lock before that real call.
#define FAULTY_CHANGE(path)                 \
    std::string p;                          \
    {                                       \
        std::lock_guard guard(m_lock);      \
        if (IsReadOnly(path)) return EROFS; \
        p = Map(path);                      \
    }

int FaultyFiles::Rename(const std::string& from, const std::string& to) {
    std::string f, t;
    {
        std::lock_guard guard(m_lock);
        // Either end being read-only is enough to refuse, since a rename changes both folders.
        if (IsReadOnly(from) || IsReadOnly(to)) return EROFS;
        f = Map(from);
        t = Map(to);
    }
    return m_real.Rename(f, t);
}

int FaultyFiles::Unlink(const std::string& path) {
    FAULTY_CHANGE(path)
    return m_real.Unlink(p);
}

int FaultyFiles::MakeFolder(const std::string& path, uint32_t mode) {
    FAULTY_CHANGE(path)
    return m_real.MakeFolder(p, mode);
}

int FaultyFiles::RemoveFolder(const std::string& path) {
    FAULTY_CHANGE(path)
    return m_real.RemoveFolder(p);
}

int FaultyFiles::SetMode(const std::string& path, uint32_t mode) {
    FAULTY_CHANGE(path)
    return m_real.SetMode(p, mode);
}

// Changes nothing itself, but shares the check so that a read-only folder says so before a write
// is tried.
int FaultyFiles::CanWrite(const std::string& folder) {
    FAULTY_CHANGE(folder)
    return m_real.CanWrite(p);
}

#undef FAULTY_CHANGE

int FaultyFiles::Space(const std::string& path, platform::cSpaceInfo& out) {
    std::string p;
    // The largest value stands for no limit, so the real free space is kept below. With FillAfter
    // at 100 and 30 written, at most 70 bytes are reported free.
    uint64_t left = UINT64_MAX;
    {
        std::lock_guard guard(m_lock);
        p = Map(path);
        if (Below(path, m_fullPrefix)) left = m_fullAfter > m_written ? m_fullAfter - m_written : 0;
    }
    bool fat, exFat;
    {
        std::lock_guard guard(m_lock);
        fat = Below(path, m_fatPrefix);
        exFat = Below(path, m_exFatPrefix);
    }
    int rc = m_real.Space(p, out);
    if (rc == 0 && left < out.freeBytes) out.freeBytes = left;
    // The pretended types are only ever switched on; without them the real answer stays.
    if (rc == 0 && fat) out.isFat = true;
    if (rc == 0 && exFat) out.isExFat = true;
    // It stands for a stick with a device behind it (whose write-back can fail), even where the
    // test folder is a tmpfs.
    out.inMemory = false;
    return rc;
}

int FaultyFiles::FlushFileSystem(const std::string& path) {
    std::string p;
    {
        std::lock_guard guard(m_lock);
        // Uses the error set by FailWrites; the skip and count of FailFlushes play no part here.
        if (Below(path, m_failWritePrefix)) return m_writeError;
        p = Map(path);
    }
    return m_real.FlushFileSystem(p);
}

}  // namespace testsupport
