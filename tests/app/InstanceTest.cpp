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

std::string Program() {
    const char* bin = std::getenv("CORVANE_BIN_DIR");
    return std::string(bin ? bin : "build/bin") + "/corvane";
}

// Starts corvane with the world's environment, offscreen.
pid_t Launch(const std::vector<std::string>& args) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<std::string> all = {Program()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

// The exit code, or -1000 when it did not end in time (it is then killed).
int WaitFor(pid_t pid, int milliseconds) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2000;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1000;
}

bool RunsFor(pid_t pid, int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    int status = 0;
    return waitpid(pid, &status, WNOHANG) == 0;
}

TEST(InstanceTest, SecondStartHandsOverAndEndsWithoutTouchingTheSettings) {
    testsupport::TestWorld world;
    const auto ini = world.Home() / ".config/Halvorn/Corvane.ini";
    // The start-up update check asks a port on this machine that nobody serves.
    const std::string offline = "[Corvane]\nUpdateHost=127.0.0.1\nUpdatePort=9\n";
    testsupport::TestWorld::WriteFile(ini, offline);
    pid_t first = Launch({"nowindow"});
    ASSERT_GT(first, 0);
    ASSERT_TRUE(RunsFor(first, 1000));
    std::string written = testsupport::TestWorld::ReadFile(ini);
    ASSERT_NE(written.find("ExeLocation="), std::string::npos);
    // Mark the file: a second process that wrote any setting would rewrite it.
    testsupport::TestWorld::WriteFile(ini, offline + "ExeLocation=marker\n");

    pid_t second = Launch({});
    EXPECT_EQ(WaitFor(second, 10000), 255);  // exit code -1
    EXPECT_EQ(testsupport::TestWorld::ReadFile(ini), offline + "ExeLocation=marker\n");
    EXPECT_TRUE(RunsFor(first, 100));

    // An instance that died leaves its socket behind; the next start still runs.
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    pid_t third = Launch({"nowindow"});
    EXPECT_TRUE(RunsFor(third, 1000));
    kill(third, SIGTERM);
    WaitFor(third, 5000);
}

}  // namespace
