/*
 * Checks the deflate and zlib decoders against streams from three sources: zlib compressing seeded
 * samples, blocks written bit by bit, and damaged or random bytes. Deflate and Sample supply the
 * first, cBitWriter and cFixedBlockWriter the second, the latter also keeping the output its
 * stream must decode to. The fast and checked loops meet in ExpectSameAsChecked, which runs both
 * on one input and compares status, count and bytes. The generators are seeded with fixed numbers,
 * so a failing case comes back on the next run.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include <zlib.h>

#include "imaging/Inflate.h"
#include "tests/imaging/PngFixtures.h"

using namespace imaging;
using imagingtest::Bytes;

namespace {

// The sign of windowBits picks the format: positive gives a zlib stream, with a 2-byte header and
// a 4-byte Adler-32 at its end, negative gives bare deflate data. Failures are reported with
// EXPECT because ASSERT cannot be used in a function that returns a value.
Bytes Deflate(const Bytes& data, int level, int strategy, int windowBits) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, strategy), Z_OK);
    // deflateBound must come after deflateInit2, as it depends on the settings made there. It
    // bounds a single Z_FINISH call, which is why one deflate call is expected to reach
    // Z_STREAM_END.
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

Bytes Sample(int kind, size_t size) {
    // The seed is made from both arguments, so a kind and size name one fixed sample: kind 1 with
    // size 100 seeds with 8019. A longer sample is therefore not an extension of a shorter one.
    std::mt19937 random(static_cast<uint32_t>(kind * 7919 + size));
    Bytes d(size);
    const char* words[] = {"memory ", "stick ", "save ", "icon ", "sync ", "PSP ", "\n"};
    // The header has no increment: each case moves i on by at least one byte, and the inner loops
    // stop at size, so the last word or run may be cut short.
    for (size_t i = 0; i < size;) {
        switch (kind) {
            case 0:
                d[i++] = static_cast<uint8_t>(random());
                break;  // incompressible
            case 1:     // text
                for (const char* w = words[random() % 7]; *w && i < size; ++w)
                    d[i++] = static_cast<uint8_t>(*w);
                break;
            default: {  // long runs and short periods: overlapping matches of every distance below 8
                const uint8_t v = static_cast<uint8_t>(random());
                // Position j holds v at the start of each period and j % period elsewhere: period
                // 3 with v = 200 gives 200, 1, 2, 200, 1, 2. Period 1 is a plain run of v.
                const size_t run = 1 + random() % 300, period = 1 + random() % 9;
                for (size_t j = 0; j < run && i < size; ++j, ++i)
                    d[i] = j % period == 0 ? v : static_cast<uint8_t>(j % period);
            }
        }
    }
    return d;
}

// Size 70000 is more than the 32768-byte window and more than the 65535 bytes one stored block can
// hold, so level 0 has to use several blocks. Window 9 limits distances to 512 bytes.
TEST(Inflate, DecodesWhatZlibCompresses) {
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    for (int kind = 0; kind < 3; ++kind)
        for (size_t size : {size_t{0}, size_t{1}, size_t{70000}})
            for (int level : {0, 1, 6, 9})
                for (int strategy : strategies)
                    for (int windowBits : {9, 15}) {
                        SCOPED_TRACE("kind " + std::to_string(kind) + " size " + std::to_string(size) +
                                     " level " + std::to_string(level) + " strategy " +
                                     std::to_string(strategy) + " window " + std::to_string(windowBits));
                        const Bytes data = Sample(kind, size);
                        const Bytes zlib = Deflate(data, level, strategy, windowBits);
                        // The spare byte lets the zlib decode finish with room left, and keeps the
                        // buffer non-empty for size 0. The raw decode below is told the exact size
                        // instead, so it must finish with the output just full.
                        Bytes out(size + 1);
                        cInflateResult r = ZlibInflate(zlib.data(), zlib.size(), out.data(), out.size());
                        ASSERT_EQ(r.m_status, eInflateStatus::kDone);
                        ASSERT_EQ(r.m_written, size);
                        ASSERT_TRUE(std::equal(data.begin(), data.end(), out.begin()));

                        const Bytes raw = Deflate(data, level, strategy, -windowBits);
                        r = Inflate(raw.data(), raw.size(), out.data(), size);
                        ASSERT_EQ(r.m_status, eInflateStatus::kDone);
                        ASSERT_EQ(r.m_written, size);
                        if (size > 0) {
                            // One byte too little must give kOverflow and not kDone. For size 1
                            // this means no room at all.
                            r = Inflate(raw.data(), raw.size(), out.data(), size - 1);
                            ASSERT_EQ(r.m_status, eInflateStatus::kOverflow);
                            ASSERT_LE(r.m_written, size - 1);
                        }
                    }
}

TEST(Inflate, EveryCutOfTheStreamIsTruncated) {
    for (int kind = 0; kind < 3; ++kind) {
        const Bytes data = Sample(kind, 3000);
        const Bytes raw = Deflate(data, 6, kind == 0 ? Z_FIXED : Z_DEFAULT_STRATEGY, -15);
        Bytes out(data.size());
        // n stops one byte short of the whole stream. The last byte still carries part of the
        // final block, so even the longest cut has to report kTruncated.
        for (size_t n = 0; n < raw.size(); ++n) {
            const cInflateResult r = Inflate(raw.data(), n, out.data(), out.size());
            ASSERT_EQ(r.m_status, eInflateStatus::kTruncated) << "kind " << kind << " cut at " << n;
            // m_written counts good output on failure too, so the bytes before the cut can be
            // compared with the sample.
            ASSERT_TRUE(
                std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(r.m_written), data.begin()))
                << "what came out before the cut must be right";
        }
    }
}

// Deflate streams written bit by bit: Huffman codes go most significant bit first, everything
// else least significant bit first.
class cBitWriter {
public:
    // Writes the low n bits of value, lowest first: Bits(6, 3) puts out 0, 1, 1, where Code(6, 3)
    // puts out 1, 1, 0. Both return the writer so that fields can be chained in stream order.
    cBitWriter& Bits(uint32_t value, unsigned n) {
        for (unsigned i = 0; i < n; ++i) Bit((value >> i) & 1);
        return *this;
    }
    cBitWriter& Code(uint32_t code, unsigned n) {
        // Testing i before the decrement lets the unsigned counter end at bit 0 without wrapping,
        // and makes n = 0 write nothing.
        for (unsigned i = n; i-- > 0;) Bit((code >> i) & 1);
        return *this;
    }
    // Gives a copy of the bytes so far. Unused high bits of the last byte are zero, because Bit
    // starts each byte at 0.
    Bytes Done() const { return m_bytes; }

private:
    // b must be 0 or 1. m_used counts bits over the whole stream, so a new byte is begun when it
    // is a multiple of 8: Bits(1, 1).Bits(1, 2) leaves the single byte 0x03.
    void Bit(unsigned b) {
        if (m_used % 8 == 0) m_bytes.push_back(0);
        m_bytes.back() |= static_cast<uint8_t>(b << (m_used++ % 8));
    }
    Bytes m_bytes;
    unsigned m_used = 0;
};

// Fixed-code helpers: literals 0-143 are 8 bits from 0x30, lengths 257-279 7 bits from 0.
cBitWriter& FixedLiteral(cBitWriter& w, unsigned c) {
    // 'a' is 97, so its code is 0x30 + 97 = 0x91. The formula ends at 143: 144 would give 0xC0,
    // which is the code of length symbol 280.
    return w.Code(0x30 + c, 8);
}

// A dynamic block whose literal/length code is 'a' (2 bits), end of block (2 bits) and length 3
// (1 bit), and whose distance code is the single one-bit code RFC 1951 allows: distance 1.
cBitWriter SingleDistanceCodeHeader() {
    // The writer is returned instead of its bytes, so a case can append the block's symbols
    // straight after the header, at whatever bit it ended on.
    cBitWriter w;
    w.Bits(1, 1).Bits(2, 2);              // final, dynamic
    w.Bits(1, 5).Bits(0, 5).Bits(14, 4);  // 258 literal/length codes, 1 distance code, 18 code-length codes
    // Deflate sends code-length lengths in this fixed order. The nineteenth symbol, 15, is left
    // out, and a count of 18 makes its length zero.
    const unsigned order[18] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
    // Four codes of two bits fill the code space exactly (4 x 1/4 = 1), so the code-length code is
    // complete.
    for (unsigned sym : order) w.Bits(sym == 18 || sym == 0 || sym == 1 || sym == 2 ? 2 : 0, 3);
    // Code-length codes: 0 -> 00, 1 -> 01, 2 -> 10, 18 -> 11.
    w.Code(3, 2).Bits(97 - 11, 7);                               // 97 zeros
    w.Code(2, 2);                                                // 'a': 2
    // Symbol 18 stands for 11 to 138 zeros, so 158 is split into 138 + 20. With the rest the
    // lengths come to 97 + 1 + 158 + 1 + 1 = 258, the count the header announced.
    w.Code(3, 2).Bits(138 - 11, 7).Code(3, 2).Bits(20 - 11, 7);  // 158 zeros
    w.Code(2, 2).Code(1, 2);                                     // end of block: 2, length 3: 1
    w.Code(1, 2);                                                // distance 1: 1
    return w;  // literal/length codes: 257 -> 0, 'a' -> 10, end -> 11; distance 0 -> 0
}

TEST(Inflate, HandMadeStreams) {
    struct {
        const char* what;
        Bytes stream;
        eInflateStatus status;
        // Compared only when the status is kDone, so the empty strings of the failing cases make
        // no claim about what was written.
        std::string output;
    } cases[] = {
        {"stored block", {0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c'}, eInflateStatus::kDone, "abc"},
        {"empty stored block", {0x01, 0x00, 0x00, 0xFF, 0xFF}, eInflateStatus::kDone, ""},
        {"stored length check wrong",
         {0x01, 0x03, 0x00, 0xFC, 0xFE, 'a', 'b', 'c'},
         eInflateStatus::kBadData,
         ""},
        {"stored block cut", {0x01, 0x03, 0x00, 0xFC, 0xFF, 'a'}, eInflateStatus::kTruncated, ""},
        {"block type 3", {0x07}, eInflateStatus::kBadData, ""},
        {"fixed: match of distance 1 after a literal",
         [] {
             cBitWriter w;
             w.Bits(1, 1).Bits(1, 2);
             // Code 1 in 7 bits is symbol 257, length 3, and distance symbol 0 is distance 1. The
             // match reads bytes it has just written, turning one 'a' into four.
             FixedLiteral(w, 'a').Code(1, 7).Code(0, 5).Code(0, 7);
             return w.Done();
         }(),
         eInflateStatus::kDone, "aaaa"},
        {"fixed: distance before the start",
         [] {
             cBitWriter w;
             w.Bits(1, 1).Bits(1, 2);
             FixedLiteral(w, 'a').Code(1, 7).Code(1, 5).Code(0, 7);  // distance 2 with one byte out
             return w.Done();
         }(),
         eInflateStatus::kBadData, ""},
        {"fixed: reserved length symbol 286",
         [] {
             cBitWriter w;
             // The 8-bit codes from 0xC0 stand for symbols 280 and up, so 0xC6 is 286. The fixed
             // code can express it, but it has no length.
             w.Bits(1, 1).Bits(1, 2).Code(0xC0 + 6, 8);
             return w.Done();
         }(),
         eInflateStatus::kBadData, ""},
        {"fixed: reserved distance symbol 30",
         [] {
             cBitWriter w;
             w.Bits(1, 1).Bits(1, 2);
             // Fixed distance codes are plain 5-bit numbers, so 30 can be written although
             // distances end at symbol 29.
             FixedLiteral(w, 'a').Code(1, 7).Code(30, 5);
             return w.Done();
         }(),
         eInflateStatus::kBadData, ""},
        {"two blocks, the first not final",
         [] {
             cBitWriter w;
             w.Bits(0, 1).Bits(1, 2);
             FixedLiteral(w, 'x').Code(0, 7);
             // Huffman blocks follow each other without padding. The first takes 3 + 8 + 7 = 18
             // bits, so this header starts at bit 2 of the third byte.
             w.Bits(1, 1).Bits(1, 2);
             FixedLiteral(w, 'y').Code(0, 7);
             return w.Done();
         }(),
         eInflateStatus::kDone, "xy"},
        {"dynamic: single one-bit distance code",
         [] {
             cBitWriter w = SingleDistanceCodeHeader();
             // In the codes of that header this is 'a', length 3, distance 1 and end of block.
             w.Code(2, 2).Code(0, 1).Code(0, 1).Code(3, 2);
             return w.Done();
         }(),
         eInflateStatus::kDone, "aaaa"},
        {"dynamic: the distance code left unused by the single code",
         [] {
             cBitWriter w = SingleDistanceCodeHeader();
             // The last bit is 1, while the single distance code is 0, so no symbol matches it.
             w.Code(2, 2).Code(0, 1).Code(1, 1);
             return w.Done();
         }(),
         eInflateStatus::kBadData, ""},
        {"dynamic: 287 literal/length codes",
         [] {
             cBitWriter w;
             // The field holds the count less 257, so 30 means 287, above the limit of 286. The
             // stream ends 17 bits in, before the code lengths, so the count itself has to be
             // refused for the status to be kBadData and not kTruncated.
             w.Bits(1, 1).Bits(2, 2).Bits(30, 5).Bits(0, 5).Bits(0, 4);
             return w.Done();
         }(),
         eInflateStatus::kBadData, ""},
        {"dynamic: over-subscribed code-length code",
         [] {
             cBitWriter w;
             w.Bits(1, 1).Bits(2, 2).Bits(0, 5).Bits(0, 5).Bits(0, 4);
             // The four lengths go to symbols 16, 17, 18 and 0. Only two codes of one bit exist,
             // so the code claims twice the space there is.
             for (int i = 0; i < 4; ++i) w.Bits(1, 3);  // four codes of one bit
             return w.Done();
         }(),
         eInflateStatus::kBadData, ""},
        {"dynamic: repeat with nothing to repeat",
         [] {
             cBitWriter w;
             w.Bits(1, 1).Bits(2, 2).Bits(0, 5).Bits(0, 5).Bits(0, 4);
             w.Bits(1, 3).Bits(0, 3).Bits(0, 3).Bits(1, 3);  // 16 and 0 of one bit: 0 -> 0, 16 -> 1
             // Symbol 16 copies the previous length 3 to 6 times, and here no length precedes it.
             // The two zero bits ask for 3 copies.
             w.Code(1, 1).Bits(0, 2);                        // 16 first
             return w.Done();
         }(),
         eInflateStatus::kBadData, ""},
        {"dynamic: no end-of-block code",
         [] {
             cBitWriter w;
             w.Bits(1, 1).Bits(2, 2).Bits(1, 5).Bits(0, 5).Bits(14, 4);
             const unsigned order[18] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1};
             // Lengths 1, 2 and 2 fill the code space (1/2 + 1/4 + 1/4), so the code-length code
             // itself is valid and the missing end of block is left as the fault.
             for (unsigned sym : order) w.Bits(sym == 1 ? 1 : sym == 18 || sym == 0 ? 2 : 0, 3);
             // Code-length codes: 1 -> 0, 0 -> 10, 18 -> 11. Literals 0 and 1 get one bit each,
             // the other 256 literal/length symbols (end of block among them) none.
             w.Code(0, 1).Code(0, 1);
             w.Code(3, 2).Bits(138 - 11, 7).Code(3, 2).Bits(118 - 11, 7);
             w.Code(0, 1);  // the distance code
             // Each zero bit would decode as literal 0, since the two literal codes are complete.
             // The expected kBadData must therefore come from the code having no end of block, not
             // from these bits.
             w.Bits(0, 16);
             return w.Done();
         }(),
         eInflateStatus::kBadData, ""},
    };
    for (const auto& c : cases) {
        Bytes out(16);
        const cInflateResult r = Inflate(c.stream.data(), c.stream.size(), out.data(), out.size());
        // EXPECT and not ASSERT, so one failing case does not hide those after it.
        EXPECT_EQ(r.m_status, c.status) << c.what;
        if (c.status == eInflateStatus::kDone) {
            EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(r.m_written)),
                      c.output)
                << c.what;
        }
    }
}

// A fixed-code block writer that keeps the output the tokens stand for, as the reference.
class cFixedBlockWriter {
public:
    // start is output that an earlier block has already given. It goes into the reference, so that
    // matches can reach it, but not into this writer's stream.
    explicit cFixedBlockWriter(Bytes start = {}) : m_expected(std::move(start)) {}

    void Literal(uint8_t c) {
        // The upper literals take 9 bits from 0x190: 200 becomes 0x190 + 56 = 0x1C8, and 255 ends
        // the range at 0x1FF.
        if (c < 144)
            m_w.Code(0x30 + c, 8);
        else
            m_w.Code(0x190 + c - 144, 9);
        m_expected.push_back(c);
    }
    // Takes lengths 3 to 258 and distances 1 to 32768. A distance past the start is written all
    // the same, with zeros in the reference, so that a bad stream can be made on purpose.
    void Match(unsigned length, unsigned distance) {
        static const unsigned lengthBase[29] = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                67, 83, 99, 115, 131, 163, 195, 227, 258};
        static const unsigned lengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
        static const unsigned distBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                              33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                              1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
        // Searching down from the top finds the largest base not above the length. Length 20 stops
        // at base 19, index 12: symbol 269, written as code 13 in 7 bits, then 1 in 2 extra bits.
        // Length 258 stops at once at symbol 285, which has no extra bits.
        unsigned l = 28;
        while (lengthBase[l] > length) --l;
        const unsigned symbol = 257 + l;
        if (symbol < 280)
            m_w.Code(symbol - 256, 7);
        else
            m_w.Code(0xC0 + symbol - 280, 8);
        m_w.Bits(length - lengthBase[l], lengthExtra[l]);
        unsigned d = 29;
        while (distBase[d] > distance) --d;
        // From symbol 4 on, each pair of distance symbols has one extra bit more than the pair
        // before. Distance 100 gives base 97, symbol 13, then 3 in 13 / 2 - 1 = 5 bits.
        m_w.Code(d, 5).Bits(distance - distBase[d], d < 4 ? 0 : d / 2 - 1);
        // Copied byte by byte with the size growing, so a distance shorter than the length repeats
        // what the match itself has just added.
        for (unsigned i = 0; i < length; ++i)
            m_expected.push_back(distance <= m_expected.size() ? m_expected[m_expected.size() - distance]
                                                               : 0);
    }
    // The block header, final or not; a stored block before it may already have given `start`.
    void Header(bool final) { m_w.Bits(final ? 1 : 0, 1).Bits(1, 2); }
    void EndOfBlock() { m_w.Code(0, 7); }
    Bytes Stream() const { return m_w.Done(); }
    const Bytes& Expected() const { return m_expected; }
    // Includes the start bytes, so it is also the largest distance a match may use at this point,
    // up to the window's 32768.
    size_t Size() const { return m_expected.size(); }

private:
    cBitWriter m_w;
    Bytes m_expected;
};

struct cCrafted {
    std::string m_what;
    Bytes m_stream;
    Bytes m_expected;
};

// Random literals and matches of every length and distance, from the nearest byte to the first,
// after `storedFirst` random bytes in a stored block.
cCrafted RandomTokens(uint32_t seed, size_t size, uint16_t storedFirst) {
    std::mt19937 random(seed);
    Bytes start(storedFirst);
    for (uint8_t& b : start) b = static_cast<uint8_t>(random());
    // The writer gets the stored bytes as its start, so matches in the fixed block can reach back
    // across the block boundary.
    cFixedBlockWriter w(start);
    w.Header(true);
    // size counts the stored bytes too and is a minimum: a last match of 258 begun at size - 1
    // ends at size + 257. Callers take the real length from m_expected.
    while (w.Size() < size) {
        const unsigned pick = random() % 8;
        // The first token must be a literal when nothing is out yet, as there is no byte to copy.
        if (w.Size() == 0 || pick < 3) {
            w.Literal(static_cast<uint8_t>(random()));
            continue;
        }
        // One pick in eight forces the longest length; the others spread over 3 to 258. Picks 3
        // and 4 below choose near distances of 1 to 17 and the farthest one.
        const unsigned length = pick == 7 ? 258 : 3 + random() % 256;
        const size_t reach = std::min<size_t>(w.Size(), 32768);
        const unsigned distance = pick == 3   ? 1 + random() % std::min<size_t>(reach, 17)
                                  : pick == 4 ? static_cast<unsigned>(reach)  // back to the window start
                                              : 1 + static_cast<unsigned>(random() % reach);
        w.Match(length, distance);
    }
    w.EndOfBlock();
    Bytes stream;
    if (storedFirst > 0) {
        // The zero byte is a non-final block of type 0 with its padding; then come the length and
        // its complement, low byte first. 40000 is 0x9C40, so the bytes are 40 9C BF 63.
        stream = {0x00, static_cast<uint8_t>(storedFirst), static_cast<uint8_t>(storedFirst >> 8),
                  static_cast<uint8_t>(~storedFirst), static_cast<uint8_t>(~storedFirst >> 8)};
        stream.insert(stream.end(), start.begin(), start.end());
    }
    const Bytes fixed = w.Stream();
    // Joining whole bytes works because a stored block ends on a byte boundary, where the fixed
    // block's first bit belongs.
    stream.insert(stream.end(), fixed.begin(), fixed.end());
    return {"random tokens after " + std::to_string(storedFirst) + " stored bytes", stream, w.Expected()};
}

// Inflate with its fast loop and without it: the same status, count and bytes, and nothing written
// past the output. Gives the fast loop's result and output.
cInflateResult ExpectSameAsChecked(const Bytes& in, size_t outSize, const std::string& what,
                                   Bytes* output = nullptr) {
    // Both buffers have one byte more than the decoders are told of. Its fill value shows whether
    // the fast loop wrote past outSize.
    Bytes fast(outSize + 1, 0xA5), checked(outSize + 1, 0xA5);
    const cInflateResult f = Inflate(in.data(), in.size(), fast.data(), outSize);
    const cInflateResult c = InflateChecked(in.data(), in.size(), checked.data(), outSize);
    EXPECT_EQ(f.m_status, c.m_status) << what;
    EXPECT_EQ(f.m_written, c.m_written) << what;
    // Bytes past m_written are not part of the result, so the comparison stops at the smaller
    // count.
    const auto n = static_cast<std::ptrdiff_t>(std::min(f.m_written, c.m_written));
    EXPECT_TRUE(std::equal(fast.begin(), fast.begin() + n, checked.begin())) << what;
    EXPECT_EQ(fast[outSize], 0xA5) << what << ": written past the output";
    // Moved out after the checks that read it. It still has the guard byte, so its size is outSize
    // + 1.
    if (output) *output = std::move(fast);
    return f;
}

TEST(Inflate, FastLoopAgreesWithTheCheckedLoop) {
    // Crafted streams decoded with room to spare, exactly enough, and a little too little; then
    // cut short anywhere and with bits flipped, where the two loops must agree on any outcome.
    cCrafted reachStart{"matches of 258 reaching back to the start", {}, {}};
    {
        // Each distance is the whole output so far, so each match starts at the first byte. The
        // size goes 3, 261, 519 and on to 20127, staying below the window's 32768.
        cFixedBlockWriter w;
        w.Header(true);
        for (uint8_t c : {'a', 'b', 'c'}) w.Literal(c);
        while (w.Size() < 20000) w.Match(258, static_cast<unsigned>(std::min<size_t>(w.Size(), 32768)));
        w.EndOfBlock();
        reachStart.m_stream = w.Stream();
        reachStart.m_expected = w.Expected();
    }
    const cCrafted crafted[] = {RandomTokens(1, 60000, 0), RandomTokens(2, 80000, 40000), reachStart};
    for (const cCrafted& c : crafted) {
        const Bytes& in = c.m_stream;
        const size_t size = c.m_expected.size();
        // The shortfalls run up to 266 = 258 + 8, so the output ends at different places within
        // the last matches. Even where it overflows, the bytes written must be a correct
        // beginning.
        for (size_t outSize : {size + 300, size, size - 1, size - 7, size - 258, size - 265, size - 266}) {
            const std::string what = c.m_what + ", room " + std::to_string(outSize);
            Bytes out;
            const cInflateResult r = ExpectSameAsChecked(in, outSize, what, &out);
            ASSERT_EQ(r.m_status, outSize >= size ? eInflateStatus::kDone : eInflateStatus::kOverflow)
                << what;
            ASSERT_TRUE(std::equal(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(r.m_written),
                                   c.m_expected.begin()))
                << what;
        }
        // The step grows with n: each cut is tried up to 64, then every second one, and around
        // 6400 about one in a hundred. No status is demanded, just the same one from both loops.
        for (size_t n = 0; n < in.size(); n += 1 + n / 64)
            ExpectSameAsChecked(Bytes(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(n)), size,
                                c.m_what + ", cut at " + std::to_string(n));
        std::mt19937 random(9);
        for (int i = 0; i < 300; ++i) {
            Bytes bad = in;
            // One to three single-bit flips. The damaged stream may still decode, or overflow, so
            // again only agreement is checked.
            for (int k = 0; k < 1 + i % 3; ++k)
                bad[random() % bad.size()] ^= static_cast<uint8_t>(1u << random() % 8);
            ExpectSameAsChecked(bad, size, c.m_what + ", flipped " + std::to_string(i));
        }
    }

    // A distance one byte past the start, deep inside the fast loop's reach.
    {
        cFixedBlockWriter w;
        w.Header(true);
        for (int i = 0; i < 100; ++i) w.Literal(static_cast<uint8_t>(i));
        // Just 100 bytes are out, so distance 101 is the smallest bad one. m_written must stay at
        // 100, with no byte of the match counted.
        w.Match(10, 101);
        // These literals leave plenty of input behind the bad match, so the stream does not end
        // close to it.
        for (int i = 0; i < 100; ++i) w.Literal(0);
        w.EndOfBlock();
        const cInflateResult r = ExpectSameAsChecked(w.Stream(), 4096, "distance past the start");
        EXPECT_EQ(r.m_status, eInflateStatus::kBadData);
        EXPECT_EQ(r.m_written, 100u);
    }

    // zlib's stored, fixed and dynamic blocks, whole and damaged.
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    std::mt19937 random(5);
    for (int kind = 0; kind < 3; ++kind)
        for (int level : {0, 1, 9})
            for (int strategy : strategies) {
                const Bytes data = Sample(kind, 50000);
                const Bytes raw = Deflate(data, level, strategy, -15);
                const std::string what = "kind " + std::to_string(kind) + " level " + std::to_string(level) +
                                         " strategy " + std::to_string(strategy);
                for (size_t outSize : {data.size(), data.size() - 1, data.size() - 200})
                    ExpectSameAsChecked(raw, outSize, what + " room " + std::to_string(outSize));
                for (int i = 0; i < 100; ++i) {
                    Bytes bad = raw;
                    bad[random() % bad.size()] ^= static_cast<uint8_t>(1u << random() % 8);
                    ExpectSameAsChecked(bad, data.size(), what + " flipped " + std::to_string(i));
                }
            }
}

// zlib's streams of every level and strategy for outputs around the fast loop's margins (8 bytes
// of input, 258 + 8 of room): every size up to 300 bytes, and outputs whose last match ends 0 to
// 267 bytes before their end, with periods from 1 to far. Each is decoded into a buffer of exactly
// its size and compared with what zlib itself inflates, and the fast loop with the checked one,
// also with input to spare after the stream.
TEST(Inflate, ZlibStreamsAroundTheFastLoopMargins) {
    std::vector<Bytes> inputs;
    // Even sizes are text and odd ones runs, so neighbouring sizes differ in kind as well as
    // length.
    for (size_t size = 0; size <= 300; ++size) inputs.push_back(Sample(1 + static_cast<int>(size % 2), size));
    std::mt19937 random(3);
    for (size_t tail : {0, 1, 2, 7, 8, 9, 16, 100, 250, 257, 258, 259, 265, 266, 267})
        for (size_t period : {1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 40, 1000}) {
            // The 1200 bytes of text are more than the longest period, 1000, so d.size() - period
            // stays inside the buffer.
            Bytes d = Sample(1, 1200);
            // The limit is drawn anew on each pass, so the run has 258 to 557 bytes, enough for a
            // match of full length whatever the draws.
            for (size_t i = 0; i < 258 + random() % 300; ++i) d.push_back(d[d.size() - period]);
            for (size_t i = 0; i < tail; ++i) d.push_back(static_cast<uint8_t>(random()));
            inputs.push_back(std::move(d));
        }
    const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    for (const Bytes& data : inputs)
        for (int level = 0; level <= 9; ++level)
            for (int strategy : strategies) {
                const std::string what = "size " + std::to_string(data.size()) + " level " +
                                         std::to_string(level) + " strategy " + std::to_string(strategy);
                const Bytes z = Deflate(data, level, strategy, 15);
                Bytes theirs(data.size() + 1);
                // uncompress reads this as the room available and replaces it with the number of
                // bytes written.
                uLongf theirSize = static_cast<uLongf>(theirs.size());
                ASSERT_EQ(uncompress(theirs.data(), &theirSize, z.data(), static_cast<uLong>(z.size())), Z_OK)
                    << what;
                ASSERT_EQ(theirSize, data.size()) << what;

                Bytes ours(data.size() + 1, 0xA5);
                const cInflateResult r = ZlibInflate(z.data(), z.size(), ours.data(), data.size());
                ASSERT_EQ(r.m_status, eInflateStatus::kDone) << what;
                ASSERT_EQ(r.m_written, data.size()) << what;
                ASSERT_TRUE(std::equal(theirs.begin(),
                                       theirs.begin() + static_cast<std::ptrdiff_t>(theirSize), ours.begin()))
                    << what;
                ASSERT_EQ(ours[data.size()], 0xA5) << what << ": written past the output";
                // Input to spare after the stream keeps the fast loop going up to the end of the
                // output, where its room is tightest.
                Bytes padded(z.begin() + 2, z.end());
                // Without the zlib header this is raw deflate data followed by its 4 Adler-32
                // bytes and 16 more. These 20 bytes exceed the 8-byte input margin, and Inflate
                // must stop at the final block without taking them for data.
                padded.resize(padded.size() + 16, 0xFF);
                Bytes fast;
                const cInflateResult f = ExpectSameAsChecked(padded, data.size(), what + " padded", &fast);
                ASSERT_EQ(f.m_status, eInflateStatus::kDone) << what;
                ASSERT_TRUE(std::equal(data.begin(), data.end(), fast.begin())) << what;
            }
}

TEST(Inflate, ZlibHeaderIsChecked) {
    const Bytes good = Deflate(Sample(1, 100), 6, Z_DEFAULT_STRATEGY, 15);
    Bytes out(100);
    struct {
        // 0x77 names method 7, where deflate is 8. 0x881C and 0x78BB are multiples of 31, as the
        // header check demands, so they must fail for a window above 32768 and for the preset
        // dictionary bit. 0x789D leaves remainder 1.
        uint8_t cmf, flg;
    } bad[] = {{0x77, 0x01}, {0x88, 0x1C}, {0x78, 0xBB}, {0x78, 0x9D}};
    for (const auto& h : bad) {
        Bytes z = good;
        z[0] = h.cmf;
        z[1] = h.flg;
        EXPECT_EQ(ZlibInflate(z.data(), z.size(), out.data(), out.size()).m_status, eInflateStatus::kBadData)
            << std::hex << int{h.cmf} << " " << int{h.flg};
    }
    Bytes z = good;
    z.back() ^= 0xFF;  // Adler-32 not compared
    EXPECT_EQ(ZlibInflate(z.data(), z.size(), out.data(), out.size()).m_status, eInflateStatus::kDone);
    // Half a header is missing input and not a bad header, so the status differs from the cases
    // above.
    EXPECT_EQ(ZlibInflate(good.data(), 1, out.data(), out.size()).m_status, eInflateStatus::kTruncated);
}

// Random bytes as deflate data: any outcome but a read or write out of bounds, which the
// sanitizer build would catch.
TEST(Inflate, RandomInputStaysInBounds) {
    std::mt19937 random(77);
    for (int i = 0; i < 3000; ++i) {
        Bytes in(1 + random() % 200);
        for (uint8_t& b : in) b = static_cast<uint8_t>(random());
        // Bits 1 and 2 are replaced by the block type and the final bit stays random: 0xFF with i
        // = 1 becomes 0xFB. Type 3, which would be refused at once, is not used for the first
        // block.
        in[0] =
            static_cast<uint8_t>((in[0] & ~6) | ((i % 3) << 1));  // stored, fixed and dynamic blocks in turn
        // The size can be 0, so decoding without any room is tried as well.
        Bytes out(random() % 600);
        const cInflateResult r = Inflate(in.data(), in.size(), out.data(), out.size());
        ASSERT_LE(r.m_written, out.size());
    }
}

}  // namespace
