/*
 * Checks what core::Log and core::LogF write: nothing without DebugMode, otherwise UTF-8 lines
 * ending in CR LF. The log path and the cConfig store are shared by the whole process, so the
 * fixture points both at its own world and resets them afterwards.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "core/Config.h"
#include "core/Log.h"
#include "platform/Ini.h"
#include "tests/support/TestWorld.h"

namespace fs = std::filesystem;
using testsupport::TestWorld;

namespace {

class LogTest : public ::testing::Test {
protected:
    void SetUp() override { core::SetLogPath((world.Root() / "log.txt").string()); }
    void SetDebug(bool on) {
        core::cConfig::Instance()->Reload();  // the app-data file of this test's world
        core::cConfig::Instance()->SetBool(u"DebugMode", core::kSectionCorvane, on);
        // Makes the switch count as read from the file, not as left in the store.
        core::cConfig::Instance()->Reload();
    }
    // The members are still alive here, so the switch is cleared in this world's file.
    void TearDown() override {
        SetDebug(false);
        core::SetLogPath("log.txt");
    }
    std::string Read() { return TestWorld::ReadFile(world.Root() / "log.txt"); }
    TestWorld world;
};

}  // namespace

TEST_F(LogTest, NothingWithoutDebugMode) {
    SetDebug(false);
    core::Log(u"hidden");
    core::LogF(u"hidden %d", 1);
    EXPECT_FALSE(fs::exists(world.Root() / "log.txt"));
}

TEST_F(LogTest, LinesAppendAsUtf8WithCrLf) {
    SetDebug(true);
    core::Log(u"first Ω");
    core::LogF(u"Sync File: %s -> %s", u"/a/b.mp3", u"/s/PSP/MUSIC/b.mp3");
    EXPECT_EQ(Read(), "first \xCE\xA9\r\nSync File: /a/b.mp3 -> /s/PSP/MUSIC/b.mp3\r\n");
    core::Log(u"again");  // a later run appends, never truncates
    EXPECT_EQ(Read().substr(Read().size() - 7), "again\r\n");
}

TEST_F(LogTest, SystemErrorTextOnTheSameLine) {
    SetDebug(true);
    // Log picks the error up from errno, so nothing may come between.
    errno = EACCES;
    core::Log(u" > CopyFileEx() Failed - ", true);
    EXPECT_EQ(Read(), std::string(" > CopyFileEx() Failed - ") + strerror(EACCES) + "\r\n");
}

TEST_F(LogTest, LongFormattedLineIsCut) {
    SetDebug(true);
    core::LogF(u"%s", std::u16string(700, u'x'));
    std::string text = Read();
    // 700 characters are cut to 511 before the line end is added, giving 513 bytes.
    EXPECT_EQ(text.size(), 511u + 2u);
    EXPECT_EQ(text.substr(511), "\r\n");
}
