// Builds PARAM.SFO bytes laid out as the PSP writes them: the game saves of the tests and of the
// screenshot tool's demo world.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sfo {

// The defaults suit a text value. lengthDelta changes the stored length alone, not the bytes
// written, so a length that disagrees with the value can be made on purpose.
struct cSfoEntry {
    std::string key;
    std::string value;
    uint8_t format = 0x02;    // high byte of the value format
    int32_t lengthDelta = 1;  // stored length = value size + this (1 counts the terminator)
};

// Overwrites width bytes, lowest first, so out must already reach to at + width: 0x101 in four
// bytes becomes 01 01 00 00.
inline void PutLe(std::string& out, size_t at, uint32_t v, int width) {
    for (int i = 0; i < width; ++i) out[at + i] = static_cast<char>(v >> (8 * i));
}

inline std::string MakeSfo(const std::vector<cSfoEntry>& entries) {
    std::string keys, data;
    std::string index(entries.size() * 16, '\0');
    for (size_t i = 0; i < entries.size(); ++i) {
        const cSfoEntry& e = entries[i];
        PutLe(index, i * 16, static_cast<uint32_t>(keys.size()), 2);
        index[i * 16 + 2] = 0x04;
        index[i * 16 + 3] = static_cast<char>(e.format);
        PutLe(index, i * 16 + 4, static_cast<uint32_t>(static_cast<int32_t>(e.value.size()) + e.lengthDelta),
              4);
        // The room given to a value is its size plus the four zero bytes added below: "MS" stores
        // length 3 and room 6, and the next value starts 6 bytes on.
        PutLe(index, i * 16 + 8, static_cast<uint32_t>(e.value.size() + 4), 4);
        PutLe(index, i * 16 + 12, static_cast<uint32_t>(data.size()), 4);
        keys += e.key;
        keys += '\0';
        data += e.value;
        data.append(4, '\0');
    }
    while (keys.size() % 4) keys += '\0';
    std::string header(20, '\0');
    header[1] = 'P', header[2] = 'S', header[3] = 'F';
    // The two offsets count from the start of the file. For the six entries of SaveSfo the keys
    // start at 20 + 96 = 116 and, being 80 bytes long, the data at 196.
    PutLe(header, 4, 0x101, 4);
    PutLe(header, 8, static_cast<uint32_t>(20 + index.size()), 4);
    PutLe(header, 12, static_cast<uint32_t>(20 + index.size() + keys.size()), 4);
    PutLe(header, 16, static_cast<uint32_t>(entries.size()), 4);
    return header + index + keys + data;
}

inline std::string SaveSfo(const std::string& title, const std::string& directory,
                           const std::string& detail = "", const std::string& saveTitle = "Save") {
    // The level is a four-byte integer with zero bytes in it, hence the explicit length and no
    // terminator to count.
    return MakeSfo({{"CATEGORY", "MS"},
                    {"PARENTAL_LEVEL", std::string("\x01\0\0\0", 4), 0x04, 0},
                    {"SAVEDATA_DETAIL", detail},
                    {"SAVEDATA_DIRECTORY", directory},
                    {"SAVEDATA_TITLE", saveTitle},
                    {"TITLE", title}});
}

}  // namespace sfo
