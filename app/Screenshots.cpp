// corvane-screenshots: renders the main window (not connected, connected, syncing), the About
// box and a message box offscreen into PNG files, in a world of its own (a temporary HOME with
// a stick folder), so that a person can look at them. Usage: corvane-screenshots OUTPUT_FOLDER
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "app/CorvCore.h"
#include "core/Config.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "resources/dialogs/DialogIds.h"
#include "sync/SyncManager.h"
#include "ui/AboutCorvane.h"
#include "ui/MessageBox.h"
#include "ui/Window.h"

namespace fs = std::filesystem;
using namespace ui;

namespace {

QString g_output;

// Runs up to twenty short rounds of at most 10 ms each, because handling one event can post
// another, such as a layout followed by a repaint. A single round could leave the window half
// drawn in the picture.
void Settle() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Grabs the widget after Settle has let pending paints through. A missing widget counts as a
// failure too, so main can add the negated result to its tally.
bool Save(Window window, const char* name) {
    Settle();
    QWidget* widget = WidgetOf(window);
    if (!widget) return false;
    QString path = g_output + QLatin1Char('/') + QLatin1String(name);
    bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", path.toLocal8Bit().constData());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: corvane-screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    // Must be set before the QApplication is constructed, since Qt picks its platform plugin
    // there.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A writable array, not a pointer to a literal: mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/corvane-screenshots-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    fs::path world = pattern;
    fs::path stick = world / "stick";
    fs::create_directories(world / "home/.config");
    fs::create_directories(stick / "PSP");
    fs::create_directories(stick / ".corvane");
    // Redirected before the first cConfig::Instance call below, so that settings are looked up in
    // the temporary world.
    setenv("HOME", (world / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (world / "home/.config").c_str(), 1);

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    g_output = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(g_output);

    core::cConfig* config = core::cConfig::Instance();
    config->SetString(u"ExtraStick_0", core::kSectionCorvane, platform::FromUtf8(stick.string()).c_str());
    config->SetBool(u"FirstSync", core::kSectionCorvane, false);
    config->SetBool(u"CheckForUpdates", core::kSectionCorvane, false);
    // Whole days since the epoch: 1700000000 seconds gives 19675.
    config->SetInt(u"LastUpdateCheck", core::kSectionCorvane, static_cast<int32_t>(time(nullptr) / 86400));
    // The offscreen platform has no tray to find; with 1, cTrayIcon::IsAvailable answers yes
    // without asking the desktop.
    cTrayIcon::SetAvailableOverride(1);

    cCorvCore* core = cCorvCore::Instance();
    int failures = 0;
    if (!core->Init({"nowindow"})) return 1;
    Window main = core->ShowMainWindow(true);
    failures += !Save(main, "main-not-connected.png");

    // The temporary stream closes at the end of this statement, so the marker file is on disk
    // before the device message goes out.
    std::ofstream(stick / "MEMSTICK.IND").put('\n');
    Send(core->CoreWindow(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL);
    // 3 * 86400 is 259200 seconds, which puts the last sync three days back.
    core->SetLastSync(static_cast<int64_t>(time(nullptr)) - 3 * 86400);
    failures += !Save(main, "main-connected.png");

    // A sync as the sync thread shows it, without copying anything.
    core->SyncStarted();
    core->SetStatusIds(IDS_SYNCING_MUSIC, 0);
    cSyncManager::Instance()->SetStatus(nullptr, u"Artist - A Song.mp3");
    core->SetProgressRange(1024);
    // 420 of 1024 fills about 41 percent of the bar.
    core->SetProgressPos(420);
    failures += !Save(main, "main-syncing.png");
    core->SyncFinished();

    Window about = cAboutCorvane::CreateModeless(core->CoreWindow(), IDD_ABOUT, 0);
    failures += !Save(about, "about.png");
    DestroyWindow(about);

    // Queued before ShowMessage: the timer fires once events are processed again, when the box can
    // be up. Clicking OK then closes it, with no person there to do so.
    QTimer::singleShot(0, [&] {
        if (cMessageBoxDialog* box = cMessageBoxDialog::Instance()) {
            failures += !Save(box->GetWindow(), "message-box.png");
            box->Button(IDOK).Click();
        }
    });
    core->ShowMessage(IDS_FIRST_SYNC_TITLE, IDS_FIRST_SYNC_TEXT, false);

    core->Shutdown();
    // With an error code remove_all reports failure without throwing, so a leftover folder does
    // not change the exit code.
    std::error_code ec;
    fs::remove_all(world, ec);
    return failures ? 1 : 0;
}
