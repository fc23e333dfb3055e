#include "media/ParamSfo.h"

#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "core/FileSystem.h"
#include "platform/Files.h"
#include "platform/Text.h"

namespace media {

namespace {

constexpr uint8_t kSignature[4] = {0x00, 'P', 'S', 'F'};
constexpr size_t kHeaderSize = 20;
constexpr size_t kEntrySize = 16;
constexpr uint8_t kFormatTerminatedUtf8 = 0x02;

uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

bool cParamSfo::Read(const char16_t* path) {
    if (!path || !*path) return false;
    // The exact path, opened without blocking: a folder, a FIFO or a missing file is no
    // PARAM.SFO, and neither is one over the size limit.
    std::string bytes;
    if (platform::ReadWholeFile(core::NativePath(path), bytes, kParamSfoMaxSize) != 0) return false;
    return ReadBytes(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
}

bool cParamSfo::ReadBytes(uint8_t* bytes, size_t size) {
    if (!bytes || size < sizeof kSignature || std::memcmp(bytes, kSignature, sizeof kSignature) != 0)
        return false;
    // A signature without the rest of its header is a damaged file, not an empty table.
    if (size < kHeaderSize) return false;
    const uint64_t keyTable = Le32(bytes + 8);
    const uint64_t dataTable = Le32(bytes + 12);
    const uint64_t count = Le32(bytes + 16);
    // Entries that would lie past the end of the file are never looked at.
    const uint64_t present = (size - kHeaderSize) / kEntrySize;
    const uint64_t entries = count < present ? count : present;
    for (uint64_t i = 0; i < entries; ++i) {
        const uint8_t* entry = bytes + kHeaderSize + i * kEntrySize;
        if (entry[3] != kFormatTerminatedUtf8) continue;
        const uint64_t keyAt = keyTable + Le16(entry);
        const uint64_t length = Le32(entry + 4);
        const uint64_t valueAt = dataTable + Le32(entry + 12);
        if (keyAt >= size) continue;
        const void* keyEnd = std::memchr(bytes + keyAt, 0, size - keyAt);
        if (!keyEnd) continue;  // a key must end inside the file
        // A value of length 0 has no byte to cut at; one that runs past the file is skipped.
        if (length == 0 || valueAt > size || length > size - valueAt) continue;
        std::string_view key(reinterpret_cast<const char*>(bytes + keyAt),
                             static_cast<const uint8_t*>(keyEnd) - (bytes + keyAt));
        bytes[valueAt + length - 1] = 0;
        const char* value = reinterpret_cast<const char*>(bytes + valueAt);
        std::string_view text(value, std::strlen(value));
        core::cString* member = nullptr;
        if (key == "TITLE")
            member = &m_title;
        else if (key == "SAVEDATA_TITLE")
            member = &m_saveTitle;
        else if (key == "SAVEDATA_DIRECTORY")
            member = &m_saveDirectory;
        else if (key == "SAVEDATA_DETAIL")
            member = &m_saveDetail;
        if (member) member->Set(platform::FromUtf8(text));
    }
    return true;
}

}  // namespace media
