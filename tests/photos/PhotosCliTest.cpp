/*
 * Runs the photos commands one after another and checks their exit codes, their output and the
 * settings file. Each command finds what the earlier ones stored in the test's world, so their
 * order matters.
 */
#include <gtest/gtest.h>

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
