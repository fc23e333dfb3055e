// PNG pictures for the imaging tests: made at run time by libpng's writer (or, for files libpng
// would not write, chunk by chunk), edited chunk by chunk, and decoded by libspng as the reference.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imagingtest {

using Bytes = std::vector<uint8_t>;

// Samples in PNG layout: rows of (width * channels * depth + 7) / 8 bytes, no filter bytes.
struct cPicture {
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    int m_colourType = 0;
    int m_bitDepth = 8;
    Bytes m_rows;
    Bytes m_palette;  // R, G, B triples, for colour type 3
};

unsigned Channels(int colourType);
size_t RowBytes(const cPicture& picture);

// Random samples from `seed`; a palette picture gets a full palette of random colours.
cPicture MakePicture(uint32_t width, uint32_t height, int colourType, int bitDepth, uint32_t seed);

struct cEncodeOptions {
    bool m_interlaced = false;
    int m_level = 6;           // zlib level: 0 gives stored blocks
    int m_strategy = 0;        // Z_DEFAULT_STRATEGY, Z_FIXED, Z_HUFFMAN_ONLY, Z_RLE ...
    size_t m_idatSize = 0;     // largest IDAT chunk, 0 for libpng's default
    bool m_ancillary = false;  // tEXt, gAMA, tRNS and pHYs chunks
};

// The picture written by libpng.
Bytes EncodePng(const cPicture& picture, const cEncodeOptions& options = {});

// Chunk-level view of a PNG file.
struct cChunk {
    std::string m_type;
    Bytes m_data;
    uint32_t m_crc = 0;  // as found in the file
};
std::vector<cChunk> SplitChunks(const Bytes& png);
uint32_t ChunkCrc(const cChunk& chunk);
// The file from the chunks; with fixCrc each chunk gets its right CRC, else the one it carries.
Bytes JoinChunks(const std::vector<cChunk>& chunks, bool fixCrc = true);
cChunk MakeChunk(const std::string& type, const Bytes& data);
Bytes Ihdr(uint32_t width, uint32_t height, int bitDepth, int colourType, int interlace = 0,
           int compression = 0, int filter = 0);
Bytes Zlib(const Bytes& raw, int level = 6);

// Reference decoding (libspng) as 8-bit samples, top row first, in the layout of the PAM dump:
// grey pictures as one grey sample per pixel (alpha dropped), palette and RGB pictures as R, G, B,
// RGB with alpha as R, G, B, A. 16-bit samples keep their high byte. Palette transparency is not
// applied. Chunk CRCs and the zlib checksum are not checked. False when libspng refuses the file.
bool ReferenceSamples(const Bytes& png, Bytes& samples, unsigned& depth);

// The pixel bytes of a PAM file (after ENDHDR), and its header fields.
struct cPam {
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    unsigned m_depth = 0;
    std::string m_tupleType;
    Bytes m_samples;
};
bool ParsePam(const std::string& file, cPam& pam);

}  // namespace imagingtest
