/*
 * Runs the application core against a folder that plays the stick and checks what the tray, the
 * main window, the status strip and the ini file show. Writing MEMSTICK.IND into the folder plugs
 * the stick in and removing it pulls the stick out; the running core notices by polling. Most
 * tests set their configuration, call Start, then act through window messages, Qt events or the
 * sync manager. What happens later, on a timer or the sync thread, is awaited with PumpUntil. Core
 * and sync manager are singletons that outlive a test, so TearDown shuts the one down and resets
 * the other.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <string>

#include "app/CorvCore.h"
#include "core/Config.h"
#include "core/Language.h"
#include "core/TextBuffer.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "resources/dialogs/DialogIds.h"
#include "resources/dialogs/MoviesIds.h"
#include "resources/dialogs/MusicIds.h"
#include "resources/dialogs/PhotosIds.h"
#include "sync/SyncManager.h"
#include "tests/app/CoreWorld.h"
#include "tests/support/FaultyFiles.h"
#include "tests/support/SilentServer.h"
#include "tests/support/TestWorld.h"
#include "tests/ui/QtSupport.h"
#include "ui/Controls.h"
#include "ui/CorvaneDialog.h"
#include "ui/MessageBox.h"
#include "ui/StatusDialog.h"
#include "ui/UpdateUi.h"

using namespace syncing;
using namespace update;
using namespace app;

namespace fs = std::filesystem;
using namespace ui;
using testsupport::PumpUntil;

namespace {

// Turns the path's UTF-8 bytes into the UTF-16 text that the configuration and the sync manager
// use.
std::u16string W(const fs::path& p) {
    return platform::FromUtf8(p.string());
}

// A world with a stick folder listed in ExtraStick_0, and the core started in it.
class CoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::EnsureApplication();
        stick = world.Root() / "stick";
        // The PSP folder makes the stick count as formatted. MEMSTICK.IND is left out on purpose:
        // a test starts without a stick until it calls PlugIn.
        fs::create_directories(stick / "PSP");
        fs::create_directories(stick / ".corvane");
        testsupport::PrepareCoreWorld(stick);
        core = cCorvCore::Instance();
        // A short interval, so that a marker written or removed during a test is noticed while
        // PumpUntil waits.
        core->SetDevicePollInterval(20);
    }
    // Runs after a failed ASSERT as well, so a tray override or wait scale set by one test does
    // not reach the next. Some tests have shut the core down themselves by then, so Shutdown must
    // bear a second call.
    void TearDown() override {
        core->Shutdown();
        cTrayIcon::SetAvailableOverride(-1);
        cSyncManager::Instance()->SetWaitScale(0);
    }

    // The marker is empty: that it exists is what counts.
    void PlugIn() { testsupport::TestWorld::WriteFile(stick / "MEMSTICK.IND", ""); }
    void Start(std::vector<std::string> args = {}) { ASSERT_TRUE(core->Init(args)); }
    Window Main() const { return core->MainWindow(); }
    // The main window and the strip use the same control id for their text, so the window asked
    // decides which line is read: the first status line here, the second one in StripText.
    std::u16string StatusLine() const { return cStatic(Main(), IDC_STATUS_TEXT).GetText(); }
    std::u16string StripText() const { return cStatic(core->StatusWindow(), IDC_STATUS_TEXT).GetText(); }
    // Reads the file on disk, so it shows a setting once it was written out, not when it merely
    // changed in memory.
    std::string Ini() const {
        return testsupport::TestWorld::ReadFile(world.Home() / ".config/Halvorn/Corvane.ini");
    }

    // The fixture is built anew for each test, so each one gets its own world, and the world
    // exists before SetUp asks it for its root.
    testsupport::TestWorld world;
    fs::path stick;
    cCorvCore* core = nullptr;
};

TEST_F(CoreTest, NoWindowStartsInTheTrayAndTheTrayOpensTheWindow) {
    PlugIn();
    Start({"nowindow"});
    // A window handle of 0 means that no such window exists.
    EXPECT_EQ(Main(), 0u);
    cTrayIcon& tray = core->Tray();
    EXPECT_EQ(tray.State(), kTrayConnected);
    EXPECT_TRUE(tray.IsItemEnabled(ID_TRAY_SYNC_NOW));
    EXPECT_TRUE(tray.IsItemEnabled(ID_TRAY_QUIT));

    // A click on the icon opens the window on its Status page.
    Send(core->CoreWindow(), UM_TRAY_NOTIFY, 0, WM_LBUTTONDBLCLK);
    ASSERT_NE(Main(), 0u);
    EXPECT_NE(core->StatusWindow(), 0u);
    EXPECT_EQ(cCorvaneDialog::Instance()->ToolBar().CheckedButton(), unsigned(IDC_PAGE_STATUS));
    EXPECT_EQ(StripText(), u"Last Sync: Never");
    // The amount of free space depends on the machine, so just the words after it are looked for.
    EXPECT_NE(StatusLine().find(u" Available"), std::u16string::npos);
}

// A stick formatted exFAT, which the PSP cannot read: the window says so when the stick is seen,
// instead of its free space.
TEST_F(CoreTest, AnExFatStickIsNamedAsSuchWhenItIsSeen) {
    testsupport::FaultyFiles files;
    files.PretendExFat(stick.string());
    // Installed before Start, because the stick is already plugged in and is looked at during
    // start-up.
    files.Install();
    PlugIn();
    Start();
    ASSERT_NE(Main(), 0u);
    core::cTextBuffer exfat(256);
    exfat.LoadString(IDS_STICK_IS_EXFAT);
    EXPECT_EQ(StatusLine(), std::u16string(exfat.View()));
    // The core is shut down while the pretended files are still installed, so that nothing of it
    // runs while they are taken away. TearDown would be too late for this, as files is a local of
    // the test.
    core->Shutdown();
    files.Uninstall();
}

TEST_F(CoreTest, WithoutATrayTheWindowOpensAnywayAndClosingItQuits) {
    // With the tray declared missing, "nowindow" would leave the user nothing to click, so the
    // window has to open in spite of it.
    cTrayIcon::SetAvailableOverride(0);
    Start({"nowindow"});
    ASSERT_NE(Main(), 0u);
    EXPECT_EQ(StatusLine(), u"No PSP Connected");
    EXPECT_FALSE(cButton(Main(), IDC_SYNC_NOW).IsEnabled());
    QCloseEvent close;
    QApplication::sendEvent(WidgetOf(Main()), &close);
    // The core window going away is the sign that the program quits. It may happen after the close
    // event was handled, hence the wait.
    EXPECT_TRUE(PumpUntil([&] { return core->CoreWindow() == 0; }));
}

// Follows one sync that is cancelled and one that runs through, since the two must leave different
// traces: the cancelled one restores the buttons but records no time, the finished one records
// LastSync and shows it in the strip.
TEST_F(CoreTest, TrayMenuAndSyncButtonFollowASync) {
    PlugIn();
    cSyncManager::Instance()->SetWaitScale(1.0);  // the gathering phase lasts long enough to look
    Start();
    cTrayIcon& tray = core->Tray();
    cButton syncNow(Main(), IDC_SYNC_NOW);
    EXPECT_EQ(syncNow.GetText(), u"Sync Now");

    tray.TriggerItem(ID_TRAY_SYNC_NOW);
    // The sync works on its own thread, so the menu and the button are looked at after the manager
    // reports that it is busy.
    ASSERT_TRUE(PumpUntil([] { return cSyncManager::Instance()->IsBusy(); }));
    EXPECT_FALSE(tray.IsItemEnabled(ID_TRAY_SYNC_NOW));
    EXPECT_FALSE(tray.IsItemEnabled(ID_TRAY_QUIT));
    EXPECT_TRUE(HasTimer(core->CoreWindow(), kAnimationTimer));
    EXPECT_TRUE(PumpUntil([&] { return tray.State() > kTraySyncing; }));  // animating
    EXPECT_EQ(syncNow.GetText(), u"Cancel");
    EXPECT_TRUE(cProgress(core->StatusWindow(), IDC_SYNC_PROGRESS).IsMarquee());

    // Cancel: the button waits, greyed, for the end of the sync, then says Sync Now again.
    syncNow.Click();
    // Checked straight after the click, without pumping: the button must be grey at once, or a
    // second click could reach a sync that is already stopping.
    EXPECT_FALSE(syncNow.IsEnabled());
    ASSERT_TRUE(PumpUntil([] { return !cSyncManager::Instance()->IsSyncing(); }, 10000));
    // IsSyncing can turn false before the window has handled the news of the end, so the button
    // gets a little more time. The result is not tested here because the next lines check the
    // button themselves.
    PumpUntil([&] { return syncNow.IsEnabled(); }, 1000);
    EXPECT_TRUE(syncNow.IsEnabled());
    EXPECT_EQ(syncNow.GetText(), u"Sync Now");
    EXPECT_TRUE(tray.IsItemEnabled(ID_TRAY_SYNC_NOW));
    EXPECT_TRUE(tray.IsItemEnabled(ID_TRAY_QUIT));
    EXPECT_EQ(tray.State(), kTrayConnected);
    EXPECT_FALSE(HasTimer(core->CoreWindow(), kAnimationTimer));
    EXPECT_EQ(StatusLine(), u"Sync Cancelled");
    // 0 is the default passed in, so this also holds when the key was never written.
    EXPECT_EQ(core::cConfig::Instance()->GetInt(u"LastSync", core::kSectionProfile, 0), 0);

    // A sync that runs through records its time, and the strip shows it.
    cSyncManager::Instance()->SetWaitScale(0);
    QKeyEvent ctrlS(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier);
    QApplication::sendEvent(WidgetOf(Main()), &ctrlS);  // the accelerator, as the tray's Sync Now
    // Without the waits the sync may start and end between two looks at IsSyncing. A LastSync that
    // is already recorded therefore counts as proof that it started.
    ASSERT_TRUE(PumpUntil([] { return cSyncManager::Instance()->IsSyncing(); }, 2000) ||
                core::cConfig::Instance()->GetInt(u"LastSync", core::kSectionProfile, 0) != 0);
    ASSERT_TRUE(PumpUntil([] { return !cSyncManager::Instance()->IsSyncing(); }, 10000));
    // The strip is updated after the sync has ended, so the text is awaited too. rfind with
    // position 0 matches at the very start only, which makes it a test for the prefix.
    PumpUntil([&] { return StripText().rfind(u"Last Sync: ", 0) == 0 && StripText() != u"Last Sync: Never"; },
              2000);
    EXPECT_NE(core::cConfig::Instance()->GetInt(u"LastSync", core::kSectionProfile, 0), 0);
    EXPECT_EQ(StatusLine(), u"Sync Successful");
    EXPECT_EQ(StripText().rfind(u"Last Sync: ", 0), 0u);
    EXPECT_NE(StripText(), u"Last Sync: Never");
}

// The strip does not exist when the sync starts and so misses its first reports. When the window
// opens, it has to take the current line from the sync manager and show the moving bar at once.
TEST_F(CoreTest, StatusStripOpenedDuringASyncPicksItUp) {
    PlugIn();
    cSyncManager::Instance()->SetWaitScale(1.0);
    Start({"nowindow"});
    // Started directly on the manager, as there is no window whose button could be clicked.
    ASSERT_TRUE(cSyncManager::Instance()->StartSync());
    ASSERT_TRUE(PumpUntil([] { return cSyncManager::Instance()->IsBusy(); }));
    // The line kept from an earlier test's sync is there until this sync reports.
    core::cTextBuffer gathering(256);
    gathering.LoadString(IDS_GATHERING_INFORMATION);
    PumpUntil([&] { return cSyncManager::Instance()->GetStatusText() == gathering.View(); });
    Send(core->CoreWindow(), WM_COMMAND, MakeWParam(ID_TRAY_OPEN, 0));
    ASSERT_NE(core->StatusWindow(), 0u);
    EXPECT_EQ(StripText(), gathering.LoadString(IDS_GATHERING_INFORMATION));
    EXPECT_TRUE(cProgress(core->StatusWindow(), IDC_SYNC_PROGRESS).IsMarquee());
    EXPECT_EQ(cButton(Main(), IDC_SYNC_NOW).GetText(), u"Cancel");
    EXPECT_EQ(StatusLine(), u"Preparing to Sync...");  // the sync's line, not the template's
    // Ends the slowed sync early, and the wait below lets its thread finish before TearDown shuts
    // the core down.
    cSyncManager::Instance()->SetCancel(true);
    ASSERT_TRUE(PumpUntil([] { return !cSyncManager::Instance()->IsSyncing(); }, 10000));
}

TEST_F(CoreTest, StickFolderAppearingAndDisappearing) {
    // Set before Start, so that the pages depend on a stick from the moment the window opens.
    core::cConfig::Instance()->SetBool(u"UseProfiles", core::kSectionCorvane, true);
    Start();
    cTrayIcon& tray = core->Tray();
    ASSERT_NE(Main(), 0u);
    cToolBar bar = cCorvaneDialog::Instance()->ToolBar();
    EXPECT_EQ(tray.State(), kTrayNotConnected);
    EXPECT_FALSE(tray.IsItemEnabled(ID_TRAY_SYNC_NOW));
    EXPECT_FALSE(bar.IsButtonEnabled(IDC_PAGE_MUSIC));  // profiles belong to a stick
    EXPECT_EQ(StripText(), u"Connect a PSP to perform a sync.");

    PlugIn();
    // IsConnected is awaited once; the tray, the buttons and both lines must then already agree
    // with it, as they are checked without further pumping.
    ASSERT_TRUE(PumpUntil([] { return cSyncManager::Instance()->IsConnected(); }));
    EXPECT_EQ(tray.State(), kTrayConnected);
    EXPECT_TRUE(tray.IsItemEnabled(ID_TRAY_SYNC_NOW));
    EXPECT_TRUE(cButton(Main(), IDC_SYNC_NOW).IsEnabled());
    EXPECT_NE(StatusLine().find(u" Available"), std::u16string::npos);
    for (int id : {IDC_PAGE_MUSIC, IDC_PAGE_PHOTOS, IDC_PAGE_MOVIES, IDC_PAGE_BACKUP})
        EXPECT_TRUE(bar.IsButtonEnabled(id));
    EXPECT_EQ(StripText(), u"Last Sync: Never");

    // Removing the marker is enough to pull the stick: the folder itself stays, like a mount point
    // left behind.
    fs::remove(stick / "MEMSTICK.IND");
    ASSERT_TRUE(PumpUntil([] { return !cSyncManager::Instance()->IsConnected(); }));
    EXPECT_EQ(tray.State(), kTrayNotConnected);
    EXPECT_FALSE(tray.IsItemEnabled(ID_TRAY_SYNC_NOW));
    EXPECT_FALSE(cButton(Main(), IDC_SYNC_NOW).IsEnabled());
    EXPECT_EQ(StatusLine(), u"No PSP Connected");
    EXPECT_EQ(tray.Tip(), u"No PSP Connected");
    EXPECT_EQ(StripText(), u"Connect a PSP to perform a sync.");
    EXPECT_FALSE(bar.IsButtonEnabled(IDC_PAGE_MUSIC));
    EXPECT_EQ(cSyncManager::Instance()->GetDrive(), W(stick));  // the old place stays recorded
}

// Plugs the stick in twice, first with OpenOnMount off and then with it on, in the same running
// core. The setting must be read when a stick arrives and not just at start-up.
TEST_F(CoreTest, StickArrivingOpensTheWindowOnlyWhenAsked) {
    core::cConfig::Instance()->SetBool(u"OpenOnMount", core::kSectionCorvane, false);
    Start({"nowindow"});
    PlugIn();
    ASSERT_TRUE(PumpUntil([] { return cSyncManager::Instance()->IsConnected(); }));
    EXPECT_EQ(Main(), 0u);
    core::cConfig::Instance()->SetBool(u"OpenOnMount", core::kSectionCorvane, true);
    fs::remove(stick / "MEMSTICK.IND");
    // The core has to see the stick leave before it is plugged in again. If removal and return
    // both fell between two polls, no arrival would be noticed and the window would never open.
    ASSERT_TRUE(PumpUntil([] { return !cSyncManager::Instance()->IsConnected(); }));
    PlugIn();
    ASSERT_TRUE(PumpUntil([&] { return Main() != 0; }));
}

// Starts the core twice on a stick without its PSP folder. The message box must appear when
// FormatWarning is on and stay away when it is off; in neither case does the stick count as
// connected.
TEST_F(CoreTest, UnformattedStickWarnsUnlessTheUserSaidNo) {
    fs::remove_all(stick / "PSP");
    PlugIn();
    for (bool warn : {true, false}) {
        core::cConfig::Instance()->SetBool(u"FormatWarning", core::kSectionCorvane, warn);
        std::u16string title;
        // Start does not return while the message box is open, so the test cannot press OK after
        // it. The timer fires inside the box's own event loop, notes the title and presses the
        // button from there.
        auto* timer = new QTimer();
        QObject::connect(timer, &QTimer::timeout, [&title, timer] {
            if (cMessageBoxDialog* box = cMessageBoxDialog::Instance()) {
                // Read before the click, since the box may be gone after it.
                title = box->Static(IDC_MESSAGE_TITLE).GetText();
                box->Button(IDOK).Click();
            }
        });
        timer->start(5);
        Start({"nowindow"});  // the start-up rescan shows the box and waits for it
        // The timer writes to title, which ends with this round of the loop, so it is stopped and
        // deleted first.
        timer->stop();
        delete timer;
        // An empty title means that the timer never met a box.
        EXPECT_EQ(title, warn ? u"Unformatted Memory Stick found!" : u"") << warn;
        EXPECT_FALSE(cSyncManager::Instance()->IsConnected());
        // The next round needs a fresh start-up, because the box belongs to the start-up rescan.
        core->Shutdown();
    }
}

TEST_F(CoreTest, WindowRemembersItsPlace) {
    // Each axis is judged alone. A place on the screen is kept, and a coordinate far beyond it
    // falls back to 50: closed at (5000, 200), the window opens at (50, 200), and closed at (300,
    // 5000), at (300, 50).
    struct Case {
        int x, y;          // where it was closed
        int openX, openY;  // where it opens next
    } cases[] = {{300, 200, 300, 200}, {5000, 200, 50, 200}, {300, 5000, 300, 50}};
    Start({"nowindow"});
    for (const Case& c : cases) {
        Window main = core->ShowMainWindow(true);
        WidgetOf(main)->move(c.x, c.y);
        DestroyWindow(main);
        EXPECT_EQ(Main(), 0u);
        // The ini file holds the place as it was, even 5000; the correction is made when the
        // window opens.
        EXPECT_NE(Ini().find("WindowX=" + std::to_string(c.x)), std::string::npos) << Ini();
        main = core->ShowMainWindow(true);
        EXPECT_EQ(WidgetOf(main)->pos(), QPoint(c.openX, c.openY)) << c.x << "," << c.y;
        DestroyWindow(main);
    }
}

TEST_F(CoreTest, WindowStaysInsideTheScreensWorkArea) {
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    // Remembered just above the foot of the work area: on the screen, but a tall page would
    // take its bottom row off it.
    core::cConfig::Instance()->SetInt(u"WindowX", core::kSectionCorvane, area.left() + 10);
    // 60 pixels above the last row: the window's top is on the screen, but its height would carry
    // the foot below it.
    core::cConfig::Instance()->SetInt(u"WindowY", core::kSectionCorvane, area.bottom() - 60);
    Start();
    QWidget* main = WidgetOf(Main());
    // The frame geometry includes the title bar and borders, which the plain geometry leaves out,
    // so it is the one that has to fit.
    EXPECT_LE(main->frameGeometry().bottom(), area.bottom())
        << main->geometry().y() << "+" << main->height() << " frame " << main->frameGeometry().y() << "+"
        << main->frameGeometry().height();
    cToolBar bar = cCorvaneDialog::Instance()->ToolBar();
    // Pages differ in height and the window is resized on each switch, so the fit is checked again
    // after every press.
    for (unsigned page : {IDC_PAGE_ADVANCED, IDC_PAGE_MUSIC, IDC_PAGE_BACKUP}) {
        bar.Press(page);
        EXPECT_TRUE(area.contains(main->frameGeometry())) << page;
    }
}

TEST_F(CoreTest, PagesSwitchAndTheWindowFollowsTheirHeight) {
    Start();
    cToolBar bar = cCorvaneDialog::Instance()->ToolBar();
    int statusHeight = WidgetOf(Main())->height();
    bar.Press(IDC_PAGE_ADVANCED);
    // The strip belongs to the Status page, so its handle is 0 while another page is shown.
    EXPECT_EQ(core->StatusWindow(), 0u);
    EXPECT_EQ(bar.CheckedButton(), unsigned(IDC_PAGE_ADVANCED));
    EXPECT_GT(WidgetOf(Main())->height(), statusHeight);
    bar.Press(IDC_PAGE_STATUS);
    EXPECT_NE(core->StatusWindow(), 0u);
    // Coming back must give the first height again; a window that only grew would fail here.
    EXPECT_EQ(WidgetOf(Main())->height(), statusHeight);

    // FirmwareVersion 0 has no browser bookmarks.
    DestroyWindow(Main());
    core::cConfig::Instance()->SetInt(u"FirmwareVersion", core::kSectionCorvane, 0);
    core->ShowMainWindow(true);
    EXPECT_FALSE(cCorvaneDialog::Instance()->ToolBar().IsButtonEnabled(IDC_PAGE_BOOKMARKS));
}

TEST_F(CoreTest, HelpOpensThePageOfTheInterfaceLanguage) {
    std::vector<std::u16string> opened;
    // The hook takes the place of really opening a page: it records the target and reports
    // success.
    SetOpenHook([&](const std::u16string& target) {
        opened.push_back(target);
        return true;
    });
    // An earlier run in a French locale may have stored Lang; the English interface ignores it.
    core::cConfig::Instance()->SetString(u"Lang", core::kSectionCorvane, u"TestLanguage");
    fs::path lang;
    bool made = false;
    Start();
    // The folder is asked for after Start, when the core is running.
    lang = fs::path(platform::ToUtf8(core->ProgramFolder())) / "Lang";
    // True just when the folder was made here, so that a Lang folder that was there before is not
    // removed at the end.
    made = fs::create_directories(lang);
    testsupport::TestWorld::WriteFile(lang / "TestLanguage.html", "<html></html>");
    testsupport::TestWorld::WriteFile(lang / "TestLanguage.lang", "[Strings]\n113=Test\n");
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    // The page and the stored Lang both exist by now, yet no language pack is loaded, so this
    // first request must still give the English page.
    QApplication::sendEvent(WidgetOf(Main()), &f1);

    // With the interface in a language that has a page, the help is that page.
    ASSERT_TRUE(core::LoadLanguagePack((lang / "TestLanguage.lang").string()));
    Send(core->CoreWindow(), WM_COMMAND, MakeWParam(ID_TRAY_HELP, 0));
    // The pack and the files are removed before the number of requests is asserted: a failing
    // ASSERT leaves the test at once and would leave them behind for later tests.
    core::UnloadLanguagePack();
    fs::remove(lang / "TestLanguage.html");
    fs::remove(lang / "TestLanguage.lang");
    if (made) fs::remove(lang);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], core->ProgramFolder() + u"Corvane.html");
    EXPECT_EQ(opened[1], core->ProgramFolder() + u"Lang/TestLanguage.html");
    SetOpenHook(nullptr);
}

TEST_F(CoreTest, StatusLinesAndTooltip) {
    Start();
    // An id of 0 leaves its line as it was, and so does a null text in SetStatus below. That lets
    // a caller change one of the two lines alone.
    core->SetStatusIds(0, IDS_CONNECT_PSP_TO_SYNC);
    EXPECT_EQ(StatusLine(), u"No PSP Connected");  // only the second line changed
    EXPECT_EQ(StripText(), u"Connect a PSP to perform a sync.");
    std::u16string longText(70, u'x');
    core->SetStatus(longText.c_str(), nullptr);
    // The tray's tip is cut to kTrayTipMax characters while the window's line keeps the whole
    // text.
    EXPECT_EQ(core->Tray().Tip(), longText.substr(0, kTrayTipMax));
    EXPECT_EQ(StatusLine(), longText);
    // The icon's tooltip names the program before the line.
    core->SetStatusIds(IDS_NO_PSP_CONNECTED, 0);
    // Tip gives the bare line; ShownTip gives what the icon displays, with the program's name in
    // front.
    EXPECT_EQ(core->Tray().ShownTip(), u"Corvane - No PSP Connected");
}

TEST_F(CoreTest, PagesChangeFromTheKeyboard) {
    Start();
    cToolBar bar = cCorvaneDialog::Instance()->ToolBar();
    // Keys reach the page's own controls first; the window sees them from there too.
    auto press = [&](int key, Qt::KeyboardModifiers modifiers) {
        Window page = cCorvaneDialog::Instance()->CurrentPage();
        // Looked up anew for each key, because the previous key may have replaced the page.
        // Without a page the key goes to the main window.
        QWidget* target = WidgetOf(page) ? WidgetOf(page) : WidgetOf(Main());
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(target, &event);
        return bar.CheckedButton();
    };
    // The steps build on each other: each key is pressed on the page the step before it led to, so
    // Ctrl+Tab is expected to give Music first and, later, from Advanced, Status. A step cannot be
    // moved or removed without changing those after it.
    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        unsigned page;
    } steps[] = {
        {Qt::Key_Tab, Qt::ControlModifier, IDC_PAGE_MUSIC},
        {Qt::Key_PageDown, Qt::ControlModifier, IDC_PAGE_PHOTOS},
        {Qt::Key_PageUp, Qt::ControlModifier, IDC_PAGE_MUSIC},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, IDC_PAGE_STATUS},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, IDC_PAGE_ADVANCED},  // round the bar
        {Qt::Key_Tab, Qt::ControlModifier, IDC_PAGE_STATUS},
        {Qt::Key_O, Qt::AltModifier, IDC_PAGE_MOVIES},  // Music took the M
        {Qt::Key_B, Qt::AltModifier, IDC_PAGE_BOOKMARKS},
        {Qt::Key_A, Qt::AltModifier, IDC_PAGE_BACKUP},
        {Qt::Key_D, Qt::AltModifier, IDC_PAGE_ADVANCED},
        {Qt::Key_S, Qt::AltModifier, IDC_PAGE_STATUS},
    };
    for (const Step& s : steps) EXPECT_EQ(press(s.key, s.modifiers), s.page) << s.key;
    EXPECT_EQ(bar.ButtonTip(IDC_PAGE_MOVIES), u"Movies (Alt+O)");

    // A page whose button is off is passed over.
    bar.EnableButton(IDC_PAGE_MUSIC, false);
    // The last step ended on Status, so the next page would be Music; with that button off, Photos
    // follows.
    EXPECT_EQ(press(Qt::Key_Tab, Qt::ControlModifier), unsigned(IDC_PAGE_PHOTOS));
    // Alt+M names the disabled page directly and must do nothing: Photos is simply the page still
    // shown.
    EXPECT_EQ(press(Qt::Key_M, Qt::AltModifier), unsigned(IDC_PAGE_PHOTOS));
}

// These buttons carry a picture and no words, so the tooltip is the one place where the user can
// read what they do.
TEST_F(CoreTest, IconOnlyButtonsSayWhatTheyDo) {
    PlugIn();
    Start();
    cToolBar bar = cCorvaneDialog::Instance()->ToolBar();
    struct Case {
        unsigned page;
        int button;
        const char16_t* tip;
    } cases[] = {
        {IDC_PAGE_PHOTOS, IDC_PHOTOS_ADD, u"Add"},
        {IDC_PAGE_PHOTOS, IDC_PHOTOS_REMOVE, u"Remove"},
        {IDC_PAGE_MOVIES, IDC_MOVIES_PLAY, u"Play"},
        {IDC_PAGE_MUSIC, IDC_MUSIC_DROPBOX, u"Open the dropbox folder"},
    };
    for (const Case& c : cases) {
        bar.Press(c.page);
        // Fetched after the press, from the page that is open now, as each control belongs to its
        // own page.
        QWidget* button = ControlOf(cCorvaneDialog::Instance()->CurrentPage(), c.button);
        ASSERT_NE(button, nullptr) << c.button;
        EXPECT_EQ(button->toolTip().toStdU16String(), c.tip) << c.button;
    }
}

TEST_F(CoreTest, StartUpDoesNotWaitForASilentUpdateServer) {
    // Accepts the connection but sends nothing, so a start-up that waited for the answer would
    // hang in Start below.
    testsupport::cSilentServer server;
    ASSERT_GT(server.Port(), 0);
    core::cConfig* config = core::cConfig::Instance();
    config->SetString(u"UpdateHost", core::kSectionCorvane, u"127.0.0.1");
    config->SetInt(u"UpdatePort", core::kSectionCorvane, server.Port());
    // A last check at time 0 lies far in the past, which makes a new one due at start-up.
    config->SetInt(u"LastUpdateCheck", core::kSectionCorvane, 0);
    Start();
    // The tray icon and the window are there while the check still waits for its answer.
    EXPECT_TRUE(core->Tray().IsCreated());
    EXPECT_NE(Main(), 0u);
    ASSERT_TRUE(PumpUntil([&] { return server.Accepted() > 0; }));
    // The client still keeps its connection open, so the check is really waiting and has not given
    // up already.
    EXPECT_TRUE(server.ClientHoldsOn());
    EXPECT_TRUE(IsUpdateCheckRunning());
    // No answer at all: the start-up check stays silent.
    server.HangUp();
    EXPECT_TRUE(PumpUntil([] { return !IsUpdateCheckRunning(); }));
    // Gives a message box that comes late the chance to appear before its absence is checked.
    testsupport::Pump(50);
    EXPECT_EQ(cMessageBoxDialog::Instance(), nullptr);
    config->SetString(u"UpdateHost", core::kSectionCorvane, u"");
}

// Clicks a menu item with the mouse, as the user does: press and release over the item.
// True when the menu was still there once its own handling of the release was over.
bool ClickMenuItem(QMenu* menu, QAction* action) {
    QPointer<QMenu> alive(menu);
    // The signal sets this flag if the menu is deleted during either event. The QPointer alone
    // guards the disconnect at the end.
    bool destroyedInsideItsClick = false;
    QObject::connect(menu, &QObject::destroyed, [&] { destroyedInsideItsClick = true; });
    // An item's rectangle is known once the menu has been laid out, so callers show the menu
    // first.
    const QPoint where = menu->actionGeometry(action).center();
    const QPoint global = menu->mapToGlobal(where);
    QMouseEvent press(QEvent::MouseButtonPress, where, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(menu, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, where, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(menu, &release);
    const bool survived = !destroyedInsideItsClick;
    // The connected lambda writes to a local of this function, so it must not stay on a menu that
    // lives on. A menu that is already gone has dropped its connections itself.
    if (alive) QObject::disconnect(alive, &QObject::destroyed, nullptr, nullptr);
    return survived;
}

// The tray menu asks its owner to bring an open main window forward: it makes none.
TEST_F(CoreTest, TheTrayMenuMakesNoMainWindow) {
    PlugIn();
    Start({"nowindow"});
    // Opening the menu must not create a main window as a side effect, so the handle is checked to
    // be 0 before and after.
    ASSERT_EQ(Main(), 0u);
    QMenu* menu = core->Tray().Menu();
    ASSERT_NE(menu, nullptr);
    menu->popup(QPoint(200, 200));
    ASSERT_TRUE(PumpUntil([&] { return menu->isVisible(); }));
    EXPECT_EQ(Main(), 0u);
    menu->hide();
    const Window main = core->ShowMainWindow(true);
    menu->popup(QPoint(200, 200));
    ASSERT_TRUE(PumpUntil([&] { return menu->isVisible(); }));
    // With a window open, the menu must leave that same window in place and not replace it by a
    // new one.
    EXPECT_EQ(Main(), main);
    menu->hide();
}

TEST_F(CoreTest, QuitFromTheTrayMenuEndsTheProgramAfterTheMenusOwnClick) {
    PlugIn();
    Start({"nowindow"});
    // Opened so that the test also shows Quit closing the main window, not just the core.
    core->ShowMainWindow(true);
    QMenu* menu = core->Tray().Menu();
    ASSERT_NE(menu, nullptr);
    menu->popup(QPoint(200, 200));
    ASSERT_TRUE(PumpUntil([&] { return menu->isVisible(); }));
    QAction* quit = nullptr;
    // The item is found by the command id that its action carries as data, so its text may change
    // or be translated.
    for (QAction* action : menu->actions())
        if (action->data().toUInt() == ID_TRAY_QUIT) quit = action;
    ASSERT_NE(quit, nullptr);
    QPointer<QMenu> alive(menu);

    // The menu is still handling the click when Quit takes the core window down: it must not
    // be deleted under itself (its own code goes on after the item's signal).
    EXPECT_TRUE(ClickMenuItem(menu, quit));
    // Both windows are gone as soon as the click returns; only the menu's deletion is put off.
    EXPECT_EQ(core->CoreWindow(), 0u);
    EXPECT_EQ(Main(), 0u);
    // Delivers the deletions that deleteLater has queued, which pumping events alone may leave
    // waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(PumpUntil([&] { return alive.isNull(); }, 2000));  // and it does go
}

// A logout's SIGTERM ends the program as Quit does: the open page stores its choices first.
TEST_F(CoreTest, TermSignalQuitsAndThePageStoresItsChoices) {
    Start();
    cCorvaneDialog::Instance()->ToolBar().Press(IDC_PAGE_PHOTOS);
    // The section is not in the file yet, so finding it at the end proves that quitting wrote it.
    EXPECT_EQ(Ini().find("[Photos]"), std::string::npos);
    // The signal goes to the test process itself. The core must have its handler in place by now,
    // as the default action of SIGTERM would end the whole test run.
    ASSERT_EQ(kill(getpid(), SIGTERM), 0);
    // The quit is carried out from the event loop and not inside the signal, so the loop has to
    // run.
    EXPECT_TRUE(PumpUntil([&] { return core->CoreWindow() == 0; }));
    EXPECT_NE(Ini().find("[Photos]"), std::string::npos) << Ini();
}

// With profiles, stick A's Photos page is open when A is swapped for B: A's choices stay A's,
// and the page shows, then stores, B's own.
TEST_F(CoreTest, SwappingSticksKeepsEachProfilesChoices) {
    const fs::path other = world.Root() / "other";
    fs::create_directories(other / "PSP");
    // Each stick carries its own profile file, which is how the choices of the two can be told
    // apart.
    auto profile = [](const fs::path& root) { return root / ".corvane" / "Corvane.ini"; };
    testsupport::TestWorld::WriteFile(profile(stick), "[Photos]\nPhotoName_0=News\nPhotoCheck_0=1\n");
    testsupport::TestWorld::WriteFile(profile(other), "[Photos]\nPhotoName_0=Travel\nPhotoCheck_0=1\n");
    core::cConfig* config = core::cConfig::Instance();
    // Listed next to the first stick's folder, so the core watches both places.
    config->SetString(u"ExtraStick_1", core::kSectionCorvane, W(other).c_str());
    config->SetBool(u"UseProfiles", core::kSectionCorvane, true);
    config->Reload();
    PlugIn();
    Start();
    // The list is looked up on each call, since the page may have been rebuilt for another stick
    // in between.
    auto shownFolders = [&] {
        std::vector<std::u16string> names;
        cListView list(cCorvaneDialog::Instance()->CurrentPage(), IDC_PHOTOS_LIST);
        for (int row = 0; row < list.Count(); ++row) names.push_back(list.GetSubItem(row, 1));
        return names;
    };
    cCorvaneDialog::Instance()->ToolBar().Press(IDC_PAGE_PHOTOS);
    EXPECT_EQ(shownFolders(), std::vector<std::u16string>{u"News"});

    // The first stick's departure is awaited before the second one arrives, so the core sees a
    // swap and not two sticks at once.
    fs::remove(stick / "MEMSTICK.IND");
    ASSERT_TRUE(PumpUntil([] { return !cSyncManager::Instance()->IsConnected(); }));
    testsupport::TestWorld::WriteFile(other / "MEMSTICK.IND", "");
    ASSERT_TRUE(PumpUntil([] { return cSyncManager::Instance()->IsConnected(); }));
    ASSERT_EQ(cSyncManager::Instance()->GetDrive(), W(other));
    // The swap changes the content of the page but must not send the user to another page.
    EXPECT_EQ(cCorvaneDialog::Instance()->ToolBar().CheckedButton(), unsigned(IDC_PAGE_PHOTOS));
    EXPECT_EQ(shownFolders(), std::vector<std::u16string>{u"Travel"});

    // Closing the window makes the open page store its choices, which by now are the second
    // stick's.
    DestroyWindow(Main());
    EXPECT_NE(testsupport::TestWorld::ReadFile(profile(other)).find("PhotoName_0=Travel"), std::string::npos);
    // The first stick's file must still name its own folder: a page that stored late, or into the
    // wrong profile, would have put Travel in its place.
    EXPECT_NE(testsupport::TestWorld::ReadFile(profile(stick)).find("PhotoName_0=News"), std::string::npos);
}

}  // namespace
