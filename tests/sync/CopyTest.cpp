#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>

#include "platform/FileCopy.h"
#include "tests/support/TestWorld.h"

namespace fs = std::filesystem;
using namespace platform;
using testsupport::TestWorld;

namespace {

bool NoTemporaryIn(const fs::path& folder) {
    for (auto& e : fs::directory_iterator(folder))
        if (IsCopyTemporaryName(e.path().filename().string())) return false;
    return true;
}

}  // namespace

TEST(Copy, OverwritesKeepsTimeAndReportsProgress) {
    TestWorld world;
    fs::path src = world.Root() / "src.bin", dst = world.Root() / "dst.bin";
    std::string bytes(5 << 20, 'a');
    bytes[12345] = 'b';
    TestWorld::WriteFile(src, bytes);
    TestWorld::WriteFile(dst, "old contents");
    struct timespec times[2] = {{1000, 0}, {1500000000, 123456789}};
    utimensat(AT_FDCWD, src.c_str(), times, 0);
    std::vector<uint64_t> seen;
    ASSERT_EQ(CopyFileWithProgress(src, dst,
                                   [&](uint64_t done, uint64_t total) {
                                       EXPECT_EQ(total, bytes.size());
                                       seen.push_back(done);
                                       return true;
                                   }),
              CopyResult::kCopied);
    EXPECT_EQ(TestWorld::ReadFile(dst), bytes);
    struct stat st {};
    stat(dst.c_str(), &st);
    EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), bytes.size());
    EXPECT_TRUE(NoTemporaryIn(world.Root()));
}

TEST(Copy, CancelStopsWithinABlockAndLeavesNothing) {
    TestWorld world;
    fs::path src = world.Root() / "src.bin", dst = world.Root() / "dst.bin";
    TestWorld::WriteFile(src, std::string(16 << 20, 'x'));
    int calls = 0;
    EXPECT_EQ(CopyFileWithProgress(src, dst, [&](uint64_t, uint64_t) { return ++calls < 2; }),
              CopyResult::kCancelled);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(fs::exists(dst));
    EXPECT_TRUE(NoTemporaryIn(world.Root()));
}

TEST(Copy, FailuresLeaveNoFile) {
    TestWorld world;
    fs::path dst = world.Root() / "dst.bin";
    EXPECT_EQ(CopyFileWithProgress((world.Root() / "missing").string(), dst, nullptr), CopyResult::kFailed);
    EXPECT_EQ(CopyFileWithProgress(world.Root().string(), dst, nullptr), CopyResult::kFailed);  // a folder
    EXPECT_EQ(CopyFileWithProgress((world.Root() / "missing").string(),
                                   (world.Root() / "no/such/dir/x").string(), nullptr),
              CopyResult::kFailed);
    EXPECT_FALSE(fs::exists(dst));
}

// A real full device: a small tmpfs (needs the right to mount; skipped without it).
TEST(Copy, FullDiskFailsCleanly) {
    TestWorld world;
    fs::path mnt = world.Root() / "full";
    fs::create_directories(mnt);
    if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    fs::path src = world.Root() / "big.bin";
    TestWorld::WriteFile(src, std::string(3 << 20, 'z'));
    TestWorld::WriteFile(mnt / "keep.txt", "old");
    EXPECT_EQ(CopyFileWithProgress(src, mnt / "big.bin", nullptr), CopyResult::kFailed);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(fs::exists(mnt / "big.bin"));
    EXPECT_TRUE(NoTemporaryIn(mnt));
    EXPECT_EQ(TestWorld::ReadFile(mnt / "keep.txt"), "old");
    uint64_t free = 0;
    EXPECT_TRUE(FreeSpace(mnt.string(), free));
    EXPECT_GT(free, 900u << 10);  // the space of the failed copy was given back
    umount(mnt.c_str());
}
