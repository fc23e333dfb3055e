// The login autostart entry, written into a real XDG_CONFIG_HOME in a temporary folder.
#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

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

// The desktop's own reader (GLib, as the session's autostart uses it) starts the program the
// entry names, with "nowindow" as its one argument, whatever in the path would otherwise end
// the quote or be taken by a shell. No percent sign here: GLib looks the program up before it
// turns "%%" back into "%", so it finds no program under such a path, however it is written.
TEST_F(AutostartEntryTest, TheDesktopStartsTheProgramTheEntryNames) {
    const fs::path folder = m_world.Root() / "it's \"odd\" $HOME `id` back\\slash \xC3\xBC;|&*";
    const fs::path program = folder / "corvane";
    const fs::path said = m_world.Root() / "arguments";
    TestWorld::WriteFile(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" > \"$CORVANE_ARGUMENTS\"\n");
    fs::permissions(program, fs::perms::owner_all);
    setenv("CORVANE_ARGUMENTS", said.c_str(), 1);
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);  // no session to tell
    ASSERT_TRUE(WriteAutostartEntry(FromNativeName(program.string())));

    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(Entry().c_str());
    ASSERT_NE(info, nullptr);
    GPid pid = 0;
    GError* error = nullptr;
    const bool started = g_desktop_app_info_launch_uris_as_manager(
        info, nullptr, nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr, nullptr,
        [](GDesktopAppInfo*, GPid child, gpointer out) { *static_cast<GPid*>(out) = child; }, &pid, &error);
    g_object_unref(info);
    ASSERT_TRUE(started) << (error ? error->message : "");
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_EQ(TestWorld::ReadFile(said), program.string() + "\nnowindow\n");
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
