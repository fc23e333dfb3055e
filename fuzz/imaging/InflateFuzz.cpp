// Inflate on arbitrary bytes, as a zlib stream and as raw deflate, into an output whose size the
// first input byte picks (so that overflow is reached as well as truncation).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/Inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t outSize = data[0] < 128 ? size_t{data[0]} * 64 : size_t{1} << 16;
    std::vector<uint8_t> out(outSize);
    imaging::ZlibInflate(data + 1, size - 1, out.data(), out.size());
    imaging::Inflate(data + 1, size - 1, out.data(), out.size());
    return 0;
}
