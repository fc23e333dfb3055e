// The Advanced page, driven through its controls offscreen.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QCursor>
#include <QWidget>
#include <thread>

#include "core/Log.h"
#include "platform/Text.h"
#include "resources/dialogs/AdvancedIds.h"
#include "sync/SyncModule.h"
#include "tests/pages-music/PageTestSupport.h"
#include "tests/support/SilentServer.h"
#include "tests/ui/QtSupport.h"
#include "ui/AboutCorvane.h"
#include "ui/AdvancedDialog.h"
#include "ui/MessageBox.h"

using namespace pagetest;
using namespace ui;
using namespace syncing;

namespace {

// Drives the Advanced page by clicking its controls, then compares three things: what the control
// shows, what the configuration holds and which buttons of the main window's toolbar are enabled.
// A setting that the page should show on opening is written before OpenAdvanced. To show a later
// change, a test goes to the status page and back and takes the handle that ShowPage returns.
// Choosers, open hooks and the log path are replaced only for the steps that need them and then
// put back. The update checks talk to servers on the loopback address and answer the message box
// from a callback.
class AdvancedPageTest : public PageTest {
protected:
    // Visibility is checked with EXPECT because a gtest ASSERT returns without a value, which a
    // function returning Window cannot do.
    Window OpenAdvanced() {
        OpenMain();
        Window page = ShowPage(IDC_PAGE_ADVANCED);
        EXPECT_TRUE(WidgetOf(page) && WidgetOf(page)->isVisible());
        return page;
    }
    // Reads the toolbar of m_main, so the main window has to be open first; OpenAdvanced sees to
    // that.
    bool ToolButton(unsigned command) { return cToolBar(m_main, IDC_TOOLBAR).IsButtonEnabled(command); }
    // The start-on-login box goes by whether this file exists, not by the stored StartOnLogin
    // value.
    std::filesystem::path Entry() const { return Home() / ".config/autostart/corvane.desktop"; }
};

TEST_F(AdvancedPageTest, EverySwitchIsStoredAtOnce) {
    struct Switch {
        int id;
        const char16_t* key;
        core::eConfigSection section;
    };
    // The section is part of what is tested: the sync sound and the Dropboxes switch belong to the
    // profile, the others to the program as a whole.
    const Switch switches[] = {
        {IDC_ADV_SYNC_ON_MOUNT, u"SyncOnMount", core::kSectionCorvane},
        {IDC_ADV_FORMAT_WARNING, u"FormatWarning", core::kSectionCorvane},
        {IDC_ADV_DEBUG_MODE, u"DebugMode", core::kSectionCorvane},
        {IDC_ADV_SYNC_SOUND, u"PlaySyncSound", core::kSectionProfile},
        {IDC_ADV_CHECK_UPDATES, u"CheckForUpdates", core::kSectionCorvane},
        {IDC_ADV_SYNC_DROPBOXES, u"SyncDropboxes", core::kSectionProfile},
        {IDC_ADV_OPEN_ON_MOUNT, u"OpenOnMount", core::kSectionCorvane},
        {IDC_ADV_MOUNT_PSP, u"MountPsp", core::kSectionCorvane},
        {IDC_ADV_EJECT_AFTER_SYNC, u"EjectAfterSync", core::kSectionCorvane},
        {IDC_ADV_ACCEPT_OTHER, u"AcceptOtherSticks", core::kSectionCorvane},
    };
    Config()->SetBool(u"DebugMode", core::kSectionCorvane, false);  // a false setting leaves its box clear
    Window page = OpenAdvanced();
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.id);
        cButton box(page, s.id);
        // Four boxes start clear: DebugMode because false was stored above, the other three
        // because they are off when nothing is stored.
        EXPECT_EQ(box.IsChecked(), s.id != IDC_ADV_DEBUG_MODE && s.id != IDC_ADV_SYNC_ON_MOUNT &&
                                       s.id != IDC_ADV_EJECT_AFTER_SYNC && s.id != IDC_ADV_ACCEPT_OTHER);
        // Two clicks take the box through both values and leave it as it was found.
        for (int click = 0; click < 2; ++click) {
            box.Click();
            core::cConfig::Instance()->Reload();  // read back from the file, not the cache
            // The default passed is the opposite of what the box shows, so a key that was never
            // written fails. With the box ticked the default is false, and only a stored true
            // gives a match.
            EXPECT_EQ(Config()->GetBool(s.key, s.section, !box.IsChecked()), box.IsChecked());
        }
    }
}

// A box whose setting was never stored shows what the program does without it: a fresh
// install does not sync when a PSP comes, nor keep profiles or a detailed log.
TEST_F(AdvancedPageTest, UnsetSwitchesShowWhatTheProgramDoes) {
    // Opened without storing any switch first. The start-on-login box is missing from both lists
    // because it follows the entry file and has its own tests.
    Window page = OpenAdvanced();
    for (int id : {IDC_ADV_SYNC_ON_MOUNT, IDC_ADV_USE_PROFILES, IDC_ADV_DEBUG_MODE, IDC_ADV_EJECT_AFTER_SYNC,
                   IDC_ADV_ACCEPT_OTHER})
        EXPECT_FALSE(cButton(page, id).IsChecked()) << id;
    for (int id : {IDC_ADV_OPEN_ON_MOUNT, IDC_ADV_SYNC_SOUND, IDC_ADV_CHECK_UPDATES, IDC_ADV_FORMAT_WARNING,
                   IDC_ADV_SYNC_DROPBOXES, IDC_ADV_MOUNT_PSP})
        EXPECT_TRUE(cButton(page, id).IsChecked()) << id;
    // Looking at the page changed nothing: a stick that comes now is not synced.
    EXPECT_FALSE(Config()->GetBool(u"SyncOnMount", core::kSectionCorvane, true));
}

TEST_F(AdvancedPageTest, ProfilesSwitchSyncOnMountAndThePageButtons) {
    // Stored as on, so that switching profiles on has something to clear.
    Config()->SetBool(u"SyncOnMount", core::kSectionCorvane, true);
    Window page = OpenAdvanced();
    cButton profiles(page, IDC_ADV_USE_PROFILES), syncOnMount(page, IDC_ADV_SYNC_ON_MOUNT);
    // Profiles start clear, so the next Click is the one that turns them on.
    profiles.Check(false);
    ASSERT_TRUE(syncOnMount.IsChecked());

    profiles.Click();  // on, with no PSP connected
    EXPECT_TRUE(Config()->IsUsingProfiles());
    // With true as the default, only a false that was really stored passes; greying the box alone
    // would not do.
    EXPECT_FALSE(Config()->GetBool(u"SyncOnMount", core::kSectionCorvane, true));
    EXPECT_FALSE(syncOnMount.IsChecked());
    EXPECT_FALSE(syncOnMount.IsEnabled());
    for (unsigned command : {IDC_PAGE_MUSIC, IDC_PAGE_PHOTOS, IDC_PAGE_MOVIES, IDC_PAGE_BACKUP})
        EXPECT_FALSE(ToolButton(command)) << command;
    EXPECT_TRUE(ToolButton(IDC_PAGE_BOOKMARKS));

    profiles.Click();  // off again: the box is free but stays clear
    EXPECT_FALSE(Config()->IsUsingProfiles());
    EXPECT_TRUE(syncOnMount.IsEnabled());
    // The earlier true does not come back, because turning profiles on overwrote it in the
    // configuration.
    EXPECT_FALSE(syncOnMount.IsChecked());
    for (unsigned command : {IDC_PAGE_MUSIC, IDC_PAGE_PHOTOS, IDC_PAGE_MOVIES, IDC_PAGE_BACKUP})
        EXPECT_TRUE(ToolButton(command)) << command;

    // With profiles on, the page opens with the box disabled and clear whatever was stored.
    Config()->SetBool(u"UseProfiles", core::kSectionCorvane, true);
    Config()->Reload();
    // Clicking profiles on stores false here, so this combination has to be written directly. It
    // shows that the page lets profiles win over the stored value.
    Config()->SetBool(u"SyncOnMount", core::kSectionCorvane, true);
    // Leaving the page and coming back makes it read the settings again.
    ShowPage(IDC_PAGE_STATUS);
    page = ShowPage(IDC_PAGE_ADVANCED);
    EXPECT_FALSE(cButton(page, IDC_ADV_SYNC_ON_MOUNT).IsEnabled());
    EXPECT_FALSE(cButton(page, IDC_ADV_SYNC_ON_MOUNT).IsChecked());
}

TEST_F(AdvancedPageTest, FirmwareChoiceSwitchesTheBookmarksButton) {
    Window page = OpenAdvanced();
    cCombo firmware(page, IDC_ADV_FIRMWARE);
    ASSERT_EQ(firmware.Count(), 3);
    EXPECT_EQ(firmware.ItemText(0), u"Sony PSP 1.xx");
    EXPECT_EQ(firmware.ItemText(1), u"Sony PSP 2.xx");
    EXPECT_EQ(firmware.ItemText(2), u"Sony PSP 3.xx and later");
    EXPECT_EQ(firmware.GetSelection(), 2);  // a new install's default
    // Each choice is stored as its value; only 1.xx has no browser to take bookmarks.
    for (int choice : {0, 1, 0, 2}) {
        // The order 0, 1, 0, 2 disables the button before each of the other choices, so both 1 and
        // 2 have to enable it again themselves.
        firmware.Pick(choice);
        EXPECT_EQ(ToolButton(IDC_PAGE_BOOKMARKS), choice != 0) << choice;
        // The default of -1 is not an index in the list, so a missing key cannot pass for a
        // choice.
        EXPECT_EQ(Config()->GetInt(u"FirmwareVersion", core::kSectionCorvane, -1), choice);
    }

    // A value the list does not have shows as what the sync takes it for.
    Config()->SetInt(u"FirmwareVersion", core::kSectionCorvane, 9);
    ShowPage(IDC_PAGE_STATUS);
    page = ShowPage(IDC_PAGE_ADVANCED);
    // The stored 9 lies beyond the last index and shows as 2, the newest firmware.
    EXPECT_EQ(cCombo(page, IDC_ADV_FIRMWARE).GetSelection(), 2);
}

TEST_F(AdvancedPageTest, StartOnLoginWritesAndRemovesTheAutostartEntry) {
    // The space in the path makes the quoting matter: without quotes the Exec line would be split
    // after "/opt/My".
    Config()->SetString(u"ExeLocation", core::kSectionCorvane, u"/opt/My Apps/corvane");
    Config()->SetBool(u"StartOnLogin", core::kSectionCorvane, false);
    Window page = OpenAdvanced();
    cButton box(page, IDC_ADV_START_ON_LOGIN);
    ASSERT_FALSE(box.IsChecked());

    box.Click();
    EXPECT_TRUE(Config()->GetBool(u"StartOnLogin", core::kSectionCorvane, false));
    // The searches below include the line breaks around the text, so Exec and Type must each fill
    // a whole line; a longer line that merely contains the text does not match.
    const std::string entry = testsupport::TestWorld::ReadFile(Entry());
    EXPECT_NE(entry.find("[Desktop Entry]\n"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=\"/opt/My Apps/corvane\" nowindow\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nType=Application\n"), std::string::npos);

    box.Click();
    EXPECT_FALSE(std::filesystem::exists(Entry()));
    EXPECT_FALSE(Config()->GetBool(u"StartOnLogin", core::kSectionCorvane, true));

    // Where the entry cannot be written nothing is stored, and the box says there is none.
    std::filesystem::remove_all(Entry().parent_path());
    // A plain file in place of the autostart folder makes writing the entry fail even for root,
    // whom read-only permissions would not stop.
    testsupport::TestWorld::WriteFile(Entry().parent_path(), "a file where the folder belongs");
    box.Click();
    EXPECT_FALSE(box.IsChecked());
    // The default is true, so this passes only if the false stored by the previous click is still
    // there.
    EXPECT_FALSE(Config()->GetBool(u"StartOnLogin", core::kSectionCorvane, true));
}

TEST_F(AdvancedPageTest, StartOnLoginBoxShowsWhetherTheEntryExists) {
    // A fresh install: no setting, no entry.
    std::filesystem::remove(Entry());
    // The entry was removed first, so a file left in the home folder cannot tick the box.
    EXPECT_FALSE(cButton(OpenAdvanced(), IDC_ADV_START_ON_LOGIN).IsChecked());
    // A stored "on" whose entry was removed outside Corvane, and an entry with the setting off.
    Config()->SetBool(u"StartOnLogin", core::kSectionCorvane, true);
    ShowPage(IDC_PAGE_STATUS);
    EXPECT_FALSE(cButton(ShowPage(IDC_PAGE_ADVANCED), IDC_ADV_START_ON_LOGIN).IsChecked());
    // The header alone is enough: the box asks whether the file exists, not what it says.
    testsupport::TestWorld::WriteFile(Entry(), "[Desktop Entry]\n");
    Config()->SetBool(u"StartOnLogin", core::kSectionCorvane, false);
    ShowPage(IDC_PAGE_STATUS);
    EXPECT_TRUE(cButton(ShowPage(IDC_PAGE_ADVANCED), IDC_ADV_START_ON_LOGIN).IsChecked());
}

// The chooser is a free function and cannot see a test's locals, so the answer passes through this
// global. Set it before the click.
std::u16string g_chosen;
std::u16string ChooseFolder(Window, const std::u16string&) {
    return g_chosen;
}

TEST_F(AdvancedPageTest, DocumentsFolderChooser) {
    const std::u16string before = Config()->DocsFolderCopy();
    const std::u16string folder = (m_world.Root() / "My Docs").u16string();
    // Only this folder is created. "missing" stays absent, which is what makes it a refused answer
    // below.
    std::filesystem::create_directories(m_world.Root() / "My Docs");
    cAdvancedDialog::SetFolderChooser(&ChooseFolder);
    Window page = OpenAdvanced();
    cEdit edit(page, IDC_ADV_DOCS_FOLDER);
    EXPECT_EQ(edit.GetText(), before);

    for (const std::u16string& refused : {std::u16string(), (m_world.Root() / "missing").u16string()}) {
        g_chosen = refused;  // cancelled, or no folder at all
        cButton(page, IDC_ADV_CHOOSE_DOCS).Click();
        EXPECT_EQ(Config()->DocsFolderCopy(), before);
        EXPECT_EQ(edit.GetText(), before);
    }
    g_chosen = folder;
    cButton(page, IDC_ADV_CHOOSE_DOCS).Click();
    // Put back right after the last click, so that later tests do not get this chooser.
    cAdvancedDialog::SetFolderChooser(nullptr);
    EXPECT_EQ(edit.GetText(), folder);
    // Drops the cached values, so the next check sees what was written to the file.
    Config()->Reload();
    EXPECT_EQ(Config()->DocsFolderCopy(), folder);
}

// The folder chooser returns after the page went (the program quit meanwhile): the page's
// object is still there for the rest of its handler, which finds no window to show it in.
Window g_mainToClose = 0;
// Destroys the main window, and the page with it, while the button's handler is still waiting for
// the answer. It then returns a real folder, so the handler continues as it would after an
// accepted choice.
std::u16string ChooseAfterQuit(Window, const std::u16string&) {
    DestroyWindow(g_mainToClose);
    return g_chosen;
}

TEST_F(AdvancedPageTest, ChooserEndingAfterThePageWentTouchesNoPage) {
    std::filesystem::create_directories(m_world.Root() / "Docs");
    g_chosen = (m_world.Root() / "Docs").u16string();
    cAdvancedDialog::SetFolderChooser(&ChooseAfterQuit);
    Window page = OpenAdvanced();
    // Can only be copied now, as OpenAdvanced is what creates the main window.
    g_mainToClose = m_main;
    cButton(page, IDC_ADV_CHOOSE_DOCS).Click();
    cAdvancedDialog::SetFolderChooser(nullptr);
    EXPECT_FALSE(IsWindow(page));
    // The object lasts until its handler is done, but no longer: once Click has returned, the
    // instance is gone.
    EXPECT_EQ(cAdvancedDialog::Instance(), nullptr);
    // The chooser has already destroyed this window, so the handle is cleared and nothing uses it
    // after the test.
    m_main = 0;
}

TEST_F(AdvancedPageTest, SyncStateLocksDropboxesAndProfiles) {
    cHeldSync sync;
    // The sync runs before the page opens, so the page has to find out by itself; no state message
    // has been sent yet.
    ASSERT_TRUE(sync.Start(m_world.Root() / "stick"));
    Window page = OpenAdvanced();
    EXPECT_FALSE(cButton(page, IDC_ADV_SYNC_DROPBOXES).IsEnabled());
    EXPECT_FALSE(cButton(page, IDC_ADV_USE_PROFILES).IsEnabled());
    // Only the boxes that a running sync depends on are locked, not the whole page.
    EXPECT_TRUE(cButton(page, IDC_ADV_SYNC_SOUND).IsEnabled());
    sync.Release();
    // The message goes to the main window, which has to pass it on to the open page. The last
    // argument is 0 for a sync that has ended and 1 for one that starts.
    Send(m_main, UM_SYNC_STATE, 0, 0);
    EXPECT_TRUE(cButton(page, IDC_ADV_SYNC_DROPBOXES).IsEnabled());
    EXPECT_TRUE(cButton(page, IDC_ADV_USE_PROFILES).IsEnabled());
}

TEST_F(AdvancedPageTest, LogDropboxesAndAboutButtons) {
    const std::filesystem::path log = m_world.Root() / "log.txt";
    core::SetLogPath(log.string());
    Window page = OpenAdvanced();
    EXPECT_FALSE(cButton(page, IDC_ADV_VIEW_LOG).IsEnabled());  // no log yet

    testsupport::TestWorld::WriteFile(log, "line\r\n");
    // Reopened so that the page looks for the log again, now that the file exists.
    ShowPage(IDC_PAGE_STATUS);
    page = ShowPage(IDC_PAGE_ADVANCED);
    // Static because the hook is a lambda without captures, which can reach only objects of static
    // lifetime.
    static std::u16string opened;
    SetOpenHook([](const std::u16string& target) {
        opened = target;
        return true;
    });
    cButton(page, IDC_ADV_VIEW_LOG).Click();
    SetOpenHook(nullptr);
    EXPECT_EQ(opened, log.u16string());

    static std::u16string revealed;
    SetOpenPathHook([](const char16_t* path) { revealed = path; });
    cButton(page, IDC_ADV_REVEAL_DROPBOXES).Click();
    SetOpenPathHook(nullptr);
    EXPECT_NE(revealed.find(u"Dropboxes"), std::u16string::npos);

    // The About box belongs to the main window: it outlives the page that opened it.
    cButton(page, IDC_ADV_ABOUT).Click();
    ASSERT_NE(cAboutCorvane::Instance(), nullptr);
    Window about = cAboutCorvane::Instance()->GetWindow();
    ShowPage(IDC_PAGE_STATUS);
    EXPECT_TRUE(IsWindow(about));
    // Closed by hand, since leaving the page does not close it.
    DestroyWindow(about);
    core::SetLogPath("log.txt");
}

// One update server answer on 127.0.0.1, on a port of the system's choosing.
class cUpdateServer {
public:
    // Listening starts before the thread does, so a client can connect as soon as the constructor
    // returns, even if accept has not been reached yet.
    explicit cUpdateServer(std::string body) {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port stays 0 and bind lets the system pick a free one; getsockname then
        // reads back which.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_socket, 1);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        // The body is captured by value because the thread outlives the constructor's parameter.
        m_thread = std::thread([this, body] {
            // Blocks until a client comes, or fails once the destructor shuts the socket down.
            int peer = ::accept(m_socket, nullptr, nullptr);
            if (peer < 0) return;
            char request[2048];
            (void)::recv(peer, request, sizeof request, 0);
            // Content-Length tells the client where the body ends. MSG_NOSIGNAL makes sending to a
            // client that has gone fail with an error, where SIGPIPE would end the test program.
            std::string reply =
                "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
            (void)::send(peer, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(peer);
        });
    }
    // The order matters. The shutdown wakes an accept that no client ever reached, the join waits
    // for the thread, and only then is the descriptor closed, so the thread never works with a
    // closed one.
    ~cUpdateServer() {
        ::shutdown(m_socket, SHUT_RDWR);
        m_thread.join();
        ::close(m_socket);
    }
    int Port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
};

TEST_F(AdvancedPageTest, CheckForUpdatesReportsAnUpToDateVersion) {
    cUpdateServer server(
        "<?xml version=\"1.0\"?><plist><dict><key>productVersion</key><string>2.1.5</string>"
        "<key>productPageURL</key><string>http://example.com/</string></dict></plist>");
    Config()->SetString(u"UpdateHost", core::kSectionCorvane, u"127.0.0.1");
    Config()->SetInt(u"UpdatePort", core::kSectionCorvane, server.Port());
    Window page = OpenAdvanced();
    std::u16string text;
    // Starts as true, so the final check fails if the box never appeared and the callback never
    // ran.
    bool secondButton = true;
    // Set up before the click, because a modal box runs its own event loop and only a callback can
    // answer it.
    WhenModal([] { return cMessageBoxDialog::Instance() != nullptr; },
              [&] {
                  Window box = cMessageBoxDialog::Instance()->GetWindow();
                  text = cStatic(box, IDC_MESSAGE_TEXT).GetText();
                  secondButton = cButton(box, IDCANCEL).IsVisible();
                  cButton(box, IDOK).Click();
              });
    cButton(page, IDC_ADV_UPDATE_NOW).Click();
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !text.empty(); }));
    EXPECT_NE(text, u"Static");
    EXPECT_FALSE(secondButton);  // a report, not a question
}

TEST_F(AdvancedPageTest, CheckForUpdatesRunsAsideAndSaysWhenNoAnswerCame) {
    testsupport::cSilentServer server;
    Config()->SetString(u"UpdateHost", core::kSectionCorvane, u"127.0.0.1");
    Config()->SetInt(u"UpdatePort", core::kSectionCorvane, server.Port());
    Window page = OpenAdvanced();
    cButton check(page, IDC_ADV_UPDATE_NOW);
    check.Click();
    // The click has returned while the server keeps silent: the page is busy, not frozen.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return server.Accepted() > 0; }));
    EXPECT_TRUE(server.ClientHoldsOn());
    EXPECT_FALSE(check.IsEnabled());
    // An ASSERT, because the next line dereferences the cursor.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    check.Click();  // a second click while one runs starts nothing
    EXPECT_EQ(server.Accepted(), 1);

    std::u16string title, text;
    // Set up before the server hangs up, since the hang-up is what brings the report.
    WhenModal([] { return cMessageBoxDialog::Instance() != nullptr; },
              [&] {
                  Window box = cMessageBoxDialog::Instance()->GetWindow();
                  title = cStatic(box, IDC_MESSAGE_TITLE).GetText();
                  text = cStatic(box, IDC_MESSAGE_TEXT).GetText();
                  cButton(box, IDOK).Click();
              });
    server.HangUp();
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !text.empty(); }));
    EXPECT_EQ(title, u"Check For Updates");
    EXPECT_NE(text.find(u"no answer from the update server"), std::u16string::npos);
    // Once the report is closed, both signs of a running check have to be gone: the busy cursor
    // and the disabled button.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(check.IsEnabled());
}

}  // namespace

CORVANE_PAGE_TEST_MAIN
