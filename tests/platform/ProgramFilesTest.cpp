#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "platform/ProgramFiles.h"
#include "platform/Text.h"
#include "tests/support/TestWorld.h"

using namespace platform;
using testsupport::TestWorld;
namespace fs = std::filesystem;

namespace {

// The program's own files of one layout, made under root: "build" puts them beside bin/ as the
// build does, "installed" where cmake --install puts them.
void MakeBuildLayout(const fs::path& bin) {
    for (const char* folder : {"Lang", "Tools", "Sounds"}) fs::create_directories(bin / folder);
    TestWorld::WriteFile(bin / "Corvane.html", "<html></html>");
}
void MakeInstalledLayout(const fs::path& prefix) {
    fs::create_directories(prefix / "bin");
    for (const char* folder :
         {"share/corvane/Lang", "share/corvane/sounds", "lib/corvane", "share/doc/corvane"})
        fs::create_directories(prefix / folder);
}

std::string Folder(const fs::path& programFolder, ProgramFiles kind) {
    return ToUtf8(ProgramFilesFolderFor(FromUtf8(programFolder.string()), kind));
}

}  // namespace

TEST(ProgramFiles, BesideTheProgramFirstThenTheInstalledPlaces) {
    struct Case {
        ProgramFiles kind;
        const char* beside;     // relative to bin/
        const char* installed;  // relative to the prefix
    };
    const Case cases[] = {
        {ProgramFiles::kLanguages, "Lang", "share/corvane/Lang"},
        {ProgramFiles::kTools, "Tools", "lib/corvane"},
        {ProgramFiles::kSounds, "Sounds", "share/corvane/sounds"},
        {ProgramFiles::kHelp, "", "share/doc/corvane"},
        {ProgramFiles::kTranslatedHelp, "Lang", "share/doc/corvane"},
    };
    TestWorld world;
    const fs::path build = world.Root() / "build/bin", prefix = world.Root() / "usr",
                   both = world.Root() / "both";
    const fs::path neither = world.Root() / "neither/bin";
    MakeBuildLayout(build);
    MakeInstalledLayout(prefix);
    MakeInstalledLayout(both);
    MakeBuildLayout(both / "bin");
    fs::create_directories(neither);
    auto under = [](const fs::path& folder, const char* relative) {
        return *relative ? (folder / relative).string() : folder.string();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.installed);
        EXPECT_EQ(Folder(build, c.kind), under(build, c.beside));
        // The installed places are named without "..", whatever the program folder's spelling.
        EXPECT_EQ(Folder(prefix / "bin", c.kind), (prefix / c.installed).string());
        EXPECT_EQ(Folder(prefix / "bin/", c.kind), (prefix / c.installed).string());
        EXPECT_EQ(Folder(both / "bin", c.kind), under(both / "bin", c.beside));
        // Nothing anywhere: the place beside the program, where a missing file is reported.
        EXPECT_EQ(Folder(neither, c.kind), under(neither, c.beside));
    }
}

TEST(ProgramFiles, EachKindIsLookedUpOnItsOwn) {
    // A program folder that holds a Lang/ of its own but no user guide and no tools: the packs
    // come from beside it, the guide and the tools from the installed places.
    TestWorld world;
    const fs::path prefix = world.Root() / "opt";
    MakeInstalledLayout(prefix);
    fs::create_directories(prefix / "bin/Lang");
    EXPECT_EQ(Folder(prefix / "bin", ProgramFiles::kLanguages), (prefix / "bin/Lang").string());
    EXPECT_EQ(Folder(prefix / "bin", ProgramFiles::kHelp), (prefix / "share/doc/corvane").string());
    EXPECT_EQ(Folder(prefix / "bin", ProgramFiles::kTools), (prefix / "lib/corvane").string());
    // A file named like a folder is no folder.
    TestWorld::WriteFile(prefix / "bin/Tools", "not a folder");
    EXPECT_EQ(Folder(prefix / "bin", ProgramFiles::kTools), (prefix / "lib/corvane").string());
}

TEST(ProgramFiles, TheTestProgramDoesNotRunInstalled) {
    // The tests run from the build tree, which has no installed tree around it.
    EXPECT_FALSE(RunsInstalled());
}
