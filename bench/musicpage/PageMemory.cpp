// Memory of the Music page on a large library (`bench_music library FILE 100000` writes one),
// one measurement per process:
//   bench_music_page page HOME            the main window offscreen, as the tray app opens it;
//                                         HOME/Music/iTunes holds the library. Prints resident
//                                         memory before the Music page is opened, after it was
//                                         shown and closed once and twice, and the peak.
//   bench_music_page reader FILE          the reader alone: parse, list the playlists
//   bench_music_page pugixml FILE         pugixml alone, default options (the peer)
// reader and pugixml print their peak resident memory against the file's size.
#include <sys/resource.h>
#include <QApplication>
#include <QThread>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <pugixml.hpp>

#include "core/Config.h"
#include "media/ITunesLibrary.h"
#include "media/ProcessObjects.h"
#include "media/Track.h"
#include "platform/Text.h"
#include "resources/dialogs/DialogIds.h"
#include "resources/dialogs/MusicIds.h"
#include "sync/SyncManager.h"
#include "ui/CorvaneDialog.h"
#include "ui/Window.h"

using namespace syncing;
using namespace media;

namespace fs = std::filesystem;

namespace {

// A field of /proc/self/status in MB.
double StatusMB(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0 && line.size() > length && line[length] == ':')
            return std::strtod(line.c_str() + length + 1, nullptr) / 1024.0;
    return -1;
}

double PeakMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

bool WaitFor(const std::function<bool()>& done, int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Settles what the window thread has queued, so that the figures read after it are stable.
void Settle() {
    WaitFor([] { return false; }, 300);
}

int RunPage(int argc, char** argv, const char* home) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("HOME", home, 1);
    setenv("XDG_CONFIG_HOME", (fs::path(home) / ".config").c_str(), 1);
    unsetenv("XDG_MUSIC_DIR");
    cProcessObjects objects;
    core::cConfig::Instance()->Reload();
    QApplication app(argc, argv);
    ui::Window main = ui::cCorvaneDialog::CreateModeless(0, IDD_MAIN, 0);
    if (!main) return 1;
    Settle();
    const double before = StatusMB("VmRSS");
    double after[2] = {0, 0};
    int rows = 0;
    for (double& figure : after) {
        ui::cToolBar(main, IDC_TOOLBAR).Press(IDC_PAGE_MUSIC);
        ui::Window page = ui::cCorvaneDialog::Instance()->CurrentPage();
        QWidget* widget = ui::WidgetOf(page);
        if (!WaitFor([&] { return widget && widget->isVisible(); }, 600000)) return 1;
        rows = ui::cListView(page, IDC_MUSIC_LIST).Count();
        ui::cToolBar(main, IDC_TOOLBAR).Press(IDC_PAGE_STATUS);
        Settle();
        figure = StatusMB("VmRSS");
    }
    std::printf(
        "playlists listed %d\nresident before %.1f MB, after one visit %.1f MB, after two %.1f MB; "
        "peak %.1f MB\nafter two / before %.2f\n",
        rows, before, after[0], after[1], StatusMB("VmHWM"), after[1] / before);
    ui::DestroyWindow(main);
    return 0;
}

int RunAlone(const char* mode, const char* file) {
    const double size = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
    long count = -1;
    if (std::strcmp(mode, "reader") == 0) {
        cITunesLibrary library(platform::FromUtf8(file));
        core::cLinkList playlists(true);
        if (library.GetPlaylists(playlists)) count = playlists.Count();
    } else {
        pugi::xml_document document;
        if (document.load_file(file)) count = document.child("plist") ? 1 : 0;
    }
    std::printf("%s: %ld; file %.1f MB, peak %.1f MB, peak / file %.2f\n", mode, count, size, PeakMB(),
                PeakMB() / size);
    return count < 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "page") == 0) return RunPage(argc, argv, argv[2]);
    if (argc == 3 && (std::strcmp(argv[1], "reader") == 0 || std::strcmp(argv[1], "pugixml") == 0))
        return RunAlone(argv[1], argv[2]);
    std::fprintf(stderr, "usage: bench_music_page page HOME | reader FILE | pugixml FILE\n");
    return 2;
}
