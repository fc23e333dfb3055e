// The corvane program ended by SIGTERM and SIGINT, as a logout or Ctrl+C ends it.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TestWorld.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testsupport::TestWorld;

pid_t Launch() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::string program = std::string(std::getenv("CORVANE_BIN_DIR")) + "/corvane";
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return -1;
    return pid;
}

// How the process ended: its exit code, 1000 + the signal that ended it, or -1 when it was
// still running after the time given (it is then killed).
int Ending(pid_t pid, int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

bool WaitForText(const fs::path& file, const std::string& text, int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        if (TestWorld::ReadFile(file).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A stick is plugged in and synced on start; the signal comes while the sync gathers. The
// program ends normally: the main window stores its place, the sync is cancelled (no time of
// a last sync recorded) and nothing is left running.
TEST(SignalTest, TermAndIntEndTheProgramAsQuitDoes) {
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        TestWorld world;
        const fs::path stick = world.Root() / "stick";
        fs::create_directories(stick / "PSP");
        fs::create_directories(stick / ".corvane");
        TestWorld::WriteFile(stick / "MEMSTICK.IND", "");
        const fs::path ini = world.Home() / ".config/Halvorn/Corvane.ini";
        TestWorld::WriteFile(ini,
                             "[Corvane]\nUpdateHost=127.0.0.1\nUpdatePort=9\nCheckForUpdates=0\n"
                             "FirstSync=0\nSyncOnMount=1\nExtraStick_0=" +
                                 stick.string() + "\n");
        pid_t pid = Launch();
        ASSERT_GT(pid, 0);
        // ExeLocation is written once the program watches for the signals.
        ASSERT_TRUE(WaitForText(ini, "ExeLocation=", 10000));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ASSERT_EQ(kill(pid, signal), 0);
        EXPECT_EQ(Ending(pid, 15000), 0);
        const std::string settings = TestWorld::ReadFile(ini);
        EXPECT_NE(settings.find("WindowX="), std::string::npos) << settings;
        EXPECT_EQ(settings.find("LastSync="), std::string::npos) << settings;
    }
}

}  // namespace
