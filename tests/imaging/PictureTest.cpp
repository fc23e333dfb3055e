/*
 * Checks bitmap scaling and picture loading against results worked out independently of the code
 * under test. Seeded random or one-colour bitmaps go through ScaleBitmap, and the output is
 * compared with an area average in double precision, with the source pixels, or with an expected
 * refusal. The header and weight tests compare with small hand-worked cases instead. The PNG and
 * JPEG tests first make their own input, so no sample pictures have to be supplied.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include <turbojpeg.h>

#include "imaging/Picture.h"
#include "imaging/Png.h"
#include "tests/imaging/PngFixtures.h"
#include "tests/support/TestWorld.h"

using namespace imaging;

namespace {

// The seed fixes the contents, so a failing pixel turns up again on the next run. The loop fills
// the whole buffer, so bytes that merely pad a row, where there are some, are noise too.
BitmapPtr RandomBitmap(uint32_t w, uint32_t h, uint32_t seed) {
    BitmapPtr b = MakeBitmap(w, h, 24, true);
    std::mt19937 random(seed);
    for (uint8_t& v : b->m_pixels) v = static_cast<uint8_t>(random());
    return b;
}

BitmapPtr UniformBitmap(uint32_t w, uint32_t h, uint8_t blue, uint8_t green, uint8_t red) {
    BitmapPtr b = MakeBitmap(w, h, 24, true);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            b->Row(y)[3 * x] = blue;
            b->Row(y)[3 * x + 1] = green;
            b->Row(y)[3 * x + 2] = red;
        }
    return b;
}

// The exact area average of the source under destination pixel (dx, dy), channel c.
double AreaAverage(const cBitmap& src, uint32_t W, uint32_t H, uint32_t dx, uint32_t dy, unsigned c) {
    // Maps the destination pixel back to a span of source coordinates. Shrinking 5 pixels to 2,
    // destination pixel 1 covers 2.5 to 5, so the loop starts at source pixel 2 and counts only
    // half of it.
    const double sx0 = double(dx) * src.m_width / W, sx1 = double(dx + 1) * src.m_width / W;
    const double sy0 = double(dy) * src.m_height / H, sy1 = double(dy + 1) * src.m_height / H;
    double sum = 0;
    for (uint32_t y = uint32_t(sy0); y < src.m_height && y < sy1; ++y)
        for (uint32_t x = uint32_t(sx0); x < src.m_width && x < sx1; ++x) {
            // The overlap of the source cell from x to x + 1 with the span; times the overlap in y
            // it is the covered area, which is the weight of this sample.
            const double ox = std::min<double>(x + 1, sx1) - std::max<double>(x, sx0);
            const double oy = std::min<double>(y + 1, sy1) - std::max<double>(y, sy0);
            if (ox > 0 && oy > 0) sum += src.Row(y)[3 * x + c] * ox * oy;
        }
    // Dividing by the span's area turns the sum into an average. This holds for growing too, where
    // a span is narrower than a source pixel: 2 pixels to 5 gives spans 0.4 wide.
    return sum / ((sx1 - sx0) * (sy1 - sy0));
}

// The scale factors come from the size of out itself, so a wrong output size has to be caught by
// the caller. A failed ASSERT leaves only this helper; the calling test carries on with its next
// case.
void ExpectAreaAverages(const cBitmap& src, const cBitmap& out) {
    for (uint32_t y = 0; y < out.m_height; ++y)
        for (uint32_t x = 0; x < out.m_width; ++x)
            for (unsigned c = 0; c < 3; ++c) {
                const double expected = AreaAverage(src, out.m_width, out.m_height, x, y, c);
                // Output samples are whole numbers, so one cut down rather than rounded may lie
                // almost 1 below the exact average; the extra 0.0001 leaves room for float error.
                ASSERT_NEAR(out.Row(y)[3 * x + c], expected, 1.0001) << "pixel " << x << "," << y;
            }
}

TEST(Picture, DibHeader) {
    const cDibHeader h = MakeDibHeader(5, 3);
    EXPECT_EQ(h.m_size, 40u);
    EXPECT_EQ(h.m_width, 5);
    EXPECT_EQ(h.m_height, 3);
    EXPECT_EQ(h.m_planes, 1);
    EXPECT_EQ(h.m_bitCount, 24);
    EXPECT_EQ(h.m_compression, 0u);
    // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, padded to 16, times 3
    // rows. Below, 4 pixels fill 12 bytes exactly and 1 pixel grows from 3 to 4.
    EXPECT_EQ(h.m_sizeImage, 16u * 3);
    EXPECT_EQ(h.m_xPelsPerMeter | h.m_yPelsPerMeter, 0);
    EXPECT_EQ(h.m_clrUsed | h.m_clrImportant, 0u);
    EXPECT_EQ(DibStride24(4), 12u);
    EXPECT_EQ(DibStride24(1), 4u);
}

// Each cell has a share for the pixel it starts in and one for the pixel after. A second value of
// 0 means the cell lies wholly inside one pixel, and -1 that it ends exactly on a boundary.
// Normalized shares add up to 1 per destination pixel: for 5 to 2 a whole cell counts 1 / 2.5 =
// 0.4 and the split one 0.2 on each side, so 0.4 + 0.4 + 0.2 = 1.
TEST(Picture, AxisWeights) {
    struct {
        uint32_t count, other;
        bool normalize;
        std::vector<std::pair<float, float>> weights;
    } cases[] = {
        // Shrinking 5 source pixels to 2: the third is split 1:1, the fifth ends exactly.
        {5, 2, true, {{0.4f, 0}, {0.4f, 0}, {0.2f, 0.2f}, {0.4f, 0}, {0.4f, -1}}},
        // Growing 2 source pixels to 5: the third destination pixel straddles both halves.
        {5, 2, false, {{1, 0}, {1, 0}, {0.5f, 0.5f}, {1, 0}, {1, -1}}},
        {3, 3, true, {{1, -1}, {1, -1}, {1, -1}}},
        {3, 2, true, {{2.f / 3, 0}, {1.f / 3, 1.f / 3}, {2.f / 3, -1}}},
    };
    for (const auto& c : cases) {
        const std::vector<cAxisWeight> w = MakeAxisWeights(c.count, c.other, c.normalize);
        ASSERT_EQ(w.size(), c.weights.size());
        for (size_t i = 0; i < w.size(); ++i) {
            EXPECT_FLOAT_EQ(w[i].m_this, c.weights[i].first) << c.count << "/" << c.other << " cell " << i;
            EXPECT_FLOAT_EQ(w[i].m_next, c.weights[i].second) << c.count << "/" << c.other << " cell " << i;
        }
    }
}

// The cases include factors that are not whole, an axis that keeps its size (9 to 9), and a width
// of 9999, one below the size the scaler refuses.
TEST(Picture, ShrinkAveragesTheAreaUnderEachPixel) {
    struct {
        uint32_t w, h, W, H;
    } cases[] = {{144, 80, 68, 38}, {160, 120, 50, 38}, {7, 5, 3, 2}, {9, 9, 9, 4}, {9999, 2, 3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " to " + std::to_string(c.W) + "x" +
                     std::to_string(c.H));
        const BitmapPtr src = RandomBitmap(c.w, c.h, c.w + c.h);
        const BitmapPtr out = ScaleBitmap(*src, static_cast<int>(c.W), static_cast<int>(c.H));
        ASSERT_TRUE(out);
        EXPECT_EQ(out->m_width, c.W);
        EXPECT_EQ(out->m_height, c.H);
        EXPECT_EQ(out->m_bitsPerPixel, 24);
        EXPECT_FALSE(out->m_topDown);
        ExpectAreaAverages(*src, *out);
    }
}

// A uniform colour stays that colour, or one step lower where the float sum falls just short;
// and no row or column is left unwritten.
TEST(Picture, ShrinkKeepsUniformColour) {
    // Neither size divides 160 by 120 evenly (160 / 50 is 3.2), so pixels are built from
    // fractional weights, where rounding can show.
    for (const auto& size : {std::pair{68, 38}, std::pair{50, 38}}) {
        const BitmapPtr src = UniformBitmap(160, 120, 200, 101, 3);
        const BitmapPtr out = ScaleBitmap(*src, size.first, size.second);
        ASSERT_TRUE(out);
        for (uint32_t y = 0; y < out->m_height; ++y)
            for (uint32_t x = 0; x < out->m_width; ++x) {
                const uint8_t* p = out->Row(y) + 3 * x;
                EXPECT_TRUE((p[0] == 200 || p[0] == 199) && (p[1] == 101 || p[1] == 100) &&
                            (p[2] == 3 || p[2] == 2))
                    << x << "," << y << ": " << int{p[0]} << " " << int{p[1]} << " " << int{p[2]};
            }
    }
}

// When both axes double, each destination pixel lies inside a single source pixel, so the result
// must match exactly: columns 6 and 7 both repeat source column 3. With other factors some pixels
// straddle a boundary and need the blended average.
TEST(Picture, GrowByTwoMakesBlocksAndOtherFactorsBlend) {
    const BitmapPtr src = RandomBitmap(50, 38, 5);
    const BitmapPtr out = ScaleBitmap(*src, 100, 76);
    ASSERT_TRUE(out);
    for (uint32_t y = 0; y < 76; ++y)
        for (uint32_t x = 0; x < 100; ++x)
            for (unsigned c = 0; c < 3; ++c)
                ASSERT_EQ(out->Row(y)[3 * x + c], src->Row(y / 2)[3 * (x / 2) + c]) << x << "," << y;

    // From 3 to 7, destination pixel 2 covers 6/7 to 9/7 of the source, so it takes one third of
    // source pixel 0 and two thirds of pixel 1. The 5x4 case grows in height only.
    struct {
        uint32_t w, h, W, H;
    } cases[] = {{3, 3, 7, 5}, {40, 30, 50, 38}, {5, 4, 5, 9}, {1, 1, 4, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " to " + std::to_string(c.W) + "x" +
                     std::to_string(c.H));
        const BitmapPtr s = RandomBitmap(c.w, c.h, c.W);
        const BitmapPtr o = ScaleBitmap(*s, static_cast<int>(c.W), static_cast<int>(c.H));
        ASSERT_TRUE(o);
        ExpectAreaAverages(*s, *o);
    }
}

TEST(Picture, SameSizeComesBackUnchanged) {
    const BitmapPtr src = RandomBitmap(13, 7, 1);
    const BitmapPtr out = ScaleBitmap(*src, 13, 7);
    ASSERT_TRUE(out);
    // Compares the 39 sample bytes of each row through Row, so padding and the order in which rows
    // are stored do not matter.
    for (uint32_t y = 0; y < 7; ++y) EXPECT_EQ(std::memcmp(out->Row(y), src->Row(y), 13 * 3), 0);
}

TEST(Picture, ScalerRefusals) {
    const BitmapPtr src = RandomBitmap(100, 50, 1);
    EXPECT_FALSE(ScaleBitmap(*src, 80, 60)) << "one axis shrinks, the other grows";
    EXPECT_FALSE(ScaleBitmap(*src, 120, 40));
    EXPECT_FALSE(ScaleBitmap(*src, 0, 50));
    // Cut to 16 bits, 65536 becomes 0, which is refused like the zero width above. By the same
    // rule 65536 + 50 below is taken as 50 and succeeds.
    EXPECT_FALSE(ScaleBitmap(*src, 100, 65536)) << "sizes are taken as 16 bits";
    EXPECT_FALSE(ScaleBitmap(*src, 10000, 50));
    EXPECT_FALSE(ScaleBitmap(*RandomBitmap(10000, 2, 1), 20, 1)) << "axes of 10000 pixels are refused";
    EXPECT_FALSE(ScaleBitmap(*RandomBitmap(2, 10000, 1), 1, 20));
    const BitmapPtr scaled = ScaleBitmap(*src, 65536 + 50, 25);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->m_width, 50u);

    // With one byte missing, the buffer no longer holds what the width and height promise, and the
    // scaler has to notice this.
    cBitmap broken = *src;
    broken.m_pixels.resize(broken.m_pixels.size() - 1);
    EXPECT_FALSE(ScaleBitmap(broken, 50, 25));
}

// Palette and 32-bit bitmaps are read through their palette and without alpha, as the decoder
// makes them.
TEST(Picture, ScalesDecodedPictures) {
    // Palette, RGB with alpha, and grey. Type 6 needs at least 8 bits a sample; the other two use
    // 4, so two pixels share a byte.
    for (int type : {3, 6, 0}) {
        const imagingtest::cPicture p = imagingtest::MakePicture(144, 80, type, type == 6 ? 8 : 4, 9);
        const imagingtest::Bytes file = imagingtest::EncodePng(p);
        cPngDecoder png;
        PNG_Init(png);
        ASSERT_TRUE(PNG_LoadMemory(png, file.data(), file.size()) && PNG_Decode(png));
        const BitmapPtr bitmap = PNG_CreateBitmap(png);
        // The decoder is freed before the bitmap is used, so the bitmap must not depend on the
        // decoder's memory.
        PNG_Free(png);
        ASSERT_TRUE(bitmap);
        // Scaling to the same size leaves only the conversion to 24 bits, so every pixel can be
        // compared exactly with ReadRowRgba. The indices cross over because Row holds blue first
        // and the RGBA row red first.
        const BitmapPtr same = ScaleBitmap(*bitmap, 144, 80);
        ASSERT_TRUE(same);
        std::vector<uint8_t> rgba(144 * 4);
        for (uint32_t y = 0; y < 80; ++y) {
            ReadRowRgba(*bitmap, y, rgba.data());
            for (uint32_t x = 0; x < 144; ++x) {
                const uint8_t* q = same->Row(y) + 3 * x;
                ASSERT_TRUE(q[2] == rgba[4 * x] && q[1] == rgba[4 * x + 1] && q[0] == rgba[4 * x + 2])
                    << "type " << type << " pixel " << x << "," << y;
            }
        }
        EXPECT_TRUE(ScaleBitmap(*bitmap, 68, 38));
    }
}

// Red rises from left to right and green from top to bottom, smooth ramps that lossy compression
// hardly changes. Both sides must be at least 2, since the ramps divide by w - 1 and h - 1.
std::vector<unsigned char> MakeJpeg(int w, int h) {
    std::vector<unsigned char> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &rgb[(size_t(y) * w + x) * 3];
            p[0] = static_cast<unsigned char>(x * 255 / (w - 1));
            p[1] = static_cast<unsigned char>(y * 255 / (h - 1));
            p[2] = 128;
        }
    tjhandle tj = tjInitCompress();
    // A null pointer makes TurboJPEG allocate the output itself, so the bytes are copied out
    // before tjFree releases them.
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &jpeg, &size, TJSAMP_444, 95, 0), 0);
    std::vector<unsigned char> out(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(tj);
    return out;
}

TEST(Picture, LoadsJpegFiles) {
    testsupport::TestWorld world;
    const std::vector<unsigned char> jpeg = MakeJpeg(64, 48);
    const auto path = world.Root() / "M4V00001.THM";
    testsupport::TestWorld::WriteFile(path, std::string(jpeg.begin(), jpeg.end()));
    const BitmapPtr b = LoadPictureFile(path.c_str());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->m_width, 64u);
    EXPECT_EQ(b->m_height, 48u);
    EXPECT_EQ(b->m_bitsPerPixel, 24);
    // Steps of 7 and 9 sample different places within the 8x8 JPEG blocks. The tolerance of 6
    // covers compression loss; at x = 9 the expected red is 9 * 255 / 63 = 36.
    for (uint32_t y = 0; y < 48; y += 7)
        for (uint32_t x = 0; x < 64; x += 9) {
            const uint8_t* p = b->Row(y) + 3 * x;  // B, G, R
            EXPECT_NEAR(p[2], x * 255 / 63, 6) << x << "," << y;
            EXPECT_NEAR(p[1], y * 255 / 47, 6) << x << "," << y;
            EXPECT_NEAR(p[0], 128, 6) << x << "," << y;
        }
    const BitmapPtr thumb = ScaleBitmap(*b, 50, 38);
    ASSERT_TRUE(thumb);

    // A cut-off JPEG still shows (the decoder fills in the rest); other files give nothing.
    const auto cut = world.Root() / "cut.thm";
    // Half the bytes still include the header, so the size is known, but the lower rows are not
    // real data; hence only the width is checked.
    testsupport::TestWorld::WriteFile(cut, std::string(jpeg.begin(), jpeg.begin() + jpeg.size() / 2));
    const BitmapPtr partial = LoadPictureFile(cut.c_str());
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->m_width, 64u);

    testsupport::TestWorld::WriteFile(world.Root() / "not.thm", "not a picture at all");
    testsupport::TestWorld::WriteFile(world.Root() / "empty.thm", "");
    EXPECT_FALSE(LoadPictureFile((world.Root() / "not.thm").c_str()));
    EXPECT_FALSE(LoadPictureFile((world.Root() / "empty.thm").c_str()));
    EXPECT_FALSE(LoadPictureFile((world.Root() / "missing.thm").c_str()));
    // A directory exists and has a valid path but cannot be read as a file, so it must give
    // nothing, just like a missing file.
    EXPECT_FALSE(LoadPictureFile(world.Root().c_str()));
    EXPECT_FALSE(LoadPictureFile(nullptr));
}

}  // namespace
