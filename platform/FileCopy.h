// Copying one file the way a sync needs it: in large blocks, with progress that follows what
// reached the device, a cancel that stops within one block, the source's modification time
// kept, and nothing half-written under the final name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// kSourceChanged: the source's size or time changed while it was read; nothing was kept.
enum class eCopyResult { kCopied, kCancelled, kFailed, kSourceChanged };

// Called after each flushed block with the bytes that reached the device so far; returning
// false cancels the copy.
using CopyProgress = std::function<bool(uint64_t done, uint64_t total)>;

struct cCopyOptions {
    size_t blockSize = 1 << 20;        // at least 128 KiB
    uint64_t flushEvery = 4ull << 20;  // bytes between flushes to the device
};

// Copies source over destination through a temporary file in the destination's folder,
// renamed into place once complete and flushed. Only a regular file is copied (a FIFO or a
// device fails at once). On failure errno holds the cause and no temporary file is left.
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
