// Photos fitted from arbitrary bytes: the EXIF orientation of a JPEG, the TIFF block itself, and
// the whole fitting (decode, shrink, turn, encode) into a small box so that a run stays quick.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/Exif.h"
#include "imaging/PhotoFit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    imaging::JpegOrientation(data, size);
    imaging::TiffOrientation(data, size);
    imaging::cFitOptions options;
    options.box = {16, 16};
    imaging::FitWorkingBytes(data, size, options);
    std::vector<uint8_t> jpeg;
    imaging::FitPicture(data, size, options, jpeg);
    return 0;
}
