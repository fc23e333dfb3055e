/*
 * Exercises the file copy of platform/FileCopy.h on real folders, a small mounted tmpfs and a
 * fault-injecting file system. A test sets up files in its own TestWorld, copies with
 * CopyFileWithProgress, then compares the result code, what the destination holds and, through
 * NoTemporaryIn, whether a temporary was left. One test splits the copy into StartCopy, which
 * brings the data over, and Complete, which gives the file its name. The rule behind the checks is
 * that a destination holds either what it held before or the whole new file.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>
#include <functional>

#include "platform/FileCopy.h"
#include "tests/support/FaultyFiles.h"
#include "tests/support/PrivateMounts.h"
#include "tests/support/TestWorld.h"

namespace fs = std::filesystem;
using namespace platform;
using testsupport::TestWorld;

namespace {

// Looks at the folder's direct entries only, so it must be given the folder the destination lies
// in. A folder that does not exist makes the iterator throw, which fails the test.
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
    // One odd byte keeps the contents from being uniform, so a misplaced first block would show in
    // the comparison.
    bytes[12345] = 'b';
    TestWorld::WriteFile(src, bytes);
    TestWorld::WriteFile(dst, "old contents");
    // The first entry is the access time, the second the modification time. The nanoseconds are
    // not zero, so a copy that kept whole seconds only would fail below.
    struct timespec times[2] = {{1000, 0}, {1500000000, 123456789}};
    utimensat(AT_FDCWD, src.c_str(), times, 0);
    std::vector<uint64_t> seen;
    ASSERT_EQ(CopyFileWithProgress(src, dst,
                                   [&](uint64_t done, uint64_t total) {
                                       EXPECT_EQ(total, bytes.size());
                                       seen.push_back(done);
                                       return true;
                                   }),
              eCopyResult::kCopied);
    EXPECT_EQ(TestWorld::ReadFile(dst), bytes);
    struct stat st {};
    stat(dst.c_str(), &st);
    EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    ASSERT_FALSE(seen.empty());
    // Equal neighbours pass as sorted: the same amount may be reported twice, but it may never go
    // down, and the last report must be the full size.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), bytes.size());
    EXPECT_TRUE(NoTemporaryIn(world.Root()));
}

TEST(Copy, CancelStopsWithinABlockAndLeavesNothing) {
    TestWorld world;
    fs::path src = world.Root() / "src.bin", dst = world.Root() / "dst.bin";
    TestWorld::WriteFile(src, std::string(16 << 20, 'x'));
    int calls = 0;
    // The first call returns true (1 < 2) and the second false (2 < 2), so the copy is stopped at
    // its second report. A count of exactly 2 then shows that the callback is not called again
    // once it has refused.
    EXPECT_EQ(CopyFileWithProgress(src, dst, [&](uint64_t, uint64_t) { return ++calls < 2; }),
              eCopyResult::kCancelled);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(fs::exists(dst));
    EXPECT_TRUE(NoTemporaryIn(world.Root()));
}

TEST(Copy, FailuresLeaveNoFile) {
    TestWorld world;
    fs::path dst = world.Root() / "dst.bin";
    EXPECT_EQ(CopyFileWithProgress((world.Root() / "missing").string(), dst, nullptr), eCopyResult::kFailed);
    EXPECT_EQ(CopyFileWithProgress(world.Root().string(), dst, nullptr), eCopyResult::kFailed);  // a folder
    // Neither the source nor the destination's folder exists here, and the result is still a plain
    // failure.
    EXPECT_EQ(CopyFileWithProgress((world.Root() / "missing").string(),
                                   (world.Root() / "no/such/dir/x").string(), nullptr),
              eCopyResult::kFailed);
    EXPECT_FALSE(fs::exists(dst));
}

// A real full device: a small tmpfs (needs the right to mount; skipped without it).
TEST(Copy, FullDiskFailsCleanly) {
    TestWorld world;
    fs::path mnt = world.Root() / "full";
    fs::create_directories(mnt);
    testsupport::PrivateMounts();
    if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=1m") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    // The source is 3 MiB and the tmpfs holds 1 MiB, so the copy must run out of space.
    fs::path src = world.Root() / "big.bin";
    TestWorld::WriteFile(src, std::string(3 << 20, 'z'));
    TestWorld::WriteFile(mnt / "keep.txt", "old");
    EXPECT_EQ(CopyFileWithProgress(src, mnt / "big.bin", nullptr), eCopyResult::kFailed);
    // Read before the checks below, whose own file calls could overwrite errno.
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_FALSE(fs::exists(mnt / "big.bin"));
    EXPECT_TRUE(NoTemporaryIn(mnt));
    EXPECT_EQ(TestWorld::ReadFile(mnt / "keep.txt"), "old");
    uint64_t free = 0;
    EXPECT_TRUE(FreeSpace(mnt.string(), free));
    // 900 KiB of the 1024 KiB must be free again, which leaves room for keep.txt but not for a
    // partial copy that filled the device.
    EXPECT_GT(free, 900u << 10);  // the space of the failed copy was given back
    // Unmounted before the world's destructor removes the folder, as a mount point in use cannot
    // be removed. The checks since the mount are EXPECTs, so a failed one does not skip this line.
    umount(mnt.c_str());
}

// The temporary name is short whatever the final one is: a name of 241 to 255 bytes copies.
TEST(Copy, NamesUpToTheFileSystemLimitCopy) {
    TestWorld world;
    fs::path src = world.Root() / "src.mp3";
    TestWorld::WriteFile(src, "song");
    for (size_t length : {241u, 250u, 255u}) {
        // The extension makes up the last 4 bytes: for 255, 251 letters and ".mp3".
        std::string name(length - 4, 'n');
        name += ".mp3";
        EXPECT_EQ(CopyFileWithProgress(src, world.Root() / name, nullptr), eCopyResult::kCopied) << length;
        EXPECT_EQ(TestWorld::ReadFile(world.Root() / name), "song");
    }
    EXPECT_TRUE(NoTemporaryIn(world.Root()));
    EXPECT_TRUE(IsCopyTemporaryName(".~corvane-12-3.part"));
    EXPECT_TRUE(IsCopyTemporaryName(".~song.mp3.corvane-part"));  // left by earlier versions
    // An ordinary name that merely ends in ".part" must not be taken for a temporary.
    EXPECT_FALSE(IsCopyTemporaryName("song.part"));
}

// Where the file system has unnamed files, a copy has no name at all until it is whole: none
// while its data travels, and none left by a process that ends before it is named (killed mid
// sync, say), where a temporary name would stay behind.
TEST(Copy, ACopyHasNoNameUntilItIsWholeAndLeavesNothingWhenCutOff) {
    TestWorld world;
    fs::path src = world.Root() / "src.bin", out = world.Root() / "out";
    fs::create_directories(out);
    // A negative descriptor means that unnamed files cannot be made here; one that opens is closed
    // at once, being only a probe.
    const int probe = RealFiles().OpenUnnamed(out.string());
    if (probe < 0) GTEST_SKIP() << "the test folder's file system has no unnamed files";
    close(probe);
    const std::string bytes(3 << 20, 'u');
    TestWorld::WriteFile(src, bytes);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        cCopyInFlight copy;
        const bool started =
            StartCopy(src, (out / "cut.bin").string(), nullptr, copy) == eCopyResult::kCopied;
        // _exit runs no destructors. The copy gets no chance to tidy up, and the child's copy of
        // the world does not remove the folder the parent is still using.
        _exit(started ? 0 : 1);  // ends with the copy unnamed, as a killed process would
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Exit code 0 proves that the child's StartCopy succeeded; otherwise the empty folder below
    // could come from a copy that never began.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(fs::is_empty(out));

    cCopyInFlight copy;
    ASSERT_EQ(StartCopy(src, (out / "whole.bin").string(), nullptr, copy), eCopyResult::kCopied);
    // All the data has been copied by now, yet the folder stays empty until Complete names the
    // file.
    EXPECT_TRUE(fs::is_empty(out));
    ASSERT_EQ(copy.Complete(), eCopyResult::kCopied);
    EXPECT_EQ(TestWorld::ReadFile(out / "whole.bin"), bytes);
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
}

// A FIFO among the sources fails at once instead of holding the sync forever.
TEST(Copy, SourcesThatAreNotRegularFilesFailAtOnce) {
    TestWorld world;
    fs::path fifo = world.Root() / "pipe.mp3", dst = world.Root() / "dst.mp3";
    // Nobody writes to this FIFO, so a plain blocking open for reading would wait forever; that
    // the call returns at all is part of the check.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    EXPECT_EQ(CopyFileWithProgress(fifo, dst, nullptr), eCopyResult::kFailed);
    EXPECT_FALSE(fs::exists(dst));
    EXPECT_TRUE(NoTemporaryIn(world.Root()));
}

// A source that shrinks while it is read leaves neither the old nor a mixed file behind.
TEST(Copy, SourceChangedDuringTheCopyIsNotKept) {
    TestWorld world;
    fs::path src = world.Root() / "src.bin", dst = world.Root() / "dst.bin";
    TestWorld::WriteFile(src, std::string(8 << 20, 's'));
    TestWorld::WriteFile(dst, "old");
    bool cut = false;
    cCopyOptions options;
    options.flushEvery = 1 << 20;
    EXPECT_EQ(CopyFileWithProgress(
                  src, dst,
                  [&](uint64_t, uint64_t) {
                      // The source drops from 8 MiB to 1 MiB at the first report, while the copy
                      // is under way; the flag keeps later reports from resizing it again.
                      if (!cut) fs::resize_file(src, 1 << 20);
                      cut = true;
                      return true;
                  },
                  options),
              eCopyResult::kSourceChanged);
    EXPECT_EQ(TestWorld::ReadFile(dst), "old");
    EXPECT_TRUE(NoTemporaryIn(world.Root()));
}

// Faults a test machine cannot make on demand, through the fault-injecting file system.
TEST(Copy, DeviceFaultsFailCleanly) {
    // Each case arranges one fault on the stick or the source and names the errno the copy must
    // leave behind.
    struct Case {
        const char* what;
        std::function<void(testsupport::FaultyFiles&, const fs::path& stick, const fs::path& src)> arrange;
        int error;
    };
    const Case cases[] = {
        {"full", [](auto& f, auto& stick, auto&) { f.FillAfter(stick.string(), 100 << 10); }, ENOSPC},
        {"read-only", [](auto& f, auto& stick, auto&) { f.ReadOnly(stick.string()); }, EROFS},
        {"unreadable", [](auto& f, auto&, auto& src) { f.FailReads(src.string(), EIO); }, EIO},
        {"short read", [](auto& f, auto&, auto& src) { f.ShortReads(src.string(), 4096); }, EAGAIN},
    };
    for (const Case& c : cases) {
        // World and faults are made anew in each round, so no fault carries over into the next
        // case.
        TestWorld world;
        fs::path stick = world.Root() / "stick", src = world.Root() / "src.bin";
        fs::create_directories(stick);
        TestWorld::WriteFile(src, std::string(1 << 20, 'q'));
        TestWorld::WriteFile(stick / "dst.bin", "old");
        testsupport::FaultyFiles faulty;
        c.arrange(faulty, stick, src);
        faulty.Install();
        eCopyResult result = CopyFileWithProgress(src, stick / "dst.bin", nullptr);
        // Saved before Uninstall and the checks, which might change errno.
        int error = errno;
        faulty.Uninstall();
        // Any result but kCopied will do here; the saved errno tells the faults apart.
        EXPECT_NE(result, eCopyResult::kCopied) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(TestWorld::ReadFile(stick / "dst.bin"), "old") << c.what;
        EXPECT_TRUE(NoTemporaryIn(stick)) << c.what;
    }
}
