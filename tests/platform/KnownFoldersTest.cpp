/*
 * Checks that the platform's folder lookups follow the home folder, then user-dirs.dirs, then the
 * XDG variables, in one test whose steps build on each other: each file or variable set stays in
 * force for the checks after it.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/KnownFolders.h"
#include "platform/Text.h"
#include "tests/support/TestWorld.h"

using namespace platform;
using testsupport::TestWorld;

TEST(KnownFolders, FollowHomeAndXdg) {
    TestWorld world;
    std::string home = world.Home().string();
    EXPECT_EQ(ToUtf8(HomeFolder()), home);
    EXPECT_EQ(ToUtf8(AppDataFolder()), home + "/.config");
    EXPECT_EQ(ToUtf8(DocumentsFolder()), home + "/Documents");
    EXPECT_EQ(ToUtf8(FavoritesFolder()), home + "/Favorites");
    // No lookup result from before this write may be kept: DocumentsFolder was already asked above
    // and is asked again below.
    TestWorld::WriteFile(world.Home() / ".config/user-dirs.dirs",
                         "# written by xdg-user-dirs-update\n"
                         "XDG_MUSIC_DIR=\"$HOME/Musik\"\n"
                         "XDG_PICTURES_DIR=\"/srv/Bilder/\"\n"
                         "XDG_DOCUMENTS_DIR=\"$HOME/\"\n");
    EXPECT_EQ(ToUtf8(MusicFolder()), home + "/Musik");
    // The trailing slash in the file's value is dropped.
    EXPECT_EQ(ToUtf8(PicturesFolder()), "/srv/Bilder");
    EXPECT_EQ(ToUtf8(DocumentsFolder()), home + "/Documents");  // switched off: the default
    // This moves the config home away from the folder holding user-dirs.dirs, so checks relying on
    // that file belong above.
    setenv("XDG_CONFIG_HOME", (world.Root() / "cfg").c_str(), 1);
    EXPECT_EQ(ToUtf8(AppDataFolder()), (world.Root() / "cfg").string());
    EXPECT_EQ(ToUtf8(DataHomeFolder()), home + "/.local/share");
    // Only an absolute XDG_DATA_HOME counts, as the base-directory rules say.
    for (const char* unset : {"", "relative/data"}) {
        setenv("XDG_DATA_HOME", unset, 1);
        EXPECT_EQ(ToUtf8(DataHomeFolder()), home + "/.local/share") << unset;
    }
    setenv("XDG_DATA_HOME", (world.Root() / "data").c_str(), 1);
    EXPECT_EQ(ToUtf8(DataHomeFolder()), (world.Root() / "data").string());
    EXPECT_FALSE(ProgramPath().empty());
    // rfind from position 0 can match only at the start, making this a prefix test.
    EXPECT_EQ(ProgramPath().rfind(ProgramFolder(), 0), 0u);
}
