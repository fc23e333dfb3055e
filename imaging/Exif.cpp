#include "imaging/Exif.h"

namespace imaging {
namespace {

// A JPEG's EXIF block comes first among its headers; a file whose headers run past this before
// any image data is not one a camera wrote, and is read no further.
constexpr size_t kMaxMarkersScanned = 64;
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;

uint16_t Read16(const uint8_t* p, bool bigEndian) {
    return bigEndian ? static_cast<uint16_t>(p[0] << 8 | p[1]) : static_cast<uint16_t>(p[1] << 8 | p[0]);
}

uint32_t Read32(const uint8_t* p, bool bigEndian) {
    return bigEndian ? uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]
                     : uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

}  // namespace

int TiffOrientation(const uint8_t* tiff, size_t size) {
    if (!tiff || size < 8) return 1;
    bool bigEndian;
    if (tiff[0] == 'I' && tiff[1] == 'I')
        bigEndian = false;
    else if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else
        return 1;
    if (Read16(tiff + 2, bigEndian) != 42) return 1;
    // Only the first directory (the main picture's) is read: no chain is followed, so a loop of
    // offsets cannot keep the reader going.
    const uint64_t ifd = Read32(tiff + 4, bigEndian);
    if (ifd > size || size - ifd < 2) return 1;
    const uint16_t count = Read16(tiff + ifd, bigEndian);
    for (uint64_t i = 0; i < count; ++i) {
        const uint64_t entry = ifd + 2 + 12 * i;
        if (entry > size || size - entry < 12) return 1;
        const uint8_t* e = tiff + entry;
        if (Read16(e, bigEndian) != kOrientationTag) continue;
        if (Read16(e + 2, bigEndian) != kTypeShort || Read32(e + 4, bigEndian) != 1) return 1;
        // A single SHORT sits at the start of the value field, in the file's byte order.
        const uint16_t value = Read16(e + 8, bigEndian);
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

int JpegOrientation(const uint8_t* jpeg, size_t size) {
    if (!jpeg || size < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return 1;
    size_t pos = 2;
    for (size_t markers = 0; markers < kMaxMarkersScanned; ++markers) {
        if (size - pos < 4 || jpeg[pos] != 0xFF) return 1;
        const uint8_t marker = jpeg[pos + 1];
        // Start of scan or of a frame: the headers that could hold EXIF are behind us.
        if (marker == 0xDA ||
            (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC))
            return 1;
        if (marker == 0xFF) {  // fill byte
            ++pos;
            continue;
        }
        const size_t length = static_cast<size_t>(jpeg[pos + 2]) << 8 | jpeg[pos + 3];
        if (length < 2 || length > size - pos - 2) return 1;
        const uint8_t* body = jpeg + pos + 4;
        const size_t bodySize = length - 2;
        static constexpr uint8_t kExifId[6] = {'E', 'x', 'i', 'f', 0, 0};
        if (marker == 0xE1 && bodySize >= 6) {
            bool exif = true;
            for (size_t i = 0; i < 6; ++i) exif = exif && body[i] == kExifId[i];
            if (exif) return TiffOrientation(body + 6, bodySize - 6);
        }
        pos += 2 + length;
    }
    return 1;
}

}  // namespace imaging
