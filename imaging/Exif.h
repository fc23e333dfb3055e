// The orientation a camera recorded in a JPEG's EXIF block: how the stored rows must be turned
// to stand upright. Read from outside bytes: every offset is checked against the block.
#pragma once

#include <cstddef>
#include <cstdint>

namespace imaging {

// 1 (as stored) to 8, as the EXIF Orientation tag numbers them; 1 when the file has no EXIF
// block, no Orientation tag, or a damaged or out-of-range one.
int JpegOrientation(const uint8_t* jpeg, size_t size);

// The same from a TIFF-structured EXIF block itself (from its "II"/"MM" byte-order mark on).
int TiffOrientation(const uint8_t* tiff, size_t size);

}  // namespace imaging
