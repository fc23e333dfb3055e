// corvane-cli movies, run as the user would run it.
#include "media/Movies.h"
#include "tests/movies/MovieFixture.h"
#include "tests/support/CliRun.h"

using namespace movietest;

namespace {

class CliMoviesTest : public MovieFixture {
protected:
    // Output and exit code of corvane-cli with args (already quoted).
    std::pair<std::string, int> Cli(const std::string& args) {
        testsupport::CliResult result = testsupport::RunCli(args);
        return {result.output, result.exitCode};
    }
};

TEST_F(CliMoviesTest, AddChooseListRemove) {
    const std::string hostile = "a'b \"$(touch PWNED)\"; ls";
    fs::path clip = m_world.Root() / "in" / (hostile + ".avi");
    MakeClip(clip);
    testsupport::TestWorld::WriteFile(m_world.Root() / "in" / "film.mkv", "x");

    auto [added, code] = Cli("movies add " + platform::ShellQuote(clip.string()) + " " +
                             platform::ShellQuote((m_world.Root() / "in/film.mkv").string()));
    EXPECT_EQ(code, 1) << added;  // one of the two was refused
    EXPECT_NE(added.find("film.mkv: refused"), std::string::npos) << added;
    EXPECT_NE(added.find("[1/1] " + hostile + ": converted as M4V00001"), std::string::npos) << added;
    EXPECT_TRUE(fs::exists(Library() / "M4V00001" / hostile / "M4V00001.MP4"));
    EXPECT_FALSE(fs::exists(m_world.Root() / "PWNED"));

    EXPECT_EQ(Cli("movies choose M4V00009").second, 1);
    auto [chose, chooseCode] = Cli("movies choose M4V00001");
    EXPECT_EQ(chooseCode, 0) << chose;
    core::cConfig::Instance()->Reload();
    EXPECT_EQ(core::cConfig::Instance()->GetStringCopy(u"Movie_0", core::kSectionMovies, u""), u"M4V00001");

    auto [listed, listCode] = Cli("movies");
    EXPECT_EQ(listCode, 0);
    EXPECT_NE(listed.find("M4V00001"), std::string::npos) << listed;
    EXPECT_NE(listed.find(hostile + "  [chosen]"), std::string::npos) << listed;

    // Without a terminal and without --yes nothing is removed.
    EXPECT_EQ(Cli("movies remove M4V00001").second, 1);
    EXPECT_TRUE(fs::exists(Library() / "M4V00001"));
    auto [removed, removeCode] = Cli("--yes movies remove M4V00001");
    EXPECT_EQ(removeCode, 0) << removed;
    EXPECT_FALSE(fs::exists(Library() / "M4V00001"));
    core::cConfig::Instance()->Reload();
    EXPECT_EQ(core::cConfig::Instance()->GetStringCopy(u"Movie_0", core::kSectionMovies, u""), u"");
}

}  // namespace
