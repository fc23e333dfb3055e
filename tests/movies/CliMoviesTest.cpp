// corvane-cli movies, run as the user would run it.
#include <fcntl.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <sstream>

#include "media/Movies.h"
#include "tests/movies/MovieFixture.h"
#include "tests/support/CliRun.h"

using namespace movietest;
using namespace std::chrono_literals;
using namespace syncing;
using namespace media;

namespace {

// Sets an environment variable for the scope and puts the old value back.
class cScopedEnv {
public:
    cScopedEnv(const char* name, const std::string& value) : m_name(name) {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (old) m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~cScopedEnv() {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

class CliMoviesTest : public MovieFixture {
protected:
    // Output and exit code of corvane-cli with args (already quoted).
    std::pair<std::string, int> Cli(const std::string& args) {
        testsupport::CliResult result = testsupport::RunCli(args);
        return {result.output, result.exitCode};
    }

    // A search path whose ffmpeg is a stand-in with body as its shell text (the real one is
    // $REAL_FFMPEG in it); ffprobe and everything else are the machine's own.
    std::string PathWithFfmpeg(const std::string& body) {
        fs::path bin = m_world.Root() / "bin";
        std::string real = Capture("command -v ffmpeg");
        while (!real.empty() && real.back() == '\n') real.pop_back();
        testsupport::TestWorld::WriteFile(
            bin / "ffmpeg", "#!/bin/sh\nREAL_FFMPEG=" + platform::ShellQuote(real) + "\n" + body);
        fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
        return bin.string() + ":" + std::getenv("PATH");
    }

    // corvane-cli started in the background with the given search path, its output (both
    // streams) going to output, in English.
    std::unique_ptr<platform::cProcess> StartCli(const std::vector<std::string>& args,
                                                 const std::string& output, const std::string& path) {
        cScopedEnv searchPath("PATH", path), language("LC_ALL", "C");
        auto process = std::make_unique<platform::cProcess>();
        if (!process->Start(BinDir() + "/corvane-cli", args, output)) return nullptr;
        return process;
    }

    // Waits (a bounded while) until the file holds text; false when it never did.
    static bool WaitForText(const fs::path& file, const std::string& text) {
        for (int i = 0; i < 3000; ++i) {
            if (testsupport::TestWorld::ReadFile(file).find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    static size_t Lines(const std::string& text) {
        return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    }
};

// The stand-in ffmpeg waits at the start of each movie (not of a thumbnail) until told to go,
// and notes the work file it was given.
const char kWaitingFfmpeg[] =
    "for a; do last=$a; done\n"
    "case $last in *.MP4)\n"
    "    echo \"$last\" >> \"$CALLS\"\n"
    "    i=0; while [ ! -f \"$GO\" ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done ;;\n"
    "esac\n"
    "exec \"$REAL_FFMPEG\" \"$@\"\n";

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

// Two programs converting at the same moment (the tray app and the terminal) each use work files
// of their own, file their movies under different names, and each sees that the other converts.
TEST_F(CliMoviesTest, TwoProgramsConvertAtOnceWithoutMixingTheirMovies) {
    MakeClip(m_world.Root() / "in" / "alpha.avi", 1);
    MakeClip(m_world.Root() / "in" / "beta.avi", 2);
    fs::path calls = m_world.Root() / "calls.txt", go = m_world.Root() / "GO";
    cScopedEnv callsEnv("CALLS", calls.string()), goEnv("GO", go.string());
    std::string path = PathWithFfmpeg(kWaitingFfmpeg);
    fs::path out1 = m_world.Root() / "alpha.out", out2 = m_world.Root() / "beta.out";
    auto first = StartCli({"movies", "add", (m_world.Root() / "in/alpha.avi").string()}, out1.string(), path);
    auto second = StartCli({"movies", "add", (m_world.Root() / "in/beta.avi").string()}, out2.string(), path);
    ASSERT_TRUE(first && second);
    for (int i = 0; i < 3000 && Lines(testsupport::TestWorld::ReadFile(calls)) < 2; ++i)
        std::this_thread::sleep_for(10ms);
    std::istringstream noted(testsupport::TestWorld::ReadFile(calls));
    std::string work1, work2;
    std::getline(noted, work1);
    std::getline(noted, work2);
    ASSERT_FALSE(work2.empty());
    EXPECT_NE(work1, work2);

    // Both wait inside ffmpeg: a third program is told truthfully that a conversion runs.
    auto [listed, listCode] = Cli("movies");
    EXPECT_EQ(listCode, 0);
    EXPECT_NE(listed.find("a conversion is running in another Corvane"), std::string::npos) << listed;

    testsupport::TestWorld::WriteFile(go, "");
    ASSERT_TRUE(first->Wait(120000) && second->Wait(120000));
    EXPECT_EQ(first->ExitCode(), 0) << testsupport::TestWorld::ReadFile(out1);
    EXPECT_EQ(second->ExitCode(), 0) << testsupport::TestWorld::ReadFile(out2);
    // Each title holds its own movie: one second of alpha, two of beta, under two names.
    std::map<std::string, std::string> nameOf;
    for (const cLibraryMovie& movie : ListLibraryMovies())
        nameOf[platform::ToUtf8(movie.title)] = platform::ToUtf8(movie.outputName);
    ASSERT_EQ(nameOf.size(), 2u);
    EXPECT_NE(nameOf["alpha"], nameOf["beta"]);
    for (auto [title, seconds] : {std::pair<std::string, double>{"alpha", 1}, {"beta", 2}}) {
        SCOPED_TRACE(title);
        const std::string& name = nameOf[title];
        EXPECT_NEAR(Duration(Library() / name / title / (name + ".MP4")), seconds, 0.3);
    }

    auto [after, afterCode] = Cli("movies");
    EXPECT_NE(after.find("Queue: empty."), std::string::npos) << after;
    // Nothing of either run is left behind in the work folder.
    for (const fs::directory_entry& entry : fs::directory_iterator(Library() / "Cache"))
        EXPECT_NE(entry.path().filename().string().rfind("TEMP", 0), 0u) << entry.path();
}

// Ctrl+C cancels the running conversion and those still waiting, as the help says.
TEST_F(CliMoviesTest, CtrlCCancelsTheRunningAndTheWaitingConversions) {
    std::vector<std::string> args = {"movies", "add"};
    for (const char* name : {"a", "b", "c"}) {
        MakeClip(m_world.Root() / "in" / (std::string(name) + ".avi"));
        args.push_back((m_world.Root() / "in" / (std::string(name) + ".avi")).string());
    }
    fs::path pids = m_world.Root() / "ffmpeg.pids", out = m_world.Root() / "cli.out";
    std::string path =
        PathWithFfmpeg("echo $$ >> " + platform::ShellQuote(pids.string()) + "\nexec sleep 10\n");
    auto cli = StartCli(args, out.string(), path);
    ASSERT_TRUE(cli);
    ASSERT_TRUE(WaitForText(out, "[1/3] a: converting"));
    ASSERT_TRUE(WaitForText(pids, "\n"));
    pid_t ffmpeg = static_cast<pid_t>(std::stol(testsupport::TestWorld::ReadFile(pids)));
    ::kill(cli->Id(), SIGINT);
    ASSERT_TRUE(cli->Wait(60000));
    std::string text = testsupport::TestWorld::ReadFile(out);
    EXPECT_EQ(cli->ExitCode(), 1) << text;
    for (const char* line : {"[1/3] a: cancelled", "[2/3] b: cancelled", "[3/3] c: cancelled"})
        EXPECT_NE(text.find(line), std::string::npos) << text;
    EXPECT_EQ(text.find("b: converting"), std::string::npos) << text;
    EXPECT_EQ(Lines(testsupport::TestWorld::ReadFile(pids)), 1u);  // no other movie was started
    EXPECT_FALSE(StillAliveAfterWaiting(ffmpeg));
    EXPECT_FALSE(fs::exists(Library() / "M4V00001"));
}

// On a terminal the running conversion shows how much of the movie is done.
TEST_F(CliMoviesTest, ProgressIsShownAsAPercentageOnATerminal) {
    MakeMovie(m_world.Root() / "in" / "clip.avi", "-c:v mpeg4", false, 2);
    ASSERT_DOUBLE_EQ(Duration(m_world.Root() / "in" / "clip.avi"), 2.0);
    fs::path go = m_world.Root() / "GO";
    // Half a second of the two written: 25 %.
    std::string path = PathWithFfmpeg(
        "prev=; for a; do [ \"$prev\" = -progress ] && report=${a#file:}; prev=$a; last=$a; done\n"
        "case $last in *.MP4)\n"
        "    printf 'out_time_us=500000\\nprogress=continue\\n' > \"$report\"\n"
        "    i=0; while [ ! -f " +
        platform::ShellQuote(go.string()) +
        " ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done ;;\n"
        "esac\n"
        "exec \"$REAL_FFMPEG\" \"$@\"\n");
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    std::string terminal = ::ptsname(master);
    auto cli = StartCli({"movies", "add", (m_world.Root() / "in/clip.avi").string()}, terminal, path);
    ASSERT_TRUE(cli);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    std::string shown;
    auto readTerminal = [&] {
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(master, buffer, sizeof buffer)) > 0) shown.append(buffer, static_cast<size_t>(n));
    };
    for (int i = 0; i < 3000 && shown.find("25%") == std::string::npos; ++i) {
        readTerminal();
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_NE(shown.find("25%"), std::string::npos) << shown;
    testsupport::TestWorld::WriteFile(go, "");
    while (!cli->Wait(10)) readTerminal();
    readTerminal();
    ::close(master);
    EXPECT_EQ(cli->ExitCode(), 0) << shown;
    EXPECT_NE(shown.find("clip: converted as M4V00001"), std::string::npos) << shown;
}

// A movie that is dropped names the log that holds the reason, and the reason is there.
TEST_F(CliMoviesTest, ADroppedMoviePointsAtTheLogWithTheReason) {
    fs::path clip = m_world.Root() / "in" / "lonely clip.avi";
    MakeClip(clip);
    fs::create_directories(m_world.Root() / "empty");
    testsupport::CliResult result;
    {
        cScopedEnv noFfmpeg("PATH", (m_world.Root() / "empty").string());
        result = testsupport::RunCli({"movies", "add", clip.string()});
    }
    EXPECT_EQ(result.exitCode, 1) << result.output;
    size_t see = result.output.find("(see ");
    ASSERT_NE(see, std::string::npos) << result.output;
    size_t close = result.output.find(")\n", see);
    ASSERT_NE(close, std::string::npos) << result.output;
    fs::path log = result.output.substr(see + 5, close - see - 5);
    EXPECT_TRUE(log.is_absolute()) << log;
    std::string logged = testsupport::TestWorld::ReadFile(log);
    EXPECT_NE(logged.find(clip.string()), std::string::npos) << logged;
    EXPECT_NE(logged.find("ffmpeg is not installed"), std::string::npos) << logged;
}

}  // namespace
