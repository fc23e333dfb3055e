// The program's in-memory bitmap: a device-independent bitmap as the decoders and the scaler make
// it and the windows draw it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace imaging {

// One entry of a bitmap's colour table, in the byte order of a DIB colour table.
struct cPaletteEntry {
    uint8_t m_blue = 0;
    uint8_t m_green = 0;
    uint8_t m_red = 0;
    uint8_t m_reserved = 0;
};

// Pixel formats by bits per pixel: 1, 4 and 8 are indexes into the palette, packed from the most
// significant bit; 24 is B, G, R; 32 is B, G, R, A with straight (not premultiplied) alpha.
// Rows are padded to a multiple of 4 bytes.
struct cBitmap {
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint16_t m_bitsPerPixel = 0;
    uint32_t m_stride = 0;                 // bytes from one row to the next
    bool m_topDown = true;                 // whether the first row in memory is the top row
    std::vector<cPaletteEntry> m_palette;  // colour table of 1, 4 and 8 bits per pixel
    std::vector<uint8_t> m_pixels;         // m_stride * m_height bytes

    // Row y counted from the top of the picture, whichever way the rows are stored.
    uint8_t* Row(uint32_t y) { return m_pixels.data() + size_t{m_stride} * MemoryRow(y); }
    const uint8_t* Row(uint32_t y) const { return m_pixels.data() + size_t{m_stride} * MemoryRow(y); }

private:
    uint32_t MemoryRow(uint32_t y) const { return m_topDown ? y : m_height - 1 - y; }
};

using BitmapPtr = std::unique_ptr<cBitmap>;

// The most pixels a bitmap may have: far above any picture the program shows, low enough that the
// buffers of one picture stay well within memory (a quarter of a GiB at 32 bits per pixel).
constexpr uint64_t kMaxBitmapPixels = uint64_t{1} << 26;

// Bytes per row of a DIB: width * bits rounded up to 32 bits. 0 for a width beyond 2^32 / 32 bits.
uint32_t DibStride(uint32_t width, unsigned bitsPerPixel);

// A zeroed bitmap of that size and format, or null when the size is 0, above kMaxBitmapPixels,
// the format unknown, or the memory not to be had. Palettes are left empty for the caller.
BitmapPtr MakeBitmap(uint32_t width, uint32_t height, unsigned bitsPerPixel, bool topDown);

// Whether the fields agree with each other: a known format, a stride that holds a row, enough
// pixel bytes. Functions that take a bitmap from elsewhere check this first.
bool IsValidBitmap(const cBitmap& bitmap);

// Row y (from the top) of a valid bitmap as 8-bit R, G, B, A: 4 * width bytes. Palette indexes are
// looked up (an index beyond the palette is black), alpha is 255 except at 32 bits per pixel.
void ReadRowRgba(const cBitmap& bitmap, uint32_t y, uint8_t* rgba);

}  // namespace imaging
