// The program's own PNG pictures, compiled into it and found by id.
//
// To add one: put the PNG file in the source tree and list it, with its id, in PNG_RESOURCES in
// imaging/CMakeLists.txt; name the id here. The build embeds the bytes (imaging/EmbedPng.cmake).
#pragma once

#include <cstddef>
#include <cstdint>

namespace imaging {

// The message box's picture: a PSP whose screen shows two circling arrows, 64 x 43 with alpha.
constexpr unsigned IDR_PNG_PSP = 217;

struct cPngResource {
    unsigned m_id;
    const uint8_t* m_data;
    size_t m_size;
};

// Null when the program has no picture of that id.
const cPngResource* FindPngResource(unsigned id);

}  // namespace imaging
