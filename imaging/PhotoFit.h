// Photos made to fit a screen: a JPEG or PNG picture decoded, turned upright by its EXIF
// orientation, shrunk by area averaging to fit a box with its shape kept, and written again as a
// baseline JPEG. Pictures that already fit are left to the caller to take as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace imaging {

struct cPixelSize {
    uint32_t width = 0;
    uint32_t height = 0;
    bool operator==(const cPixelSize&) const = default;
};

// The largest size of the same shape (rounded, at least 1 x 1) within box; the size itself when
// it already fits.
cPixelSize FitWithin(cPixelSize size, cPixelSize box);

enum class eFitResult {
    kFitted,        // jpeg holds the fitted picture
    kAlreadyFits,   // upright, the picture is no larger than the box: nothing to do
    kNotDecodable,  // not a JPEG or PNG this decoder reads, damaged, or too large to hold
};

struct cFitOptions {
    cPixelSize box{1440, 816};
    int quality = 90;
};

// Fits the picture held in data (JPEG or PNG, told by its first bytes). PNG pictures with
// transparency are laid over white. Thread-safe: each call has its own decoder.
eFitResult FitPicture(const uint8_t* data, size_t size, const cFitOptions& options,
                      std::vector<uint8_t>& jpeg);

// About how many bytes fitting the picture takes besides its own bytes (the decoded pixels, a
// progressive file's coefficients, a PNG's inflated rows and bitmap), read from its header
// alone; 0 when it needs no fitting or cannot be decoded. For callers that fit many at once and
// keep their sum within a budget.
uint64_t FitWorkingBytes(const uint8_t* data, size_t size, const cFitOptions& options);

// A picture upright: rgb (width x height, 3 bytes a pixel, top-down) turned as EXIF orientation
// 1-8 says; width and height become the upright ones.
std::vector<uint8_t> Orient(const std::vector<uint8_t>& rgb, uint32_t& width, uint32_t& height,
                            int orientation);

}  // namespace imaging
