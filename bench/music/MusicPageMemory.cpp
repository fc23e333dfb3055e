// Resident memory of the main window around visits to the Music page, offscreen: before the
// page is first opened, after each visit (the page shown, its playlists listed, then the Status
// page shown again), and the peak. The library is whatever $HOME/Music/iTunes holds.
//   QT_QPA_PLATFORM=offscreen HOME=... XDG_CONFIG_HOME=... bench_music_page [VISITS]
#include <QApplication>
#include <QThread>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "core/Config.h"
#include "resources/dialogs/DialogIds.h"
#include "sync/SyncManager.h"
#include "ui/Controls.h"
#include "ui/CoreLink.h"
#include "ui/CorvaneDialog.h"
#include "ui/Messages.h"
#include "ui/Window.h"

namespace {

// The core's part that the pages call; the application core switches the tool-bar buttons.
class cLink : public ui::iCoreLink {
public:
    ui::Window CoreWindow() override { return 0; }
    void SetMainWindow(ui::Window window) override { m_main = window; }
    void SetStatusWindow(ui::Window) override {}
    void SetStatusIds(unsigned, unsigned) override {}
    void SetStatus(const char16_t*, const char16_t*) override {}
    void ShowFreeSpace() override {}
    void SetLastSync(int64_t) override {}
    void EnablePageButtons(bool enable) override {
        // Sends one message for each of the four page buttons to the window given to
        // SetMainWindow. Until that call m_main is 0, so the order matters.
        for (int id : {IDC_PAGE_MUSIC, IDC_PAGE_PHOTOS, IDC_PAGE_MOVIES, IDC_PAGE_BACKUP})
            ui::Send(m_main, ui::UM_ENABLE_BUTTON, ui::WParam(id), enable ? 1 : 0);
    }
    void EnableBookmarksButton(bool) override {}
    ui::Window m_main = 0;
};

// VmRSS or VmHWM of this process, in MB.
double StatusMB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    // The test is a prefix match, so callers pass the name with its colon. For "VmRSS:" the offset
    // is 6 + 1, which steps over the separator after the colon; atof then skips blanks and stops
    // at the unit. A line with 204800 kB gives 200.0.
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::atof(line.c_str() + std::strlen(field) + 1) / 1024.0;
    return 0;
}

// Polls done() and runs this thread's Qt events between polls, so work queued for the window can
// progress. The condition is tested before the deadline, so one that already holds returns true
// without handling any event.
bool Settle(const std::function<bool()>& done, int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

void Idle(int milliseconds) {
    // The condition never holds, so this handles events for the whole time.
    Settle([] { return false; }, milliseconds);
}

}  // namespace

int main(int argc, char** argv) {
    // The last argument 0 keeps a platform already set in the environment. This has to precede
    // QApplication, which picks its platform when constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Text that is not a number gives 0, which skips the loop: only the first figure and the peak
    // are printed.
    const int visits = argc > 1 ? std::atoi(argv[1]) : 2;
    QApplication app(argc, argv);
    core::cConfig::Instance()->Reload();
    cSyncManager::Instance()->SetConnected(false);
    cLink link;
    ui::SetCoreLink(&link);
    ui::Window main = ui::cCorvaneDialog::CreateModeless(0, IDD_MAIN, 0);
    if (!main) return 1;
    Idle(500);
    std::printf("main window open, before the Music page: %.1f MiB resident\n", StatusMB("VmRSS:"));
    for (int visit = 1; visit <= visits; ++visit) {
        // Taken before the button press, so work done inside Press itself counts as listing time.
        const auto start = std::chrono::steady_clock::now();
        ui::cToolBar(main, IDC_TOOLBAR).Press(IDC_PAGE_MUSIC);
        const ui::Window page = ui::cCorvaneDialog::Instance()->CurrentPage();
        const bool shown = Settle(
            [&] {
                // A visible page alone is not enough: the busy bar must be hidden too. The widget
                // is looked up anew at each poll.
                return ui::WidgetOf(page) && ui::WidgetOf(page)->isVisible() &&
                       !ui::cProgress(main, IDC_BUSY_BAR).IsVisible();
            },
            600000);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!shown) {
            std::fprintf(stderr, "the Music page did not finish loading\n");
            return 1;
        }
        // Read before the Status page is brought back, while the Music page is still the current
        // one.
        const double open = StatusMB("VmRSS:");
        ui::cToolBar(main, IDC_TOOLBAR).Press(IDC_PAGE_STATUS);
        // A second of event handling lets work queued by the page switch finish before the closing
        // figure is read.
        Idle(1000);
        std::printf("visit %d: listed in %.2f s, %.1f MiB while open, %.1f MiB after it was closed\n", visit,
                    seconds, open, StatusMB("VmRSS:"));
        std::fflush(stdout);
    }
    // The kernel keeps this high-water mark for the whole life of the process, start-up included,
    // so it is not a per-visit figure.
    std::printf("peak: %.1f MiB\n", StatusMB("VmHWM:"));
    // The window goes first, so the link is still set while the window is being torn down.
    ui::DestroyWindow(main);
    ui::SetCoreLink(nullptr);
    return 0;
}
