#include "imaging/FileBytes.h"

#include <new>

#include "platform/Files.h"

namespace imaging {

std::unique_ptr<uint8_t[]> AllocateBytes(size_t size) {
    try {
        return std::make_unique_for_overwrite<uint8_t[]>(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

eFileBytesStatus ReadFileBytes(const char* path, uint64_t maxBytes, std::unique_ptr<uint8_t[]>& bytes,
                               size_t& size) {
    bytes.reset();
    size = 0;
    if (path == nullptr) return eFileBytesStatus::kCannotRead;
    // Non-blocking so that a FIFO given as a picture cannot hang the caller in open(); it is then
    // refused as not a regular file.
    platform::iFiles& files = platform::Files();
    platform::cFileHandle file(files.Open(path, platform::kOpenRead | platform::kOpenNonBlocking));
    platform::cFileStat st;
    if (!file.Valid() || files.StatOpen(file.Get(), st) != 0 || st.type != platform::eFileType::kFile)
        return eFileBytesStatus::kCannotRead;
    if (st.size > maxBytes) return eFileBytesStatus::kTooLarge;
    const size_t want = static_cast<size_t>(st.size);
    std::unique_ptr<uint8_t[]> buffer = AllocateBytes(want != 0 ? want : 1);
    if (!buffer) return eFileBytesStatus::kNoMemory;
    size_t done = 0;
    while (done < want) {
        const ssize_t n = files.Read(file.Get(), buffer.get() + done, want - done);
        if (n <= 0) return eFileBytesStatus::kCannotRead;  // an error, or the file shrank meanwhile
        done += static_cast<size_t>(n);
    }
    bytes = std::move(buffer);
    size = want;
    return eFileBytesStatus::kOk;
}

}  // namespace imaging
