#include "imaging/Png.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#if defined(__SSE2__) && defined(__x86_64__) && !defined(CORVANE_PNG_SCALAR)
#include <emmintrin.h>
#define CORVANE_PNG_SSE2 1
#endif

#include "imaging/FileBytes.h"
#include "imaging/Inflate.h"
#include "imaging/PngResources.h"

namespace imaging {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

constexpr uint32_t ChunkType(const char (&name)[5]) {
    return (uint32_t(uint8_t(name[0])) << 24) | (uint32_t(uint8_t(name[1])) << 16) |
           (uint32_t(uint8_t(name[2])) << 8) | uint32_t(uint8_t(name[3]));
}
constexpr uint32_t kIHDR = ChunkType("IHDR");
constexpr uint32_t kPLTE = ChunkType("PLTE");
constexpr uint32_t kIDAT = ChunkType("IDAT");
constexpr uint32_t kIEND = ChunkType("IEND");
// The case bit of a type's first letter: clear for critical chunks. Types are compared with it
// cleared.
constexpr uint32_t kAncillaryBit = 0x20000000;

// Files are read whole; none that the program shows comes anywhere near this.
constexpr uint64_t kMaxFileBytes = uint64_t{256} << 20;

// Deflate cannot expand one byte into more than 1032 (two one-bit codes for a 258-byte match), so
// image data shorter than a picture's rows / 1032 cannot hold them.
constexpr uint64_t kMaxInflateRatio = 1032;

// Adam7: first column, first row, column step, row step of each pass.
struct cPass {
    uint32_t m_x, m_y, m_dx, m_dy;
};
constexpr cPass kPasses[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

uint32_t ReadBe32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

bool Fail(cPngDecoder& png, uint32_t code) {
    png.m_errorCode = code;
    return false;
}

unsigned Channels(unsigned colourType) {
    switch (colourType) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        default:
            return 1;
    }
}

bool SupportedFormat(unsigned colourType, unsigned bitDepth) {
    switch (colourType) {
        case 0:
            return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
        case 3:
            return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
        case 2:
        case 4:
        case 6:
            return bitDepth == 8 || bitDepth == 16;
        default:
            return false;
    }
}

uint64_t RowBytes(uint64_t width, unsigned bitsPerPixel) {
    return (width * bitsPerPixel + 7) / 8;
}

uint32_t PassSize(uint32_t size, uint32_t first, uint32_t step) {
    return size > first ? (size - first + step - 1) / step : 0;
}

// Bytes of the filtered image: every row behind its filter byte; empty passes have no rows.
uint64_t FilteredSize(const cPngDecoder& png) {
    const unsigned bits = Channels(png.m_colourType) * png.m_bitDepth;
    if (png.m_interlace == 0) return uint64_t{png.m_height} * (1 + RowBytes(png.m_width, bits));
    uint64_t total = 0;
    for (const cPass& pass : kPasses) {
        const uint32_t w = PassSize(png.m_width, pass.m_x, pass.m_dx);
        const uint32_t h = PassSize(png.m_height, pass.m_y, pass.m_dy);
        if (w != 0 && h != 0) total += uint64_t{h} * (1 + RowBytes(w, bits));
    }
    return total;
}

struct cChunk {
    uint32_t m_type;  // with the case bit of the first letter cleared
    bool m_critical;
    size_t m_data;
    uint32_t m_length;
};

// The chunk at `pos`, advancing past it; false when fewer than 12 bytes remain or its data and CRC
// would run past the end.
bool NextChunk(const uint8_t* src, size_t size, size_t& pos, cChunk& chunk) {
    if (size - pos < 12) return false;
    const uint32_t length = ReadBe32(src + pos);
    const uint32_t type = ReadBe32(src + pos + 4);
    if (uint64_t{length} + 12 > size - pos) return false;
    chunk.m_type = type & ~kAncillaryBit;
    chunk.m_critical = (type & kAncillaryBit) == 0;
    chunk.m_data = pos + 8;
    chunk.m_length = length;
    pos += size_t{length} + 12;
    return true;
}

bool CheckHeader(cPngDecoder& png) {
    const uint8_t* src = png.m_source;
    const size_t size = png.m_sourceSize;
    if (size < 16 || std::memcmp(src, kSignature, sizeof kSignature) != 0) return Fail(png, kPngErrorDamaged);
    size_t pos = sizeof kSignature;
    cChunk chunk;
    if (!NextChunk(src, size, pos, chunk) || chunk.m_type != kIHDR || chunk.m_length != 13)
        return Fail(png, kPngErrorDamaged);
    const uint8_t* ihdr = src + chunk.m_data;
    png.m_ihdr = chunk.m_data;
    png.m_width = ReadBe32(ihdr);
    png.m_height = ReadBe32(ihdr + 4);
    if (png.m_width == 0 || png.m_height == 0) return Fail(png, kPngErrorDamaged);

    bool inIdatRun = false, sawEnd = false;
    png.m_plte = png.m_idat = 0;
    png.m_paletteCount = 0;
    png.m_idatBytes = 0;
    uint32_t plteLength = 0;
    while (!sawEnd && NextChunk(src, size, pos, chunk)) {
        const bool idat = chunk.m_type == kIDAT;
        if (inIdatRun && !idat) inIdatRun = false;
        if (idat) {
            if (png.m_idat == 0) {
                png.m_idat = chunk.m_data;
                inIdatRun = true;
            }
            if (inIdatRun) png.m_idatBytes += chunk.m_length;
        } else if (chunk.m_type == kPLTE) {
            // Only a palette that comes before the image data belongs to it.
            if (png.m_plte == 0 && png.m_idat == 0) {
                png.m_plte = chunk.m_data;
                plteLength = chunk.m_length;
            }
        } else if (chunk.m_type == kIEND) {
            sawEnd = true;
        } else if (chunk.m_type != kIHDR && chunk.m_critical) {
            return Fail(png, kPngErrorUnsupported);
        }
    }

    png.m_bitDepth = ihdr[8];
    png.m_colourType = ihdr[9];
    png.m_interlace = ihdr[12];
    if (!SupportedFormat(png.m_colourType, png.m_bitDepth) || ihdr[10] != 0 || ihdr[11] != 0 ||
        png.m_interlace > 1)
        return Fail(png, kPngErrorUnsupported);
    if (uint64_t{png.m_width} * png.m_height > kMaxBitmapPixels || FilteredSize(png) > UINT32_MAX)
        return Fail(png, kPngErrorUnsupported);

    // A file cut short loses its IEND; a picture without image data, or a palette picture without
    // its palette, cannot be drawn.
    if (!sawEnd || png.m_idat == 0) return Fail(png, kPngErrorDamaged);
    if (png.m_colourType == 3) {
        if (png.m_plte == 0 || plteLength == 0 || plteLength % 3 != 0 || plteLength > 256 * 3)
            return Fail(png, kPngErrorDamaged);
        png.m_paletteCount = plteLength / 3;
    } else if (png.m_plte != 0) {
        png.m_paletteCount = plteLength / 3;
    }
    return true;
}

// Installs the source and checks it; on failure the record is left empty but for the error code.
bool LoadSource(cPngDecoder& png, const uint8_t* data, size_t size, ePngSourceKind kind,
                std::unique_ptr<uint8_t[]> copy) {
    png.m_source = data;
    png.m_sourceSize = size;
    png.m_sourceKind = kind;
    png.m_fileCopy = std::move(copy);
    if (!CheckHeader(png)) {
        const uint32_t code = png.m_errorCode;
        PNG_Init(png);
        png.m_errorCode = code;
        return false;
    }
    png.m_errorCode = kPngErrorNone;
    png.m_state = ePngState::kLoaded;
    return true;
}

// Row filters (PNG 9.2). `prev` is null for the first row of the image or of a pass, which has an
// all-zero row above it; `bpp` is the bytes of a whole pixel, at least 1.
inline uint8_t Paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
    return static_cast<uint8_t>(pb <= pc ? b : c);
}

template <size_t kBpp>
void UnfilterRow(unsigned filter, uint8_t* row, const uint8_t* prev, size_t n, size_t bppArg) {
    const size_t bpp = kBpp != 0 ? kBpp : bppArg;
    const size_t head = bpp < n ? bpp : n;
    switch (filter) {
        case 1:
            for (size_t i = bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
            break;
        case 2:
            if (prev)
                for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
            break;
        case 3:
            if (prev) {
                for (size_t i = 0; i < head; ++i) row[i] = static_cast<uint8_t>(row[i] + (prev[i] >> 1));
                for (size_t i = bpp; i < n; ++i)
                    row[i] = static_cast<uint8_t>(row[i] + ((row[i - bpp] + prev[i]) >> 1));
            } else {
                for (size_t i = bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + (row[i - bpp] >> 1));
            }
            break;
        case 4:
            if (prev) {
                for (size_t i = 0; i < head; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
                for (size_t i = bpp; i < n; ++i)
                    row[i] = static_cast<uint8_t>(row[i] + Paeth(row[i - bpp], prev[i], prev[i - bpp]));
            } else {
                // With nothing above, Paeth always picks the left byte.
                for (size_t i = bpp; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - bpp]);
            }
            break;
        default:
            break;
    }
}

#ifdef CORVANE_PNG_SSE2
// Sub, Average and Paeth for pixels of 2 to 8 bytes, one pixel at a time with its bytes side by
// side in 16-bit lanes: the filters chain from pixel to pixel, but the bytes of one pixel are
// independent. Loads take 8 bytes where the row has them (the lanes past the pixel are ignored);
// gathering a short pixel byte by byte would stall on every load.
template <size_t kBpp>
inline __m128i LoadPixel(const uint8_t* p, bool whole) {
    __m128i v;
    if (whole) {
        v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    } else {
        uint64_t bytes = 0;
        std::memcpy(&bytes, p, kBpp);
        v = _mm_cvtsi64_si128(static_cast<long long>(bytes));
    }
    return _mm_unpacklo_epi8(v, _mm_setzero_si128());
}

template <size_t kBpp>
inline void StorePixel(uint8_t* p, __m128i lanes) {
    const uint64_t v = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(lanes, lanes)));
    std::memcpy(p, &v, kBpp);
}

inline __m128i Abs16(__m128i v) {
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}
inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

template <size_t kBpp, unsigned kFilter, bool kAbove>
void UnfilterRowSse2(uint8_t* row, const uint8_t* prev, size_t n) {
    const __m128i low = _mm_set1_epi16(0xFF);
    __m128i a = _mm_setzero_si128(), b = _mm_setzero_si128(),
            c = _mm_setzero_si128();  // left, above, upper left
    for (size_t i = 0; i < n; i += kBpp) {
        const bool whole = n - i >= 8;
        const __m128i x = LoadPixel<kBpp>(row + i, whole);
        if (kAbove) b = LoadPixel<kBpp>(prev + i, whole);
        __m128i predictor;
        if (kFilter == 1) {
            predictor = a;
        } else if (kFilter == 3) {
            predictor = _mm_srli_epi16(_mm_add_epi16(a, b), 1);
        } else {
            // Paeth: the nearest of a, b, c to a + b - c, ties to a, then b.
            const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
            const __m128i pa = Abs16(bc), pb = Abs16(ac), pc = Abs16(_mm_add_epi16(bc, ac));
            const __m128i pickC = _mm_and_si128(_mm_cmplt_epi16(pc, pa), _mm_cmplt_epi16(pc, pb));
            predictor = Select(pickC, c, Select(_mm_cmplt_epi16(pb, pa), b, a));
        }
        a = _mm_and_si128(_mm_add_epi16(x, predictor), low);
        StorePixel<kBpp>(row + i, a);
        c = b;
    }
}

template <size_t kBpp>
void UnfilterRowSse2(unsigned filter, uint8_t* row, const uint8_t* prev, size_t n) {
    if (filter == 1 || (filter == 4 && !prev)) {
        UnfilterRowSse2<kBpp, 1, false>(row, prev, n);
    } else if (filter == 3) {
        if (prev)
            UnfilterRowSse2<kBpp, 3, true>(row, prev, n);
        else
            UnfilterRowSse2<kBpp, 3, false>(row, prev, n);
    } else {
        UnfilterRowSse2<kBpp, 4, true>(row, prev, n);
    }
}
#endif

// Undoes the filter of the row that follows its filter byte at `row[-1]`, and marks it unfiltered so
// that a second bitmap from the same decode reads the same pixels. False for an unknown filter.
bool Unfilter(uint8_t* row, const uint8_t* prev, size_t n, size_t bpp) {
    const unsigned filter = row[-1];
    if (filter > 4) return false;
    if (filter == 0) return true;
    row[-1] = 0;
#ifdef CORVANE_PNG_SSE2
    // Up vectorises as it stands, and pixels of one byte gain nothing from lanes.
    if (filter != 2 && bpp >= 2) {
        if (bpp == 2)
            UnfilterRowSse2<2>(filter, row, prev, n);
        else if (bpp == 3)
            UnfilterRowSse2<3>(filter, row, prev, n);
        else if (bpp == 4)
            UnfilterRowSse2<4>(filter, row, prev, n);
        else if (bpp == 6)
            UnfilterRowSse2<6>(filter, row, prev, n);
        else
            UnfilterRowSse2<8>(filter, row, prev, n);
        return true;
    }
#endif
    if (bpp == 1)
        UnfilterRow<1>(filter, row, prev, n, bpp);
    else if (bpp == 3)
        UnfilterRow<3>(filter, row, prev, n, bpp);
    else if (bpp == 4)
        UnfilterRow<4>(filter, row, prev, n, bpp);
    else
        UnfilterRow<0>(filter, row, prev, n, bpp);
    return true;
}

// The bitmap format for a picture: bits per pixel and the size of its grey ramp (0 for none).
struct cOutputFormat {
    unsigned m_bitsPerPixel;
    unsigned m_rampSize;
};

cOutputFormat OutputFormat(unsigned colourType, unsigned bitDepth) {
    switch (colourType) {
        case 0:
            if (bitDepth == 2) return {4, 4};
            if (bitDepth == 16) return {8, 256};
            return {bitDepth, 1u << bitDepth};
        case 2:
            return {24, 0};
        case 3:
            return {bitDepth == 2 ? 4u : bitDepth, 0};
        case 4:
            return {8, 256};
        default:
            return {32, 0};
    }
}

// One unfiltered row in PNG layout into one bitmap row.
void ConvertRow(const uint8_t* src, uint8_t* dst, uint32_t width, unsigned colourType, unsigned bitDepth) {
    const size_t w = width;
    switch (colourType) {
        case 0:
        case 3:
            if (bitDepth == 16) {
                for (size_t x = 0; x < w; ++x) dst[x] = src[2 * x];
            } else if (bitDepth == 2) {
                // Each pair of 2-bit samples becomes a pair of 4-bit ones.
                const size_t outBytes = (w + 1) / 2;
                for (size_t j = 0; j < outBytes; ++j) {
                    const unsigned b = src[j / 2] >> (j % 2 == 0 ? 4 : 0);
                    dst[j] = static_cast<uint8_t>((((b >> 2) & 3) << 4) | (b & 3));
                }
            } else {
                std::memcpy(dst, src, RowBytes(w, bitDepth));
            }
            break;
        case 2:
            if (bitDepth == 8) {
                for (size_t x = 0; x < w; ++x, src += 3, dst += 3) {
                    dst[0] = src[2];
                    dst[1] = src[1];
                    dst[2] = src[0];
                }
            } else {
                for (size_t x = 0; x < w; ++x, src += 6, dst += 3) {
                    dst[0] = src[4];
                    dst[1] = src[2];
                    dst[2] = src[0];
                }
            }
            break;
        case 4: {
            const size_t step = bitDepth / 4;  // grey and alpha samples: 2 or 4 bytes
            for (size_t x = 0; x < w; ++x) dst[x] = src[x * step];
            break;
        }
        default:
            if (bitDepth == 8) {
                for (size_t x = 0; x < w; ++x, src += 4, dst += 4) {
                    dst[0] = src[2];
                    dst[1] = src[1];
                    dst[2] = src[0];
                    dst[3] = src[3];
                }
            } else {
                for (size_t x = 0; x < w; ++x, src += 8, dst += 4) {
                    dst[0] = src[4];
                    dst[1] = src[2];
                    dst[2] = src[0];
                    dst[3] = src[6];
                }
            }
            break;
    }
    // Bits past the last pixel are cleared so that the padding never depends on the file.
    const unsigned outBits = OutputFormat(colourType, bitDepth).m_bitsPerPixel;
    if (outBits < 8) {
        const uint64_t used = uint64_t{width} * outBits;
        if (used % 8 != 0) dst[used / 8] &= static_cast<uint8_t>(0xFF << (8 - used % 8));
    }
}

template <size_t kBytes>
void ScatterWhole(const uint8_t* src, uint8_t* dst, uint32_t count, uint32_t first, uint32_t step,
                  size_t bytes) {
    const size_t n = kBytes != 0 ? kBytes : bytes;
    dst += size_t{first} * n;
    for (uint32_t i = 0; i < count; ++i, src += n, dst += size_t{step} * n) std::memcpy(dst, src, n);
}

// Places the `count` pixels of a pass row at columns first, first + step, ... of a full row (both
// in PNG layout, the full row zeroed beforehand for pixels smaller than a byte).
void ScatterRow(const uint8_t* src, uint8_t* dst, uint32_t count, uint32_t first, uint32_t step,
                unsigned bits) {
    if (bits >= 8) {
        const size_t bytes = bits / 8;
        switch (bytes) {
            case 1:
                ScatterWhole<1>(src, dst, count, first, step, bytes);
                break;
            case 3:
                ScatterWhole<3>(src, dst, count, first, step, bytes);
                break;
            case 4:
                ScatterWhole<4>(src, dst, count, first, step, bytes);
                break;
            default:
                ScatterWhole<0>(src, dst, count, first, step, bytes);
                break;
        }
        return;
    }
    const unsigned mask = (1u << bits) - 1;
    for (uint32_t i = 0; i < count; ++i) {
        const size_t from = size_t{i} * bits;
        const unsigned v = (src[from / 8] >> (8 - bits - from % 8)) & mask;
        const size_t to = (size_t{first} + size_t{i} * step) * bits;
        dst[to / 8] |= static_cast<uint8_t>(v << (8 - bits - to % 8));
    }
}

void FillPalette(const cPngDecoder& png, cBitmap& bitmap, const cOutputFormat& format) {
    if (format.m_rampSize != 0) {
        bitmap.m_palette.resize(format.m_rampSize);
        for (unsigned i = 0; i < format.m_rampSize; ++i) {
            const uint8_t v = static_cast<uint8_t>(i * 255 / (format.m_rampSize - 1));
            bitmap.m_palette[i] = {v, v, v, 0};
        }
        return;
    }
    if (png.m_colourType != 3) return;
    // One entry for every index a pixel can hold: those the PLTE lacks are black, and entries that
    // no pixel can use are left out.
    const size_t indexes = size_t{1} << png.m_bitDepth;
    bitmap.m_palette.resize(indexes);
    const uint8_t* plte = png.m_source + png.m_plte;
    const size_t count = png.m_paletteCount < indexes ? png.m_paletteCount : indexes;
    for (size_t i = 0; i < count; ++i)
        bitmap.m_palette[i] = {plte[3 * i + 2], plte[3 * i + 1], plte[3 * i], 0};
}

}  // namespace

void PNG_Init(cPngDecoder& png) {
    png = cPngDecoder{};
}

void PNG_Free(cPngDecoder& png) {
    png = cPngDecoder{};
}

bool PNG_LoadMemory(cPngDecoder& png, const uint8_t* data, size_t size) {
    if (png.m_state != ePngState::kEmpty) return Fail(png, kPngErrorLoaded);
    if (data == nullptr) size = 0;
    static const uint8_t kNothing = 0;
    return LoadSource(png, data ? data : &kNothing, size, ePngSourceKind::kBorrowed, nullptr);
}

bool PNG_LoadResource(cPngDecoder& png, unsigned id) {
    if (png.m_state != ePngState::kEmpty) return Fail(png, kPngErrorLoaded);
    const cPngResource* resource = FindPngResource(id);
    if (resource == nullptr) return Fail(png, kPngErrorNoResource);
    if (resource->m_data == nullptr || resource->m_size == 0) return Fail(png, kPngErrorResourceEmpty);
    return LoadSource(png, resource->m_data, resource->m_size, ePngSourceKind::kBorrowed, nullptr);
}

bool PNG_LoadFile(cPngDecoder& png, const char* path) {
    if (png.m_state != ePngState::kEmpty) return Fail(png, kPngErrorLoaded);
    std::unique_ptr<uint8_t[]> copy;
    size_t size = 0;
    switch (ReadFileBytes(path, kMaxFileBytes, copy, size)) {
        case eFileBytesStatus::kOk:
            break;
        case eFileBytesStatus::kCannotRead:
            return Fail(png, kPngErrorFile);
        case eFileBytesStatus::kTooLarge:
        case eFileBytesStatus::kNoMemory:
            return Fail(png, kPngErrorMemory);
    }
    const uint8_t* data = copy.get();
    return LoadSource(png, data, size, ePngSourceKind::kFileCopy, std::move(copy));
}

bool PNG_Decode(cPngDecoder& png) {
    if (png.m_state != ePngState::kLoaded) return Fail(png, kPngErrorState);
    const uint64_t size = FilteredSize(png);
    if (size > png.m_idatBytes * kMaxInflateRatio) return Fail(png, kPngErrorDamaged);
    std::unique_ptr<uint8_t[]> decoded = AllocateBytes(static_cast<size_t>(size));
    if (!decoded) return Fail(png, kPngErrorMemory);

    // The stream is the data of the run of IDAT chunks; split over several chunks it is gathered
    // into one piece first.
    const uint8_t* stream = png.m_source + png.m_idat;
    const size_t streamSize = static_cast<size_t>(png.m_idatBytes);
    std::unique_ptr<uint8_t[]> gathered;
    if (streamSize > ReadBe32(png.m_source + png.m_idat - 8)) {
        gathered = AllocateBytes(streamSize);
        if (!gathered) return Fail(png, kPngErrorMemory);
        size_t pos = png.m_idat - 8, filled = 0;
        cChunk chunk;
        while (filled < streamSize && NextChunk(png.m_source, png.m_sourceSize, pos, chunk) &&
               chunk.m_type == kIDAT) {
            std::memcpy(gathered.get() + filled, png.m_source + chunk.m_data, chunk.m_length);
            filled += chunk.m_length;
        }
        if (filled != streamSize) return Fail(png, kPngErrorDamaged);
        stream = gathered.get();
    }

    const cInflateResult result = ZlibInflate(stream, streamSize, decoded.get(), static_cast<size_t>(size));
    // The rows must all be there and nothing more; a stream that stops right after the last row
    // without its end marks has still given the whole picture.
    const bool ended =
        result.m_status == eInflateStatus::kDone || result.m_status == eInflateStatus::kTruncated;
    if (!ended || result.m_written != size) return Fail(png, kPngErrorDamaged);

    png.m_decoded = std::move(decoded);
    png.m_decodedSize = static_cast<size_t>(size);
    png.m_state = ePngState::kDecoded;
    png.m_errorCode = kPngErrorNone;
    return true;
}

BitmapPtr PNG_CreateBitmap(cPngDecoder& png) {
    if (png.m_state != ePngState::kDecoded) {
        png.m_errorCode = kPngErrorState;
        return nullptr;
    }
    const cOutputFormat format = OutputFormat(png.m_colourType, png.m_bitDepth);
    BitmapPtr bitmap = MakeBitmap(png.m_width, png.m_height, format.m_bitsPerPixel, true);
    if (!bitmap) {
        png.m_errorCode = kPngErrorBitmap;
        return nullptr;
    }
    try {
        FillPalette(png, *bitmap, format);
    } catch (const std::bad_alloc&) {
        png.m_errorCode = kPngErrorBitmap;
        return nullptr;
    }

    const unsigned bits = Channels(png.m_colourType) * png.m_bitDepth;
    const size_t bpp = bits >= 8 ? bits / 8 : 1;
    uint8_t* data = png.m_decoded.get();
    const uint8_t* const end = data + png.m_decodedSize;

    if (png.m_interlace == 0) {
        const size_t rowBytes = RowBytes(png.m_width, bits);
        const uint8_t* prev = nullptr;
        for (uint32_t y = 0; y < png.m_height; ++y, data += 1 + rowBytes) {
            if (!Unfilter(data + 1, prev, rowBytes, bpp)) {
                png.m_errorCode = kPngErrorDamaged;
                return nullptr;
            }
            ConvertRow(data + 1, bitmap->Row(y), png.m_width, png.m_colourType, png.m_bitDepth);
            prev = data + 1;
        }
        return bitmap;
    }

    // Interlaced: each pass is unfiltered on its own and its pixels put in place in a full image in
    // PNG layout, which is then converted row by row like a plain one.
    // The seven passes cover every pixel once; only pixels smaller than a byte are put in place
    // by OR-ing them into zeroed bytes.
    const size_t fullRowBytes = RowBytes(png.m_width, bits);
    const std::unique_ptr<uint8_t[]> full = AllocateBytes(fullRowBytes * png.m_height);
    if (!full) {
        png.m_errorCode = kPngErrorMemory;
        return nullptr;
    }
    if (bits < 8) std::memset(full.get(), 0, fullRowBytes * png.m_height);
    for (const cPass& pass : kPasses) {
        const uint32_t w = PassSize(png.m_width, pass.m_x, pass.m_dx);
        const uint32_t h = PassSize(png.m_height, pass.m_y, pass.m_dy);
        if (w == 0 || h == 0) continue;
        const size_t rowBytes = RowBytes(w, bits);
        const uint8_t* prev = nullptr;
        for (uint32_t py = 0; py < h; ++py, data += 1 + rowBytes) {
            if (static_cast<size_t>(end - data) < 1 + rowBytes || !Unfilter(data + 1, prev, rowBytes, bpp)) {
                png.m_errorCode = kPngErrorDamaged;
                return nullptr;
            }
            const size_t y = pass.m_y + size_t{py} * pass.m_dy;
            ScatterRow(data + 1, full.get() + y * fullRowBytes, w, pass.m_x, pass.m_dx, bits);
            prev = data + 1;
        }
    }
    for (uint32_t y = 0; y < png.m_height; ++y)
        ConvertRow(full.get() + size_t{y} * fullRowBytes, bitmap->Row(y), png.m_width, png.m_colourType,
                   png.m_bitDepth);
    return bitmap;
}

}  // namespace imaging
