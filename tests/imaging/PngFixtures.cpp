/*
 * Makes PNG test data and reads reference results back. MakePicture produces raw rows that
 * EncodePng turns into a file through libpng; SplitChunks and JoinChunks take such a file apart
 * and put it together again, so that a test can change chunks in between. MakeChunk, with Ihdr and
 * Zlib for its data, builds chunks by hand. ReferenceSamples decodes a file with libspng, and
 * ParsePam reads samples from a PAM file, both giving 8-bit samples for comparison.
 */
#include "tests/imaging/PngFixtures.h"

#include <cstring>
#include <random>
#include <sstream>
#include <stdexcept>

#include <png.h>
#include <spng.h>
#include <zlib.h>

namespace imagingtest {
namespace {

// PNG stores integers with the highest byte first, so 258 is written as 0, 0, 1, 2.
void Put32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

uint32_t Get32(const uint8_t* p) {
    // The first byte is widened before the shift, because a value of 128 or more shifted by 24
    // would not fit a signed int.
    return (uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// libpng hands over the file in many pieces, so each call appends. The io pointer is the vector
// that EncodePng registers.
void WriteToVector(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Has nothing to do for a vector, but must be passed: given null, libpng would use its default
// flush, which takes the io pointer for a FILE*.
void Flush(png_structp) {}

}  // namespace

unsigned Channels(int colourType) {
    switch (colourType) {
        case 2:
            return 3;
        case 4:
            return 2;
        case 6:
            return 4;
        // Grey and palette pictures both have one sample per pixel, a palette sample being an
        // index.
        default:
            return 1;
    }
}

size_t RowBytes(const cPicture& picture) {
    // Rounds up to whole bytes, as samples may be smaller than a byte: 5 grey pixels of 4 bits are
    // 20 bits, so (20 + 7) / 8 = 3. The filter byte that PNG puts before each row is not counted.
    return (size_t{picture.m_width} * Channels(picture.m_colourType) * picture.m_bitDepth + 7) / 8;
}

cPicture MakePicture(uint32_t width, uint32_t height, int colourType, int bitDepth, uint32_t seed) {
    cPicture p;
    p.m_width = width;
    p.m_height = height;
    p.m_colourType = colourType;
    p.m_bitDepth = bitDepth;
    std::mt19937 random(seed);
    // RowBytes reads the width, colour type and depth, so these must be set first.
    p.m_rows.resize(RowBytes(p) * height);
    // Half noise, half smooth runs, so that every filter type and match length turns up.
    for (size_t i = 0; i < p.m_rows.size(); ++i)
        p.m_rows[i] = (i / 97) % 2 ? static_cast<uint8_t>(random()) : static_cast<uint8_t>(i * 7 / 5 + seed);
    if (colourType == 3) {
        // One RGB triple for every index the depth can express, so no random sample points past
        // the palette: 4 bits give 48 bytes, 16 colours.
        p.m_palette.resize(3u << bitDepth);
        for (uint8_t& b : p.m_palette) b = static_cast<uint8_t>(random());
    }
    return p;
}

Bytes EncodePng(const cPicture& picture, const cEncodeOptions& options) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes out;
    // No error callback was given, so libpng reports a fatal error by jumping back to this point,
    // where the structs are released before throwing.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the picture");
    }
    png_set_write_fn(png, &out, WriteToVector, Flush);
    png_set_IHDR(png, info, picture.m_width, picture.m_height, picture.m_bitDepth, picture.m_colourType,
                 options.m_interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, options.m_level);
    png_set_compression_strategy(png, options.m_strategy);
    // libpng writes an IDAT chunk each time this buffer fills, so a small size spreads the image
    // data over many chunks. Zero keeps the default.
    if (options.m_idatSize) png_set_compression_buffer_size(png, options.m_idatSize);
    std::vector<png_color> palette;
    if (picture.m_colourType == 3) {
        for (size_t i = 0; i + 2 < picture.m_palette.size(); i += 3)
            palette.push_back({picture.m_palette[i], picture.m_palette[i + 1], picture.m_palette[i + 2]});
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    png_text text{};
    char key[] = "Comment", value[] = "made by the imaging tests";
    // Transparency depends on the colour type: a palette gets alphas for its first four entries,
    // or for fewer if it is shorter (a 1-bit palette has two), while grey and RGB get one
    // transparent colour, zero in all samples. Types 4 and 6 carry an alpha channel already and
    // get no tRNS.
    png_byte alphas[4] = {0, 64, 128, 192};
    png_color_16 trans{};
    if (options.m_ancillary) {
        text.compression = PNG_TEXT_COMPRESSION_NONE;
        text.key = key;
        text.text = value;
        png_set_text(png, info, &text, 1);
        png_set_gAMA(png, info, 1.0 / 2.2);
        png_set_pHYs(png, info, 2835, 2835, PNG_RESOLUTION_METER);
        if (picture.m_colourType == 3)
            png_set_tRNS(png, info, alphas, palette.size() < 4 ? static_cast<int>(palette.size()) : 4,
                         nullptr);
        else if (picture.m_colourType == 0 || picture.m_colourType == 2)
            png_set_tRNS(png, info, nullptr, 0, &trans);
    }
    png_write_info(png, info);
    std::vector<png_bytep> rows(picture.m_height);
    for (uint32_t y = 0; y < picture.m_height; ++y)
        rows[y] = const_cast<png_bytep>(picture.m_rows.data() + RowBytes(picture) * y);
    // Takes the whole image at once because libpng then runs the Adam7 passes itself when
    // interlacing is on.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::vector<cChunk> SplitChunks(const Bytes& png) {
    std::vector<cChunk> chunks;
    // Starts after the 8-byte signature. Each chunk needs 12 bytes besides its data, for length,
    // type and CRC, so a 13-byte IHDR moves pos from 8 to 33. A chunk that runs past the end stops
    // the split and is left out.
    for (size_t pos = 8; pos + 12 <= png.size();) {
        const uint32_t length = Get32(&png[pos]);
        if (pos + 12 + length > png.size()) break;
        cChunk c;
        c.m_type.assign(reinterpret_cast<const char*>(&png[pos + 4]), 4);
        c.m_data.assign(png.begin() + pos + 8, png.begin() + pos + 8 + length);
        // The stored CRC is kept unchecked, so JoinChunks without fixCrc can write it back even
        // after the data was altered.
        c.m_crc = Get32(&png[pos + 8 + length]);
        chunks.push_back(std::move(c));
        pos += 12 + length;
    }
    return chunks;
}

uint32_t ChunkCrc(const cChunk& chunk) {
    // The CRC runs over type and data but not the length, so the first result is fed into the
    // second call. The type must hold at least four characters.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.m_type.data()), 4);
    return static_cast<uint32_t>(crc32(crc, chunk.m_data.data(), static_cast<uInt>(chunk.m_data.size())));
}

Bytes JoinChunks(const std::vector<cChunk>& chunks, bool fixCrc) {
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (const cChunk& c : chunks) {
        // The length is always taken from the data at hand; only the CRC can be left stale.
        Put32(out, static_cast<uint32_t>(c.m_data.size()));
        out.insert(out.end(), c.m_type.begin(), c.m_type.end());
        out.insert(out.end(), c.m_data.begin(), c.m_data.end());
        Put32(out, fixCrc ? ChunkCrc(c) : c.m_crc);
    }
    return out;
}

cChunk MakeChunk(const std::string& type, const Bytes& data) {
    cChunk c;
    c.m_type = type;
    c.m_data = data;
    c.m_crc = ChunkCrc(c);
    return c;
}

// The file order differs from the parameter order: compression and filter come before interlace.
// Values are not checked, so headers with invalid fields can be made as well.
Bytes Ihdr(uint32_t width, uint32_t height, int bitDepth, int colourType, int interlace, int compression,
           int filter) {
    Bytes d;
    Put32(d, width);
    Put32(d, height);
    d.push_back(static_cast<uint8_t>(bitDepth));
    d.push_back(static_cast<uint8_t>(colourType));
    d.push_back(static_cast<uint8_t>(compression));
    d.push_back(static_cast<uint8_t>(filter));
    d.push_back(static_cast<uint8_t>(interlace));
    return d;
}

Bytes Zlib(const Bytes& raw, int level) {
    // compressBound gives the worst-case size for the buffer; compress2 then sets size to the
    // bytes really used, and the vector is cut to that.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), level) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(size);
    return out;
}

bool ReferenceSamples(const Bytes& png, Bytes& samples, unsigned& depth) {
    spng_ctx* ctx = spng_ctx_new(SPNG_CTX_IGNORE_ADLER32);
    if (!ctx) return false;
    // Frees the context on every return below.
    struct cFree {
        spng_ctx* m_ctx;
        ~cFree() { spng_ctx_free(m_ctx); }
    } release{ctx};
    // Together with the Adler-32 flag above, this makes libspng decode pictures whose checksums
    // are wrong, so they still yield reference samples.
    spng_set_crc_action(ctx, SPNG_CRC_USE, SPNG_CRC_USE);
    spng_set_png_buffer(ctx, png.data(), png.size());
    spng_ihdr ihdr;
    if (spng_get_ihdr(ctx, &ihdr) != 0) return false;
    const bool wide = ihdr.bit_depth == 16;
    const int format = wide ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
    size_t size = 0;
    if (spng_decoded_image_size(ctx, format, &size) != 0) return false;
    Bytes rgba(size);
    if (spng_decode_image(ctx, rgba.data(), size, format, 0) != 0) return false;

    const int ct = ihdr.color_type;
    // Only type 6 keeps its alpha. Grey, with or without alpha, takes just the first channel,
    // since the RGBA output repeats grey in red, green and blue; RGB and palette pictures take
    // three.
    depth = ct == 6 ? 4 : (ct == 0 || ct == 4) ? 1 : 3;
    const size_t pixels = size_t{ihdr.width} * ihdr.height;
    samples.resize(pixels * depth);
    for (size_t i = 0; i < pixels; ++i)
        for (unsigned c = 0; c < depth; ++c) {
            if (wide) {
                // 16-bit samples arrive in the machine's own byte order, so the value is read
                // whole and its high byte kept: 0x1234 becomes 0x12.
                uint16_t v;
                std::memcpy(&v, &rgba[(i * 4 + c) * 2], 2);
                samples[i * depth + c] = static_cast<uint8_t>(v >> 8);
            } else {
                samples[i * depth + c] = rgba[i * 4 + c];
            }
        }
    return true;
}

// Unknown header keys are refused, and pam may already be partly filled when the result is false.
bool ParsePam(const std::string& file, cPam& pam) {
    const size_t end = file.find("ENDHDR\n");
    if (file.rfind("P7\n", 0) != 0 || end == std::string::npos) return false;
    std::istringstream header(file.substr(3, end - 3));
    std::string key;
    unsigned maxval = 0;
    while (header >> key) {
        if (key == "WIDTH")
            header >> pam.m_width;
        else if (key == "HEIGHT")
            header >> pam.m_height;
        else if (key == "DEPTH")
            header >> pam.m_depth;
        else if (key == "MAXVAL")
            header >> maxval;
        else if (key == "TUPLTYPE")
            header >> pam.m_tupleType;
        else
            return false;
    }
    // Samples begin after the 7 characters of the end marker. The byte count must match exactly,
    // so 2x2 pixels of depth 3 need 12 bytes; a missing MAXVAL stays 0 and fails.
    pam.m_samples.assign(file.begin() + static_cast<std::ptrdiff_t>(end + 7), file.end());
    return maxval == 255 && pam.m_samples.size() == size_t{pam.m_width} * pam.m_height * pam.m_depth;
}

}  // namespace imagingtest
