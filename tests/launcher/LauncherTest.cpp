// The launcher, run as the built program: what it starts, where, and with what.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/Process.h"
#include "tests/support/TestWorld.h"

namespace fs = std::filesystem;
using testsupport::TestWorld;

namespace {

std::string LauncherPath() {
    const char* bin = std::getenv("CORVANE_BIN_DIR");
    return std::string(bin ? bin : "bin") + "/Tools/corvane-launcher";
}

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = world.Root() / "Apps" / "Cor vane";
        record = world.Root() / "record.txt";
        // The stand-in for Corvane writes down its folder, its arguments, its session and its
        // standard input, then renames the file into place so that a reader never sees half.
        program = app / "corvane";
        TestWorld::WriteFile(program,
                             "#!/bin/sh\n"
                             "{\n"
                             "  pwd\n"
                             "  echo \"argc:$#\"\n"
                             "  for a in \"$@\"; do echo \"arg:$a\"; done\n"
                             "  set -- $(cat /proc/$$/stat)\n"
                             "  [ \"$1\" = \"$6\" ] && echo leader || echo not-leader\n"
                             "  readlink /proc/$$/fd/0\n"
                             "} > '" +
                                 record.string() +
                                 ".part'\n"
                                 "mv '" +
                                 record.string() + ".part' '" + record.string() + "'\n");
        fs::permissions(program, fs::perms::owner_all);
    }

    void WriteSettings(const std::string& text) {
        TestWorld::WriteFile(world.Home() / ".config" / "Halvorn" / "Corvane.ini", text);
    }

    // Runs the launcher from folder with the given arguments and yields its exit code.
    int RunLauncher(const std::vector<std::string>& arguments = {}, const fs::path& folder = {}) {
        std::string previous = fs::current_path().string();
        if (!folder.empty()) fs::current_path(folder);
        platform::cProcess launcher;
        bool started = launcher.Start(LauncherPath(), arguments);
        fs::current_path(previous);
        EXPECT_TRUE(started) << LauncherPath();
        if (!started || !launcher.Wait(20000)) return -1;
        return launcher.ExitCode();
    }

    // The record of a started program, waiting for it for up to a few seconds, or empty.
    std::string Record(int waitMs) {
        for (int waited = 0; !fs::exists(record) && waited < waitMs; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return TestWorld::ReadFile(record);
    }

    TestWorld world;
    fs::path app, record, program;
};

TEST_F(LauncherTest, StartsTheProgramDetachedInItsFolderWithoutArguments) {
    WriteSettings("[Corvane]\r\nLang=English\r\nExeLocation=" + program.string() + "\r\n");
    EXPECT_EQ(RunLauncher({"nowindow", "--evil"}), 0);
    EXPECT_EQ(Record(10000), app.string() + "\nargc:0\nleader\n/dev/null\n");
}

TEST_F(LauncherTest, ReadsTheSettingsAsCorvaneWritesThem) {
    // Letter case, blanks, quotes, a byte-order mark and a duplicate key (the first counts).
    WriteSettings("\xEF\xBB\xBF[Music]\nExeLocation=/bin/false\n[ corvane ]\n  exelocation  =  \"" +
                  program.string() + "\"  \nExeLocation=/bin/false\n");
    EXPECT_EQ(RunLauncher(), 0);
    EXPECT_EQ(Record(10000).substr(0, app.string().size()), app.string());
}

TEST_F(LauncherTest, StartsNothingAndStillSucceeds) {
    // A folder with a program of the bare name in it, made the launcher's current folder: a
    // launcher that looked names up there would run it.
    const fs::path stick = world.Root() / "stick";
    fs::create_directories(stick);
    fs::copy_file(program, stick / "corvane");
    fs::create_directories(stick / "sub");
    fs::copy_file(program, stick / "sub" / "corvane");
    TestWorld::WriteFile(app / "plain.txt", "not a program");
    const struct {
        const char* name;
        std::string settings;  // empty: no settings file at all
    } cases[] = {
        {"no settings file", ""},
        {"no Corvane section", "[Music]\nExeLocation=" + program.string() + "\n"},
        {"key absent", "[Corvane]\nLang=English\n"},
        {"empty value", "[Corvane]\nExeLocation=\n"},
        {"bare name", "[Corvane]\nExeLocation=corvane\n"},
        {"relative path", "[Corvane]\nExeLocation=sub/corvane\n"},
        {"program missing", "[Corvane]\nExeLocation=" + (app / "gone").string() + "\n"},
        {"not a program", "[Corvane]\nExeLocation=" + (app / "plain.txt").string() + "\n"},
        {"folder missing", "[Corvane]\nExeLocation=/nonexistent/folder/corvane\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        fs::remove(world.Home() / ".config" / "Halvorn" / "Corvane.ini", ec);
        if (!c.settings.empty()) WriteSettings(c.settings);
        EXPECT_EQ(RunLauncher({}, stick), 0);
        // The launcher has ended; a program it had started would have written within this.
        EXPECT_EQ(Record(300), "");
    }
}

}  // namespace
