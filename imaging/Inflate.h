// Decompression of zlib (RFC 1950) and raw deflate (RFC 1951) streams into a buffer of known size,
// as PNG image data needs it. Whatever the input holds, nothing is read outside the input or
// written outside the output.
#pragma once

#include <cstddef>
#include <cstdint>

namespace imaging {

enum class eInflateStatus {
    kDone,       // the final block ended inside the input
    kTruncated,  // the input ended before the final block did
    kOverflow,   // the stream holds more data than the output can take
    kBadData,    // the stream breaks the format (bad block type, code set, symbol or distance)
};

// The output past m_written is scratch: the decoder may have stored there (never past the output's
// end), so it holds nothing a caller can use.
struct cInflateResult {
    eInflateStatus m_status = eInflateStatus::kBadData;
    size_t m_written = 0;  // bytes of output, however the stream ended: all of them from the input's own bits
};

// Raw deflate blocks: stored, fixed Huffman and dynamic Huffman.
cInflateResult Inflate(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);

// The same decoder with every symbol checked against the ends of the input and the output, which
// Inflate does only near those ends. Its result is Inflate's on any input; the tests and the fuzz
// target compare the two.
cInflateResult InflateChecked(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);

// A zlib stream: compression method 8, a window of at most 32 KiB, no preset dictionary, the header
// check bits correct. The Adler-32 value after the data is not compared: pictures whose checksum was
// damaged still show.
cInflateResult ZlibInflate(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize);

}  // namespace imaging
