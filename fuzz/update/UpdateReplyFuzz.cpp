// Reads an update reply (status line, headers, plist body) from arbitrary bytes, delivered in
// blocks of varying size as a socket would: nothing may crash, and the body never exceeds the
// announced length or the limit.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "update/UpdateCheck.h"

using namespace update;

namespace {

class cMemorySource : public iReplySource {
public:
    cMemorySource(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    std::ptrdiff_t Read(char* buffer, size_t capacity) override {
        if (m_pos == m_size) return 0;
        // The first byte picks the block size, so the fuzzer also explores how lines and the
        // body are split across reads.
        size_t block = m_size > 0 ? 1 + m_data[0] % 61 : 1;
        size_t n = std::min({block, capacity, m_size - m_pos});
        std::memcpy(buffer, m_data + m_pos, n);
        m_pos += n;
        return static_cast<std::ptrdiff_t>(n);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cMemorySource source(data, size);
    cReplyBody body = ReadReply(source);
    if (body.bytes.size() > kMaxReplyBody || body.bytes.size() > size) std::abort();
    if (body.present) {
        cReplyInfo info = EvaluateReplyBody(body.bytes);
        IsSafePageUrl(info.pageUrl);
    }
    // The whole input as a body too, so that the plist walk is explored without headers.
    EvaluateReplyBody(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
