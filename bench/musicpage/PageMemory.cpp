// Memory of the Music page on a large library, one measurement per process:
//   bench_music_page write FILE [TRACKS]  writes a library shaped as iTunes writes one
//                                         (default 100000 tracks, a Master playlist of them all
//                                         and 199 playlists of a few hundred entries)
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
#include <random>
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
#include "ui/CoreLink.h"
#include "ui/CorvaneDialog.h"
#include "ui/Window.h"

using namespace syncing;
using namespace media;

namespace fs = std::filesystem;

namespace {

void WriteLibrary(const char* path, int tracks) {
    std::ofstream out(path, std::ios::binary);
    std::mt19937 rng(7);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>Major Version</key><integer>1</integer>\n\t<key>Minor Version</key><integer>1</integer>\n"
           "\t<key>Tracks</key>\n\t<dict>\n";
    const char* kinds[] = {"MPEG audio file", "AAC audio file", "WAV audio file"};
    const char* extensions[] = {"mp3", "m4a", "wav"};
    for (int id = 1; id <= tracks; ++id) {
        const int artist = static_cast<int>(rng() % 800), album = static_cast<int>(rng() % 2000);
        const int kind = static_cast<int>(rng() % 3);
        out << "\t\t<key>" << id << "</key>\n\t\t<dict>\n"
            << "\t\t\t<key>Track ID</key><integer>" << id << "</integer>\n"
            << "\t\t\t<key>Name</key><string>Song " << id << "</string>\n"
            << "\t\t\t<key>Artist</key><string>Artist " << artist << " &amp; Friends</string>\n"
            << "\t\t\t<key>Album Artist</key><string>Artist " << artist << "</string>\n"
            << "\t\t\t<key>Composer</key><string>Composer " << artist % 97 << "</string>\n"
            << "\t\t\t<key>Album</key><string>Album " << album << "</string>\n"
            << "\t\t\t<key>Genre</key><string>Genre " << album % 23 << "</string>\n"
            << "\t\t\t<key>Kind</key><string>" << kinds[kind] << "</string>\n"
            << "\t\t\t<key>Size</key><integer>" << 2000000 + rng() % 9000000 << "</integer>\n"
            << "\t\t\t<key>Total Time</key><integer>" << 120000 + rng() % 300000 << "</integer>\n"
            << "\t\t\t<key>Disc Number</key><integer>1</integer>\n"
            << "\t\t\t<key>Disc Count</key><integer>1</integer>\n"
            << "\t\t\t<key>Track Number</key><integer>" << 1 + id % 14 << "</integer>\n"
            << "\t\t\t<key>Track Count</key><integer>14</integer>\n"
            << "\t\t\t<key>Year</key><integer>" << 1960 + id % 60 << "</integer>\n"
            << "\t\t\t<key>Date Modified</key><date>2007-01-0" << 1 + id % 9 << "T12:00:00Z</date>\n"
            << "\t\t\t<key>Date Added</key><date>2007-02-0" << 1 + id % 9 << "T12:00:00Z</date>\n"
            << "\t\t\t<key>Bit Rate</key><integer>192</integer>\n"
            << "\t\t\t<key>Sample Rate</key><integer>44100</integer>\n"
            << "\t\t\t<key>Play Count</key><integer>" << rng() % 50 << "</integer>\n"
            << "\t\t\t<key>Rating</key><integer>" << 20 * (rng() % 6) << "</integer>\n"
            << "\t\t\t<key>Persistent ID</key><string>" << std::hex << 0x1A2B3C4D00000000ull + id << std::dec
            << "</string>\n"
            << "\t\t\t<key>Track Type</key><string>File</string>\n"
            << "\t\t\t<key>Location</key><string>file://localhost/home/user/Music/iTunes/iTunes%20Music/"
            << "Artist%20" << artist << "/Album%20" << album << "/" << id % 14 << "%20Song%20" << id << "."
            << extensions[kind] << "</string>\n"
            << "\t\t\t<key>File Folder Count</key><integer>4</integer>\n"
            << "\t\t\t<key>Library Folder Count</key><integer>1</integer>\n\t\t</dict>\n";
    }
    out << "\t</dict>\n\t<key>Playlists</key>\n\t<array>\n";
    for (int p = 0; p < 200; ++p) {
        out << "\t\t<dict>\n\t\t\t<key>Name</key><string>"
            << (p == 0 ? std::string("Library") : "Playlist " + std::to_string(p)) << "</string>\n"
            << (p == 0 ? "\t\t\t<key>Master</key><true/>\n" : "") << "\t\t\t<key>Playlist ID</key><integer>"
            << 100000 + p << "</integer>\n\t\t\t<key>Playlist Items</key>\n\t\t\t<array>\n";
        const int entries = p == 0 ? tracks : 100 + static_cast<int>(rng() % 700);
        for (int e = 0; e < entries; ++e) {
            const int id = p == 0 ? e + 1 : 1 + static_cast<int>(rng() % tracks);
            out << "\t\t\t\t<dict>\n\t\t\t\t\t<key>Track ID</key><integer>" << id
                << "</integer>\n\t\t\t\t</dict>\n";
        }
        out << "\t\t\t</array>\n\t\t</dict>\n";
    }
    out << "\t</array>\n</dict>\n</plist>\n";
}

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

class cNoCore : public ui::iCoreLink {
public:
    ui::Window CoreWindow() override { return 0; }
    void SetMainWindow(ui::Window) override {}
    void SetStatusWindow(ui::Window) override {}
    void SetStatusIds(unsigned, unsigned) override {}
    void SetStatus(const char16_t*, const char16_t*) override {}
    void ShowFreeSpace() override {}
    void SetLastSync(int64_t) override {}
    void EnablePageButtons(bool) override {}
    void EnableBookmarksButton(bool) override {}
};

int RunPage(int argc, char** argv, const char* home) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("HOME", home, 1);
    setenv("XDG_CONFIG_HOME", (fs::path(home) / ".config").c_str(), 1);
    unsetenv("XDG_MUSIC_DIR");
    cProcessObjects objects;
    core::cConfig::Instance()->Reload();
    QApplication app(argc, argv);
    cNoCore link;
    ui::SetCoreLink(&link);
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
    ui::SetCoreLink(nullptr);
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
    if (argc >= 3 && std::strcmp(argv[1], "write") == 0) {
        WriteLibrary(argv[2], argc > 3 ? std::atoi(argv[3]) : 100000);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "page") == 0) return RunPage(argc, argv, argv[2]);
    if (argc == 3 && (std::strcmp(argv[1], "reader") == 0 || std::strcmp(argv[1], "pugixml") == 0))
        return RunAlone(argv[1], argv[2]);
    std::fprintf(stderr,
                 "usage: bench_music_page write FILE [TRACKS] | page HOME | reader FILE | pugixml FILE\n");
    return 2;
}
