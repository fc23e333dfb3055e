/*
 * Decodes JPEG files into 24-bit bitmaps and resizes bitmaps by area averaging. A resize first
 * copies the source into bottom-up B, G, R rows padded to four bytes, the layout Grow and Shrink
 * read and write. Both take one weight list per axis from MakeAxisWeights, made for the longer
 * side, and multiply column weight by row weight to get a pixel's share. LoadPictureFile and
 * ScaleBitmap report failure as a null pointer.
 */
#include "imaging/Picture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include <turbojpeg.h>

#include "imaging/FileBytes.h"

namespace imaging {
namespace {

// Thumbnails are small; a picture file beyond this is not one.
constexpr uint64_t kMaxPictureFileBytes = uint64_t{64} << 20;

// Lets unique_ptr release the decoder on every return path of LoadPictureFile.
struct cTurboJpegDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};

// The negated test also sends NaN to 0, since converting NaN to an integer is undefined.
uint8_t ToByte(float value) {
    // Truncation toward zero; the sums can come out a hair outside 0..255.
    if (!(value > 0.0f)) return 0;
    if (value >= 255.0f) return 255;
    return static_cast<uint8_t>(value);
}

// True when this pixel reaches the end of its counterpart on the shorter axis, whether it spills
// over (a positive share) or ends exactly on the edge (-1).
bool Moves(const cAxisWeight& w) {
    return std::fabs(w.m_next) > kShareThreshold;
}
// Leaves out the -1 marker, which moves on without giving the neighbour a share.
bool Straddles(const cAxisWeight& w) {
    return w.m_next > kShareThreshold;
}

// The bitmap in the working format, bottom-up.
bool ReadPixels24(const cBitmap& bitmap, std::vector<uint8_t>& out) {
    const uint32_t w = bitmap.m_width, h = bitmap.m_height;
    const size_t stride = DibStride24(w);
    try {
        out.assign(stride * h, 0);
        std::vector<uint8_t> rgba(size_t{w} * 4);
        for (uint32_t y = 0; y < h; ++y) {
            ReadRowRgba(bitmap, y, rgba.data());
            // Rows arrive top first and are stored bottom first: with h = 3, row 0 lands in slot
            // 2.
            uint8_t* row = out.data() + stride * (h - 1 - y);
            for (uint32_t x = 0; x < w; ++x) {
                row[3 * x] = rgba[4 * x + 2];
                row[3 * x + 1] = rgba[4 * x + 1];
                row[3 * x + 2] = rgba[4 * x];
            }
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Every destination pixel the area average of the source pixels it covers. Source and
// destination rows are walked in memory order (bottom-up).
void Shrink(const uint8_t* src, uint32_t w, uint32_t h, uint8_t* dst, uint32_t W, uint32_t H) {
    // One weight per source pixel, scaled so that the shares reaching a destination pixel sum to
    // 1. The buffer current gathers destination row dy, and next gathers what spills into dy + 1.
    const std::vector<cAxisWeight> wx = MakeAxisWeights(w, W, true);
    const std::vector<cAxisWeight> wy = MakeAxisWeights(h, H, true);
    const size_t srcStride = DibStride24(w), dstStride = DibStride24(W);
    std::vector<float> current(size_t{W} * 3, 0.0f), next(size_t{W} * 3, 0.0f);
    uint32_t dy = 0;
    for (uint32_t y = 0; y < h && dy < H; ++y) {
        const uint8_t* row = src + srcStride * y;
        const float ty = wy[y].m_this, ny = wy[y].m_next;
        const bool rowSplits = Straddles(wy[y]);
        uint32_t dx = 0;
        for (uint32_t x = 0; x < w && dx < W; ++x) {
            const float tx = wx[x].m_this, nx = wx[x].m_next;
            // The last column has no right neighbour, so the bound keeps the 3 + c writes inside
            // the row.
            const bool colSplits = Straddles(wx[x]) && dx + 1 < W;
            float* cur = &current[size_t{dx} * 3];
            float* nxt = &next[size_t{dx} * 3];
            for (unsigned c = 0; c < 3; ++c) {
                const float v = row[size_t{x} * 3 + c];
                cur[c] += v * tx * ty;
                if (colSplits) cur[3 + c] += v * nx * ty;
                if (rowSplits) {
                    nxt[c] += v * tx * ny;
                    if (colSplits) nxt[3 + c] += v * nx * ny;
                }
            }
            if (Moves(wx[x])) ++dx;
        }
        // Row dy has now had its last source row. Its spill-over already sits in next, so that
        // buffer becomes current, and the old one is cleared so its sums don't leak into a later
        // row.
        if (Moves(wy[y])) {
            uint8_t* out = dst + dstStride * dy;
            for (size_t i = 0; i < size_t{W} * 3; ++i) out[i] = ToByte(current[i]);
            current.swap(next);
            std::fill(next.begin(), next.end(), 0.0f);
            ++dy;
        }
    }
}

// Every destination pixel the area average of the at most 2 x 2 source pixels under it.
void Grow(const uint8_t* src, uint32_t w, uint32_t h, uint8_t* dst, uint32_t W, uint32_t H) {
    // One weight per destination pixel, split between the source pixel it starts in and the one
    // after. From 2 to 3 pixels, 10 and 20 become 10, 10 * 0.5 + 20 * 0.5 = 15, and 20.
    const std::vector<cAxisWeight> wx = MakeAxisWeights(W, w, false);
    const std::vector<cAxisWeight> wy = MakeAxisWeights(H, h, false);
    const size_t srcStride = DibStride24(w), dstStride = DibStride24(W);
    uint32_t sy = 0;
    const uint8_t* thisRow = src;
    const uint8_t* nextRow = src;
    for (uint32_t dy = 0; dy < H && sy < h; ++dy) {
        const float ty = wy[dy].m_this, ny = wy[dy].m_next;
        const bool moves = Moves(wy[dy]);
        // nextRow must be known before blending, while thisRow keeps the old row until the output
        // row is done. Past the last source row nextRow is null, which turns rowSplits off and
        // then ends the loop.
        if (moves) {
            ++sy;
            nextRow = sy < h ? src + srcStride * sy : nullptr;
        }
        const bool rowSplits = Straddles(wy[dy]) && nextRow != nullptr;
        uint8_t* out = dst + dstStride * dy;
        uint32_t sx = 0;
        for (uint32_t dx = 0; dx < W && sx < w; ++dx, out += 3) {
            const float tx = wx[dx].m_this, nx = wx[dx].m_next;
            const size_t thisCol = size_t{sx} * 3;
            // thisCol is taken before this step and nextCol after it, so they differ where the
            // destination pixel reaches a source pixel's end. When sx arrives at w, colSplits
            // prevents a read at nextCol.
            if (Moves(wx[dx])) ++sx;
            const bool colSplits = Straddles(wx[dx]) && sx < w;
            const size_t nextCol = size_t{sx} * 3;
            for (unsigned c = 0; c < 3; ++c) {
                float value = thisRow[thisCol + c] * tx * ty;
                if (colSplits) value += thisRow[nextCol + c] * nx * ty;
                if (rowSplits) {
                    value += nextRow[thisCol + c] * tx * ny;
                    if (colSplits) value += nextRow[nextCol + c] * nx * ny;
                }
                out[c] = ToByte(value);
            }
        }
        if (moves) thisRow = nextRow;
    }
}

}  // namespace

// Rounds the row's bytes up to a multiple of four: width 5 gives 15 + 3 = 18, masked to 16.
uint32_t DibStride24(uint32_t width) {
    return (width * 3 + 3) & ~3u;
}

cDibHeader MakeDibHeader(uint32_t width, uint32_t height) {
    cDibHeader header;
    header.m_width = static_cast<int32_t>(width);
    header.m_height = static_cast<int32_t>(height);
    const uint64_t image = uint64_t{DibStride24(width)} * height;
    // A size beyond 32 bits is stored as 0 instead of being cut to its low bits.
    header.m_sizeImage = image > UINT32_MAX ? 0 : static_cast<uint32_t>(image);
    return header;
}

// Needs other <= count, which keeps the position a below count. With normalize, the shares that
// one pixel of the shorter axis receives sum to 1, as Shrink needs; without it, the shares one
// pixel of the longer axis hands out do, as Grow needs. For count 3 and other 2, normalized, the
// pairs are (2/3, 0), (1/3, 1/3) and (2/3, -1).
std::vector<cAxisWeight> MakeAxisWeights(uint32_t count, uint32_t other, bool normalize) {
    std::vector<cAxisWeight> weights(count);
    if (count == 0) return weights;
    const float full = normalize ? static_cast<float>(other) / static_cast<float>(count) : 1.0f;
    const float divisor = static_cast<float>(normalize ? count : other);
    // Positions on the common scale are whole numbers, so the accumulator is kept exact.
    uint64_t a = 0;
    for (cAxisWeight& w : weights) {
        const uint64_t e = a + other;
        if (e < count) {
            w = {full, 0.0f};
            a = e;
        } else if (e == count) {
            // The -1 is a marker for an exact edge, not a weight; Moves acts on it and Straddles
            // ignores it.
            w = {full, -1.0f};
            a = 0;
        } else {
            w = {static_cast<float>(count - a) / divisor, static_cast<float>(e - count) / divisor};
            a = e - count;
        }
    }
    return weights;
}

BitmapPtr LoadPictureFile(const char* path) {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
    if (ReadFileBytes(path, kMaxPictureFileBytes, bytes, size) != eFileBytesStatus::kOk || size == 0)
        return nullptr;
    std::unique_ptr<void, cTurboJpegDeleter> handle(tjInitDecompress());
    if (!handle) return nullptr;
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle.get(), bytes.get(), size, &width, &height, &subsampling, &colourspace) !=
        0)
        return nullptr;
    if (width <= 0 || height <= 0) return nullptr;
    // The decoder writes the top row first when given no flags, hence true here, where ScaleBitmap
    // passes false for its bottom-up result.
    BitmapPtr bitmap = MakeBitmap(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 24, true);
    if (!bitmap) return nullptr;
    // A picture with damage the decoder can work around (a cut-off end, say) still shows, as
    // with the system's picture loader; the missing part comes out grey.
    if (tjDecompress2(handle.get(), bytes.get(), size, bitmap->m_pixels.data(), width,
                      static_cast<int>(bitmap->m_stride), height, TJPF_BGR, 0) != 0 &&
        tjGetErrorCode(handle.get()) != TJERR_WARNING)
        return nullptr;
    return bitmap;
}

BitmapPtr ScaleBitmap(const cBitmap& bitmap, int width, int height) {
    // Sizes are taken modulo 65536, so 65536 becomes 0 and gives null.
    const uint32_t W = static_cast<uint16_t>(width), H = static_cast<uint16_t>(height);
    if (!IsValidBitmap(bitmap) || W == 0 || H == 0) return nullptr;
    const uint32_t w = bitmap.m_width, h = bitmap.m_height;
    if (w >= kMaxScaleAxis || h >= kMaxScaleAxis || W >= kMaxScaleAxis || H >= kMaxScaleAxis) return nullptr;
    // Growing one axis while shrinking the other is refused, because Grow and Shrink each use one
    // direction for both axes. An unchanged axis fits either.
    if ((w > W && h < H) || (w < W && h > H)) return nullptr;

    std::vector<uint8_t> source;
    if (!ReadPixels24(bitmap, source)) return nullptr;
    BitmapPtr scaled = MakeBitmap(W, H, 24, false);
    if (!scaled) return nullptr;
    try {
        // Equal sizes go to Shrink, where the weights are all 1 and the pixels are copied
        // unchanged.
        if (w < W || h < H)
            Grow(source.data(), w, h, scaled->m_pixels.data(), W, H);
        else
            Shrink(source.data(), w, h, scaled->m_pixels.data(), W, H);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return scaled;
}

}  // namespace imaging
