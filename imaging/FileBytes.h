// Reading a whole file into memory, as the picture loaders take their input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace imaging {

enum class eFileBytesStatus {
    kOk,
    kCannotRead,  // missing, not a regular file, or a read failed
    kTooLarge,    // above the caller's limit
    kNoMemory,
};

// The whole file (UTF-8 path) into `bytes` (at least one byte long even for an empty file).
eFileBytesStatus ReadFileBytes(const char* path, uint64_t maxBytes, std::unique_ptr<uint8_t[]>& bytes,
                               size_t& size);

// A buffer of `size` bytes left uninitialised, or null when the memory is not to be had.
std::unique_ptr<uint8_t[]> AllocateBytes(size_t size);

}  // namespace imaging
