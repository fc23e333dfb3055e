// Photos fitted to a box: the EXIF orientation reader, the area-averaging shrinker, and whole
// pictures made with TurboJPEG and libpng, fitted and decoded again.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/AreaScale.h"
#include "imaging/Exif.h"
#include "imaging/PhotoFit.h"
#include "tests/imaging/PngFixtures.h"

using namespace imaging;
using imagingtest::Bytes;

namespace {

// A TIFF block holding the first directory's entries as given: tag, type, count, value.
struct cEntry {
    uint16_t tag, type;
    uint32_t count, value;
};
Bytes Tiff(const std::vector<cEntry>& entries, bool bigEndian = false, uint32_t ifdOffset = 8) {
    Bytes b;
    auto put16 = [&](uint16_t v) {
        b.push_back(bigEndian ? uint8_t(v >> 8) : uint8_t(v));
        b.push_back(bigEndian ? uint8_t(v) : uint8_t(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        if (bigEndian) {
            put16(uint16_t(v >> 16));
            put16(uint16_t(v));
        } else {
            put16(uint16_t(v));
            put16(uint16_t(v >> 16));
        }
    };
    b.push_back(bigEndian ? 'M' : 'I');
    b.push_back(bigEndian ? 'M' : 'I');
    put16(42);
    put32(ifdOffset);
    put16(static_cast<uint16_t>(entries.size()));
    for (const cEntry& e : entries) {
        put16(e.tag);
        put16(e.type);
        put32(e.count);
        // A SHORT sits at the start of the value field.
        if (e.type == 3) {
            put16(static_cast<uint16_t>(e.value));
            put16(0);
        } else
            put32(e.value);
    }
    put32(0);
    return b;
}

// The JPEG with an APP1 EXIF segment holding tiff put right after its start marker.
Bytes WithExif(const Bytes& jpeg, const Bytes& tiff) {
    const size_t length = 8 + tiff.size();  // the length field, "Exif\0\0" and the block
    Bytes out;
    out.reserve(jpeg.size() + length + 2);
    for (int b : {0xFF, 0xD8, 0xFF, 0xE1}) out.push_back(uint8_t(b));
    out.push_back(uint8_t(length >> 8));
    out.push_back(uint8_t(length));
    for (char b : {'E', 'x', 'i', 'f', '\0', '\0'}) out.push_back(uint8_t(b));
    for (uint8_t b : tiff) out.push_back(b);
    for (size_t i = 2; i < jpeg.size(); ++i) out.push_back(jpeg[i]);
    return out;
}

Bytes EncodeJpeg(const std::vector<uint8_t>& rgb, uint32_t width, uint32_t height, int quality = 95,
                 int flags = 0) {
    tjhandle handle = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(handle, rgb.data(), int(width), 0, int(height), TJPF_RGB, &buffer, &size,
                          TJSAMP_444, quality, flags),
              0);
    Bytes out(buffer, buffer + size);
    tjFree(buffer);
    tjDestroy(handle);
    return out;
}

struct cDecoded {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
    bool progressive = false;
    const uint8_t* At(uint32_t x, uint32_t y) const { return &rgb[(size_t{y} * width + x) * 3]; }
};
cDecoded DecodeJpeg(const Bytes& jpeg) {
    cDecoded d;
    tjhandle handle = tjInitDecompress();
    int w = 0, h = 0, sub = 0, cs = 0;
    EXPECT_EQ(tjDecompressHeader3(handle, jpeg.data(), jpeg.size(), &w, &h, &sub, &cs), 0);
    d.width = uint32_t(w);
    d.height = uint32_t(h);
    d.rgb.resize(size_t(w) * h * 3);
    EXPECT_EQ(tjDecompress2(handle, jpeg.data(), jpeg.size(), d.rgb.data(), w, 0, h, TJPF_RGB, 0), 0);
    tjDestroy(handle);
    // A progressive frame starts with SOF2.
    for (size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2) d.progressive = true;
    return d;
}

// The upright picture of the orientation tests: four quadrants of their own colour.
constexpr uint8_t kQuadrant[4][3] = {{230, 20, 20}, {20, 200, 20}, {20, 20, 230}, {240, 240, 240}};
int QuadrantOf(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    return (y * 2 >= h ? 2 : 0) + (x * 2 >= w ? 1 : 0);
}

// The stored pixels a camera writes for the upright picture (w x h) under each orientation, by
// the EXIF meaning of the tag: where the stored 0th row and 0th column show.
std::vector<uint8_t> StoredFor(int orientation, uint32_t w, uint32_t h, uint32_t& sw, uint32_t& sh) {
    const bool quarter = orientation >= 5;
    sw = quarter ? h : w;
    sh = quarter ? w : h;
    std::vector<uint8_t> rgb(size_t{sw} * sh * 3);
    for (uint32_t sy = 0; sy < sh; ++sy)
        for (uint32_t sx = 0; sx < sw; ++sx) {
            uint32_t x = 0, y = 0;
            switch (orientation) {
                case 1:
                    x = sx, y = sy;
                    break;  // row 0 top, column 0 left
                case 2:
                    x = w - 1 - sx, y = sy;
                    break;  // top, right
                case 3:
                    x = w - 1 - sx, y = h - 1 - sy;
                    break;  // bottom, right
                case 4:
                    x = sx, y = h - 1 - sy;
                    break;  // bottom, left
                case 5:
                    x = sy, y = sx;
                    break;  // left, top
                case 6:
                    x = w - 1 - sy, y = sx;
                    break;  // right, top
                case 7:
                    x = w - 1 - sy, y = h - 1 - sx;
                    break;  // right, bottom
                case 8:
                    x = sy, y = h - 1 - sx;
                    break;  // left, bottom
            }
            const uint8_t* c = kQuadrant[QuadrantOf(x, y, w, h)];
            std::copy(c, c + 3, &rgb[(size_t{sy} * sw + sx) * 3]);
        }
    return rgb;
}

bool Near(const uint8_t* got, const uint8_t* want, int tolerance) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(got[c]) - int(want[c])) > tolerance) return false;
    return true;
}

// A photo-like picture: smooth gradients with noise, so that the coder has real work.
std::vector<uint8_t> Gradient(uint32_t w, uint32_t h) {
    std::vector<uint8_t> rgb(size_t{w} * h * 3);
    uint32_t seed = 7;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            seed = seed * 1103515245 + 12345;
            const int noise = int(seed >> 28) - 8;
            uint8_t* p = &rgb[(size_t{y} * w + x) * 3];
            p[0] = uint8_t(std::clamp(int(x * 255 / w) + noise, 0, 255));
            p[1] = uint8_t(std::clamp(int(y * 255 / h) + noise, 0, 255));
            p[2] = uint8_t(std::clamp(128 + noise, 0, 255));
        }
    return rgb;
}

}  // namespace

TEST(ExifTest, ReadsTheOrientationAndRefusesWhatIsDamaged) {
    const std::vector<cEntry> six = {{0x010F, 2, 4, 0}, {0x0112, 3, 1, 6}};
    struct Case {
        const char* what;
        Bytes tiff;
        int want;
    } cases[] = {
        {"little-endian, after another tag", Tiff(six), 6},
        {"big-endian", Tiff({{0x0112, 3, 1, 8}}, true), 8},
        {"no orientation tag", Tiff({{0x010F, 2, 4, 0}}), 1},
        {"value out of range", Tiff({{0x0112, 3, 1, 9}}), 1},
        {"value 0", Tiff({{0x0112, 3, 1, 0}}), 1},
        {"wrong type", Tiff({{0x0112, 4, 1, 6}}), 1},
        {"two values", Tiff({{0x0112, 3, 2, 6}}), 1},
        {"directory beyond the block", Tiff(six, false, 4000), 1},
        {"directory offset at the very end", Tiff(six, false, 0xFFFFFFFF), 1},
        {"bad byte order mark",
         [] {
             Bytes b = Tiff({{0x0112, 3, 1, 6}});
             b[0] = 'X';
             return b;
         }(),
         1},
        {"bad magic",
         [] {
             Bytes b = Tiff({{0x0112, 3, 1, 6}});
             b[2] = 43;
             return b;
         }(),
         1},
        {"entries cut off",
         [&six] {
             Bytes b = Tiff(six);
             b.resize(b.size() - 10);
             return b;
         }(),
         1},
        {"a count of entries far beyond the block",
         [] {
             Bytes b = Tiff({{0x010F, 2, 4, 0}});
             b[8] = 0xFF;
             b[9] = 0xFF;
             return b;
         }(),
         1},
    };
    const Bytes jpeg = EncodeJpeg(std::vector<uint8_t>(8 * 8 * 3, 100), 8, 8);
    for (const Case& c : cases) {
        EXPECT_EQ(TiffOrientation(c.tiff.data(), c.tiff.size()), c.want) << c.what;
        const Bytes withExif = WithExif(jpeg, c.tiff);
        EXPECT_EQ(JpegOrientation(withExif.data(), withExif.size()), c.want) << c.what;
        // Every cut of the file reads without going past its end (checked under the sanitizers).
        for (size_t cut = 0; cut < withExif.size() && cut < 120; ++cut) JpegOrientation(withExif.data(), cut);
    }
    EXPECT_EQ(JpegOrientation(jpeg.data(), jpeg.size()), 1);  // no EXIF at all
    // A segment whose length runs past the file.
    Bytes longSegment = WithExif(jpeg, Tiff(six));
    longSegment[4] = 0xFF;
    EXPECT_EQ(JpegOrientation(longSegment.data(), longSegment.size()), 1);
}

TEST(AreaShrinkerTest, AveragesEachDestinationPixelsShareOfTheSource) {
    // 3 -> 2 across: the middle pixel is split half and half.
    cAreaShrinker across(3, 1, 2, 1, 1);
    const uint8_t row[3] = {0, 90, 180};
    across.AddRow(row);
    EXPECT_EQ(across.Result(), (std::vector<uint8_t>{30, 150}));

    // The same split down the rows.
    cAreaShrinker down(1, 3, 1, 2, 1);
    for (uint8_t v : row) down.AddRow(&v);
    EXPECT_EQ(down.Result(), (std::vector<uint8_t>{30, 150}));

    // A large, uneven reduction of one colour keeps it exactly: the shares add up to one.
    const uint32_t w = 6007, h = 4001;
    cAreaShrinker big(w, h, 1440, 959, 3);
    std::vector<uint8_t> line(size_t{w} * 3);
    for (size_t i = 0; i < line.size(); i += 3) line[i] = 200, line[i + 1] = 17, line[i + 2] = 255;
    for (uint32_t y = 0; y < h; ++y) big.AddRow(line.data());
    for (size_t i = 0; i < big.Result().size(); i += 3)
        ASSERT_EQ(std::vector<uint8_t>(big.Result().begin() + i, big.Result().begin() + i + 3),
                  (std::vector<uint8_t>{200, 17, 255}))
            << "pixel " << i / 3;

    // Growing is not shrinking.
    EXPECT_FALSE(cAreaShrinker(10, 10, 11, 10, 3).Valid());
    EXPECT_FALSE(cAreaShrinker(10, 10, 0, 10, 3).Valid());
}

TEST(PhotoFitTest, FitWithinKeepsTheShape) {
    const cPixelSize box{1440, 816};
    struct Case {
        cPixelSize in, want;
    } cases[] = {
        {{6000, 4000}, {1224, 816}}, {{4000, 6000}, {544, 816}}, {{3000, 1000}, {1440, 480}},
        {{1440, 816}, {1440, 816}},  {{800, 600}, {800, 600}},   {{100000, 10}, {1440, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(FitWithin(c.in, box), c.want) << c.in.width << "x" << c.in.height;
}

// Each orientation comes out upright, fitted, with its quadrants where they belong.
TEST(PhotoFitTest, TurnsEveryOrientationUpright) {
    const uint32_t w = 320, h = 160;  // upright
    cFitOptions options;
    options.box = {80, 80};
    for (int orientation = 1; orientation <= 8; ++orientation) {
        uint32_t sw = 0, sh = 0;
        const std::vector<uint8_t> stored = StoredFor(orientation, w, h, sw, sh);
        const Bytes file =
            WithExif(EncodeJpeg(stored, sw, sh), Tiff({{0x0112, 3, 1, uint32_t(orientation)}}));
        std::vector<uint8_t> out;
        ASSERT_EQ(FitPicture(file.data(), file.size(), options, out), eFitResult::kFitted) << orientation;
        const cDecoded d = DecodeJpeg(Bytes(out.begin(), out.end()));
        ASSERT_EQ(d.width, 80u) << orientation;
        ASSERT_EQ(d.height, 40u) << orientation;
        EXPECT_FALSE(d.progressive);
        for (int q = 0; q < 4; ++q) {
            const uint32_t x = (q & 1) ? 60 : 20, y = (q & 2) ? 30 : 10;
            EXPECT_TRUE(Near(d.At(x, y), kQuadrant[q], 24))
                << "orientation " << orientation << ", quadrant " << q << ": " << int(d.At(x, y)[0]) << ","
                << int(d.At(x, y)[1]) << "," << int(d.At(x, y)[2]);
        }
    }
}

TEST(PhotoFitTest, FitsLargePicturesAndLeavesTheRest) {
    cFitOptions options;  // 1440 x 816, quality 90
    std::vector<uint8_t> out;

    // A 24-megapixel camera picture: decoded at a reduced scale, then averaged to the box.
    const std::vector<uint8_t> big = Gradient(6000, 4000);
    const Bytes jpeg = EncodeJpeg(big, 6000, 4000, 92);
    ASSERT_EQ(FitPicture(jpeg.data(), jpeg.size(), options, out), eFitResult::kFitted);
    cDecoded d = DecodeJpeg(Bytes(out.begin(), out.end()));
    EXPECT_EQ(d.width, 1224u);
    EXPECT_EQ(d.height, 816u);
    EXPECT_LT(out.size(), jpeg.size() / 4);
    // The gradient survives: left dark red, right bright red.
    EXPECT_LT(d.At(10, 400)[0], 30);
    EXPECT_GT(d.At(1210, 400)[0], 220);

    // A PNG with transparency: laid over white.
    imagingtest::cPicture png;
    png.m_width = 2000;
    png.m_height = 3000;
    png.m_colourType = 6;
    png.m_rows.assign(size_t{2000} * 3000 * 4, 0);
    for (size_t i = 0; i < png.m_rows.size(); i += 4) png.m_rows[i + 2] = 255;      // clear blue
    for (size_t i = 0; i < png.m_rows.size() / 2; i += 4) png.m_rows[i + 3] = 255;  // top half opaque
    const Bytes pngFile = imagingtest::EncodePng(png);
    ASSERT_EQ(FitPicture(pngFile.data(), pngFile.size(), options, out), eFitResult::kFitted);
    d = DecodeJpeg(Bytes(out.begin(), out.end()));
    EXPECT_EQ(d.width, 544u);
    EXPECT_EQ(d.height, 816u);
    const uint8_t blue[3] = {0, 0, 255}, white[3] = {255, 255, 255};
    EXPECT_TRUE(Near(d.At(272, 100), blue, 12));
    EXPECT_TRUE(Near(d.At(272, 700), white, 12));

    // Small enough already, also once turned upright: nothing to do.
    const Bytes small = EncodeJpeg(Gradient(1440, 816), 1440, 816);
    EXPECT_EQ(FitPicture(small.data(), small.size(), options, out), eFitResult::kAlreadyFits);
    // 816 x 1000 stored, on its side (orientation 6): 1000 x 816 upright, which fits.
    const Bytes onSide = WithExif(EncodeJpeg(Gradient(816, 1000), 816, 1000), Tiff({{0x0112, 3, 1, 6}}));
    EXPECT_EQ(FitPicture(onSide.data(), onSide.size(), options, out), eFitResult::kAlreadyFits);
    // 1200 x 816 stored but turned a quarter: 816 x 1200 upright, too tall.
    const Bytes tall = WithExif(EncodeJpeg(Gradient(1200, 816), 1200, 816), Tiff({{0x0112, 3, 1, 8}}));
    ASSERT_EQ(FitPicture(tall.data(), tall.size(), options, out), eFitResult::kFitted);
    d = DecodeJpeg(Bytes(out.begin(), out.end()));
    EXPECT_EQ(d.width, 555u);
    EXPECT_EQ(d.height, 816u);
}

TEST(PhotoFitTest, DamagedPicturesAreNotDecoded) {
    cFitOptions options;
    options.box = {64, 64};
    std::vector<uint8_t> out;
    const Bytes jpeg = EncodeJpeg(Gradient(256, 256), 256, 256);
    const Bytes headerOnly(jpeg.begin(), jpeg.begin() + 200);
    Bytes scrambledHeader = jpeg;
    for (size_t i = 20; i < 200; ++i) scrambledHeader[i] = uint8_t(i * 37);
    const Bytes notAPicture = {'h', 'e', 'l', 'l', 'o'};
    Bytes pngBroken = imagingtest::EncodePng(imagingtest::MakePicture(300, 300, 2, 8, 1));
    pngBroken.resize(pngBroken.size() / 2);
    for (const Bytes* b :
         std::initializer_list<const Bytes*>{&headerOnly, &scrambledHeader, &notAPicture, &pngBroken}) {
        const eFitResult r = FitPicture(b->data(), b->size(), options, out);
        // A cut-off JPEG whose header holds may still give a picture (grey below); never a crash.
        EXPECT_TRUE(r == eFitResult::kNotDecodable || (b == &headerOnly && r == eFitResult::kFitted));
    }
    EXPECT_EQ(FitPicture(notAPicture.data(), notAPicture.size(), options, out), eFitResult::kNotDecodable);
    EXPECT_EQ(FitPicture(pngBroken.data(), pngBroken.size(), options, out), eFitResult::kNotDecodable);
    EXPECT_EQ(FitPicture(nullptr, 0, options, out), eFitResult::kNotDecodable);
}

// What the fitting of one picture holds, told from its header: nothing for a picture that is left
// as it is, more for a progressive file (its coefficients) than a baseline one of the same size.
// A progressive file is still fitted, into a baseline one.
TEST(PhotoFitTest, WorkingBytesFollowWhatTheDecoderHolds) {
    cFitOptions options;
    const std::vector<uint8_t> rgb = Gradient(3000, 2000);
    const Bytes baseline = EncodeJpeg(rgb, 3000, 2000, 90);
    const Bytes progressive = EncodeJpeg(rgb, 3000, 2000, 90, TJFLAG_PROGRESSIVE);
    const Bytes small = EncodeJpeg(Gradient(600, 400), 600, 400);
    const Bytes png = imagingtest::EncodePng(imagingtest::MakePicture(2000, 1000, 2, 8, 3));
    const uint64_t b = FitWorkingBytes(baseline.data(), baseline.size(), options);
    const uint64_t p = FitWorkingBytes(progressive.data(), progressive.size(), options);
    EXPECT_GE(b, uint64_t{1500} * 1000 * 3);  // decoded at 4/8
    EXPECT_GE(p, b + uint64_t{3000} * 2000 * 6);
    EXPECT_EQ(FitWorkingBytes(small.data(), small.size(), options), 0u);
    EXPECT_GE(FitWorkingBytes(png.data(), png.size(), options), uint64_t{2000} * 1000 * 7);
    const Bytes junk = {0xFF, 0xD8, 0xFF, 0x00, 0x01};
    EXPECT_EQ(FitWorkingBytes(junk.data(), junk.size(), options), 0u);

    std::vector<uint8_t> out;
    ASSERT_EQ(FitPicture(progressive.data(), progressive.size(), options, out), eFitResult::kFitted);
    const cDecoded d = DecodeJpeg(Bytes(out.begin(), out.end()));
    EXPECT_EQ(d.width, 1224u);
    EXPECT_FALSE(d.progressive);
}
