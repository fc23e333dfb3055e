#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/SingleInstance.h"
#include "tests/support/TestWorld.h"
#include "tests/ui/QtSupport.h"

using namespace app;

extern char** environ;

namespace {

std::string Program() {
    const char* bin = std::getenv("CORVANE_BIN_DIR");
    return std::string(bin ? bin : "build/bin") + "/corvane";
}

// Starts corvane with the world's environment, offscreen; its output goes to output when given.
pid_t Launch(const std::vector<std::string>& args, const std::string& output = {}) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    std::vector<std::string> all = {Program()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty())
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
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
    const auto runtime = world.Root() / "run";
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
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

    // The socket is in the user's runtime folder, not at a name anyone could take in /tmp.
    bool inRuntime = false;
    for (const auto& entry : std::filesystem::directory_iterator(runtime))
        inRuntime |= entry.is_socket() && entry.path().filename().string().rfind("corvane-", 0) == 0;
    EXPECT_TRUE(inRuntime);

    const std::string said = (world.Root() / "second.out").string();
    pid_t second = Launch({}, said);
    EXPECT_EQ(WaitFor(second, 10000), 255);  // exit code -1
    EXPECT_EQ(testsupport::TestWorld::ReadFile(ini), offline + "ExeLocation=marker\n");
    EXPECT_EQ(testsupport::TestWorld::ReadFile(said),
              "Corvane is already running; its window was brought to the front.\n");
    EXPECT_TRUE(RunsFor(first, 100));

    // An instance that died leaves its socket behind; the next start still runs.
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    pid_t third = Launch({"nowindow"});
    EXPECT_TRUE(RunsFor(third, 1000));
    kill(third, SIGTERM);
    WaitFor(third, 5000);
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(InstanceTest, SocketFolderIsTheUsersAlone) {
    namespace fs = std::filesystem;
    testsupport::TestWorld world;
    const fs::path fallback = world.Home() / ".cache/corvane/run";
    struct Case {
        const char* name;
        const char* runtime;  // a folder under the world, or null for no XDG_RUNTIME_DIR
        fs::perms rights;
        bool link;  // XDG_RUNTIME_DIR is a link to the folder
        bool usesRuntime;
    } cases[] = {
        {"unset", nullptr, fs::perms::none, false, false},
        {"private", "run-private", fs::perms::owner_all, false, true},
        {"open to the group", "run-open", fs::perms::owner_all | fs::perms::group_all, false, false},
        {"a link", "run-link", fs::perms::owner_all, true, false},
        {"missing", "run-missing", fs::perms::none, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsetenv("XDG_RUNTIME_DIR");
        fs::path runtime;
        if (c.runtime) {
            fs::path folder = world.Root() / c.runtime;
            if (std::string(c.runtime) != "run-missing") {
                fs::create_directories(folder);
                fs::permissions(folder, c.rights);
            }
            runtime = folder;
            if (c.link) {
                runtime = world.Root() / (std::string(c.runtime) + "-to");
                fs::create_directory_symlink(folder, runtime);
            }
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        }
        const std::string name = cSingleInstance::ServerName().toStdString();
        const fs::path expected = c.usesRuntime ? runtime : fallback;
        EXPECT_EQ(fs::path(name).parent_path(), expected) << name;
        struct stat st {};
        ASSERT_EQ(lstat(expected.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    unsetenv("XDG_RUNTIME_DIR");
}

// Another user's process listening at the name: not taken for a running Corvane, never asked.
TEST(InstanceTest, AnswerFromAnotherUserIsNotTrusted) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to listen as another user";
    testsupport::EnsureApplication();
    testsupport::TestWorld world;
    unsetenv("XDG_RUNTIME_DIR");
    const std::string name = cSingleInstance::ServerName().toStdString();
    ASSERT_FALSE(name.empty());
    ASSERT_LT(name.size(), sizeof(sockaddr_un{}.sun_path));
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t impostor = fork();
    ASSERT_GE(impostor, 0);
    if (impostor == 0) {
        // Bound as root into the private folder, then listening as "nobody": the kernel
        // records the listener's credentials for whoever connects.
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
        unlink(name.c_str());
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            setgid(65534) != 0 || setuid(65534) != 0 || listen(fd, 4) != 0)
            _exit(1);
        (void)!write(ready[1], "r", 1);
        for (;;) {
            int peer = accept(fd, nullptr, nullptr);
            if (peer < 0) _exit(0);
            char request[64];
            (void)!read(peer, request, sizeof request);
            (void)!write(peer, "ok\n", 3);
            close(peer);
        }
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);

    cSingleInstance client;
    EXPECT_FALSE(client.HandOver());  // the impostor would have said "ok"
    cSingleInstance instance;
    EXPECT_TRUE(instance.Claim([] {}));  // and it does not stop Corvane from starting
    instance.Release();
    kill(impostor, SIGKILL);
    waitpid(impostor, nullptr, 0);
}

}  // namespace
