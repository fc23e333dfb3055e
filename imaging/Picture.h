// The small pictures of the movie and backup pages: picture files loaded into bitmaps (movie
// thumbnails are JPEG), and bitmaps resized by area averaging.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/Bitmap.h"

namespace imaging {

// The header of the scaler's working format, with the fields of a BITMAPINFOHEADER: 24 bits per
// pixel, B, G, R, bottom-up, rows padded to 4 bytes.
struct cDibHeader {
    uint32_t m_size = 40;
    int32_t m_width = 0;
    int32_t m_height = 0;  // positive: bottom-up
    uint16_t m_planes = 1;
    uint16_t m_bitCount = 24;
    uint32_t m_compression = 0;  // BI_RGB
    uint32_t m_sizeImage = 0;    // stride * height
    int32_t m_xPelsPerMeter = 0;
    int32_t m_yPelsPerMeter = 0;
    uint32_t m_clrUsed = 0;
    uint32_t m_clrImportant = 0;
};

// Row stride of the working format: width * 3 rounded up to a multiple of 4.
uint32_t DibStride24(uint32_t width);

// For sizes up to 65535 x 65535 (m_sizeImage is 0 where the image would not fit in 32 bits).
cDibHeader MakeDibHeader(uint32_t width, uint32_t height);

// One cell of the walked axis: the share of the current cell of the other axis, and the share of
// the next one. A next share of -1 marks a walked cell that ends exactly where the other cell does.
struct cAxisWeight {
    float m_this = 0;
    float m_next = 0;
};

// Weights for walking `count` cells against `other` cells of the other axis. Shrinking
// (normalize) walks the source pixels, so that the weights of each destination pixel sum to 1;
// growing walks the destination pixels with full weights of 1.
std::vector<cAxisWeight> MakeAxisWeights(uint32_t count, uint32_t other, bool normalize);

// Shares at or below this are not seen by the scaler.
constexpr float kShareThreshold = 0.0001f;

// Axes from this size on are refused by the scaler: a share of one pixel in so many falls below
// kShareThreshold and the walk would lose step.
constexpr uint32_t kMaxScaleAxis = 10000;

// A JPEG file (UTF-8 path) as a 24-bit top-down bitmap; null when the file cannot be read or is
// not a JPEG picture the decoder takes, or has more than kMaxBitmapPixels. The caller owns it.
BitmapPtr LoadPictureFile(const char* path);

// A copy of `bitmap` resized to width x height (each taken as 16 bits), as a 24-bit bottom-up
// bitmap: shrunk by area averaging, or grown by blending the at most 2 x 2 source pixels under each
// destination pixel; the same size comes back unchanged. Null when one axis would shrink and the
// other grow, when a size is 0 or an axis has kMaxScaleAxis pixels or more, or when the bitmap is
// not valid. Alpha is dropped.
BitmapPtr ScaleBitmap(const cBitmap& bitmap, int width, int height);

}  // namespace imaging
