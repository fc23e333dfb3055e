// The helpers of the photo-fitting benchmark (bench/run photos drives them):
//
//   bench_photos make DIR N [WIDTH HEIGHT]   N camera-like JPEGs (default 6000 x 4000, 24
//                                            megapixels): gradients with grain, quality 92, 4:2:0,
//                                            each a little different, made on every processor
//   bench_photos fit DIR                     fits every .jpg of DIR as a sync does (the photo
//                                            module's FitPhotos, every processor, the cache in
//                                            $XDG_CACHE_HOME/corvane/photos); exits 1 unless
//                                            every picture was decoded and fitted
//   bench_photos check DIR N                 DIR holds N non-empty .jpg files
#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/Config.h"
#include "core/LinkList.h"
#include "core/Singleton.h"
#include "media/Photos.h"
#include "platform/Text.h"
#include "sync/Container.h"
#include "sync/SyncModule.h"
#include "sync/SyncRun.h"

namespace fs = std::filesystem;

namespace {

// The same w, h and seed give the same bytes each time, because the grain comes from a generator
// seeded here and not from a random source. The result is packed RGB, three bytes a pixel and no
// padding between rows, which is the layout Make hands to the encoder.
std::vector<uint8_t> Picture(uint32_t w, uint32_t h, uint32_t seed) {
    std::vector<uint8_t> rgb(size_t{w} * h * 3);
    // The noise relies on unsigned arithmetic wrapping at 32 bits.
    uint32_t noise = seed * 2654435761u + 1;
    const int shift = int(seed % 97);
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = &rgb[size_t{y} * w * 3];
        for (uint32_t x = 0; x < w; ++x) {
            noise = noise * 1664525u + 1013904223u;
            // The top five bits give 0 to 31, so the grain lies between -16 and 15.
            const int grain = int(noise >> 27) - 16;
            // Broad sky-to-ground gradients with a soft diagonal band, as a landscape has.
            const int band = int(((x + y + shift * 40) / 7) % 255);
            // Red stays within 44 and 255 without the clamp: at most 209 from the gradient, 31
            // from the band and 15 from the grain. Blue does need it: 220 at the top, a shift of
            // up to 96 and 15 of grain make 331, which would wrap in a byte.
            row[3 * x] = uint8_t(std::clamp(int(60 + 150 * y / h) + band / 8 + grain, 0, 255));
            row[3 * x + 1] = uint8_t(std::clamp(int(90 + 100 * x / w) - band / 10 + grain, 0, 255));
            row[3 * x + 2] = uint8_t(std::clamp(int(220 - 160 * y / h) + shift + grain, 0, 255));
        }
    }
    return rgb;
}

// Each thread takes the next free index until count is reached, so the threads share the work
// however long a picture takes. The index is also the seed and the file name, so the result does
// not depend on which thread made which picture.
int Make(const fs::path& dir, int count, uint32_t w, uint32_t h) {
    fs::create_directories(dir);
    std::atomic<int> next{0}, failed{0};
    std::vector<std::thread> threads;
    // hardware_concurrency may return 0 when it can't tell, and then one thread still has to run.
    for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
        threads.emplace_back([&] {
            // Each thread has a compressor of its own, since one handle must not be used by two
            // threads at once.
            tjhandle handle = tjInitCompress();
            for (int i; (i = next++) < count;) {
                const std::vector<uint8_t> rgb = Picture(w, h, uint32_t(i));
                // A null buffer makes the library allocate the output, hence the tjFree below.
                unsigned char* buffer = nullptr;
                unsigned long size = 0;
                if (tjCompress2(handle, rgb.data(), int(w), 0, int(h), TJPF_RGB, &buffer, &size, TJSAMP_420,
                                92, 0) != 0) {
                    ++failed;
                    continue;
                }
                char name[32];
                std::snprintf(name, sizeof name, "IMG_%04d.jpg", i);
                std::ofstream(dir / name, std::ios::binary)
                    .write(reinterpret_cast<char*>(buffer), long(size));
                tjFree(buffer);
            }
            tjDestroy(handle);
        });
    for (auto& t : threads) t.join();
    return failed ? 1 : 0;
}

int Fit(const fs::path& dir) {
    core::cLifetime<core::cConfig> config;
    syncing::cSyncRun run(u"", syncing::cRunSettings{});
    core::cLinkList items(true);
    int count = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        // The comparison is case-sensitive: a file ending in .JPG is neither fitted nor counted.
        if (e.path().extension() != ".jpg") continue;
        auto* photo = new media::cPhotoFile();
        photo->SetRun(&run);
        photo->m_album.Set(u"Bench");
        photo->m_folder.Set(platform::FromUtf8(dir.string()));
        photo->m_fileName.Set(platform::FromUtf8(e.path().filename().string()));
        photo->SetSize(int64_t(e.file_size()));
        items.Add(photo);
        ++count;
    }
    media::cFitCounts counts;
    if (!media::FitPhotos(run, items, &counts)) return 1;
    std::printf("%d pictures: %d fitted, %d from the cache, %d as they are\n", count, counts.fitted,
                counts.fromCache, counts.asIs);
    // With 40 pictures and 39 fitted this returns 1, even though FitPhotos itself succeeded.
    return counts.fitted == count ? 0 : 1;
}

// The number must match exactly, so surplus pictures left from a larger set fail as well as
// missing ones.
int Check(const fs::path& dir, int count) {
    int found = 0;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".jpg" && e.file_size() > 0) ++found;
    if (found == count) return 0;
    std::fprintf(stderr, "bench_photos check: %d of %d pictures in %s\n", found, count, dir.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    // A width without a height makes argc 5 and ends at the usage text.
    if (command == "make" && (argc == 4 || argc == 6))
        return Make(argv[2], std::atoi(argv[3]), argc == 6 ? uint32_t(std::atoi(argv[4])) : 6000,
                    argc == 6 ? uint32_t(std::atoi(argv[5])) : 4000);
    if (command == "fit" && argc == 3) return Fit(argv[2]);
    if (command == "check" && argc == 4) return Check(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr, "usage: bench_photos make DIR N [WIDTH HEIGHT] | fit DIR | check DIR N\n");
    return 2;
}
