// Decode time of our PNG decoder against libspng, libpng and stb_image, and of our inflate against
// zlib's and libdeflate's, on four generated pictures: two 144 x 80 RGBA save icons (one drawn,
// one photo-like), a 1024 x 1024 RGB photo-like picture and the same picture interlaced. Each peer
// decodes to its own native layout. We verify no checksum; the peers that do by default (libspng
// and libpng check CRCs and Adler-32, zlib and libdeflate Adler-32) also run as a "_nocheck"
// variant with the checks off; stb_image checks neither and has no switch. libdeflate's
// decompressor is allocated once per benchmark, as its users keep it; everything else is set up
// per decode, as our decoder is.
//
// With the benchmark library: after the runs a table gives our time over each peer's (below 1: we
// are faster), all measured in the one run; with --benchmark_repetitions=N the medians are compared.
// For whole-process timing against a peer, --write-pictures DIR writes the pictures as PNG files and
// --run NAME FILE COUNT decodes one of them COUNT times with one decoder, for example
//   bench_png --run inflate/libdeflate DIR/photo1024.png 200
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <libdeflate.h>
#include <png.h>
#include <spng.h>
#include <stb_image.h>
#include <zlib.h>

#include "imaging/Inflate.h"
#include "imaging/Png.h"

namespace {

using Bytes = std::vector<uint8_t>;

// libpng calls this for every piece of the file it produces. The io pointer is the Bytes that
// Encode passes to png_set_write_fn, and appending keeps the pieces in file order.
void WriteToVector(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Written by libpng with its defaults (zlib level 6, adaptive filters), as most PNG files are.
Bytes Encode(const Bytes& pixels, uint32_t w, uint32_t h, int colourType, bool interlaced) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes out;
    // libpng reports errors by a longjmp back to this point, where setjmp then gives a nonzero
    // value and the error leaves as an exception.
    if (setjmp(png_jmpbuf(png))) throw std::runtime_error("libpng could not write");
    png_set_write_fn(png, &out, WriteToVector, nullptr);
    png_set_IHDR(png, info, w, h, 8, colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Bytes per row at 8 bits a channel: 144 RGBA pixels give 576, 1024 RGB pixels give 3072. A
    // colour type other than RGBA is counted as three channels.
    const size_t stride = size_t{w} * (colourType == PNG_COLOR_TYPE_RGBA ? 4 : 3);
    std::vector<png_bytep> rows(h);
    for (uint32_t y = 0; y < h; ++y) rows[y] = const_cast<png_bytep>(pixels.data() + stride * y);
    // One call is enough for an interlaced picture too, as png_write_image makes the seven Adam7
    // passes over the full rows itself.
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Smooth shapes in several octaves plus a little grain: compresses and filters like a photo.
Bytes PhotoPixels(uint32_t w, uint32_t h, int channels) {
    // The fixed seed gives the same picture on every run. The draw order matters as well: first
    // the grids, then one grain value per pixel and channel, so another channel count changes the
    // whole picture. How the distribution maps the generator's output is left to the standard
    // library, so builds with different ones may differ.
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> unit(0, 1);
    // 64 cells a side need 65 points, because noise also reads the point to the right and below:
    // cell 63 reads point 64.
    const int lattice = 65;
    std::vector<std::vector<float>> grid(channels);
    for (auto& g : grid) {
        g.resize(lattice * lattice);
        for (float& v : g) v = unit(random);
    }
    // Value noise: finds the cell, then blends its four corner values with smoothstep weights, so
    // the slope is zero at cell borders and no creases show. Coordinates must not be negative, and
    // the cell index wraps at 64. For x = 70.25 the cell is 6, fx is 0.25 and sx is 0.0625 * 2.5 =
    // 0.15625.
    auto noise = [&](const std::vector<float>& g, float x, float y) {
        const int x0 = int(x) % (lattice - 1), y0 = int(y) % (lattice - 1);
        const float fx = x - std::floor(x), fy = y - std::floor(y);
        const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        const float a = g[y0 * lattice + x0], b = g[y0 * lattice + x0 + 1];
        const float c = g[(y0 + 1) * lattice + x0], d = g[(y0 + 1) * lattice + x0 + 1];
        return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
    };
    const uint32_t size = std::max(w, h);
    Bytes pixels(size_t{w} * h * channels);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                // The longer side spans 4 cells in the first octave and 64 in the fifth, which is
                // 16 pixels a cell at 1024. The amplitudes 0.55, 0.275 and so on add up to about
                // 1.066, so v can pass 1 and the clamp below is needed before the cast to a byte.
                float v = 0, amplitude = 0.55f, scale = 4.0f / size;
                for (int octave = 0; octave < 5; ++octave, amplitude *= 0.5f, scale *= 2)
                    v += amplitude * noise(grid[c], x * scale + c * 7, y * scale + c * 3);
                // Up to 3 levels either way, drawn anew for each channel, so neighbouring bytes
                // differ slightly even in smooth areas.
                const float grain = (unit(random) - 0.5f) * 6;
                pixels[(size_t{y} * w + x) * channels + c] =
                    static_cast<uint8_t>(std::clamp(v * 255 + grain, 0.0f, 255.0f));
            }
    return pixels;
}

// A save icon: a gradient backdrop, a few bright shapes, soft rounded transparent corners.
Bytes IconPixels(uint32_t w, uint32_t h) {
    Bytes pixels(size_t{w} * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &pixels[(size_t{y} * w + x) * 4];
            // Zero until the pixel is within 10 of the left or right edge, then growing towards
            // it. With dy it gives the distance from the centre of a rounded corner. The float
            // operand also keeps x - w / 2 from wrapping as unsigned.
            const float dx = std::max(0.0f, std::abs(x - w / 2.0f) - (w / 2.0f - 10));
            const float dy = std::max(0.0f, std::abs(y - h / 2.0f) - (h / 2.0f - 10));
            const float corner = std::sqrt(dx * dx + dy * dy);
            // A disc of radius 20 around (40, 40).
            const bool disc = (x - 40.0f) * (x - 40.0f) + (y - 40.0f) * (y - 40.0f) < 400;
            const bool bar = y > 55 && y < 62 && x > 70 && x < 130;
            // At 144 x 80 the gradients end at 101, 139 and 195, so they fit a byte. A much larger
            // picture would wrap: red from x = 452, green from y = 196.
            p[0] = disc ? 250 : bar ? 255 : static_cast<uint8_t>(30 + x / 2);
            p[1] = disc ? 200 : bar ? 255 : static_cast<uint8_t>(60 + y);
            p[2] = disc ? 40 : bar ? 255 : static_cast<uint8_t>(140 + (x + y) / 4);
            // Opaque up to a distance of 9, transparent from 10, with a one-pixel ramp between:
            // 9.5 gives 127. At pixel (0, 0) dx and dy are both 10, the distance is about 14.1 and
            // the clamp gives 0.
            p[3] = static_cast<uint8_t>(std::clamp(255.0f - (corner - 9) * 255, 0.0f, 255.0f));
        }
    return pixels;
}

// A save icon cut from a photo: photo-like colour, soft rounded transparent corners.
Bytes PhotoIconPixels(uint32_t w, uint32_t h) {
    Bytes pixels = PhotoPixels(w, h, 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const float dx = std::max(0.0f, std::abs(x - w / 2.0f) - (w / 2.0f - 10));
            const float dy = std::max(0.0f, std::abs(y - h / 2.0f) - (h / 2.0f - 10));
            const float corner = std::sqrt(dx * dx + dy * dy);
            // Replaces the noise that PhotoPixels put into the fourth channel with the same corner
            // mask as in IconPixels.
            pixels[(size_t{y} * w + x) * 4 + 3] =
                static_cast<uint8_t>(std::clamp(255.0f - (corner - 9) * 255, 0.0f, 255.0f));
        }
    return pixels;
}

struct cPicture {
    std::string m_name;
    Bytes m_file;
    Bytes m_stream;         // the zlib stream of its IDAT chunks
    size_t m_filtered = 0;  // the inflated size
};

// Takes ownership of a PNG file and derives what the inflate benchmarks need. It throws if our
// decoder refuses the file, so a returned picture has been decoded once.
cPicture MakePicture(std::string name, Bytes file) {
    cPicture p{std::move(name), std::move(file), {}, 0};
    // Starts after the 8-byte signature. A chunk is length, type, data and CRC, so 12 bytes plus
    // the data; the loop condition makes sure the length and type can be read.
    for (size_t pos = 8; pos + 12 <= p.m_file.size();) {
        const uint8_t* c = &p.m_file[pos];
        const uint32_t length = (uint32_t{c[0]} << 24) | (c[1] << 16) | (c[2] << 8) | c[3];
        // Compares against the bytes left rather than adding length to pos, so a huge length
        // cannot overflow. A chunk that runs past the end stops the walk.
        if (p.m_file.size() - pos - 12 < length) break;
        // A PNG may split its zlib stream over several IDAT chunks at arbitrary points, so only
        // their data joined in file order can be inflated.
        if (std::equal(c + 4, c + 8, "IDAT")) p.m_stream.insert(p.m_stream.end(), c + 8, c + 8 + length);
        pos += 12 + size_t{length};
    }
    imaging::cPngDecoder png;
    imaging::PNG_Init(png);
    if (!imaging::PNG_LoadMemory(png, p.m_file.data(), p.m_file.size()) || !imaging::PNG_Decode(png))
        throw std::runtime_error("our decoder refused a benchmark picture");
    // Must be read before PNG_Free. The inflated data has one filter byte per row: 1024 x 1024 RGB
    // gives 1024 * 3073 = 3146752 bytes. Interlaced, the seven passes have 1920 rows together,
    // which gives 3147648.
    p.m_filtered = png.m_decodedSize;
    imaging::PNG_Free(png);
    return p;
}

// Built on the first call and kept until the program ends, so references to its elements stay
// valid for registered benchmarks. --run never calls it and so does not pay for generating the
// pictures.
const std::vector<cPicture>& Pictures() {
    static const std::vector<cPicture> pictures = [] {
        std::vector<cPicture> list;
        // Shared by the two large entries, so they differ in interlacing only.
        const Bytes photo = PhotoPixels(1024, 1024, 3);
        list.push_back(
            MakePicture("icon144x80", Encode(IconPixels(144, 80), 144, 80, PNG_COLOR_TYPE_RGBA, false)));
        list.push_back(MakePicture("photoicon144x80",
                                   Encode(PhotoIconPixels(144, 80), 144, 80, PNG_COLOR_TYPE_RGBA, false)));
        list.push_back(MakePicture("photo1024", Encode(photo, 1024, 1024, PNG_COLOR_TYPE_RGB, false)));
        list.push_back(
            MakePicture("photo1024interlaced", Encode(photo, 1024, 1024, PNG_COLOR_TYPE_RGB, true)));
        return list;
    }();
    return pictures;
}

// One decode of a picture. Gives false when the decoder refused it.
using DecodeFn = std::function<bool(const cPicture&, Bytes&)>;

// Leaves the caller's buffer alone: the result is the bitmap, and a null one counts as refused.
// DoNotOptimize keeps the compiler from dropping the work as unused.
bool Ours(const cPicture& p, Bytes&) {
    imaging::cPngDecoder png;
    imaging::PNG_Init(png);
    imaging::PNG_LoadMemory(png, p.m_file.data(), p.m_file.size());
    imaging::PNG_Decode(png);
    imaging::BitmapPtr bitmap = imaging::PNG_CreateBitmap(png);
    imaging::PNG_Free(png);
    benchmark::DoNotOptimize(bitmap);
    return bitmap != nullptr;
}

bool Spng(const cPicture& p, Bytes& out, bool check) {
    spng_ctx* ctx = spng_ctx_new(check ? 0 : SPNG_CTX_IGNORE_ADLER32);
    // The two actions are for critical and ancillary chunks. They have to be set before the size
    // query below, which already reads chunks.
    if (!check) spng_set_crc_action(ctx, SPNG_CRC_USE, SPNG_CRC_USE);
    spng_set_png_buffer(ctx, p.m_file.data(), p.m_file.size());
    size_t size = 0;
    spng_decoded_image_size(ctx, SPNG_FMT_PNG, &size);
    out.resize(size);
    const bool ok = spng_decode_image(ctx, out.data(), size, SPNG_FMT_PNG, 0) == 0;
    spng_ctx_free(ctx);
    benchmark::DoNotOptimize(out.data());
    return ok;
}

// The read position for ReadFromMemory. It does not own the file, and m_pos never passes the
// file's size.
struct cReader {
    const Bytes* m_file;
    size_t m_pos;
};

void ReadFromMemory(png_structp png, png_bytep data, png_size_t size) {
    auto* r = static_cast<cReader*>(png_get_io_ptr(png));
    // The subtraction cannot wrap because m_pos stays within the file. png_error does not return;
    // it jumps to the setjmp in Libpng.
    if (r->m_file->size() - r->m_pos < size) png_error(png, "read past the end");
    std::memcpy(data, r->m_file->data() + r->m_pos, size);
    r->m_pos += size;
}

bool Libpng(const cPicture& p, Bytes& out, bool check) {
    // Declared before setjmp, so that an error jump does not skip its destructor.
    std::vector<png_bytep> rows;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    cReader reader{&p.m_file, 0};
    // png and info are not changed after setjmp on the way to an error, so their values are still
    // defined here and can be destroyed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (!check) {
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
        png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_read_info(png, info);
    // Has to come before png_read_update_info. png_read_image then runs as many passes as the
    // picture needs.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t stride = png_get_rowbytes(png, info);
    const uint32_t h = png_get_image_height(png, info);
    // Sized before the row pointers are taken, since a resize may move the buffer.
    out.resize(stride * h);
    rows.resize(h);
    for (uint32_t y = 0; y < h; ++y) rows[y] = out.data() + stride * y;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(out.data());
    return true;
}

bool Stb(const cPicture& p, Bytes&) {
    int w, h, n;
    // The final 0 asks for the file's own channel count. stb_image allocates the pixels itself, so
    // that cost is part of its time.
    stbi_uc* pixels =
        stbi_load_from_memory(p.m_file.data(), static_cast<int>(p.m_file.size()), &w, &h, &n, 0);
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
    return pixels != nullptr;
}

bool InflateOurs(const cPicture& p, Bytes& out) {
    out.resize(p.m_filtered);
    const imaging::cInflateResult r =
        imaging::ZlibInflate(p.m_stream.data(), p.m_stream.size(), out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
    // Counts as success only if exactly the size found by MakePicture was written.
    return r.m_written == out.size();
}

bool InflateZlib(const cPicture& p, Bytes& out, bool checkAdler) {
    out.resize(p.m_filtered);
    // Zeroed because inflateInit reads the allocator fields, where null selects zlib's own.
    z_stream z{};
    inflateInit(&z);
    // Needs the state that inflateInit creates, so it cannot come earlier.
    if (!checkAdler) inflateValidate(&z, 0);
    z.next_in = const_cast<Bytef*>(p.m_stream.data());
    z.avail_in = static_cast<uInt>(p.m_stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // Input and output are complete, so one call must reach the end of the stream. A result such
    // as Z_OK or Z_BUF_ERROR means it did not.
    const bool ok = inflate(&z, Z_FINISH) == Z_STREAM_END;
    inflateEnd(&z);
    benchmark::DoNotOptimize(out.data());
    return ok;
}

// Without the check the raw deflate data between the zlib header and the Adler-32 value is given
// to libdeflate's deflate entry point, which is what its zlib entry point does before the check.
DecodeFn InflateLibdeflate(bool checkAdler) {
    // Shared ownership because DecodeFn is a std::function, which needs a copyable callable. The
    // last copy frees the decompressor.
    std::shared_ptr<libdeflate_decompressor> d(libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    return [d, checkAdler](const cPicture& p, Bytes& out) {
        out.resize(p.m_filtered);
        size_t written = 0;
        // The raw data skips 2 header bytes and leaves off 4 checksum bytes: a stream of 1000
        // bytes gives 994 from offset 2. The header has this size because PNG allows no preset
        // dictionary.
        const libdeflate_result r =
            checkAdler ? libdeflate_zlib_decompress(d.get(), p.m_stream.data(), p.m_stream.size(), out.data(),
                                                    out.size(), &written)
                       : libdeflate_deflate_decompress(d.get(), p.m_stream.data() + 2, p.m_stream.size() - 6,
                                                       out.data(), out.size(), &written);
        benchmark::DoNotOptimize(out.data());
        // When given a place for the written size, libdeflate also reports success for output
        // shorter than the buffer, so the size is compared too.
        return r == LIBDEFLATE_SUCCESS && written == out.size();
    };
}

struct cDecoder {
    const char* m_kind;  // "decode" or "inflate"
    const char* m_name;  // "ours" or the peer's
    // Makes a fresh DecodeFn, so state kept between decodes, such as libdeflate's decompressor,
    // belongs to one benchmark.
    std::function<DecodeFn()> m_make;
};

// main, RunFromFile and cRatioReporter all work from this table, so a new row is registered,
// runnable and compared. The name "ours" must stay as spelled, and each kind needs it, since the
// ratios are looked up by it.
const std::vector<cDecoder>& Decoders() {
    using std::placeholders::_1, std::placeholders::_2;
    static const std::vector<cDecoder> decoders = {
        {"decode", "ours", [] { return DecodeFn(Ours); }},
        {"decode", "spng", [] { return DecodeFn(std::bind(Spng, _1, _2, true)); }},
        {"decode", "spng_nocheck", [] { return DecodeFn(std::bind(Spng, _1, _2, false)); }},
        {"decode", "libpng", [] { return DecodeFn(std::bind(Libpng, _1, _2, true)); }},
        {"decode", "libpng_nocheck", [] { return DecodeFn(std::bind(Libpng, _1, _2, false)); }},
        {"decode", "stb_image", [] { return DecodeFn(Stb); }},
        {"inflate", "ours", [] { return DecodeFn(InflateOurs); }},
        {"inflate", "zlib", [] { return DecodeFn(std::bind(InflateZlib, _1, _2, true)); }},
        {"inflate", "zlib_nocheck", [] { return DecodeFn(std::bind(InflateZlib, _1, _2, false)); }},
        {"inflate", "libdeflate", [] { return InflateLibdeflate(true); }},
        {"inflate", "libdeflate_nocheck", [] { return InflateLibdeflate(false); }},
    };
    return decoders;
}

void Run(benchmark::State& state, const cDecoder& decoder, const cPicture& p) {
    // Made outside the timed loop, so its setup is not measured.
    const DecodeFn decode = decoder.m_make();
    // Reused by all iterations: for decoders that fill it, only the first resize allocates and
    // zeroes, while later ones find the size already right.
    Bytes out;
    for (auto _ : state)
        if (!decode(p, out)) state.SkipWithError("decode failed");
    // The rate counts inflated bytes, not compressed ones.
    if (std::string(decoder.m_kind) == "inflate")
        state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * p.m_filtered));
}

// Prints, after the usual report, our time over each peer's for every picture.
class cRatioReporter : public benchmark::ConsoleReporter {
public:
    // With --benchmark_repetitions the medians are taken.
    void ReportRuns(const std::vector<Run>& runs) override {
        // Run is here the result type inherited from the library's reporter, not the function
        // above.
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate) {
                // With repetitions the library also reports other aggregates, such as the mean,
                // which are ignored here.
                if (run.aggregate_name == "median") m_medians[run.run_name.str()] = run.GetAdjustedRealTime();
            } else {
                // Later repetitions overwrite earlier ones; Finalize puts the median in their
                // place. The time is per iteration in the benchmark's own time unit, so ratios
                // hold only while both sides use the same unit.
                m_times[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, time] : m_medians) m_times[name] = time;
        std::printf("\nour time / peer time (below 1: we are faster)\n");
        for (const cPicture& p : Pictures()) {
            std::printf("%s\n", p.m_name.c_str());
            for (const cDecoder& d : Decoders()) {
                if (std::string(d.m_name) == "ours") continue;
                // Must match the names registered in main. Settings that add a suffix to a
                // benchmark's name, such as MinTime, would make the lookup fail and the row
                // disappear.
                const std::string prefix = std::string(d.m_kind) + "/" + p.m_name + "/";
                const auto peer = m_times.find(prefix + d.m_name), ours = m_times.find(prefix + "ours");
                // A side that failed or was filtered out has no time, so the row is left out. With
                // 2.0 for ours and 2.5 for the peer it prints 0.80.
                if (peer != m_times.end() && ours != m_times.end() && peer->second > 0)
                    std::printf("  %-8s %-20s %.2f\n", d.m_kind, d.m_name, ours->second / peer->second);
            }
        }
    }

private:
    std::map<std::string, double> m_times;
    std::map<std::string, double> m_medians;
};

// The directory must exist, as opening a file does not create it.
int WritePictures(const std::string& dir) {
    for (const cPicture& p : Pictures()) {
        std::ofstream f(dir + "/" + p.m_name + ".png", std::ios::binary);
        f.write(reinterpret_cast<const char*>(p.m_file.data()),
                static_cast<std::streamsize>(p.m_file.size()));
        // A stream that failed to open stays failed through write, so this one test covers both.
        if (!f) {
            std::fprintf(stderr, "bench_png: cannot write into %s\n", dir.c_str());
            return 1;
        }
    }
    return 0;
}

int RunFromFile(const std::string& name, const char* path, long count) {
    std::ifstream f(path, std::ios::binary);
    Bytes file((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The iterators read the buffer directly and leave the stream's state alone, so this catches a
    // file that could not be opened.
    if (!f && !f.eof()) {
        std::fprintf(stderr, "bench_png: cannot read %s\n", path);
        return 1;
    }
    // Decodes once with our decoder whichever one was named, so whole-process times include that.
    // A large count makes its share small.
    const cPicture p = MakePicture(path, std::move(file));
    for (const cDecoder& d : Decoders()) {
        // The name has no picture part here, unlike the benchmark names: "inflate/zlib", not
        // "inflate/photo1024/zlib".
        if (name != std::string(d.m_kind) + "/" + d.m_name) continue;
        const DecodeFn decode = d.m_make();
        Bytes out;
        // A count of zero or less decodes nothing and returns 0; atol also gives 0 for text that
        // is not a number.
        for (long i = 0; i < count; ++i)
            if (!decode(p, out)) {
                std::fprintf(stderr, "bench_png: %s refused %s\n", name.c_str(), path);
                return 1;
            }
        return 0;
    }
    std::fprintf(stderr, "bench_png: no decoder %s\n", name.c_str());
    // Distinct from the 1 returned for an unreadable file or a failed decode.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Both own modes are handled before benchmark::Initialize, so the library never sees their
    // arguments.
    if (argc == 3 && std::string(argv[1]) == "--write-pictures") return WritePictures(argv[2]);
    if (argc == 5 && std::string(argv[1]) == "--run")
        return RunFromFile(argv[2], argv[3], std::atol(argv[4]));
    // The pictures are generated, encoded and checked here, before timing starts. std::cref avoids
    // copying them and is valid because both lists are static.
    for (const cPicture& p : Pictures())
        for (const cDecoder& d : Decoders())
            benchmark::RegisterBenchmark((std::string(d.m_kind) + "/" + p.m_name + "/" + d.m_name).c_str(),
                                         Run, std::cref(d), std::cref(p));
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows, so whatever remains is a mistake and ends the
    // program before the runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    cRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
