#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/CliRun.h"
#include "tests/support/TestWorld.h"

namespace fs = std::filesystem;
using testsupport::RunCli;
using testsupport::TestWorld;

TEST(PhotosCliTest, AddsListsChecksAndRemovesFolders) {
    TestWorld world;
    fs::path pics = world.Root() / "My Trip";
    // The contents are not real pictures: files are counted by their ending, whatever its case, so
    // a.jpg and b.PNG give 2.
    TestWorld::WriteFile(pics / "a.jpg", "a");
    TestWorld::WriteFile(pics / "b.PNG", "b");
    TestWorld::WriteFile(pics / "c.txt", "c");
    fs::path other = world.Root() / "other";
    fs::create_directories(other);

    EXPECT_EQ(RunCli("photos add '" + pics.string() + "'").exitCode, 0);
    EXPECT_EQ(RunCli("photos add '" + other.string() + "' Second").exitCode, 0);
    // Exit code 2 marks a refused folder or album name; an unknown album, as in "check Nope"
    // below, gives 1.
    EXPECT_EQ(RunCli("photos add '" + other.string() + "' ..").exitCode, 2);  // no album may be named so
    EXPECT_EQ(RunCli("photos add '" + (world.Root() / "missing").string() + "'").exitCode, 2);
    EXPECT_EQ(RunCli("photos uncheck Second").exitCode, 0);

    auto list = RunCli("photos");
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_EQ(list.output, "[x] My Trip\t2\t" + pics.string() + "\n[ ] Second\t0\t" + other.string() + "\n");

    std::string ini = TestWorld::ReadFile(world.Home() / ".config/Halvorn/Corvane.ini");
    // Entries are numbered from 0, so Second, added after My Trip, has number 1.
    EXPECT_NE(ini.find("PhotoName_1=Second"), std::string::npos) << ini;
    EXPECT_NE(ini.find("PhotoCheck_1=False"), std::string::npos) << ini;

    EXPECT_EQ(RunCli("photos remove 'My Trip'").exitCode, 0);
    EXPECT_EQ(RunCli("photos check Nope").exitCode, 1);
    EXPECT_EQ(RunCli("photos").output, "[ ] Second\t0\t" + other.string() + "\n");
}

// A folder given relative to where the command runs is stored by its absolute path, with "."
// and ".." taken out, and named after its last folder.
TEST(PhotosCliTest, AddsAFolderGivenRelatively) {
    TestWorld world;
    // Links in the temporary path are resolved first, so the expected text matches the absolute
    // path that is stored.
    const fs::path root = fs::canonical(world.Root());
    fs::create_directories(root / "My Trip");
    fs::create_directories(root / "x");
    const fs::path saved = fs::current_path();
    fs::current_path(root);
    const int added = RunCli("photos add './x/../My Trip/.'").exitCode;
    // The current folder belongs to the whole process, so it is put back before any check.
    fs::current_path(saved);
    EXPECT_EQ(added, 0);
    EXPECT_EQ(RunCli("photos").output, "[x] My Trip\t0\t" + (root / "My Trip").string() + "\n");
}

// A whole sync from the terminal: a camera-sized photo reaches the stick fitted, as a new install
// has it; with FitPhotos set off it goes as it is. The progress of the fitting is on the terminal.
TEST(PhotosCliTest, SyncFitsLargePhotosUnlessSwitchedOff) {
    TestWorld world;
    const fs::path stick = world.Root() / "stick";
    fs::create_directories(stick / "PSP");
    TestWorld::WriteFile(stick / "MEMSTICK.IND", "");
    ASSERT_EQ(RunCli({"config", "set", "ExtraStick_0", stick.string(), "Corvane"}).exitCode, 0);
    const fs::path pics = world.Root() / "Trip";
    // A 3200 x 1800 picture of ffmpeg's test pattern.
    fs::create_directories(pics);
    ASSERT_EQ(std::system(("ffmpeg -loglevel error -f lavfi -i testsrc2=size=3200x1800 -frames:v 1 -q:v 3 '" +
                           (pics / "big.jpg").string() + "'")
                              .c_str()),
              0);
    ASSERT_EQ(RunCli("photos add '" + pics.string() + "'").exitCode, 0);

    const testsupport::CliResult sync = RunCli(std::vector<std::string>{"--yes", "sync"});
    ASSERT_EQ(sync.exitCode, 0) << sync.output;
    EXPECT_NE(sync.output.find("Fitting Photos to the PSP..."), std::string::npos) << sync.output;
    const fs::path onStick = stick / "PSP" / "PHOTO" / "Trip" / "big.jpg";
    ASSERT_TRUE(fs::exists(onStick));
    EXPECT_LT(fs::file_size(onStick), fs::file_size(pics / "big.jpg"));

    ASSERT_EQ(RunCli({"config", "set", "FitPhotos", "false"}).exitCode, 0);
    ASSERT_EQ(RunCli(std::vector<std::string>{"--yes", "sync"}).exitCode, 0);
    EXPECT_EQ(TestWorld::ReadFile(onStick), TestWorld::ReadFile(pics / "big.jpg"));
}
