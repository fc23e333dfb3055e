/*
 * Runs made PNG files through the decoder and compares the outcome with libspng's pixels, with
 * another decode of the same picture, or with an expected error code. The control path is
 * PNG_Init, a load, PNG_Decode, PNG_CreateBitmap and PNG_Free, and most tests take it through the
 * Decode helper, which reports the step that failed. Damage tests cut a good file into chunks,
 * edit them and join them again before decoding. Tests of calling order, files and resources drive
 * the decoder by hand, because they look at its state between steps. Pictures come from fixed
 * seeds, so a failure repeats.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <zlib.h>

#include "imaging/Pam.h"
#include "imaging/Png.h"
#include "imaging/PngResources.h"
#include "tests/imaging/PngFixtures.h"
#include "tests/support/FaultyFiles.h"
#include "tests/support/TestWorld.h"

using namespace imaging;
using namespace imagingtest;

namespace {

// The step at which a decode stopped. kNone means that a bitmap came out.
enum class Step { kNone, kLoad, kDecode, kBitmap };

// Holds what must outlive the decoder: Decode frees the decoder before it returns, so the tests
// look at this copy.
struct cOutcome {
    Step m_failedAt = Step::kNone;
    uint32_t m_code = 0;
    BitmapPtr m_bitmap;
    int m_colourType = 0;
};

// Uses a fresh decoder for each file, so no state passes from one file to the next. The else-if
// chain stops at the first step that fails, so m_failedAt and m_code describe the same failure.
cOutcome Decode(const Bytes& file) {
    cOutcome o;
    cPngDecoder png;
    PNG_Init(png);
    if (!PNG_LoadMemory(png, file.data(), file.size())) {
        o.m_failedAt = Step::kLoad;
    } else if (!PNG_Decode(png)) {
        o.m_failedAt = Step::kDecode;
    } else if (!(o.m_bitmap = PNG_CreateBitmap(png))) {
        o.m_failedAt = Step::kBitmap;
    }
    // Read before PNG_Free, which puts the decoder back into its empty state.
    o.m_code = png.m_errorCode;
    o.m_colourType = png.m_colourType;
    PNG_Free(png);
    return o;
}

// Our decode, dumped as the decode tool dumps it, against libspng's pixels.
void ExpectSamePixels(const Bytes& file, const std::string& what) {
    // Adds the case name to failures reported below, since callers run this in loops where the
    // line number alone would not tell the cases apart.
    SCOPED_TRACE(what);
    const cOutcome o = Decode(file);
    // A failed ASSERT leaves this helper but not the test that called it, so a caller that needs a
    // bitmap must check for one itself.
    ASSERT_EQ(o.m_failedAt, Step::kNone) << "error 0x" << std::hex << o.m_code;
    Bytes expected;
    unsigned depth = 0;
    ASSERT_TRUE(ReferenceSamples(file, expected, depth));
    cPam pam;
    // Grey and palette pictures both become bitmaps with a palette, so the bitmap alone cannot say
    // which it was. The flag is true for colour types 0 and 4 and asks for one grey sample per
    // pixel, the layout the reference uses for them.
    ASSERT_TRUE(ParsePam(EncodePam(*o.m_bitmap, o.m_colourType == 0 || o.m_colourType == 4), pam));
    EXPECT_EQ(pam.m_depth, depth);
    EXPECT_EQ(pam.m_tupleType, depth == 4 ? "RGB_ALPHA" : depth == 3 ? "RGB" : "GRAYSCALE");
    EXPECT_TRUE(pam.m_samples == expected) << "pixels differ from libspng's";
}

// The bitmap format of each colour type and bit depth.
struct cFormat {
    // The first two members choose the picture and the last two are what the bitmap must have.
    // Two-bit samples widen to 4 bits per pixel and 16-bit samples shrink to 8 bits each, so
    // 16-bit RGB gives 24 bits.
    int m_colourType;
    int m_bitDepth;
    unsigned m_bitmapBits;
    // Two to the power of the bit depth, at most 256, for grey and palette pictures; 0 for RGB
    // with or without alpha, whose bitmaps carry no palette.
    size_t m_paletteSize;
};
// The fifteen pairs of colour type and bit depth that PNG allows. Type 4 shares the 8-bit format
// of plain grey because its alpha is dropped.
constexpr cFormat kFormats[] = {
    {0, 1, 1, 2},   {0, 2, 4, 4},   {0, 4, 4, 16},   {0, 8, 8, 256}, {0, 16, 8, 256},
    {2, 8, 24, 0},  {2, 16, 24, 0}, {3, 1, 1, 2},    {3, 2, 4, 4},   {3, 4, 4, 16},
    {3, 8, 8, 256}, {4, 8, 8, 256}, {4, 16, 8, 256}, {6, 8, 32, 0},  {6, 16, 32, 0},
};

// The bool is the interlace flag, so the fifteen formats give thirty tests.
class PngFormat : public ::testing::TestWithParam<std::tuple<cFormat, bool>> {};

TEST_P(PngFormat, MatchesReferenceDecoderAndBitmapFormat) {
    const auto [format, interlaced] = GetParam();
    // One-pixel sides leave some Adam7 passes without pixels: a width of 1 empties those that
    // start at column 1, 2 or 4. Widths 9, 13 and 37 end inside a byte at low bit depths, while
    // 144 fills whole bytes at every depth.
    struct {
        uint32_t w, h;
    } sizes[] = {{1, 1}, {1, 9}, {9, 1}, {13, 11}, {37, 21}, {144, 80}};
    for (const auto& size : sizes) {
        // The seed follows from the size, so 13x11 uses 13 * 31 + 11 = 414 on every run.
        const cPicture picture =
            MakePicture(size.w, size.h, format.m_colourType, format.m_bitDepth, size.w * 31 + size.h);
        cEncodeOptions options;
        options.m_interlaced = interlaced;
        const Bytes file = EncodePng(picture, options);
        const std::string what = std::to_string(size.w) + "x" + std::to_string(size.h);
        ExpectSamePixels(file, what);

        // Decoded again because ExpectSamePixels keeps its bitmap to itself. The assertion below
        // also ends the test if that helper gave up early.
        const cOutcome o = Decode(file);
        ASSERT_TRUE(o.m_bitmap);
        const cBitmap& b = *o.m_bitmap;
        EXPECT_EQ(b.m_width, size.w);
        EXPECT_EQ(b.m_height, size.h);
        EXPECT_EQ(b.m_bitsPerPixel, format.m_bitmapBits);
        EXPECT_TRUE(b.m_topDown);
        // Rows start at multiples of four bytes: 13 RGB pixels take 39 bytes, so their stride must
        // be at least 40.
        EXPECT_EQ(b.m_stride % 4, 0u);
        // Fatal on a mismatch, since the loop below uses the bitmap's palette size to index the
        // picture's palette.
        ASSERT_EQ(b.m_palette.size(), format.m_paletteSize);
        for (size_t i = 0; i < b.m_palette.size(); ++i) {
            const cPaletteEntry& e = b.m_palette[i];
            if (format.m_colourType == 3) {
                EXPECT_EQ(e.m_red, picture.m_palette[3 * i]);
                EXPECT_EQ(e.m_green, picture.m_palette[3 * i + 1]);
                EXPECT_EQ(e.m_blue, picture.m_palette[3 * i + 2]);
            } else {
                // Spreads the grey levels evenly from 0 to 255: four entries give 0, 85, 170, 255,
                // and sixteen go up in steps of 17. The divisor cannot be zero, because formats
                // without a palette never enter the loop.
                const unsigned level = static_cast<unsigned>(i * 255 / (format.m_paletteSize - 1));
                EXPECT_TRUE(e.m_red == level && e.m_green == level && e.m_blue == level)
                    << "ramp entry " << i;
            }
            EXPECT_EQ(e.m_reserved, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllFormats, PngFormat,
                         ::testing::Combine(::testing::ValuesIn(kFormats), ::testing::Bool()),
                         [](const auto& info) {
                             // Builds names such as Type3Depth2Interlaced. GoogleTest needs them
                             // unique within the suite and made of letters and digits, so no
                             // separators are put in.
                             const cFormat& f = std::get<0>(info.param);
                             return "Type" + std::to_string(f.m_colourType) + "Depth" +
                                    std::to_string(f.m_bitDepth) +
                                    (std::get<1>(info.param) ? "Interlaced" : "Plain");
                         });

TEST(Png, TwoBitGreyWidensToFourBitsWithFourLevelRamp) {
    cPicture p;
    p.m_width = 5;
    p.m_height = 1;
    p.m_colourType = 0;
    p.m_bitDepth = 2;
    p.m_rows = {0b00011011, 0b11000000};  // levels 0, 1, 2, 3, 3
    const cOutcome o = Decode(EncodePng(p));
    ASSERT_TRUE(o.m_bitmap);
    const uint8_t* row = o.m_bitmap->Row(0);
    // Two pixels share a byte, the left one in the high nibble: levels 0 and 1 give 0x01, levels 2
    // and 3 give 0x23, and the fifth pixel stands alone as 0x30.
    EXPECT_EQ(row[0], 0x01);
    EXPECT_EQ(row[1], 0x23);
    EXPECT_EQ(row[2], 0x30);  // the unused low nibble stays clear
    ASSERT_EQ(o.m_bitmap->m_palette.size(), 4u);
    const uint8_t ramp[4] = {0, 85, 170, 255};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(o.m_bitmap->m_palette[i].m_red, ramp[i]);
}

TEST(Png, RgbaKeepsItsAlphaAndComesOutBgra) {
    cPicture p = MakePicture(144, 80, 6, 8, 7);
    const cOutcome o = Decode(EncodePng(p));
    ASSERT_TRUE(o.m_bitmap);
    // Takes the first and last rows and columns and one in between, so that a flipped picture or a
    // wrong stride shows up.
    for (uint32_t y : {0u, 41u, 79u})
        for (uint32_t x : {0u, 77u, 143u}) {
            // A source row is 144 * 4 = 576 bytes, so pixel (77, 41) starts at 576 * 41 + 308 =
            // 23924. The bitmap goes through Row() instead, as its stride is its own.
            const uint8_t* src = &p.m_rows[RowBytes(p) * y + 4 * x];
            const uint8_t* dst = o.m_bitmap->Row(y) + 4 * x;
            // The source holds R, G, B, A and the bitmap B, G, R, A: bytes 0 and 2 change places,
            // while green and alpha stay where they are.
            EXPECT_EQ(dst[0], src[2]);
            EXPECT_EQ(dst[1], src[1]);
            EXPECT_EQ(dst[2], src[0]);
            EXPECT_EQ(dst[3], src[3]);
        }
}

TEST(Png, InterlacedGivesTheSamePixelsAsItsPlainTwin) {
    for (const cFormat& f : kFormats) {
        // Neither 23 nor 19 is a multiple of 8, so the Adam7 pattern is cut off at the right and
        // bottom edges.
        const cPicture p = MakePicture(23, 19, f.m_colourType, f.m_bitDepth, 99);
        cEncodeOptions interlaced;
        interlaced.m_interlaced = true;
        const cOutcome a = Decode(EncodePng(p)), b = Decode(EncodePng(p, interlaced));
        ASSERT_TRUE(a.m_bitmap && b.m_bitmap);
        // Compares the whole buffers, so the unused bits and padding bytes at the row ends must
        // agree as well as the pixels.
        EXPECT_TRUE(a.m_bitmap->m_pixels == b.m_bitmap->m_pixels)
            << "type " << f.m_colourType << " depth " << f.m_bitDepth;
    }
}

// Every kind of deflate block and every way of cutting the data into chunks.
TEST(Png, DecodesEveryCompressionAndChunking) {
    const cPicture p = MakePicture(61, 45, 2, 8, 3);
    // An idat of 0 keeps libpng's chunk size. The picture inflates to 45 rows of 1 + 61 * 3 bytes,
    // 8280 in all, and its random samples hardly compress, so the 100-byte limit spreads the
    // stream over many chunks.
    struct {
        const char* what;
        int level, strategy;
        size_t idat;
    } cases[] = {
        {"stored blocks", 0, Z_DEFAULT_STRATEGY, 0},
        {"fixed Huffman", 6, Z_FIXED, 0},
        {"Huffman only", 6, Z_HUFFMAN_ONLY, 0},
        {"run lengths", 6, Z_RLE, 0},
        {"dynamic, level 9", 9, Z_DEFAULT_STRATEGY, 0},
        {"level 1 in small IDATs", 1, Z_DEFAULT_STRATEGY, 100},
    };
    for (const auto& c : cases) {
        cEncodeOptions options;
        options.m_level = c.level;
        options.m_strategy = c.strategy;
        options.m_idatSize = c.idat;
        ExpectSamePixels(EncodePng(p, options), c.what);
    }
    // IDAT chunks of one to seven bytes.
    std::vector<cChunk> chunks = SplitChunks(EncodePng(p)), split;
    // Other chunks are copied as they are and in place, so the pieces of image data stay next to
    // each other.
    for (const cChunk& c : chunks) {
        if (c.m_type != "IDAT") {
            split.push_back(c);
            continue;
        }
        // The step moves pos by the old n before n changes, and n runs from 1 to 7 and starts
        // over. Twelve bytes would be cut into 1, 2, 3, 4 and 2, the last piece being clipped to
        // what is left. The first piece is one byte, which parts the two bytes of the zlib header.
        for (size_t pos = 0, n = 1; pos < c.m_data.size(); pos += n, n = n % 7 + 1)
            split.push_back(MakeChunk("IDAT", Bytes(c.m_data.begin() + pos,
                                                    c.m_data.begin() + std::min(pos + n, c.m_data.size()))));
    }
    ExpectSamePixels(JoinChunks(split), "tiny IDAT chunks");
}

TEST(Png, AncillaryChunksHaveNoEffect) {
    for (int type : {0, 2, 3, 6}) {
        const cPicture p = MakePicture(17, 9, type, 8, 5);
        cEncodeOptions options;
        options.m_ancillary = true;
        const Bytes with = EncodePng(p, options);
        std::vector<cChunk> chunks = SplitChunks(with);
        // IEND is the last chunk, so end() - 1 puts the new one between the image data and IEND.
        // The small first letter of its type marks it as ancillary, which lets a decoder skip it.
        chunks.insert(chunks.end() - 1, MakeChunk("prVt", {1, 2, 3}));  // an unknown one after the data
        const cOutcome a = Decode(EncodePng(p)), b = Decode(JoinChunks(chunks));
        ASSERT_TRUE(a.m_bitmap && b.m_bitmap) << "type " << type;
        EXPECT_TRUE(a.m_bitmap->m_pixels == b.m_bitmap->m_pixels);
        // Shows that the tRNS chunk adds no palette entries.
        EXPECT_EQ(a.m_bitmap->m_palette.size(), b.m_bitmap->m_palette.size());
    }
}

// A palette shorter than the indexes used: the missing entries are black.
TEST(Png, PaletteIndexBeyondPlteIsBlack) {
    // The first byte is the row's filter type, 0 for none. The PLTE below has two entries, so
    // indexes 0 and 1 find their colours while 3 and 2 point past its end.
    Bytes raw = {0, 0b00111001};  // one row: indexes 0, 3, 2, 1
    std::vector<cChunk> chunks = {MakeChunk("IHDR", Ihdr(4, 1, 2, 3)),
                                  MakeChunk("PLTE", {10, 20, 30, 40, 50, 60}), MakeChunk("IDAT", Zlib(raw)),
                                  MakeChunk("IEND", {})};
    const cOutcome o = Decode(JoinChunks(chunks));
    ASSERT_TRUE(o.m_bitmap);
    cPam pam;
    ASSERT_TRUE(ParsePam(EncodePam(*o.m_bitmap, false), pam));
    EXPECT_EQ(pam.m_samples, (Bytes{10, 20, 30, 0, 0, 0, 0, 0, 0, 40, 50, 60}));
}

// --- Damaged and unsupported files -------------------------------------------------------------

using Edit = void (*)(std::vector<cChunk>&);

// Gives the first chunk of the type, or null if there is none. The pointer leads into the vector,
// so an insert or erase can make it stale.
cChunk* Find(std::vector<cChunk>& chunks, const char* type) {
    for (cChunk& c : chunks)
        if (c.m_type == type) return &c;
    return nullptr;
}
// Drops every chunk of the type, so "no IDAT" holds however many IDAT chunks the writer made.
void Remove(std::vector<cChunk>& chunks, const char* type) {
    std::erase_if(chunks, [&](const cChunk& c) { return c.m_type == type; });
}
// Offsets follow the IHDR layout: width at 0 to 3 and height at 4 to 7, high byte first, then bit
// depth at 8, colour type 9, compression 10, filter 11 and interlace 12. The chunk must be
// present, as the result of Find is used unchecked.
void SetIhdrByte(std::vector<cChunk>& chunks, size_t at, uint8_t value) {
    Find(chunks, "IHDR")->m_data[at] = value;
}
// Bytes 0 and 1 are the zlib header and deflate data starts at 2. The header read as a 16-bit
// number must be a multiple of 31. The pairs 0x88 0x1C (31 * 1124) and 0x78 0xBB (31 * 997) keep
// to that, so the window size or the dictionary flag is what gets refused. At offset 2, 0x07 means
// a last block of type 3.
void SetIdatByte(std::vector<cChunk>& chunks, size_t at, uint8_t value) {
    Find(chunks, "IDAT")->m_data[at] = value;
}
// An index stays usable after an insert, where a pointer from Find may not. The type must be
// present.
size_t IndexOf(std::vector<cChunk>& chunks, const char* type) {
    return static_cast<size_t>(Find(chunks, type) - chunks.data());
}

struct cDamage {
    const char* m_what;
    int m_colourType;  // of the picture damaged: 2 RGB, 3 palette
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    Edit m_edit;
    // False where the edit is to the CRC itself, which JoinChunks would otherwise put right.
    bool m_fixCrc;
    Step m_failsAt;  // kNone: decodes to the undamaged picture's pixels
    // The decoder's error code, 0 where the file must decode.
    uint32_t m_code;
};

// The edits count on the 20 x 10 picture of 8-bit samples that the test makes. Its width and
// height fit in their low bytes, so clearing byte 3 or 7 of IHDR makes them zero. Setting the
// height to 9 leaves 10 rows of 61 bytes, 610, where 549 are wanted. The rows go from damage that
// is tolerated, through what the load and then the decode refuse, to a bad filter found when the
// bitmap is made.
const cDamage kDamage[] = {
    {"broken IHDR CRC", 2, [](auto& c) { Find(c, "IHDR")->m_crc ^= 1; }, false, Step::kNone, 0},
    {"broken IDAT CRC", 2, [](auto& c) { Find(c, "IDAT")->m_crc ^= 0x80000000; }, false, Step::kNone, 0},
    {"broken Adler-32", 2, [](auto& c) { Find(c, "IDAT")->m_data.back() ^= 0x55; }, true, Step::kNone, 0},
    {"unknown ancillary chunk before the data", 3,
     [](auto& c) { c.insert(c.begin() + 1, MakeChunk("zzZz", {9})); }, true, Step::kNone, 0},
    {"first chunk not IHDR", 2,
     [](auto& c) {
         // The chunk is well formed, a keyword, a zero byte and text, so its place before IHDR is
         // all that is wrong.
         c.insert(c.begin(), MakeChunk("tEXt", {'a', 0, 'b'}));
     },
     true, Step::kLoad, kPngErrorDamaged},
    {"IHDR of 12 bytes", 2, [](auto& c) { Find(c, "IHDR")->m_data.pop_back(); }, true, Step::kLoad,
     kPngErrorDamaged},
    {"zero width", 2, [](auto& c) { SetIhdrByte(c, 3, 0); }, true, Step::kLoad, kPngErrorDamaged},
    {"zero height", 2, [](auto& c) { SetIhdrByte(c, 7, 0); }, true, Step::kLoad, kPngErrorDamaged},
    {"no IDAT", 2, [](auto& c) { Remove(c, "IDAT"); }, true, Step::kLoad, kPngErrorDamaged},
    {"no IEND", 2, [](auto& c) { Remove(c, "IEND"); }, true, Step::kLoad, kPngErrorDamaged},
    {"palette picture without PLTE", 3, [](auto& c) { Remove(c, "PLTE"); }, true, Step::kLoad,
     kPngErrorDamaged},
    {"PLTE after the image data", 3,
     [](auto& c) {
         // Copied by value, because Remove erases the chunk that Find points to.
         const cChunk plte = *Find(c, "PLTE");
         Remove(c, "PLTE");
         c.insert(c.end() - 1, plte);
     },
     true, Step::kLoad, kPngErrorDamaged},
    {"PLTE not a whole number of entries", 3, [](auto& c) { Find(c, "PLTE")->m_data.pop_back(); }, true,
     Step::kLoad, kPngErrorDamaged},
    {"colour type 1", 2, [](auto& c) { SetIhdrByte(c, 9, 1); }, true, Step::kLoad, kPngErrorUnsupported},
    {"colour type 5", 2, [](auto& c) { SetIhdrByte(c, 9, 5); }, true, Step::kLoad, kPngErrorUnsupported},
    {"RGB of 4 bits", 2, [](auto& c) { SetIhdrByte(c, 8, 4); }, true, Step::kLoad, kPngErrorUnsupported},
    {"palette of 16 bits", 3, [](auto& c) { SetIhdrByte(c, 8, 16); }, true, Step::kLoad,
     kPngErrorUnsupported},
    {"compression method 1", 2, [](auto& c) { SetIhdrByte(c, 10, 1); }, true, Step::kLoad,
     kPngErrorUnsupported},
    {"filter method 1", 2, [](auto& c) { SetIhdrByte(c, 11, 1); }, true, Step::kLoad, kPngErrorUnsupported},
    {"interlace method 2", 2, [](auto& c) { SetIhdrByte(c, 12, 2); }, true, Step::kLoad,
     kPngErrorUnsupported},
    {"unknown critical chunk", 2, [](auto& c) { c.insert(c.begin() + 1, MakeChunk("CRIT", {})); }, true,
     Step::kLoad, kPngErrorUnsupported},
    {"65536 x 65536 pixels", 2, [](auto& c) { Find(c, "IHDR")->m_data = Ihdr(65536, 65536, 8, 2); }, true,
     Step::kLoad, kPngErrorUnsupported},
    {"filtered size beyond 32 bits", 2,
     [](auto& c) { Find(c, "IHDR")->m_data = Ihdr(0x7FFFFFFF, 0x7FFFFFFF, 16, 6); }, true, Step::kLoad,
     kPngErrorUnsupported},
    {"image data cut short", 2,
     [](auto& c) {
         // The chunk stays complete with a matching length and CRC and IEND still follows, so
         // loading succeeds and the loss shows when the data is inflated.
         Bytes& d = Find(c, "IDAT")->m_data;
         d.resize(d.size() / 2);
     },
     true, Step::kDecode, kPngErrorDamaged},
    {"more image data than rows", 2, [](auto& c) { SetIhdrByte(c, 7, 9); }, true, Step::kDecode,
     kPngErrorDamaged},
    {"image data interrupted by another chunk", 2,
     [](auto& c) {
         // This reference holds until the first insert, so the tail is copied and the first part
         // cut to 40 bytes before then.
         cChunk& idat = *Find(c, "IDAT");
         const Bytes tail(idat.m_data.begin() + 40, idat.m_data.end());
         idat.m_data.resize(40);
         const size_t at = IndexOf(c, "IDAT") + 1;
         // Both inserts use the same index, so the later one lands in front: first 40 bytes, tEXt,
         // tail.
         c.insert(c.begin() + at, MakeChunk("IDAT", tail));
         c.insert(c.begin() + at, MakeChunk("tEXt", {'k', 0, 'v'}));
     },
     true, Step::kDecode, kPngErrorDamaged},
    {"zlib method 7", 2, [](auto& c) { SetIdatByte(c, 0, 0x77); }, true, Step::kDecode, kPngErrorDamaged},
    {"zlib window of 64 KiB", 2, [](auto& c) { SetIdatByte(c, 0, 0x88), SetIdatByte(c, 1, 0x1C); }, true,
     Step::kDecode, kPngErrorDamaged},
    {"zlib preset dictionary", 2, [](auto& c) { SetIdatByte(c, 0, 0x78), SetIdatByte(c, 1, 0xBB); }, true,
     Step::kDecode, kPngErrorDamaged},
    {"zlib header check", 2, [](auto& c) { SetIdatByte(c, 1, Find(c, "IDAT")->m_data[1] ^ 1); }, true,
     Step::kDecode, kPngErrorDamaged},
    {"deflate block type 3", 2, [](auto& c) { SetIdatByte(c, 2, 0x07); }, true, Step::kDecode,
     kPngErrorDamaged},
    {"unknown row filter", 2,
     [](auto& c) {
         // Ten rows of one filter byte and 60 samples, 610 bytes in all: the right size for the
         // picture, so inflating it succeeds.
         Bytes raw((1 + 20 * 3) * 10, 0);
         // Offset 244 is the filter byte of the fifth row. PNG defines filter types 0 to 4, so 5
         // is refused when PNG_CreateBitmap unfilters the rows.
         raw[(1 + 20 * 3) * 4] = 5;
         Find(c, "IDAT")->m_data = Zlib(raw);
     },
     true, Step::kBitmap, kPngErrorDamaged},
};

class PngDamage : public ::testing::TestWithParam<cDamage> {};

TEST_P(PngDamage, IsRefusedAtTheRightStepOrDecodesAsIfIntact) {
    const cDamage& d = GetParam();
    // Size and depth are relied on by the edits in kDamage; change them together.
    const Bytes intact = EncodePng(MakePicture(20, 10, d.m_colourType, 8, 1));
    std::vector<cChunk> chunks = SplitChunks(intact);
    d.m_edit(chunks);
    const cOutcome o = Decode(JoinChunks(chunks, d.m_fixCrc));
    EXPECT_EQ(o.m_failedAt, d.m_failsAt);
    EXPECT_EQ(o.m_code, d.m_code) << std::hex << "0x" << o.m_code;
    if (d.m_failsAt == Step::kNone) {
        // The reference is our own decode of the undamaged file, so this shows that the damage
        // changed nothing, not that the pixels are right.
        const cOutcome reference = Decode(intact);
        ASSERT_TRUE(o.m_bitmap && reference.m_bitmap);
        EXPECT_TRUE(o.m_bitmap->m_pixels == reference.m_bitmap->m_pixels);
    } else {
        EXPECT_FALSE(o.m_bitmap);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, PngDamage, ::testing::ValuesIn(kDamage), [](const auto& info) {
    std::string name;
    // Keeps letters and digits, as test names need: "broken Adler-32" becomes brokenAdler32. Two
    // descriptions that differ just in spaces or signs would clash. The cast is there because
    // isalnum is undefined for negative values.
    for (const char* p = info.param.m_what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
    return name;
});

TEST(Png, HeaderTooShortOrWrongSignature) {
    const Bytes file = EncodePng(MakePicture(3, 3, 0, 8, 1));
    Bytes wrong = file;
    wrong[1] = 'Q';
    EXPECT_EQ(Decode(wrong).m_code, kPngErrorDamaged);
    // Fifteen bytes hold the signature, the length of the first chunk and three letters of its
    // type.
    EXPECT_EQ(Decode(Bytes(file.begin(), file.begin() + 15)).m_code, kPngErrorDamaged);
    EXPECT_EQ(Decode({}).m_code, kPngErrorDamaged);
}

// A file cut anywhere loses at least its IEND: every cut is refused.
TEST(Png, EveryTruncationIsRefused) {
    for (bool interlaced : {false, true}) {
        cEncodeOptions options;
        options.m_interlaced = interlaced;
        // Small chunks make the cuts fall in many lengths, types, data parts and CRCs, and also
        // exactly between two chunks.
        options.m_idatSize = 64;
        const Bytes file = EncodePng(MakePicture(11, 7, 6, 16, 2), options);
        // Starts with an empty file and stops one byte short of the whole one.
        for (size_t n = 0; n < file.size(); ++n) {
            const cOutcome o = Decode(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n)));
            ASSERT_NE(o.m_failedAt, Step::kNone) << "cut at " << n;
            ASSERT_NE(o.m_code, 0u);
        }
    }
}

// Random damage: whatever comes out, it is a success or one of the decoder's codes, never a
// crash (the sanitizer build watches the reads and writes).
TEST(Png, RandomDamageGivesSuccessOrAnErrorCode) {
    std::mt19937 random(1234);
    // The braces fill cEncodeOptions in member order: interlaced, then level, then strategy.
    // Reordering its members would change these files.
    const Bytes seeds[] = {EncodePng(MakePicture(9, 9, 3, 2, 1)),
                           EncodePng(MakePicture(30, 5, 6, 8, 2), {true}),
                           EncodePng(MakePicture(4, 17, 0, 16, 3), {true, 9, Z_FIXED})};
    for (const Bytes& seed : seeds) {
        for (int i = 0; i < 1500; ++i) {
            Bytes file = seed;
            const int edits = 1 + static_cast<int>(random() % 4);
            for (int e = 0; e < edits; ++e) {
                // Uses the current size, since an earlier insertion may have made the file longer.
                // No edit shortens it, so the divisor stays above zero.
                const size_t at = random() % file.size();
                switch (random() % 3) {
                    case 0:
                        file[at] = static_cast<uint8_t>(random());
                        break;
                    case 1:
                        file[at] ^= static_cast<uint8_t>(1u << (random() % 8));
                        break;
                    default:
                        // Shifts everything behind it by one byte, so chunk lengths and types are
                        // read from the wrong places.
                        file.insert(file.begin() + static_cast<std::ptrdiff_t>(at),
                                    static_cast<uint8_t>(random()));
                        break;
                }
            }
            const cOutcome o = Decode(file);
            if (o.m_failedAt == Step::kNone) {
                ASSERT_TRUE(IsValidBitmap(*o.m_bitmap));
            } else {
                // Other codes, such as kPngErrorState, would mean that damage was reported as a
                // mistake of the caller.
                ASSERT_TRUE(o.m_code == kPngErrorDamaged || o.m_code == kPngErrorUnsupported)
                    << std::hex << o.m_code;
            }
        }
    }
}

// --- Calling order, files and resources --------------------------------------------------------

TEST(Png, StepsOutOfOrderAreRefused) {
    const Bytes file = EncodePng(MakePicture(5, 5, 2, 8, 1));
    cPngDecoder png;
    PNG_Init(png);
    // An empty decoder refuses both later steps.
    EXPECT_FALSE(PNG_Decode(png));
    EXPECT_EQ(png.m_errorCode, kPngErrorState);
    EXPECT_FALSE(PNG_CreateBitmap(png));
    EXPECT_EQ(png.m_errorCode, kPngErrorState);

    ASSERT_TRUE(PNG_LoadMemory(png, file.data(), file.size()));
    EXPECT_FALSE(PNG_CreateBitmap(png));
    EXPECT_EQ(png.m_errorCode, kPngErrorState);
    // The loaded state is checked before the source: the path in the last of these three calls
    // does not exist, yet the answer is kPngErrorLoaded and not a file error.
    EXPECT_FALSE(PNG_LoadMemory(png, file.data(), file.size()));
    EXPECT_EQ(png.m_errorCode, kPngErrorLoaded);
    EXPECT_FALSE(PNG_LoadResource(png, IDR_PNG_PSP));
    EXPECT_EQ(png.m_errorCode, kPngErrorLoaded);
    EXPECT_FALSE(PNG_LoadFile(png, "/nonexistent.png"));
    EXPECT_EQ(png.m_errorCode, kPngErrorLoaded);

    // Succeeds although four calls were refused since the load, so a refusal must leave the loaded
    // data and the state alone.
    ASSERT_TRUE(PNG_Decode(png));
    EXPECT_FALSE(PNG_Decode(png));
    EXPECT_EQ(png.m_errorCode, kPngErrorState);
    PNG_Free(png);
    EXPECT_EQ(png.m_state, ePngState::kEmpty);
    EXPECT_TRUE(PNG_LoadMemory(png, file.data(), file.size()));  // usable again
    PNG_Free(png);
}

// Rows are unfiltered in place; a second bitmap from the same decode must not filter them twice.
TEST(Png, SecondBitmapFromOneDecodeIsTheSame) {
    for (bool interlaced : {false, true}) {
        cEncodeOptions options;
        options.m_interlaced = interlaced;
        const Bytes file = EncodePng(MakePicture(33, 20, 6, 8, 4), options);
        cPngDecoder png;
        PNG_Init(png);
        ASSERT_TRUE(PNG_LoadMemory(png, file.data(), file.size()) && PNG_Decode(png));
        // Both bitmaps are made before PNG_Free and compared after it, so they must not depend on
        // the decoder's memory.
        const BitmapPtr a = PNG_CreateBitmap(png), b = PNG_CreateBitmap(png);
        PNG_Free(png);
        ASSERT_TRUE(a && b);
        EXPECT_TRUE(a->m_pixels == b->m_pixels);
    }
}

TEST(Png, LoadsFilesByUtf8Path) {
    testsupport::TestWorld world;
    const Bytes file = EncodePng(MakePicture(6, 4, 4, 16, 1));
    // The folder name has a space and UTF-8 sequences of two and three bytes.
    const auto path = world.Root() / "Spiel \xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC" / "ICON0.PNG";
    testsupport::TestWorld::WriteFile(path, std::string(file.begin(), file.end()));
    testsupport::TestWorld::WriteFile(world.Root() / "empty.png", "");
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here.
    ASSERT_EQ(mkfifo((world.Root() / "fifo.png").c_str(), 0600), 0);  // must not hang the loader

    cPngDecoder png;
    PNG_Init(png);
    ASSERT_TRUE(PNG_LoadFile(png, path.c_str()));
    // A file's bytes are held as the decoder's own copy, whereas a program picture is borrowed.
    EXPECT_EQ(png.m_sourceKind, ePngSourceKind::kFileCopy);
    ASSERT_TRUE(PNG_Decode(png));
    EXPECT_TRUE(PNG_CreateBitmap(png));
    PNG_Free(png);

    // The empty file can be opened and read, so it fails as a PNG and not as a file; the other
    // three give kPngErrorFile.
    struct {
        std::string path;
        uint32_t code;
    } failures[] = {{(world.Root() / "missing.png").string(), kPngErrorFile},
                    {world.Root().string(), kPngErrorFile},
                    {(world.Root() / "fifo.png").string(), kPngErrorFile},
                    {(world.Root() / "empty.png").string(), kPngErrorDamaged}};
    for (const auto& f : failures) {
        EXPECT_FALSE(PNG_LoadFile(png, f.path.c_str())) << f.path;
        EXPECT_EQ(png.m_errorCode, f.code) << f.path;
        EXPECT_EQ(png.m_state, ePngState::kEmpty);
        PNG_Free(png);
    }
}

// The pictures are read through the engine's file interface: a read the device fails, or one
// that ends before the size the file had when it was opened, refuses the file.
TEST(Png, ReadFaultsRefuseTheFile) {
    testsupport::TestWorld world;
    const Bytes file = EncodePng(MakePicture(6, 4, 4, 16, 1));
    const std::string path = (world.Root() / "ICON0.PNG").string();
    testsupport::TestWorld::WriteFile(path, std::string(file.begin(), file.end()));
    // Round 0 makes reads fail with EIO; round 1 ends them at half the file's size.
    for (int fault = 0; fault < 2; ++fault) {
        testsupport::FaultyFiles files;
        files.Install();
        if (fault == 0)
            files.FailReads(path, EIO);
        else
            files.ShortReads(path, file.size() / 2);
        cPngDecoder png;
        PNG_Init(png);
        EXPECT_FALSE(PNG_LoadFile(png, path.c_str())) << fault;
        EXPECT_EQ(png.m_errorCode, kPngErrorFile) << fault;
        PNG_Free(png);
    }
    // Runs after the faulty files object of the last round is gone, so the same path loads again.
    cPngDecoder png;
    PNG_Init(png);
    EXPECT_TRUE(PNG_LoadFile(png, path.c_str()));  // the file itself was fine
    PNG_Free(png);
}

TEST(Png, ProgramPicturesLoadById) {
    cPngDecoder png;
    PNG_Init(png);
    ASSERT_TRUE(PNG_LoadResource(png, IDR_PNG_PSP));
    EXPECT_EQ(png.m_sourceKind, ePngSourceKind::kBorrowed);
    ASSERT_TRUE(PNG_Decode(png));
    const BitmapPtr b = PNG_CreateBitmap(png);
    ASSERT_TRUE(b);
    // The expected values belong to this one picture and must change with it. In the format table,
    // 32 bits per pixel comes from colour type 6 alone.
    EXPECT_EQ(b->m_width, 64u);
    EXPECT_EQ(b->m_height, 43u);
    EXPECT_EQ(b->m_bitsPerPixel, 32);
    PNG_Free(png);

    EXPECT_FALSE(PNG_LoadResource(png, 4242));
    EXPECT_EQ(png.m_errorCode, kPngErrorNoResource);
}

// --- The decode tool ---------------------------------------------------------------------------

#ifdef CORVANE_PNGDECODE
std::string RunCommand(const std::string& command, int& status) {
    // Collects the command's standard output. If the pipe cannot be opened, status keeps the
    // caller's value.
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    // Waits for the command to end and gives its wait status, not the bare exit code.
    status = pclose(pipe);
    return out;
}

TEST(PngDecodeTool, PrintsThePictureAndDumpsItsPixels) {
    testsupport::TestWorld world;
    cEncodeOptions options;
    options.m_interlaced = true;
    const Bytes file = EncodePng(MakePicture(19, 7, 3, 4, 8), options);
    const auto png = world.Root() / "in.png", pam = world.Root() / "out.pam";
    testsupport::TestWorld::WriteFile(png, std::string(file.begin(), file.end()));
    // Starts at -1 so that a command that could not be started fails the check for 0.
    int status = -1;
    // Single quotes keep the shell from splitting or expanding the paths.
    const std::string out = RunCommand(
        std::string(CORVANE_PNGDECODE) + " '" + png.string() + "' --dump '" + pam.string() + "'", status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(out.find("width 19 height 7 colour type 3 bit depth 4 interlace 1 bitmap 4 bits per pixel"),
              std::string::npos)
        << out;
    cPam dumped;
    ASSERT_TRUE(ParsePam(testsupport::TestWorld::ReadFile(pam), dumped));
    Bytes expected;
    unsigned depth;
    ASSERT_TRUE(ReferenceSamples(file, expected, depth));
    EXPECT_EQ(dumped.m_tupleType, "RGB");
    EXPECT_TRUE(dumped.m_samples == expected);

    Bytes damaged = file;
    // Eight signature bytes, eight for the chunk's length and type, then offset 9 in IHDR make 25.
    // The CRC is left as it was; the decoder does not check it, so the refusal comes from the
    // colour type.
    damaged[25] = 7;  // colour type 7
    testsupport::TestWorld::WriteFile(png, std::string(damaged.begin(), damaged.end()));
    const std::string refused =
        RunCommand(std::string(CORVANE_PNGDECODE) + " '" + png.string() + "'", status);
    // The exit code has to be taken out of the wait status here, while a normal exit with 0 gives
    // a status of plain 0 above.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(refused.find("0x2001"), std::string::npos) << refused;
}
#endif

}  // namespace
