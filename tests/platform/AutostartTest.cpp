// The login autostart entry, written into a real XDG_CONFIG_HOME in a temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Autostart.h"
#include "platform/Text.h"
#include "tests/support/TestWorld.h"

using namespace platform;
using testsupport::TestWorld;
namespace fs = std::filesystem;

TEST(AutostartExec, QuotesTheProgramAndEscapesTheValue) {
    // Inside the quotes " ` $ \ take a backslash; the value's own escapes then double every
    // backslash, spell out line breaks and tabs, and a percent sign is doubled.
    const struct {
        const char16_t* path;
        const char16_t* exec;
    } cases[] = {
        {u"/usr/bin/corvane", u"\"/usr/bin/corvane\" nowindow"},
        {u"/opt/My Apps/corvane", u"\"/opt/My Apps/corvane\" nowindow"},
        {u"/opt/say \"hi\"/corvane", u"\"/opt/say \\\\\"hi\\\\\"/corvane\" nowindow"},
        {u"/opt/it's/corvane", u"\"/opt/it's/corvane\" nowindow"},
        {u"/opt/back\\slash", u"\"/opt/back\\\\\\\\slash\" nowindow"},
        {u"/opt/$HOME/corvane", u"\"/opt/\\\\$HOME/corvane\" nowindow"},
        {u"/opt/`id`/corvane", u"\"/opt/\\\\`id\\\\`/corvane\" nowindow"},
        {u"/opt/100%/corvane", u"\"/opt/100%%/corvane\" nowindow"},
        {u"/opt/%f/corvane", u"\"/opt/%%f/corvane\" nowindow"},
        {u"/opt/Programme/Ünïcødé 音楽/corvane", u"\"/opt/Programme/Ünïcødé 音楽/corvane\" nowindow"},
        {u"/opt/line\nbreak\tand\rreturn", u"\"/opt/line\\nbreak\\tand\\rreturn\" nowindow"},
        {u"/opt/a;b|c&d<e>f~g*h?i#j(k)", u"\"/opt/a;b|c&d<e>f~g*h?i#j(k)\" nowindow"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToUtf8(AutostartExec(c.path)), ToUtf8(c.exec)) << ToUtf8(c.path);
}

class AutostartEntryTest : public ::testing::Test {
protected:
    // A config home that does not exist yet: the entry makes its folders.
    fs::path ConfigHome() const { return m_world.Root() / "config home"; }
    fs::path Entry() const { return ConfigHome() / "autostart/corvane.desktop"; }
    void SetUp() override { setenv("XDG_CONFIG_HOME", ConfigHome().c_str(), 1); }
    TestWorld m_world;
};

TEST_F(AutostartEntryTest, WriteReplaceAndRemove) {
    EXPECT_EQ(ToUtf8(AutostartEntryPath()), Entry().string());
    EXPECT_FALSE(AutostartEntryExists());

    ASSERT_TRUE(WriteAutostartEntry(u"/opt/My Apps/corvane"));
    EXPECT_TRUE(AutostartEntryExists());
    EXPECT_EQ(TestWorld::ReadFile(Entry()),
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name=Corvane\n"
              "Exec=\"/opt/My Apps/corvane\" nowindow\n"
              "Terminal=false\n"
              "X-GNOME-Autostart-enabled=true\n");

    // Written again for a program that moved: the entry is replaced, nothing is left beside it.
    ASSERT_TRUE(WriteAutostartEntry(u"/opt/Ünïcødé/corvane"));
    const std::string entry = TestWorld::ReadFile(Entry());
    EXPECT_NE(entry.find("\nExec=\"/opt/\xC3\x9Cn\xC3\xAF"
                         "c\xC3\xB8"
                         "d\xC3\xA9/corvane\" nowindow\n"),
              std::string::npos)
        << entry;
    EXPECT_EQ(std::distance(fs::directory_iterator(Entry().parent_path()), fs::directory_iterator()), 1);

    EXPECT_TRUE(RemoveAutostartEntry());
    EXPECT_FALSE(fs::exists(Entry()));
    EXPECT_FALSE(AutostartEntryExists());
    EXPECT_TRUE(RemoveAutostartEntry());  // nothing there: done all the same
}

TEST_F(AutostartEntryTest, FailuresLeaveWhatWasThere) {
    ASSERT_TRUE(WriteAutostartEntry(u"/usr/bin/corvane"));
    const std::string before = TestWorld::ReadFile(Entry());
    // No program to name, or a path whose bytes are not UTF-8 (the entry would name another).
    const std::u16string rawBytes = u"/opt/" + FromNativeName("caf\xE9") + u"/corvane";
    for (const std::u16string& program : {std::u16string(), rawBytes}) {
        EXPECT_FALSE(WriteAutostartEntry(program));
        EXPECT_EQ(TestWorld::ReadFile(Entry()), before);
    }

    // A file where the autostart folder belongs.
    fs::remove_all(Entry().parent_path());
    TestWorld::WriteFile(Entry().parent_path(), "not a folder");
    EXPECT_FALSE(WriteAutostartEntry(u"/usr/bin/corvane"));
    EXPECT_FALSE(AutostartEntryExists());

    // A folder under the entry's name is no entry, and cannot be removed as one.
    fs::remove(Entry().parent_path());
    fs::create_directories(Entry());
    EXPECT_FALSE(AutostartEntryExists());
    EXPECT_FALSE(RemoveAutostartEntry());
    EXPECT_TRUE(fs::is_directory(Entry()));
}
