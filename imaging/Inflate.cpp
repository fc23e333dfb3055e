#include "imaging/Inflate.h"

#include <bit>
#include <cstring>

namespace imaging {
namespace {

// A decode table maps the next bits of the stream (low bits first) to an entry:
//   bits 0-5    bits the entry consumes: its code's and, for a length or a distance, the extra bits
//               after the code (for a link: the root bits)
//   bits 8-11   the code's own bits (for a link: the index bits of its subtable)
//   bit 13      end of block
//   bit 14      link to a subtable
//   bit 15      anything but a literal, a length or a distance: a link, the end of a block, or a
//               code no symbol owns (a symbol the format reserves among them)
//   bits 16-30  value: the literal, base length or distance, code-length symbol, or subtable offset
//   bit 31      literal (in the code-length table: every symbol)
// A literal's entry holds the literal in bits 8-15 as well (its code's bits are its low bits), so
// that the fast loop stores bits 8-23 as two bytes: in the pair table (BuildPairs) bit 30 marks an
// entry of two literals, the second in bits 16-23, and the low bits count both codes.
// Codes longer than the root bits go through one link into a subtable. The buffer is shifted by
// the entry itself and the bit count lowered by the whole entry (only its low byte counts), and a
// length's extra bits are taken from the buffer as it was before the shift: the low bits of the
// entry give how far they reach, bits 8-11 where they start. The literal and exceptional flags are
// one test each, the literal's the sign.
constexpr uint32_t kLiteralFlag = 1u << 31;
constexpr uint32_t kPairFlag = 1u << 30;
constexpr uint32_t kExceptionalFlag = 1u << 15;
constexpr uint32_t kLinkFlag = 1u << 14;
constexpr uint32_t kEndOfBlockFlag = 1u << 13;

enum : uint32_t {
    kLiteral = 0,  // also a symbol of the code-length code
    kLength = 1,   // in the distance table: a distance
    kEndOfBlock = 2,
    kLink = 3,
    kInvalid = 4,  // a code no symbol owns, or a symbol the format reserves
};

// Before the table builder adds the code's length: the low bits hold only the extra bits.
constexpr uint32_t MakeEntry(uint32_t kind, uint32_t value, uint32_t extra) {
    const uint32_t flags = kind == kLiteral      ? kLiteralFlag
                           : kind == kLength     ? 0
                           : kind == kEndOfBlock ? kExceptionalFlag | kEndOfBlockFlag
                           : kind == kLink       ? kExceptionalFlag | kLinkFlag
                                                 : kExceptionalFlag;
    return flags | (value << 16) | (kind == kLiteral ? value << 8 : 0) | extra;
}
// A symbol's entry with its code of `len` bits.
constexpr uint32_t WithCode(uint32_t entry, unsigned len) {
    return entry & kLiteralFlag ? entry + len : entry + len + (len << 8);
}
constexpr uint32_t MakeLink(uint32_t offset, unsigned subBits, unsigned rootBits) {
    return MakeEntry(kLink, offset, 0) | (subBits << 8) | rootBits;
}
constexpr uint32_t kInvalidEntry = MakeEntry(kInvalid, 0, 0);  // consumes nothing

inline uint32_t EntryKind(uint32_t e) {
    if (e & kLiteralFlag) return kLiteral;
    if (!(e & kExceptionalFlag)) return kLength;
    return e & kLinkFlag ? kLink : e & kEndOfBlockFlag ? kEndOfBlock : kInvalid;
}
inline uint32_t EntryAllBits(uint32_t e) {
    return e & 63;
}
inline uint32_t EntryCodeBits(uint32_t e) {
    return e & kLiteralFlag ? e & 63 : (e >> 8) & 15;
}
inline uint32_t EntryExtra(uint32_t e) {
    return EntryAllBits(e) - EntryCodeBits(e);
}
// Up to 15 bits, the literal flag left out.
inline uint32_t EntryValue(uint32_t e) {
    return (e >> 16) & 0x7FFF;
}

constexpr unsigned kMaxCodeBits = 15;
constexpr unsigned kLitLenRootBits = 11;
constexpr unsigned kDistRootBits = 8;
constexpr unsigned kCodeLenRootBits = 7;

// Table sizes that no complete code can exceed: a subtable of k index bits holds at least k + 1
// codes, so the subtables of 288 literal/length symbols (k <= 4) take at most 288 * 16 / 5 entries
// and those of 32 distance symbols (k <= 7) at most 32 * 128 / 8. The builder checks anyway.
constexpr unsigned kLitLenTableSize = (1u << kLitLenRootBits) + 928;
constexpr unsigned kDistTableSize = (1u << kDistRootBits) + 512;
constexpr unsigned kCodeLenTableSize = 1u << kCodeLenRootBits;

constexpr unsigned kLitLenSymbols = 288;
constexpr unsigned kDistSymbols = 32;
constexpr unsigned kCodeLenSymbols = 19;

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t kDistBase[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                    33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t kDistExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr uint8_t kCodeLenOrder[kCodeLenSymbols] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                    11, 4,  12, 3, 13, 2, 14, 1, 15};

struct cSymbolEntries {
    uint32_t m_litLen[kLitLenSymbols];
    uint32_t m_dist[kDistSymbols];
    uint32_t m_codeLen[kCodeLenSymbols];
};

constexpr cSymbolEntries MakeSymbolEntries() {
    cSymbolEntries s{};
    for (uint32_t i = 0; i < 256; ++i) s.m_litLen[i] = MakeEntry(kLiteral, i, 0);
    s.m_litLen[256] = MakeEntry(kEndOfBlock, 0, 0);
    for (uint32_t i = 0; i < 29; ++i)
        s.m_litLen[257 + i] = MakeEntry(kLength, kLengthBase[i], kLengthExtra[i]);
    s.m_litLen[286] = s.m_litLen[287] = kInvalidEntry;
    for (uint32_t i = 0; i < 30; ++i) s.m_dist[i] = MakeEntry(kLength, kDistBase[i], kDistExtra[i]);
    s.m_dist[30] = s.m_dist[31] = kInvalidEntry;
    for (uint32_t i = 0; i < kCodeLenSymbols; ++i) s.m_codeLen[i] = MakeEntry(kLiteral, i, 0);
    return s;
}
constexpr cSymbolEntries kSymbols = MakeSymbolEntries();

struct cByteReversal {
    uint8_t m_byte[256];
};
constexpr cByteReversal MakeByteReversal() {
    cByteReversal r{};
    for (unsigned i = 0; i < 256; ++i)
        for (unsigned b = 0; b < 8; ++b) r.m_byte[i] |= static_cast<uint8_t>(((i >> b) & 1) << (7 - b));
    return r;
}
constexpr cByteReversal kByteReversal = MakeByteReversal();

// `code` has at most kMaxCodeBits bits.
unsigned ReverseBits(unsigned code, unsigned bits) {
    const unsigned r = (unsigned{kByteReversal.m_byte[code & 0xFF]} << 8) | kByteReversal.m_byte[code >> 8];
    return r >> (16 - bits);
}

// table[n, 2n) = table[0, n), for n a power of two. Whole 16-byte blocks where they fit: a copy of
// unknown size would start up slower than these small copies take.
inline void RepeatEntries(uint32_t* table, unsigned n) {
    if (n < 4) {
        for (unsigned j = 0; j < n; ++j) table[n + j] = table[j];
        return;
    }
    for (unsigned j = 0; j < n; j += 4) std::memcpy(table + n + j, table + j, 16);
}

// Fills `table` for the canonical Huffman code given by `lens` (0 = symbol unused). Refuses an
// over-subscribed code, and an incomplete one unless `allowSingle` and it is the lone one-bit code
// RFC 1951 allows. A code without symbols gives a table in which every lookup is invalid.
bool BuildTable(const uint8_t* lens, unsigned count, const uint32_t* entries, unsigned rootBits,
                uint32_t* table, unsigned capacity, bool allowSingle) {
    // Neighbouring symbols mostly share a length: the symbols are counted, and later sorted, in
    // four quarters with counters of their own, so that the increments do not wait on one another.
    uint16_t partial[4][kMaxCodeBits + 1] = {};
    const unsigned quarter = count / 4;
    for (unsigned n = 0; n < quarter; ++n)
#pragma GCC unroll 4
        for (unsigned k = 0; k < 4; ++k) ++partial[k][lens[k * quarter + n]];
    for (unsigned n = 4 * quarter; n < count; ++n) ++partial[3][lens[n]];
    unsigned lenCount[kMaxCodeBits + 1];
    for (unsigned len = 0; len <= kMaxCodeBits; ++len)
        lenCount[len] = partial[0][len] + partial[1][len] + partial[2][len] + partial[3][len];
    lenCount[0] = 0;
    unsigned maxLen = kMaxCodeBits;
    while (maxLen > 0 && lenCount[maxLen] == 0) --maxLen;

    const unsigned rootSize = 1u << rootBits;
    const uint32_t invalid = kInvalidEntry;
    int left = 1;
    for (unsigned len = 1; len <= kMaxCodeBits; ++len) {
        left = (left << 1) - static_cast<int>(lenCount[len]);
        if (left < 0) return false;
    }
    // A complete code gives every entry of every table a symbol; only the others need the
    // invalid entries first.
    const bool complete = left == 0;
    if (!complete)
        for (unsigned i = 0; i < rootSize; ++i) table[i] = invalid;
    if (maxLen == 0) return true;
    if (!complete && !(allowSingle && maxLen == 1)) return false;

    // Each quarter's symbols of one length follow those of the quarters before it, which keeps
    // them in the canonical order. Unused symbols go to a second half of `sorted` that nothing
    // reads, which spares a branch on every symbol.
    unsigned offset[4][kMaxCodeBits + 1];
    unsigned symbolCount = 0;
    for (unsigned len = 1; len <= kMaxCodeBits; ++len)
        for (unsigned k = 0; k < 4; ++k) {
            offset[k][len] = symbolCount;
            symbolCount += partial[k][len];
        }
    for (unsigned k = 0; k < 4; ++k) offset[k][0] = kLitLenSymbols + k * quarter;
    uint16_t sorted[2 * kLitLenSymbols];
    for (unsigned n = 0; n < quarter; ++n)
#pragma GCC unroll 4
        for (unsigned k = 0; k < 4; ++k) {
            const unsigned s = k * quarter + n;
            sorted[offset[k][lens[s]]++] = static_cast<uint16_t>(s);
        }
    for (unsigned s = 4 * quarter; s < count; ++s) sorted[offset[3][lens[s]]++] = static_cast<uint16_t>(s);

    unsigned remaining[kMaxCodeBits + 1];
    std::memcpy(remaining, lenCount, sizeof remaining);
    unsigned next = rootSize;
    unsigned subPrefix = ~0u, subOffset = 0, subBits = 0;
    unsigned code = 0;  // canonical code of the current symbol, most significant bit first
    // The root table grows one bit at a time: doubling it repeats the entries of the shorter codes
    // into the new half, and the codes of the new length then take their own one slot each. Slots
    // no code owns yet hold whatever was there, which a later code or link overwrites.
    // Below the shortest code there is nothing to repeat.
    unsigned minLen = 1;
    while (lenCount[minLen] == 0) ++minLen;
    unsigned i = 0;
    for (unsigned len = minLen; len <= rootBits; ++len) {
        if (len > minLen) RepeatEntries(table, 1u << (len - 1));
        for (; i < symbolCount && lens[sorted[i]] == len; ++i, ++code)
            table[ReverseBits(code, len)] = WithCode(entries[sorted[i]], len);
        code <<= 1;
    }
    if (i < symbolCount) code <<= lens[sorted[i]] - (rootBits + 1);
    for (; i < symbolCount; ++i) {
        const unsigned symbol = sorted[i];
        const unsigned len = lens[symbol];
        const unsigned reversed = ReverseBits(code, len);
        const unsigned prefix = reversed & (rootSize - 1);
        if (prefix != subPrefix) {
            // The codes that share this prefix follow one another; size the subtable to hold
            // them all.
            unsigned bits = len - rootBits;
            int room = 1 << bits;
            while (bits + rootBits < maxLen) {
                room -= static_cast<int>(remaining[bits + rootBits]);
                if (room <= 0) break;
                ++bits;
                room <<= 1;
            }
            if (next + (1u << bits) > capacity) return false;
            if (!complete)
                for (unsigned j = 0; j < (1u << bits); ++j) table[next + j] = invalid;
            table[prefix] = MakeLink(next, bits, rootBits);
            subPrefix = prefix;
            subOffset = next;
            subBits = bits;
            next += 1u << bits;
        }
        const unsigned subLen = len - rootBits;
        for (unsigned j = reversed >> rootBits; j < (1u << subBits); j += 1u << subLen)
            table[subOffset + j] = WithCode(entries[symbol], subLen);
        --remaining[len];
        ++code;
        if (i + 1 < symbolCount) code <<= lens[sorted[i + 1]] - len;
    }
    return true;
}

struct cFixedTables {
    uint32_t m_litLen[kLitLenTableSize];
    uint32_t m_dist[kDistTableSize];
};

const cFixedTables& FixedTables() {
    static const cFixedTables tables = [] {
        cFixedTables t;
        uint8_t lens[kLitLenSymbols];
        for (unsigned i = 0; i < 144; ++i) lens[i] = 8;
        for (unsigned i = 144; i < 256; ++i) lens[i] = 9;
        for (unsigned i = 256; i < 280; ++i) lens[i] = 7;
        for (unsigned i = 280; i < 288; ++i) lens[i] = 8;
        BuildTable(lens, kLitLenSymbols, kSymbols.m_litLen, kLitLenRootBits, t.m_litLen, kLitLenTableSize,
                   false);
        for (unsigned i = 0; i < kDistSymbols; ++i) lens[i] = 5;
        BuildTable(lens, kDistSymbols, kSymbols.m_dist, kDistRootBits, t.m_dist, kDistTableSize, false);
        return t;
    }();
    return tables;
}

// Repeats of a period below 8 that fill a word, and how far apart such words are stored.
struct cPeriods {
    uint64_t m_mask[8];
    uint64_t m_repeat[8];
    uint8_t m_step[8];
};
constexpr cPeriods MakePeriods() {
    cPeriods p{};
    for (unsigned d = 1; d < 8; ++d) {
        p.m_mask[d] = (uint64_t{1} << (8 * d)) - 1;
        for (unsigned at = 0; at < 8; at += d) p.m_repeat[d] |= uint64_t{1} << (8 * at);
        p.m_step[d] = static_cast<uint8_t>(8 / d * d);
    }
    return p;
}
constexpr cPeriods kPeriods = MakePeriods();

// Input left at the start of a block from which the fast loop gets a pair table.
constexpr size_t kPairsFrom = 4096;

// The fast loop's root table for a literal/length table: where the root bits hold a literal's
// code and another's after it, one entry gives both. Links still lead into `table`.
void BuildPairs(const uint32_t* table, uint32_t* pairs) {
    for (unsigned i = 0; i < (1u << kLitLenRootBits); ++i) {
        const uint32_t first = table[i];
        uint32_t entry = first;
        if (first & kLiteralFlag) {
            // The entry of the bits after the first code: it stands for the second code only if
            // that code ends within the root bits.
            const uint32_t len = first & 63;
            const uint32_t second = table[i >> len];
            if ((second & kLiteralFlag) && len + (second & 63) <= kLitLenRootBits)
                entry =
                    kLiteralFlag | kPairFlag | (second & 0xFF0000) | (first & 0xFF00) | (len + (second & 63));
        }
        pairs[i] = entry;
    }
}

inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

inline void Store16(uint8_t* p, uint32_t v) {
    const uint8_t bytes[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    std::memcpy(p, bytes, 2);
}

inline void Store64(uint8_t* p, uint64_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    std::memcpy(p, &v, sizeof v);
}

// Deflate's bit order (low bits first) through a 64-bit buffer. Past the end of the input the
// buffer is fed zero bytes, counted, so that the decoder can tell afterwards whether it used any
// of them: a stream that needed them was truncated.
class cBitReader {
public:
    cBitReader(const uint8_t* in, size_t size) : m_begin(in), m_in(in), m_end(in + size) {}

    // Afterwards at least 56 bits are buffered.
    void Refill() {
        if (CanRefillFast()) {
            RefillFast();
        } else {
            while (m_bits < 56) {
                uint64_t byte = 0;
                if (m_in < m_end)
                    byte = *m_in++;
                else
                    ++m_overrun;
                m_buf |= byte << m_bits;
                m_bits += 8;
            }
        }
    }

    // The whole bytes that fit go in at once. The bits above the count are those of the next input
    // byte, which the following refill puts in the same place again.
    bool CanRefillFast() const { return m_end - m_in >= 8; }
    void RefillFast() {
        m_buf |= Load64(m_in) << m_bits;
        m_in += (63 - m_bits) >> 3;
        m_bits |= 56;
    }

    // True once bits from beyond the input have been consumed.
    bool Overran() const { return m_overrun * 8 > m_bits; }
    bool MaybeOverran() const { return m_overrun != 0 && Overran(); }

    uint64_t Peek() const { return m_buf; }
    void Drop(unsigned n) {
        m_buf >>= n;
        m_bits -= n;
    }
    // n <= 32, and no more than are buffered.
    uint32_t Take(unsigned n) {
        const uint32_t v = static_cast<uint32_t>(m_buf & ((uint64_t{1} << n) - 1));
        Drop(n);
        return v;
    }

    // Drops the bits up to the next byte boundary and gives the byte offset reached, which is
    // past the input when the stream overran it.
    size_t AlignToByte() {
        Drop(m_bits & 7);
        return static_cast<size_t>(m_in - m_begin) + m_overrun - m_bits / 8;
    }
    // Continues at byte offset `pos` (within the input) with an empty buffer.
    void Restart(size_t pos) {
        m_in = m_begin + pos;
        m_buf = 0;
        m_bits = 0;
        m_overrun = 0;
    }
    size_t Size() const { return static_cast<size_t>(m_end - m_begin); }
    size_t Remaining() const { return static_cast<size_t>(m_end - m_in); }

    // The fast loop's view: it refills from Position() while 8 bytes are left before End(), and
    // hands back where it stopped. No bits beyond the input are buffered then.
    const uint8_t* Position() const { return m_in; }
    const uint8_t* End() const { return m_end; }
    uint64_t Buffer() const { return m_buf; }
    unsigned Count() const { return m_bits; }
    void Resume(const uint8_t* in, uint64_t buf, unsigned bits) {
        m_in = in;
        m_buf = buf;
        m_bits = bits;
    }
    const uint8_t* Data() const { return m_begin; }

private:
    const uint8_t* m_begin;
    const uint8_t* m_in;
    const uint8_t* m_end;
    uint64_t m_buf = 0;
    unsigned m_bits = 0;
    size_t m_overrun = 0;
};

// Needs at most 15 buffered bits. Drops the code's bits, not the extra bits after it.
inline uint32_t DecodeSymbol(cBitReader& br, const uint32_t* table, unsigned rootBits) {
    uint32_t e = table[br.Peek() & ((1u << rootBits) - 1)];
    if (EntryKind(e) == kLink) {
        br.Drop(rootBits);
        e = table[EntryValue(e) + (br.Peek() & ((1u << EntryCodeBits(e)) - 1))];
    }
    br.Drop(EntryCodeBits(e));
    return e;
}

enum class eBlockStatus { kOk, kTruncated, kOverflow, kBadData };

class cInflater {
public:
    cInflater(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize, bool fast)
        : m_br(in, inSize), m_outBegin(out), m_out(out), m_outEnd(out + outSize), m_fast(fast) {}

    eInflateStatus Run() {
        eInflateStatus status = eInflateStatus::kDone;
        for (bool last = false; !last;) {
            m_br.Refill();
            if (m_br.MaybeOverran()) {
                status = eInflateStatus::kTruncated;
                break;
            }
            last = m_br.Take(1) != 0;
            const uint32_t type = m_br.Take(2);
            eBlockStatus block = eBlockStatus::kBadData;
            if (type == 0) {
                block = StoredBlock();
            } else if (type == 1) {
                const cFixedTables& fixed = FixedTables();
                block = HuffmanBlock(fixed.m_litLen, fixed.m_litLen, fixed.m_dist);
            } else if (type == 2) {
                block = ReadDynamicTables();
                if (block == eBlockStatus::kOk) {
                    // Pairing the literals costs about as much as decoding a few hundred of them:
                    // worth it only where a long block may follow.
                    const bool pairs = m_fast && m_br.Remaining() >= kPairsFrom;
                    if (pairs) BuildPairs(m_litLen, m_pairs);
                    block = HuffmanBlock(pairs ? m_pairs : m_litLen, m_litLen, m_dist);
                }
            }
            if (block != eBlockStatus::kOk) {
                status = block == eBlockStatus::kTruncated  ? eInflateStatus::kTruncated
                         : block == eBlockStatus::kOverflow ? eInflateStatus::kOverflow
                                                            : eInflateStatus::kBadData;
                break;
            }
        }
        // Whatever ended the walk, a walk that used bits from beyond the input read a stream
        // that was cut short.
        if (m_br.Overran()) status = eInflateStatus::kTruncated;
        return status;
    }

    size_t Written() const { return static_cast<size_t>(m_out - m_outBegin); }

private:
    eBlockStatus StoredBlock() {
        size_t pos = m_br.AlignToByte();
        const size_t size = m_br.Size();
        if (pos > size || size - pos < 4) return eBlockStatus::kTruncated;
        const uint8_t* p = m_br.Data() + pos;
        const size_t len = p[0] | (p[1] << 8);
        const size_t nlen = p[2] | (p[3] << 8);
        if (len != (~nlen & 0xFFFF)) return eBlockStatus::kBadData;
        pos += 4;
        if (size - pos < len) return eBlockStatus::kTruncated;
        if (static_cast<size_t>(m_outEnd - m_out) < len) return eBlockStatus::kOverflow;
        if (len != 0) {  // an empty block may come with no output buffer at all
            std::memcpy(m_out, m_br.Data() + pos, len);
            m_out += len;
        }
        m_br.Restart(pos + len);
        return eBlockStatus::kOk;
    }

    eBlockStatus ReadDynamicTables() {
        m_br.Refill();
        const unsigned litLenCount = m_br.Take(5) + 257;
        const unsigned distCount = m_br.Take(5) + 1;
        const unsigned codeLenCount = m_br.Take(4) + 4;
        if (litLenCount > 286 || distCount > 30) return eBlockStatus::kBadData;

        uint8_t codeLenLens[kCodeLenSymbols] = {};
        for (unsigned i = 0; i < codeLenCount; ++i) {
            if (i % 16 == 0) m_br.Refill();  // 16 lengths of 3 bits fit in 56
            codeLenLens[kCodeLenOrder[i]] = static_cast<uint8_t>(m_br.Take(3));
        }
        if (m_br.MaybeOverran()) return eBlockStatus::kTruncated;
        if (!BuildTable(codeLenLens, kCodeLenSymbols, kSymbols.m_codeLen, kCodeLenRootBits, m_codeLen,
                        kCodeLenTableSize, false))
            return eBlockStatus::kBadData;

        // Every length up to `total` is written before it is read; the 16 beyond take the
        // overrun of the block stores below.
        uint8_t lens[286 + 30 + 16];
        const unsigned total = litLenCount + distCount;
        for (unsigned i = 0; i < total;) {
            m_br.Refill();
            if (m_br.MaybeOverran()) return eBlockStatus::kTruncated;
            const uint32_t e = DecodeSymbol(m_br, m_codeLen, kCodeLenRootBits);
            if (EntryKind(e) != kLiteral) return eBlockStatus::kBadData;
            const unsigned symbol = EntryValue(e);
            if (symbol < 16) {
                lens[i++] = static_cast<uint8_t>(symbol);
                continue;
            }
            unsigned repeat;
            uint8_t value = 0;
            if (symbol == 16) {
                if (i == 0) return eBlockStatus::kBadData;
                value = lens[i - 1];
                repeat = 3 + m_br.Take(2);
            } else if (symbol == 17) {
                repeat = 3 + m_br.Take(3);
            } else {
                repeat = 11 + m_br.Take(7);
            }
            if (repeat > total - i) return eBlockStatus::kBadData;
            // Repeats are short: whole 16-byte blocks, not a fill of unknown size.
            uint8_t block[16];
            std::memset(block, value, sizeof block);
            for (unsigned j = 0; j < repeat; j += 16) std::memcpy(lens + i + j, block, 16);
            i += repeat;
        }
        if (lens[256] == 0) return eBlockStatus::kBadData;  // a block must be able to end
        if (!BuildTable(lens, litLenCount, kSymbols.m_litLen, kLitLenRootBits, m_litLen, kLitLenTableSize,
                        true) ||
            !BuildTable(lens + litLenCount, distCount, kSymbols.m_dist, kDistRootBits, m_dist, kDistTableSize,
                        true))
            return eBlockStatus::kBadData;
        return eBlockStatus::kOk;
    }

    // The bit reader and the output position are worked on as locals: stores through the byte
    // pointer could otherwise alias them and force a reload after every byte.
    // `root` is the fast loop's root table: the literal/length table's own, or its pair table.
    eBlockStatus HuffmanBlock(const uint32_t* root, const uint32_t* litLen, const uint32_t* dist) {
        cBitReader br = m_br;
        uint8_t* out = m_out;
        uint8_t* const begin = m_outBegin;
        uint8_t* const end = m_outEnd;
        eBlockStatus status = eBlockStatus::kOk;
        if (m_fast && FastLoop(br, out, root, litLen, dist, status)) {
            m_br = br;
            m_out = out;
            return status;
        }
        for (;;) {
            // 56 buffered bits cover two literals, or the longest length-distance pair
            // (15 + 5 + 15 + 13). Nothing decoded from the zeros beyond the input is written.
            br.Refill();
            uint32_t e = DecodeSymbol(br, litLen, kLitLenRootBits);
            if (EntryKind(e) == kLiteral) {
                if (br.MaybeOverran()) {
                    status = eBlockStatus::kTruncated;
                    break;
                }
                if (out == end) {
                    status = eBlockStatus::kOverflow;
                    break;
                }
                *out++ = static_cast<uint8_t>(EntryValue(e));
                e = DecodeSymbol(br, litLen, kLitLenRootBits);
                if (EntryKind(e) == kLiteral) {
                    if (br.MaybeOverran()) {
                        status = eBlockStatus::kTruncated;
                        break;
                    }
                    if (out == end) {
                        status = eBlockStatus::kOverflow;
                        break;
                    }
                    *out++ = static_cast<uint8_t>(EntryValue(e));
                    continue;
                }
                br.Refill();
            }
            if (EntryKind(e) != kLength) {
                status = EntryKind(e) == kEndOfBlock ? eBlockStatus::kOk : eBlockStatus::kBadData;
                break;
            }
            const size_t length = EntryValue(e) + br.Take(EntryExtra(e));
            e = DecodeSymbol(br, dist, kDistRootBits);
            if (EntryKind(e) != kLength) {
                status = eBlockStatus::kBadData;
                break;
            }
            const size_t distance = EntryValue(e) + br.Take(EntryExtra(e));
            if (br.MaybeOverran()) {
                status = eBlockStatus::kTruncated;
                break;
            }
            if (distance > static_cast<size_t>(out - begin)) {
                status = eBlockStatus::kBadData;
                break;
            }
            const size_t room = static_cast<size_t>(end - out);
            if (length > room) {
                status = eBlockStatus::kOverflow;
                break;
            }
            out = CopyMatch(out, length, distance, room);
        }
        m_br = br;
        m_out = out;
        return status;
    }

    // Room for the longest match and the word copies' overrun.
    static constexpr size_t kFastRoom = 258 + 8;

    // The bulk of a block, away from the ends of the input and the output: with 8 input bytes left
    // a refill needs no checks, and with kFastRoom bytes of room no symbol can overflow. Each turn
    // refills once, at its end, and looks up the entry of the next symbol before that refill and
    // before a match is copied, so that the table load overlaps both. Gives true when the block
    // ended (`status` says how), false when an end came near: the checked loop then continues from
    // `reader` and `output`, and decides everything from there exactly as it would have had it run
    // from the start of the block. Kept out of line, with the reader's state in locals, so that its
    // registers are not shared with the checked loop's.
    [[gnu::noinline]] bool FastLoop(cBitReader& reader, uint8_t*& output, const uint32_t* root,
                                    const uint32_t* litLen, const uint32_t* dist,
                                    eBlockStatus& status) const {
        constexpr uint64_t kLitLenMask = (1u << kLitLenRootBits) - 1;
        constexpr uint64_t kDistMask = (1u << kDistRootBits) - 1;
        const uint8_t* in = reader.Position();
        uint8_t* out = output;
        if (reader.End() - in < 8 || static_cast<size_t>(m_outEnd - out) < kFastRoom) return false;
        const uint8_t* const inLast = reader.End() - 8;  // the last place a refill may load from
        uint8_t* const outLast = m_outEnd - kFastRoom;
        uint8_t* const begin = m_outBegin;
        uint64_t buf = reader.Buffer();
        // Only the low byte counts: entries are subtracted whole.
        uint32_t bits = reader.Count();
        // Afterwards the count is 56 or more, and all 64 bits of the buffer are the stream's: a
        // lookup may use the bits above the count.
        const auto refill = [&] {
            buf |= Load64(in) << (bits & 63);
            in += 7 - ((bits >> 3) & 7);
            bits |= 56;
        };
        const auto consume = [&](uint32_t entry) {
            buf >>= entry & 63;
            bits -= entry;
        };
        // The extra bits of a length or distance entry consumed from `saved`.
        const auto extra = [](uint64_t saved, uint32_t entry) {
            return static_cast<uint32_t>((saved & ((uint64_t{1} << (entry & 63)) - 1)) >>
                                         ((entry >> 8) & 15));
        };
        const auto finish = [&](eBlockStatus s) {
            status = s;
            return true;
        };
        bool ended = false;
        refill();
        uint32_t e = root[buf & kLitLenMask];
        // Each turn starts with at least 56 bits counted and the entry of the next symbol, from the
        // root table. A length and a distance with their extra bits take at most
        // 15 + 5 + 15 + 13 = 48 of them, which leaves 16 for the next lookup; four literals from
        // the root table take 44 and leave 20.
        while (in <= inLast && out <= outLast) {
            uint64_t saved = buf;
            consume(e);
            if (e & kLiteralFlag) {
                // Root entries of one or two literals (11 bits at most each), up to four of them.
                // Both bytes are stored either way: a lone literal's second is overwritten later.
                Store16(out, e >> 8);
                out += 1 + ((e >> 30) & 1);
                e = root[buf & kLitLenMask];
                if (e & kLiteralFlag) {
                    consume(e);
                    Store16(out, e >> 8);
                    out += 1 + ((e >> 30) & 1);
                    e = root[buf & kLitLenMask];
                    if (e & kLiteralFlag) {
                        consume(e);
                        Store16(out, e >> 8);
                        out += 1 + ((e >> 30) & 1);
                        e = root[buf & kLitLenMask];
                        if (e & kLiteralFlag) {
                            consume(e);
                            Store16(out, e >> 8);
                            out += 1 + ((e >> 30) & 1);
                            e = root[buf & kLitLenMask];
                        }
                    }
                }
                refill();
                continue;
            }
            if (e & kExceptionalFlag) {
                if (!(e & kLinkFlag)) {
                    ended = finish(e & kEndOfBlockFlag ? eBlockStatus::kOk : eBlockStatus::kBadData);
                    break;
                }
                e = litLen[((e >> 16) & 0x7FFF) + (buf & ((1u << ((e >> 8) & 15)) - 1))];
                saved = buf;
                consume(e);
                if (e & kLiteralFlag) {
                    *out++ = static_cast<uint8_t>(e >> 16);
                    e = root[buf & kLitLenMask];
                    refill();
                    continue;
                }
                if (e & kExceptionalFlag) {
                    ended = finish(e & kEndOfBlockFlag ? eBlockStatus::kOk : eBlockStatus::kBadData);
                    break;
                }
            }
            const uint32_t length = (e >> 16) + extra(saved, e);
            uint32_t d = dist[buf & kDistMask];
            if (d & kExceptionalFlag) {
                if (!(d & kLinkFlag)) {
                    ended = finish(eBlockStatus::kBadData);
                    break;
                }
                consume(d);  // the root bits
                d = dist[(d >> 16) + (buf & ((1u << ((d >> 8) & 15)) - 1))];
                if (d & kExceptionalFlag) {
                    ended = finish(eBlockStatus::kBadData);
                    break;
                }
            }
            saved = buf;
            consume(d);
            const uint32_t distance = (d >> 16) + extra(saved, d);
            if (distance > static_cast<size_t>(out - begin)) {
                ended = finish(eBlockStatus::kBadData);
                break;
            }
            e = root[buf & kLitLenMask];
            refill();
            out = CopyMatchWords(out, length, distance);
        }
        reader.Resume(in, buf, bits & 63);
        output = out;
        return ended;
    }

    // A match with room for max(length + 7, 16) bytes: whole words, running up to 13 bytes past
    // the match into room that later output overwrites. The first 16 bytes go without a test:
    // most matches are that short.
    static uint8_t* CopyMatchWords(uint8_t* out, size_t length, size_t distance) {
        uint8_t* dst = out;
        uint8_t* const end = out + length;
        const uint8_t* src = out - distance;
        if (distance > 16) {
            std::memcpy(dst, src, 16);
            if (length > 16) {
                dst += 16;
                src += 16;
                // Pairs of words while more than one word is left, so that the overrun stays below 8.
                while (end - dst > 8) {
                    std::memcpy(dst, src, 16);
                    dst += 16;
                    src += 16;
                }
                if (dst < end) std::memcpy(dst, src, 8);
            }
            return end;
        }
        if (distance >= 8) {
            // A period of 8 to 16 bytes: its first 16 bytes, two words, are stored a period apart.
            // Copying word by word would wait for each store before the load a period later.
            const uint64_t low = Load64(src);
            const uint64_t high = distance == 16 ? Load64(src + 8)
                                                 : (Load64(src + 8) & kPeriods.m_mask[distance - 8]) |
                                                       (low << (8 * (distance - 8)));
            Store64(dst, low);
            Store64(dst + 8, high);
            dst += distance;
            while (end - dst > 8) {
                Store64(dst, low);
                Store64(dst + 8, high);
                dst += distance;
            }
            if (dst < end) Store64(dst, low);
            return end;
        }
        // A period below 8: the period's bytes, repeated to fill a word, are stored at every whole
        // number of periods. The stores do not wait on one another's loads.
        const uint64_t word = (Load64(src) & kPeriods.m_mask[distance]) * kPeriods.m_repeat[distance];
        const size_t step = kPeriods.m_step[distance];
        Store64(dst, word);
        Store64(dst + step, word);
        dst += 2 * step;
        while (dst < end) {
            Store64(dst, word);
            dst += step;
        }
        return end;
    }

    static uint8_t* CopyMatch(uint8_t* out, size_t length, size_t distance, size_t room) {
        if (room - length >= 16) return CopyMatchWords(out, length, distance);
        uint8_t* dst = out;
        const uint8_t* src = out - distance;
        uint8_t* const end = out + length;
        do *dst++ = *src++;
        while (dst < end);
        return end;
    }

    cBitReader m_br;
    uint8_t* const m_outBegin;
    uint8_t* m_out;
    uint8_t* const m_outEnd;
    uint32_t m_litLen[kLitLenTableSize];
    uint32_t m_dist[kDistTableSize];
    uint32_t m_codeLen[kCodeLenTableSize];
    uint32_t m_pairs[1u << kLitLenRootBits];
    const bool m_fast;
};

cInflateResult RunInflater(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize, bool fast) {
    cInflater inflater(in, inSize, out, outSize, fast);
    cInflateResult result;
    result.m_status = inflater.Run();
    result.m_written = inflater.Written();
    return result;
}

}  // namespace

cInflateResult Inflate(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
    return RunInflater(in, inSize, out, outSize, true);
}

cInflateResult InflateChecked(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
    return RunInflater(in, inSize, out, outSize, false);
}

cInflateResult ZlibInflate(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
    cInflateResult result;
    if (inSize < 2) {
        result.m_status = eInflateStatus::kTruncated;
        return result;
    }
    const unsigned cmf = in[0], flg = in[1];
    const bool deflate = (cmf & 0x0F) == 8 && (cmf >> 4) <= 7;
    const bool headerCheck = ((cmf << 8) | flg) % 31 == 0;
    const bool dictionary = (flg & 0x20) != 0;
    if (!deflate || !headerCheck || dictionary) {
        result.m_status = eInflateStatus::kBadData;
        return result;
    }
    return Inflate(in + 2, inSize - 2, out, outSize);
}

}  // namespace imaging
