// The photo module with FitPhotos: what reaches the stick, what the cache keeps, and that the
// user's own pictures are only read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <turbojpeg.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/Settings.h"
#include "media/Photos.h"
#include "platform/Text.h"
#include "sync/SyncManager.h"
#include "tests/imaging/PngFixtures.h"
#include "tests/support/ModuleRun.h"
#include "tests/support/TestWorld.h"

using namespace syncing;
using namespace media;

namespace fs = std::filesystem;
using testsupport::TestWorld;

namespace {

std::string Jpeg(uint32_t width, uint32_t height) {
    std::vector<uint8_t> rgb(size_t{width} * height * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t((i * 7 / 3) ^ (i / (width * 3)));
    tjhandle handle = tjInitCompress();
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(handle, rgb.data(), int(width), 0, int(height), TJPF_RGB, &buffer, &size,
                          TJSAMP_420, 92, 0),
              0);
    std::string out(reinterpret_cast<char*>(buffer), size);
    tjFree(buffer);
    tjDestroy(handle);
    return out;
}

std::pair<int, int> JpegSize(const std::string& bytes) {
    tjhandle handle = tjInitDecompress();
    int w = 0, h = 0, sub = 0, cs = 0;
    const int rc = tjDecompressHeader3(handle, reinterpret_cast<const unsigned char*>(bytes.data()),
                                       bytes.size(), &w, &h, &sub, &cs);
    tjDestroy(handle);
    return rc == 0 ? std::pair{w, h} : std::pair{0, 0};
}

struct cStamp {
    ino_t inode = 0;
    int64_t mtime = 0;
    bool operator==(const cStamp&) const = default;
};
cStamp Stamp(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return {};
    return {st.st_ino, int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::vector<fs::path> Files(const fs::path& folder) {
    std::vector<fs::path> files;
    if (fs::exists(folder))
        for (const auto& e : fs::recursive_directory_iterator(folder))
            if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

class FittedPhotosTest : public ::testing::Test {
protected:
    void SetUp() override {
        stick = world.Root() / "stick";
        TestWorld::WriteFile(stick / "MEMSTICK.IND", "");
        fs::create_directories(stick / "PSP");
        core::cConfig::Instance()->Reload();
        cSyncManager::Instance()->SetDrive(platform::FromUtf8(stick.string()));
        cSyncManager::Instance()->SetConnected(true);
        pics = world.Root() / "Pictures" / "Trip";
        TestWorld::WriteFile(pics / "wide.JPEG", Jpeg(3000, 1000));
        imagingtest::cPicture tall = imagingtest::MakePicture(1000, 2000, 2, 8, 5);
        const imagingtest::Bytes png = imagingtest::EncodePng(tall);
        TestWorld::WriteFile(pics / "tall.png", std::string(png.begin(), png.end()));
        TestWorld::WriteFile(pics / "small.jpg", Jpeg(800, 600));
        std::string damaged = Jpeg(2000, 2000);
        for (size_t i = 100; i < 400; ++i) damaged[i] = char(i);
        TestWorld::WriteFile(pics / "damaged.jpg", damaged);
        TestWorld::WriteFile(pics / "drawing.gif", "GIF89a not really");
        core::settings::kPhotoName.Set(0, u"Trip");
        core::settings::kPhotoCheck.Set(0, true);
        core::settings::kPhotoPath.Set(0, platform::FromUtf8(pics.string()));
        core::settings::kFirmwareVersion.Set(1);
        for (const fs::path& p : Files(pics)) originals.emplace_back(TestWorld::ReadFile(p), Stamp(p));
    }
    void TearDown() override { cSyncManager::Instance()->Run().SetCancel(false); }

    // One sync of the photo module; the counts of its fitting and what Prepare found to copy.
    int64_t Sync(cFitCounts& counts) {
        cSyncPhotos module;
        cSyncRun& run = testsupport::ModuleRun();
        module.Load(run);
        // The module's own entry with the switch off, to see that it leaves everything alone.
        if (run.Settings().fitPhotos) {
            EXPECT_TRUE(FitPhotos(run, module.Items(), &counts));
        } else {
            EXPECT_TRUE(module.FitForPsp(run));
        }
        module.Prepare(run);
        const int64_t total = module.GetTotal();
        module.Transfer(run);
        module.Finish(run);
        EXPECT_TRUE(cSyncManager::Instance()->Failures().empty());
        return total;
    }
    void ExpectOriginalsUntouched() {
        const std::vector<fs::path> now = Files(pics);
        ASSERT_EQ(now.size(), originals.size());
        for (size_t i = 0; i < now.size(); ++i) {
            EXPECT_EQ(TestWorld::ReadFile(now[i]), originals[i].first) << now[i];
            EXPECT_EQ(Stamp(now[i]), originals[i].second) << now[i];
        }
    }
    fs::path Album() const { return stick / "PSP" / "PHOTO" / "Trip"; }
    fs::path Cache() const { return world.Home() / ".cache" / "corvane" / "photos"; }

    TestWorld world;
    fs::path stick, pics;
    std::vector<std::pair<std::string, cStamp>> originals;
};

}  // namespace

TEST_F(FittedPhotosTest, OversizedPhotosAreFittedAndTheRestCopiedAsTheyAre) {
    cFitCounts counts;
    const int64_t total = Sync(counts);
    EXPECT_EQ(counts.fitted, 2);
    EXPECT_EQ(counts.asIs, 2);  // small.jpg, damaged.jpg; the GIF is not looked at

    EXPECT_EQ(JpegSize(TestWorld::ReadFile(Album() / "wide.jpg")), (std::pair{1440, 480}));
    EXPECT_EQ(JpegSize(TestWorld::ReadFile(Album() / "tall.jpg")), (std::pair{408, 816}));
    EXPECT_FALSE(fs::exists(Album() / "tall.png"));
    for (const char* same : {"small.jpg", "damaged.jpg", "drawing.gif"})
        EXPECT_EQ(TestWorld::ReadFile(Album() / same), TestWorld::ReadFile(pics / same)) << same;
    // The size check counts what is copied: the fitted sizes.
    int64_t onStick = 0;
    for (const fs::path& p : Files(Album())) onStick += int64_t(fs::file_size(p));
    EXPECT_EQ(total, onStick);
    EXPECT_LT(fs::file_size(Album() / "wide.jpg"), fs::file_size(pics / "wide.JPEG"));

    // The cache holds the two fitted copies and the marks of the two kept as they are, nothing
    // half-written; the picture folder holds only what it held.
    const std::vector<fs::path> cached = Files(Cache());
    ASSERT_EQ(cached.size(), 4u);
    int fitted = 0;
    for (const fs::path& p : cached) {
        EXPECT_TRUE(p.extension() == ".jpg" || p.extension() == ".keep") << p;
        fitted += p.extension() == ".jpg";
    }
    EXPECT_EQ(fitted, 2);
    ExpectOriginalsUntouched();
}

TEST_F(FittedPhotosTest, ASecondSyncDecodesNothingAndCopiesNothing) {
    cFitCounts first;
    Sync(first);
    std::vector<cStamp> cacheStamps, stickStamps;
    for (const fs::path& p : Files(Cache())) cacheStamps.push_back(Stamp(p));
    for (const fs::path& p : Files(Album())) stickStamps.push_back(Stamp(p));

    cFitCounts second;
    EXPECT_EQ(Sync(second), 0);
    EXPECT_EQ(second.fitted, 0);
    EXPECT_EQ(second.fromCache, 2);
    EXPECT_EQ(second.asIs, 2);
    std::vector<cStamp> cacheAfter, stickAfter;
    for (const fs::path& p : Files(Cache())) cacheAfter.push_back(Stamp(p));
    for (const fs::path& p : Files(Album())) stickAfter.push_back(Stamp(p));
    EXPECT_EQ(cacheAfter, cacheStamps);
    EXPECT_EQ(stickAfter, stickStamps);

    // A picture that changed is fitted anew; the others still come from the cache.
    TestWorld::WriteFile(pics / "wide.JPEG", Jpeg(1000, 3000));
    cFitCounts third;
    Sync(third);
    EXPECT_EQ(third.fitted, 1);
    EXPECT_EQ(third.fromCache, 1);
    EXPECT_EQ(JpegSize(TestWorld::ReadFile(Album() / "wide.jpg")), (std::pair{272, 816}));
}

// A plan (a dry run, the first sync's warning) fits nothing and makes no cache; once a sync has
// fitted the photos, a plan counts them with their fitted copies, which the stick has.
TEST_F(FittedPhotosTest, APlanFitsNothingAndCountsPhotosFittedBefore) {
    auto plan = [] {
        cSyncPhotos module;
        cSyncRun& run = testsupport::ModuleRun();
        run.SetPlanning(true);
        module.Load(run);
        EXPECT_TRUE(module.FitForPsp(run));
        module.Prepare(run);
        run.SetPlanning(false);
        return module.GetTotal();
    };
    EXPECT_GT(plan(), 0);
    EXPECT_FALSE(fs::exists(Cache()));
    cFitCounts counts;
    Sync(counts);
    std::vector<cStamp> cacheStamps;
    for (const fs::path& p : Files(Cache())) cacheStamps.push_back(Stamp(p));
    EXPECT_EQ(plan(), 0);
    std::vector<cStamp> cacheAfter;
    for (const fs::path& p : Files(Cache())) cacheAfter.push_back(Stamp(p));
    EXPECT_EQ(cacheAfter, cacheStamps);
    EXPECT_TRUE(fs::exists(Album() / "tall.jpg"));
}

TEST_F(FittedPhotosTest, WithTheSwitchOffPhotosAreCopiedAsTheyAre) {
    cFitCounts counts;
    Sync(counts);
    core::settings::kFitPhotos.Set(false);
    cFitCounts none;
    Sync(none);
    EXPECT_EQ(TestWorld::ReadFile(Album() / "wide.jpg"), TestWorld::ReadFile(pics / "wide.JPEG"));
    EXPECT_EQ(TestWorld::ReadFile(Album() / "tall.png"), TestWorld::ReadFile(pics / "tall.png"));
    EXPECT_FALSE(fs::exists(Album() / "tall.jpg"));
}

TEST_F(FittedPhotosTest, ACancelledRunFitsNothing) {
    cSyncPhotos module;
    cSyncRun& run = testsupport::ModuleRun();
    module.Load(run);
    run.SetCancel(true);
    EXPECT_FALSE(module.FitForPsp(run));
    EXPECT_TRUE(Files(Cache()).empty());
}

// An earlier version's user keeps copying photos as they are, also with a settings profile on
// each stick: the stick's profile, written before the switch existed, does not hold it either.
TEST(FittedPhotosSettingTest, AnEarlierInstallWithStickProfilesKeepsItOff) {
    TestWorld world;
    const fs::path stick = world.Root() / "stick";
    TestWorld::WriteFile(stick / "MEMSTICK.IND", "");
    TestWorld::WriteFile(stick / ".corvane" / "Corvane.ini", "[Profile]\nSyncPhotos=True\n");
    fs::create_directories(stick / "PSP");
    core::cConfig* config = core::cConfig::Instance();
    TestWorld::WriteFile(config->IniPath(core::kSectionCorvane), "[Corvane]\nUseProfiles=True\n");
    config->Reload();
    cSyncManager* manager = cSyncManager::Instance();
    manager->SetConnected(false);
    core::settings::KeepEarlierDefaults();  // at start, before the stick is seen
    manager->SetDrive(platform::FromUtf8(stick.string()));
    manager->SetConnected(true);
    config->Reload();
    EXPECT_FALSE(core::settings::kFitPhotos.Get());
    EXPECT_FALSE(ReadRunSettings().fitPhotos);
}

// Beyond its limit the cache drops the copies the sync did not use; what it did use, and anything
// there that the cache did not name (or a link), stays.
TEST(FittedPhotosCacheTest, PruningDropsOnlyUnusedCopiesAndOnlyBeyondTheLimit) {
    TestWorld world;
    const fs::path cache = platform::ToUtf8(PhotoCacheFolder());
    const std::string a(32, 'a'), b(32, 'b'), c(32, 'c');
    TestWorld::WriteFile(cache / (a + ".jpg"), std::string(1000, 'x'));
    TestWorld::WriteFile(cache / (b + ".jpg"), std::string(3000, 'x'));
    TestWorld::WriteFile(cache / (c + ".keep"), "");
    TestWorld::WriteFile(cache / (c + ".jpg.part-1-2"), std::string(500, 'x'));
    TestWorld::WriteFile(cache / "notes.txt", std::string(5000, 'x'));
    const fs::path elsewhere = world.Root() / "mine.jpg";
    TestWorld::WriteFile(elsewhere, "mine");
    fs::create_symlink(elsewhere, cache / (std::string(32, 'd') + ".jpg"));
    const std::vector<std::string> used = {a + ".jpg", a + ".keep"};

    PrunePhotoCache(used, 10000);        // within the limit: nothing goes
    EXPECT_EQ(Files(cache).size(), 6u);  // the link counted as the file it leads to

    PrunePhotoCache(used, 1000);
    EXPECT_TRUE(fs::exists(cache / (a + ".jpg")));
    EXPECT_FALSE(fs::exists(cache / (b + ".jpg")));
    EXPECT_FALSE(fs::exists(cache / (c + ".keep")));
    EXPECT_FALSE(fs::exists(cache / (c + ".jpg.part-1-2")));
    EXPECT_TRUE(fs::exists(cache / "notes.txt"));
    EXPECT_TRUE(fs::is_symlink(cache / (std::string(32, 'd') + ".jpg")));
    EXPECT_EQ(TestWorld::ReadFile(elsewhere), "mine");
}
