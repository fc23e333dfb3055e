/*
 * Builds the PAM file in one string: a text header taken from the bitmap's size and depth, then
 * the samples, fetched row by row through ReadRowRgba as four bytes a pixel. An invalid bitmap or
 * a failed allocation gives an empty string.
 */
#include "imaging/Pam.h"

#include <new>
#include <vector>

namespace imaging {

std::string EncodePam(const cBitmap& bitmap, bool grey) {
    if (!IsValidBitmap(bitmap)) return {};
    const bool alpha = bitmap.m_bitsPerPixel == 32;
    grey = grey && bitmap.m_bitsPerPixel <= 8;
    const unsigned depth = alpha ? 4 : grey ? 1 : 3;
    const char* tuple = alpha ? "RGB_ALPHA" : grey ? "GRAYSCALE" : "RGB";
    try {
        std::string out = "P7\nWIDTH " + std::to_string(bitmap.m_width) + "\nHEIGHT " +
                          std::to_string(bitmap.m_height) + "\nDEPTH " + std::to_string(depth) +
                          "\nMAXVAL 255\nTUPLTYPE " + tuple + "\nENDHDR\n";
        const size_t header = out.size();
        out.resize(header + size_t{bitmap.m_width} * bitmap.m_height * depth);
        char* p = out.data() + header;
        std::vector<uint8_t> rgba(size_t{bitmap.m_width} * 4);
        for (uint32_t y = 0; y < bitmap.m_height; ++y) {
            ReadRowRgba(bitmap, y, rgba.data());
            // The depth picks a prefix of R, G, B, A: 1 keeps red, which equals green and blue in
            // a grey ramp, and 3 drops alpha.
            for (uint32_t x = 0; x < bitmap.m_width; ++x)
                for (unsigned c = 0; c < depth; ++c) *p++ = static_cast<char>(rgba[4 * x + c]);
        }
        return out;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

}  // namespace imaging
