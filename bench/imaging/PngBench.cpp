// Decode time of our PNG decoder against libspng, libpng and stb_image, and of our inflate against
// zlib's, on three generated pictures: a 144 x 80 RGBA save icon, a 1024 x 1024 RGB photo-like
// picture and the same picture interlaced. Each peer decodes to its own native layout with its
// default checks (they verify CRCs and Adler-32, which we do not). After the runs a table gives
// each peer's time over ours, all measured in the one run; with --benchmark_repetitions=N the
// medians are compared.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <png.h>
#include <spng.h>
#include <stb_image.h>
#include <zlib.h>

#include "imaging/Inflate.h"
#include "imaging/Png.h"

namespace {

using Bytes = std::vector<uint8_t>;

void WriteToVector(png_structp png, png_bytep data, png_size_t size) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// Written by libpng with its defaults (zlib level 6, adaptive filters), as most PNG files are.
Bytes Encode(const Bytes& pixels, uint32_t w, uint32_t h, int colourType, bool interlaced) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes out;
    if (setjmp(png_jmpbuf(png))) throw std::runtime_error("libpng could not write");
    png_set_write_fn(png, &out, WriteToVector, nullptr);
    png_set_IHDR(png, info, w, h, 8, colourType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = size_t{w} * (colourType == PNG_COLOR_TYPE_RGBA ? 4 : 3);
    std::vector<png_bytep> rows(h);
    for (uint32_t y = 0; y < h; ++y) rows[y] = const_cast<png_bytep>(pixels.data() + stride * y);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Smooth shapes in several octaves plus a little grain: compresses and filters like a photo.
Bytes PhotoPixels(uint32_t size) {
    std::mt19937 random(2024);
    std::uniform_real_distribution<float> unit(0, 1);
    const int lattice = 65;
    std::vector<float> grid[3];
    for (auto& g : grid) {
        g.resize(lattice * lattice);
        for (float& v : g) v = unit(random);
    }
    auto noise = [&](const std::vector<float>& g, float x, float y) {
        const int x0 = int(x) % (lattice - 1), y0 = int(y) % (lattice - 1);
        const float fx = x - std::floor(x), fy = y - std::floor(y);
        const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        const float a = g[y0 * lattice + x0], b = g[y0 * lattice + x0 + 1];
        const float c = g[(y0 + 1) * lattice + x0], d = g[(y0 + 1) * lattice + x0 + 1];
        return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
    };
    Bytes pixels(size_t{size} * size * 3);
    for (uint32_t y = 0; y < size; ++y)
        for (uint32_t x = 0; x < size; ++x)
            for (int c = 0; c < 3; ++c) {
                float v = 0, amplitude = 0.55f, scale = 4.0f / size;
                for (int octave = 0; octave < 5; ++octave, amplitude *= 0.5f, scale *= 2)
                    v += amplitude * noise(grid[c], x * scale + c * 7, y * scale + c * 3);
                const float grain = (unit(random) - 0.5f) * 6;
                pixels[(size_t{y} * size + x) * 3 + c] =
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
            const float dx = std::max(0.0f, std::abs(x - w / 2.0f) - (w / 2.0f - 10));
            const float dy = std::max(0.0f, std::abs(y - h / 2.0f) - (h / 2.0f - 10));
            const float corner = std::sqrt(dx * dx + dy * dy);
            const bool disc = (x - 40.0f) * (x - 40.0f) + (y - 40.0f) * (y - 40.0f) < 400;
            const bool bar = y > 55 && y < 62 && x > 70 && x < 130;
            p[0] = disc ? 250 : bar ? 255 : static_cast<uint8_t>(30 + x / 2);
            p[1] = disc ? 200 : bar ? 255 : static_cast<uint8_t>(60 + y);
            p[2] = disc ? 40 : bar ? 255 : static_cast<uint8_t>(140 + (x + y) / 4);
            p[3] = static_cast<uint8_t>(std::clamp(255.0f - (corner - 9) * 255, 0.0f, 255.0f));
        }
    return pixels;
}

struct cPicture {
    const char* m_name;
    Bytes m_file;
    Bytes m_stream;         // the zlib stream of its IDAT chunks
    size_t m_filtered = 0;  // the inflated size
};

const std::vector<cPicture>& Pictures() {
    static const std::vector<cPicture> pictures = [] {
        std::vector<cPicture> list;
        const Bytes photo = PhotoPixels(1024);
        list.push_back(
            {"icon144x80", Encode(IconPixels(144, 80), 144, 80, PNG_COLOR_TYPE_RGBA, false), {}, 0});
        list.push_back({"photo1024", Encode(photo, 1024, 1024, PNG_COLOR_TYPE_RGB, false), {}, 0});
        list.push_back({"photo1024interlaced", Encode(photo, 1024, 1024, PNG_COLOR_TYPE_RGB, true), {}, 0});
        for (cPicture& p : list) {
            for (size_t pos = 8; pos + 12 <= p.m_file.size();) {
                const uint8_t* c = &p.m_file[pos];
                const uint32_t length = (uint32_t{c[0]} << 24) | (c[1] << 16) | (c[2] << 8) | c[3];
                if (std::equal(c + 4, c + 8, "IDAT"))
                    p.m_stream.insert(p.m_stream.end(), c + 8, c + 8 + length);
                pos += 12 + size_t{length};
            }
            imaging::cPngDecoder png;
            imaging::PNG_Init(png);
            if (!imaging::PNG_LoadMemory(png, p.m_file.data(), p.m_file.size()) || !imaging::PNG_Decode(png))
                throw std::runtime_error("our decoder refused a benchmark picture");
            p.m_filtered = png.m_decodedSize;
            imaging::PNG_Free(png);
        }
        return list;
    }();
    return pictures;
}

void Ours(benchmark::State& state, const cPicture& p) {
    for (auto _ : state) {
        imaging::cPngDecoder png;
        imaging::PNG_Init(png);
        imaging::PNG_LoadMemory(png, p.m_file.data(), p.m_file.size());
        imaging::PNG_Decode(png);
        imaging::BitmapPtr bitmap = imaging::PNG_CreateBitmap(png);
        imaging::PNG_Free(png);
        if (!bitmap) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(bitmap);
    }
}

void Spng(benchmark::State& state, const cPicture& p) {
    Bytes out;
    for (auto _ : state) {
        spng_ctx* ctx = spng_ctx_new(0);
        spng_set_png_buffer(ctx, p.m_file.data(), p.m_file.size());
        size_t size = 0;
        spng_decoded_image_size(ctx, SPNG_FMT_PNG, &size);
        out.resize(size);
        if (spng_decode_image(ctx, out.data(), size, SPNG_FMT_PNG, 0) != 0)
            state.SkipWithError("spng failed");
        spng_ctx_free(ctx);
        benchmark::DoNotOptimize(out.data());
    }
}

struct cReader {
    const Bytes* m_file;
    size_t m_pos;
};

void ReadFromMemory(png_structp png, png_bytep data, png_size_t size) {
    auto* r = static_cast<cReader*>(png_get_io_ptr(png));
    if (r->m_file->size() - r->m_pos < size) png_error(png, "read past the end");
    std::memcpy(data, r->m_file->data() + r->m_pos, size);
    r->m_pos += size;
}

void Libpng(benchmark::State& state, const cPicture& p) {
    Bytes out;
    std::vector<png_bytep> rows;
    for (auto _ : state) {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        cReader reader{&p.m_file, 0};
        if (setjmp(png_jmpbuf(png))) {
            state.SkipWithError("libpng failed");
            png_destroy_read_struct(&png, &info, nullptr);
            break;
        }
        png_set_read_fn(png, &reader, ReadFromMemory);
        png_read_info(png, info);
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        const size_t stride = png_get_rowbytes(png, info);
        const uint32_t h = png_get_image_height(png, info);
        out.resize(stride * h);
        rows.resize(h);
        for (uint32_t y = 0; y < h; ++y) rows[y] = out.data() + stride * y;
        png_read_image(png, rows.data());
        png_destroy_read_struct(&png, &info, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
}

void Stb(benchmark::State& state, const cPicture& p) {
    for (auto _ : state) {
        int w, h, n;
        stbi_uc* pixels =
            stbi_load_from_memory(p.m_file.data(), static_cast<int>(p.m_file.size()), &w, &h, &n, 0);
        if (!pixels) state.SkipWithError("stb_image failed");
        benchmark::DoNotOptimize(pixels);
        stbi_image_free(pixels);
    }
}

void InflateOurs(benchmark::State& state, const cPicture& p) {
    Bytes out(p.m_filtered);
    for (auto _ : state) {
        const imaging::cInflateResult r =
            imaging::ZlibInflate(p.m_stream.data(), p.m_stream.size(), out.data(), out.size());
        if (r.m_written != out.size()) state.SkipWithError("inflate failed");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}

void InflateZlib(benchmark::State& state, const cPicture& p, bool checkAdler) {
    Bytes out(p.m_filtered);
    for (auto _ : state) {
        z_stream z{};
        inflateInit(&z);
        if (!checkAdler) inflateValidate(&z, 0);
        z.next_in = const_cast<Bytef*>(p.m_stream.data());
        z.avail_in = static_cast<uInt>(p.m_stream.size());
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        if (inflate(&z, Z_FINISH) != Z_STREAM_END) state.SkipWithError("zlib failed");
        inflateEnd(&z);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * out.size()));
}

// Prints, after the usual report, each peer's time over ours for every picture.
class cRatioReporter : public benchmark::ConsoleReporter {
public:
    // With --benchmark_repetitions the medians are taken.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") m_medians[run.run_name.str()] = run.GetAdjustedRealTime();
            } else {
                m_times[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const auto& [name, time] : m_medians) m_times[name] = time;
        std::printf("\npeer time / our time (above 1: we are faster)\n");
        for (const cPicture& p : Pictures()) {
            const std::string decode = std::string("decode/") + p.m_name + "/";
            const std::string inflate = std::string("inflate/") + p.m_name + "/";
            std::printf("%-22s", p.m_name);
            for (const char* peer : {"spng", "libpng", "stb_image"}) Print(decode, peer, decode + "ours");
            for (const char* peer : {"zlib", "zlib_no_adler"}) Print(inflate, peer, inflate + "ours");
            std::printf("\n");
        }
    }

private:
    void Print(const std::string& prefix, const char* peer, const std::string& ours) {
        const auto a = m_times.find(prefix + peer), b = m_times.find(ours);
        if (a != m_times.end() && b != m_times.end() && b->second > 0)
            std::printf("  %s %s %.2f", prefix.substr(0, prefix.find('/')).c_str(), peer,
                        a->second / b->second);
    }
    std::map<std::string, double> m_times;
    std::map<std::string, double> m_medians;
};

}  // namespace

int main(int argc, char** argv) {
    for (const cPicture& p : Pictures()) {
        const std::string d = std::string("decode/") + p.m_name + "/",
                          i = std::string("inflate/") + p.m_name + "/";
        benchmark::RegisterBenchmark((d + "ours").c_str(), Ours, std::cref(p));
        benchmark::RegisterBenchmark((d + "spng").c_str(), Spng, std::cref(p));
        benchmark::RegisterBenchmark((d + "libpng").c_str(), Libpng, std::cref(p));
        benchmark::RegisterBenchmark((d + "stb_image").c_str(), Stb, std::cref(p));
        benchmark::RegisterBenchmark((i + "ours").c_str(), InflateOurs, std::cref(p));
        benchmark::RegisterBenchmark((i + "zlib").c_str(), InflateZlib, std::cref(p), true);
        benchmark::RegisterBenchmark((i + "zlib_no_adler").c_str(), InflateZlib, std::cref(p), false);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    cRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
