// Copying one file the way a sync needs it: in large blocks, with progress that follows what
// reached the device, a cancel that stops within one block, the source's modification time
// kept, and nothing half-written under the final name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/Files.h"

namespace platform {

// kSourceChanged: the source's size or time changed while it was read; nothing was kept.
enum class eCopyResult { kCopied, kCancelled, kFailed, kSourceChanged };

// Called after each flushed block with the bytes that reached the device so far; returning
// false cancels the copy.
using CopyProgress = std::function<bool(uint64_t done, uint64_t total)>;

struct cCopyOptions {
    size_t blockSize = 1 << 20;        // at least 128 KiB
    uint64_t flushEvery = 2ull << 20;  // bytes between flushes to the device
    // The file takes its final name before it is closed. On FAT the closing flush and the
    // caller's flush of the file system after the copy then write the file's records (its
    // clusters in the table, its entry) once, already under the final name: the temporary
    // name's entry never reaches the device, so there is no second moment at which a stick
    // pulled between two of those writes would lose the file's clusters.
    bool nameBeforeClose = false;
    // False where the file system has no device (tmpfs): nothing is written back or waited for.
    bool writeBack = true;
};

// A copy whose data is all written and on its way to the device, under its temporary name.
// Complete waits for the data and only then gives the file its final name; a copy that is
// dropped unfinished (destroyed, or Abandon) takes its temporary file with it. Lets a caller
// write the next file while this one's data travels to the device.
class cCopyInFlight {
public:
    cCopyInFlight() = default;
    ~cCopyInFlight() { Abandon(); }
    cCopyInFlight(const cCopyInFlight&) = delete;
    cCopyInFlight& operator=(const cCopyInFlight&) = delete;
    cCopyInFlight(cCopyInFlight&& other) noexcept { *this = std::move(other); }
    cCopyInFlight& operator=(cCopyInFlight&& other) noexcept;

    bool Active() const { return m_fd >= 0; }
    uint64_t Bytes() const { return m_written; }
    // kCopied once the data is on the device and the file has its final name; kFailed with
    // errno set otherwise, and then no temporary file is left.
    eCopyResult Complete();
    void Abandon();

private:
    friend eCopyResult StartCopy(const std::string&, const std::string&, const CopyProgress&, cCopyInFlight&,
                                 const cCopyOptions&);
    std::string m_temp, m_destination;
    int m_fd = -1;
    cFileStat m_times;  // the source's, given to the copy before it is named
    uint64_t m_flushedAt = 0, m_written = 0;
    bool m_nameBeforeClose = false;
    bool m_unnamed = false;  // no temporary name: Complete links the file under its final one
    bool m_writeBack = true;
};

// Writes source into a temporary file in destination's folder and starts its write-back;
// kCopied leaves the copy in flight (Complete names it). progress counts only bytes that
// reached the device. Only a regular file is copied (a FIFO or a device fails at once). On
// failure errno holds the cause and no temporary file is left.
eCopyResult StartCopy(const std::string& source, const std::string& destination, const CopyProgress& progress,
                      cCopyInFlight& inFlight, const cCopyOptions& options = {});

// StartCopy and Complete in one: the file has its final name when this returns kCopied.
eCopyResult CopyFileWithProgress(const std::string& source, const std::string& destination,
                                 const CopyProgress& progress, const cCopyOptions& options = {});

// Flushes the whole file system that holds path (the stick) to its device.
bool FlushFileSystem(const std::string& path);

// Free bytes for an unprivileged user on the file system of path; false when it cannot be asked.
bool FreeSpace(const std::string& path, uint64_t& bytes);

// The temporary name a copy writes to before the rename (".~corvane-N.part", and the longer
// form of earlier versions), so cleanup can recognise it.
bool IsCopyTemporaryName(const std::string& name);

}  // namespace platform
