// Inflate on arbitrary bytes, as a zlib stream and as raw deflate, into an output whose size the
// first input byte picks (so that overflow is reached as well as truncation). The decoder with its
// fast loop must give what the checked one gives, to the byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imaging/Inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t outSize = data[0] < 128 ? size_t{data[0]} * 64 : size_t{1} << 16;
    std::vector<uint8_t> out(outSize), checked(outSize);
    imaging::ZlibInflate(data + 1, size - 1, out.data(), out.size());
    const imaging::cInflateResult fast = imaging::Inflate(data + 1, size - 1, out.data(), out.size());
    const imaging::cInflateResult slow =
        imaging::InflateChecked(data + 1, size - 1, checked.data(), checked.size());
    if (fast.m_status != slow.m_status || fast.m_written != slow.m_written ||
        (fast.m_written != 0 && std::memcmp(out.data(), checked.data(), fast.m_written) != 0))
        std::abort();
    return 0;
}
