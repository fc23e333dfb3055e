/*
 * Shrinks a JPEG or PNG held in memory until it fits a box, and encodes the result as a new JPEG.
 * FitPicture tells the format by the first bytes and hands over to FitJpeg or FitPng. Both stop
 * early when the picture already fits; otherwise they get the target from FitWithin, feed the
 * decoded rows from the top down to a cAreaShrinker, and leave turning and encoding to Finish.
 * FitWorkingBytes estimates the memory for that work beforehand and repeats FitJpeg's size steps,
 * so a change to those belongs in both places. No state is kept between calls.
 */
#include "imaging/PhotoFit.h"

#include <cmath>
#include <memory>
#include <new>

#include <turbojpeg.h>

#include "imaging/AreaScale.h"
#include "imaging/Bitmap.h"
#include "imaging/Exif.h"
#include "imaging/Png.h"

namespace imaging {
namespace {

struct cTurboJpegDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboJpeg = std::unique_ptr<void, cTurboJpegDeleter>;

// A buffer that TurboJPEG allocated has to go back through tjFree; delete or free may belong to
// another heap.
struct cTurboBufferDeleter {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};

// The start-of-image marker plus the 0xFF that opens the next one. The three bytes asked for here
// also let IsProgressive start at offset 2 without its subtraction wrapping.
bool IsJpeg(const uint8_t* data, size_t size) {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool IsPng(const uint8_t* data, size_t size) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8) return false;
    for (size_t i = 0; i < 8; ++i)
        if (data[i] != kSignature[i]) return false;
    return true;
}

// Equal lengths count as fitting, so a picture of exactly the box's size is not encoded again.
bool Fits(cPixelSize size, cPixelSize box) {
    return size.width <= box.width && size.height <= box.height;
}

// Whether a JPEG's frame is progressive: its start-of-frame marker, found by walking the headers
// in front of it (each length checked against the file).
bool IsProgressive(const uint8_t* data, size_t size) {
    size_t pos = 2;
    // pos never passes size, so the unsigned subtraction cannot wrap. The count of 256 bounds the
    // walk and includes the fill bytes skipped below.
    for (int markers = 0; markers < 256 && size - pos >= 4; ++markers) {
        if (data[pos] != 0xFF) return false;
        const uint8_t marker = data[pos + 1];
        // A marker may be preceded by extra 0xFF fill bytes; stepping by one makes the last of
        // them the marker's own prefix.
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        if (marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE) return true;
        // Any other frame type, or the start of the scan data, settles the answer as no. 0xC4,
        // 0xC8 and 0xCC lie in the same range but are not frame headers, so they are stepped over
        // like other segments.
        if ((marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) ||
            marker == 0xDA)
            return false;
        // The big-endian length counts its own two bytes but not the marker's, hence the minimum
        // of 2 and the extra 2 in the step.
        const size_t length = size_t{data[pos + 2]} << 8 | data[pos + 3];
        if (length < 2 || length > size - pos - 2) return false;
        pos += 2 + length;
    }
    return false;
}

cPixelSize Swapped(cPixelSize size) {
    return {size.height, size.width};
}

// Orientations 5 to 8 turn the picture a quarter: its stored width is its upright height.
bool TurnsQuarter(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// Takes tightly packed RGB rows (pitch 0 means width * 3 bytes). jpeg is not touched until the
// encoder has succeeded.
bool Encode(const std::vector<uint8_t>& rgb, cPixelSize size, int quality, std::vector<uint8_t>& jpeg) {
    TurboJpeg handle(tjInitCompress());
    if (!handle) return false;
    // A null buffer makes TurboJPEG allocate one of the size it needs.
    unsigned char* buffer = nullptr;
    unsigned long length = 0;
    // Baseline (sequential) coding with 4:2:0 chroma: what every JPEG viewer, the PSP's included,
    // takes.
    const int rc =
        tjCompress2(handle.get(), rgb.data(), static_cast<int>(size.width), 0, static_cast<int>(size.height),
                    TJPF_RGB, &buffer, &length, TJSAMP_420, quality, 0);
    // Taken over before rc is looked at, so the buffer is freed on the failing paths too.
    std::unique_ptr<unsigned char, cTurboBufferDeleter> owned(buffer);
    if (rc != 0 || !buffer || length == 0) return false;
    try {
        jpeg.assign(buffer, buffer + length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Shrinks, turns upright and encodes the decoded picture (stored orientation, stored size).
eFitResult Finish(cAreaShrinker& shrinker, cPixelSize stored, int orientation, const cFitOptions& options,
                  std::vector<uint8_t>& jpeg) {
    // Orient swaps these two for a quarter turn, so Encode must be given them and not `stored`,
    // which here is the shrunk size before turning.
    uint32_t width = stored.width, height = stored.height;
    std::vector<uint8_t> upright;
    try {
        upright = Orient(shrinker.Result(), width, height, orientation);
    } catch (const std::bad_alloc&) {
        return eFitResult::kNotDecodable;
    }
    return Encode(upright, {width, height}, options.quality, jpeg) ? eFitResult::kFitted
                                                                   : eFitResult::kNotDecodable;
}

// The decoder's own reduction does most of the work far faster than a full decode would: the
// smallest of its scales that stays at or above the target, the rest by area averaging.
cPixelSize DecodedSize(cPixelSize stored, cPixelSize target, tjscalingfactor& chosen) {
    int factorCount = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&factorCount);
    // Full size is the fallback when the library offers no factor that suits.
    chosen = {1, 1};
    const int width = static_cast<int>(stored.width), height = static_cast<int>(stored.height);
    uint64_t chosenPixels = uint64_t{stored.width} * stored.height;
    for (int i = 0; factors && i < factorCount; ++i) {
        const tjscalingfactor f = factors[i];
        // Factors above 1 would enlarge the picture.
        if (f.num <= 0 || f.denom <= 0 || f.num > f.denom) continue;
        const int w = TJSCALED(width, f), h = TJSCALED(height, f);
        // Both axes must reach the target, since the area averaging afterwards only shrinks. For
        // 4000x3000 and a target of 363x272, 1/8 gives 500x375 and qualifies.
        if (w < static_cast<int>(target.width) || h < static_cast<int>(target.height)) continue;
        const uint64_t pixels = uint64_t(w) * uint64_t(h);
        if (pixels < chosenPixels) {
            chosen = f;
            chosenPixels = pixels;
        }
    }
    return {static_cast<uint32_t>(TJSCALED(width, chosen)), static_cast<uint32_t>(TJSCALED(height, chosen))};
}

eFitResult FitJpeg(const uint8_t* data, size_t size, const cFitOptions& options, std::vector<uint8_t>& jpeg) {
    TurboJpeg handle(tjInitDecompress());
    if (!handle) return eFitResult::kNotDecodable;
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    if (tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(size), &width, &height,
                            &subsampling, &colourspace) != 0 ||
        width <= 0 || height <= 0)
        return eFitResult::kNotDecodable;
    // A picture far beyond any camera's is not taken: the decoder's own buffers for it (all the
    // coefficients of a progressive file) would grow with it.
    if (uint64_t(width) * uint64_t(height) > 2 * kMaxBitmapPixels) return eFitResult::kNotDecodable;
    const int orientation = JpegOrientation(data, size);
    const cPixelSize stored{static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
    // The box applies to the picture as it is seen, so the size is compared and fitted upright.
    const cPixelSize upright = TurnsQuarter(orientation) ? Swapped(stored) : stored;
    if (Fits(upright, options.box)) return eFitResult::kAlreadyFits;
    const cPixelSize fitted = FitWithin(upright, options.box);
    // Decoding and shrinking run in the stored orientation, so the fitted size is turned back.
    // Stored 4000x3000 with orientation 6 is 3000x4000 upright, fits 480x272 as 204x272, and is
    // shrunk to 272x204 before Finish turns it.
    const cPixelSize target = TurnsQuarter(orientation) ? Swapped(fitted) : fitted;

    tjscalingfactor chosen{1, 1};
    const cPixelSize decoded = DecodedSize(stored, target, chosen);
    // The reduced size has the tighter limit: a picture between one and two times kMaxBitmapPixels
    // gets through only if a smaller scale was chosen.
    if (uint64_t{decoded.width} * decoded.height > kMaxBitmapPixels) return eFitResult::kNotDecodable;
    std::vector<uint8_t> rgb;
    try {
        rgb.resize(size_t{decoded.width} * decoded.height * 3);
    } catch (const std::bad_alloc&) {
        return eFitResult::kNotDecodable;
    }
    // Damage the decoder can work around (a cut-off end) still gives a picture, the missing part
    // grey, as the thumbnails take it.
    if (tjDecompress2(handle.get(), data, static_cast<unsigned long>(size), rgb.data(),
                      static_cast<int>(decoded.width), 0, static_cast<int>(decoded.height), TJPF_RGB,
                      0) != 0 &&
        tjGetErrorCode(handle.get()) != TJERR_WARNING)
        return eFitResult::kNotDecodable;
    // The decoder's own buffers go before the shrinker is set up, so the two do not add up. The
    // error code above had to be read first.
    handle.reset();

    cAreaShrinker shrinker(decoded.width, decoded.height, target.width, target.height, 3);
    if (!shrinker.Valid()) return eFitResult::kNotDecodable;
    const size_t stride = size_t{decoded.width} * 3;
    for (uint32_t y = 0; y < decoded.height; ++y) shrinker.AddRow(rgb.data() + stride * y);
    rgb = {};
    return Finish(shrinker, target, orientation, options, jpeg);
}

eFitResult FitPng(const uint8_t* data, size_t size, const cFitOptions& options, std::vector<uint8_t>& jpeg) {
    cPngDecoder png;
    // Frees the decoder on every return below. It is declared after png, so it is destroyed while
    // png still exists.
    struct cFree {
        cPngDecoder& png;
        ~cFree() { PNG_Free(png); }
    } release{png};
    PNG_Init(png);
    if (!PNG_LoadMemory(png, data, size)) return eFitResult::kNotDecodable;
    const cPixelSize stored{png.m_width, png.m_height};
    if (Fits(stored, options.box)) return eFitResult::kAlreadyFits;
    const cPixelSize target = FitWithin(stored, options.box);
    if (!PNG_Decode(png)) return eFitResult::kNotDecodable;
    BitmapPtr bitmap = PNG_CreateBitmap(png);
    if (!bitmap || !IsValidBitmap(*bitmap)) return eFitResult::kNotDecodable;
    // `release` calls PNG_Free again on return, so that function has to accept a decoder already
    // freed.
    PNG_Free(png);  // the inflated rows are no longer needed

    cAreaShrinker shrinker(stored.width, stored.height, target.width, target.height, 3);
    if (!shrinker.Valid()) return eFitResult::kNotDecodable;
    std::vector<uint8_t> rgba, rgb;
    try {
        rgba.resize(size_t{stored.width} * 4);
        rgb.resize(size_t{stored.width} * 3);
    } catch (const std::bad_alloc&) {
        return eFitResult::kNotDecodable;
    }
    for (uint32_t y = 0; y < stored.height; ++y) {
        ReadRowRgba(*bitmap, y, rgba.data());
        // JPEG has no alpha, so each pixel is laid over white before averaging; 127 rounds the
        // division. Colour 100 at alpha 128 gives (12800 + 32385 + 127) / 255 = 177, alpha 0 gives
        // 255, and alpha 255 leaves the colour as it was.
        for (uint32_t x = 0; x < stored.width; ++x) {
            const unsigned a = rgba[4 * x + 3];
            for (unsigned c = 0; c < 3; ++c)
                rgb[3 * x + c] = static_cast<uint8_t>((rgba[4 * x + c] * a + 255 * (255 - a) + 127) / 255);
        }
        shrinker.AddRow(rgb.data());
    }
    // Orientation 1 means no turning: no orientation is read for a PNG.
    return Finish(shrinker, target, 1, options, jpeg);
}

}  // namespace

// Never enlarges, and returns a size with a zero side unchanged.
cPixelSize FitWithin(cPixelSize size, cPixelSize box) {
    if (size.width == 0 || size.height == 0 || Fits(size, box)) return size;
    // The axis that limits the shrinking keeps the box's length exactly; the other is rounded.
    const uint64_t w = size.width, h = size.height;
    cPixelSize fitted;
    // Compares the aspect ratios by cross-multiplying in 64 bits, without division. For 4000x3000
    // in 480x272, 1088000 is below 1440000, so the height becomes 272 and the width (1088000 +
    // 1500) / 3000 = 363.
    if (w * box.height >= h * box.width) {
        fitted.width = box.width;
        fitted.height = static_cast<uint32_t>((h * box.width + w / 2) / w);
    } else {
        fitted.height = box.height;
        fitted.width = static_cast<uint32_t>((w * box.height + h / 2) / h);
    }
    // A very thin picture can round to nothing: 10000x1 in a 480x272 box gives height (480 + 5000)
    // / 10000 = 0.
    if (fitted.width == 0) fitted.width = 1;
    if (fitted.height == 0) fitted.height = 1;
    return fitted;
}

// width and height go in as the stored size and come out as the upright one. rgb must hold width *
// height * 3 bytes. Allocation failure is thrown, and Finish catches it.
std::vector<uint8_t> Orient(const std::vector<uint8_t>& rgb, uint32_t& width, uint32_t& height,
                            int orientation) {
    // Orientation 1 and values outside the range give a plain copy, with the size left alone.
    if (orientation < 2 || orientation > 8) return rgb;
    const uint32_t wi = width, hi = height;
    const bool quarter = TurnsQuarter(orientation);
    const uint32_t wo = quarter ? hi : wi, ho = quarter ? wi : hi;
    std::vector<uint8_t> out(size_t{wo} * ho * 3);
    for (uint32_t y = 0; y < ho; ++y) {
        for (uint32_t x = 0; x < wo; ++x) {
            // The stored pixel that shows at (x, y) once upright.
            uint32_t sx = x, sy = y;
            // Works backwards from each output pixel, so every one is written exactly once. With
            // orientation 6 and a stored 4x3 picture, the output is 3x4 and its top left pixel
            // comes from stored (0, 2), the bottom left.
            switch (orientation) {
                case 2:
                    sx = wi - 1 - x;
                    break;
                case 3:
                    sx = wi - 1 - x, sy = hi - 1 - y;
                    break;
                case 4:
                    sy = hi - 1 - y;
                    break;
                case 5:
                    sx = y, sy = x;
                    break;
                case 6:
                    sx = y, sy = hi - 1 - x;
                    break;
                case 7:
                    sx = wi - 1 - y, sy = hi - 1 - x;
                    break;
                case 8:
                    sx = wi - 1 - y, sy = x;
                    break;
                default:
                    break;
            }
            const uint8_t* from = &rgb[(size_t{sy} * wi + sx) * 3];
            uint8_t* to = &out[(size_t{y} * wo + x) * 3];
            to[0] = from[0], to[1] = from[1], to[2] = from[2];
        }
    }
    width = wo;
    height = ho;
    return out;
}

// Zero stands for several cases: no data, an empty box, an unknown or unreadable file, and a
// picture that already fits.
uint64_t FitWorkingBytes(const uint8_t* data, size_t size, const cFitOptions& options) {
    if (!data || options.box.width == 0 || options.box.height == 0) return 0;
    if (IsJpeg(data, size)) {
        TurboJpeg handle(tjInitDecompress());
        int width = 0, height = 0, subsampling = 0, colourspace = 0;
        if (!handle ||
            tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(size), &width, &height,
                                &subsampling, &colourspace) != 0 ||
            width <= 0 || height <= 0)
            return 0;
        const int orientation = JpegOrientation(data, size);
        const cPixelSize stored{static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
        const cPixelSize upright = TurnsQuarter(orientation) ? Swapped(stored) : stored;
        if (Fits(upright, options.box)) return 0;
        const cPixelSize fitted = FitWithin(upright, options.box);
        tjscalingfactor chosen{1, 1};
        const cPixelSize decoded =
            DecodedSize(stored, TurnsQuarter(orientation) ? Swapped(fitted) : fitted, chosen);
        // The decoded pixels, then the shrunk, the turned and the encoded picture.
        uint64_t bytes =
            uint64_t{decoded.width} * decoded.height * 3 + uint64_t{fitted.width} * fitted.height * 9;
        // A progressive file is held whole as coefficients, two bytes a sample.
        if (IsProgressive(data, size)) bytes += uint64_t{stored.width} * stored.height * 6;
        return bytes;
    }
    if (IsPng(data, size)) {
        cPngDecoder png;
        PNG_Init(png);
        uint64_t bytes = 0;
        if (PNG_LoadMemory(png, data, size) && !Fits({png.m_width, png.m_height}, options.box)) {
            // The inflated rows (up to 8 bytes a pixel, 16-bit RGBA) and the bitmap (4 bytes).
            const uint64_t pixels = uint64_t{png.m_width} * png.m_height;
            // Palette and grey pictures have one channel. Depths below 8 are counted as a whole
            // byte a sample, which is more than their packed rows take.
            const unsigned channels = png.m_colourType == 6   ? 4
                                      : png.m_colourType == 2 ? 3
                                      : png.m_colourType == 4 ? 2
                                                              : 1;
            // The extra m_height is the filter byte that starts each PNG row. An 8-bit RGBA
            // picture of 1000x1000 gives 4000000 + 1000 + 4000000 bytes.
            bytes = pixels * channels * (png.m_bitDepth == 16 ? 2 : 1) + png.m_height + pixels * 4;
        }
        PNG_Free(png);
        return bytes;
    }
    return 0;
}

eFitResult FitPicture(const uint8_t* data, size_t size, const cFitOptions& options,
                      std::vector<uint8_t>& jpeg) {
    // Cleared first, so that bytes from an earlier call cannot pass for this one's result when it
    // fails or answers kAlreadyFits.
    jpeg.clear();
    if (!data || options.box.width == 0 || options.box.height == 0) return eFitResult::kNotDecodable;
    if (IsJpeg(data, size)) return FitJpeg(data, size, options, jpeg);
    if (IsPng(data, size)) return FitPng(data, size, options, jpeg);
    return eFitResult::kNotDecodable;
}

}  // namespace imaging
