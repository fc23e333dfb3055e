/*
 * Creates, checks and reads uncompressed bitmaps. MakeBitmap and IsValidBitmap share one format
 * list and one pixel limit, and ReadRowRgba turns a row of any of those formats into RGBA.
 * ReadRowRgba does no checks itself, so a bitmap from elsewhere must pass IsValidBitmap first.
 */
#include "imaging/Bitmap.h"

#include <new>

namespace imaging {
namespace {

bool KnownFormat(unsigned bitsPerPixel) {
    return bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 24 ||
           bitsPerPixel == 32;
}

}  // namespace

uint32_t DibStride(uint32_t width, unsigned bitsPerPixel) {
    // Widened to 64 bits so the product cannot wrap; 3 pixels at 24 bits give (72 + 31) / 32 * 4 =
    // 12 bytes.
    const uint64_t stride = (uint64_t{width} * bitsPerPixel + 31) / 32 * 4;
    return stride > UINT32_MAX ? 0 : static_cast<uint32_t>(stride);
}

BitmapPtr MakeBitmap(uint32_t width, uint32_t height, unsigned bitsPerPixel, bool topDown) {
    if (width == 0 || height == 0 || !KnownFormat(bitsPerPixel)) return nullptr;
    if (uint64_t{width} * height > kMaxBitmapPixels) return nullptr;
    try {
        auto bitmap = std::make_unique<cBitmap>();
        bitmap->m_width = width;
        bitmap->m_height = height;
        bitmap->m_bitsPerPixel = static_cast<uint16_t>(bitsPerPixel);
        // The pixel limit keeps this far below 2^32, so the 0 for an oversized row cannot occur
        // here.
        bitmap->m_stride = DibStride(width, bitsPerPixel);
        bitmap->m_topDown = topDown;
        bitmap->m_pixels.resize(size_t{bitmap->m_stride} * height);
        return bitmap;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool IsValidBitmap(const cBitmap& bitmap) {
    if (bitmap.m_width == 0 || bitmap.m_height == 0 || !KnownFormat(bitmap.m_bitsPerPixel)) return false;
    if (uint64_t{bitmap.m_width} * bitmap.m_height > kMaxBitmapPixels) return false;
    const uint64_t rowBytes = (uint64_t{bitmap.m_width} * bitmap.m_bitsPerPixel + 7) / 8;
    if (bitmap.m_stride < rowBytes) return false;
    // Dividing avoids an overflowing product; the stride is at least 1 here because rowBytes is.
    return bitmap.m_pixels.size() / bitmap.m_stride >= bitmap.m_height;
}

void ReadRowRgba(const cBitmap& bitmap, uint32_t y, uint8_t* rgba) {
    const uint8_t* row = bitmap.Row(y);
    const unsigned bits = bitmap.m_bitsPerPixel;
    for (uint32_t x = 0; x < bitmap.m_width; ++x, rgba += 4) {
        if (bits == 24 || bits == 32) {
            const uint8_t* p = row + size_t{x} * (bits / 8);
            rgba[0] = p[2];
            rgba[1] = p[1];
            rgba[2] = p[0];
            rgba[3] = bits == 32 ? p[3] : 255;
            continue;
        }
        unsigned index;
        if (bits == 8) {
            index = row[x];
        } else {
            const size_t bit = size_t{x} * bits;
            // At 4 bits, x = 3 starts at bit 12: byte 1, shifted by 8 - 4 - 4 = 0, gives the low
            // nibble.
            index = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
        }
        cPaletteEntry colour;
        if (index < bitmap.m_palette.size()) colour = bitmap.m_palette[index];
        rgba[0] = colour.m_red;
        rgba[1] = colour.m_green;
        rgba[2] = colour.m_blue;
        rgba[3] = 255;
    }
}

}  // namespace imaging
