// corvane-screenshots: renders every window of the program offscreen into PNG files, in a world
// of its own (a temporary HOME with a stick folder and a little of everything: an iTunes library
// with playlists, photo folders, converted and queued movies, backed-up game saves, Favorites),
// so that a person can look at them.
// Usage: corvane-screenshots [--dark] [--font-points N] OUTPUT_FOLDER
// The language follows the locale (LANG), as in the program; --dark draws with a dark palette,
// --font-points as with a desktop font of that size.
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/CorvCore.h"
#include "core/FileSystem.h"
#include "core/LinkList.h"
#include "core/Settings.h"
#include "core/String.h"
#include "core/TextBuffer.h"
#include "media/Backup.h"
#include "media/MovieConvert.h"
#include "media/Movies.h"
#include "media/Music.h"
#include "media/ProcessObjects.h"
#include "platform/KnownFolders.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "resources/dialogs/BackupIds.h"
#include "resources/dialogs/DialogIds.h"
#include "resources/dialogs/MoviesIds.h"
#include "resources/dialogs/MusicIds.h"
#include "resources/dialogs/PhotosIds.h"
#include "sync/SyncManager.h"
#include "tests/support/BrowserFixtures.h"
#include "tools/sfo/SfoBuilder.h"
#include "ui/AboutCorvane.h"
#include "ui/BackupDialog.h"
#include "ui/CorvaneDialog.h"
#include "ui/MessageBox.h"
#include "ui/MovieOptions.h"
#include "ui/MusicOptions.h"
#include "ui/RestoreDialog.h"
#include "ui/Window.h"

using namespace syncing;
using namespace media;
using namespace app;

namespace fs = std::filesystem;
using namespace ui;

namespace {

// Absolute path of the output folder, with no slash at its end. main sets it before the first
// picture; Save and SaveMenu join the file name to it.
QString g_output;

// One pass is not enough for a window to reach its final look, because handling one event can post
// others, such as a layout that asks for a repaint. Twenty passes give those follow-ups their
// turn; each pass ends early when nothing is pending, so a quiet window costs little.
void Settle() {
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Runs the events until done() or the time is up.
bool WaitFor(const std::function<bool()>& done, int milliseconds = 5000) {
    // The steady clock keeps the limit right even if the system time is changed meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    // The condition is tested before the clock, so something that already holds gives true without
    // running a single event.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // The short sleep leaves the processor to the threads and child processes being waited
        // for, instead of spinning on an empty event queue.
        QThread::msleep(2);
    }
    return true;
}

// Writes one window as it looks after its pending events. The image format follows from the ending
// of name. A missing window or a failed write is reported on stdout and gives false, which main
// counts without stopping, so one lost picture does not cost the others.
bool Save(Window window, const char* name) {
    Settle();
    QWidget* widget = WidgetOf(window);
    if (!widget) {
        std::printf("could not write %s: no window\n", name);
        return false;
    }
    QString path = g_output + QLatin1Char('/') + QLatin1String(name);
    // grab() has the widget paint itself and its children into a pixmap, so no screen is needed
    // and nothing lying over the window gets into the picture.
    bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", path.toLocal8Bit().constData());
    return ok;
}

// Counterpart of Save for a menu that is never popped up. Showing a menu would normally apply its
// style and work out its size, so both are done by hand before the grab; without them the picture
// could have the wrong size.
bool SaveMenu(QMenu* menu, const char* name) {
    if (!menu) {
        std::printf("could not write %s: no menu\n", name);
        return false;
    }
    menu->ensurePolished();
    menu->adjustSize();
    QString path = g_output + QLatin1Char('/') + QLatin1String(name);
    bool ok = menu->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", path.toLocal8Bit().constData());
    return ok;
}

// Saves a modal dialog: open() runs it (and blocks in its loop); once find() gives a shown
// window, prepare (when given) sets it up, and it is written and closed.
bool SaveModal(const char* name, std::function<Window()> find, const std::function<void()>& open,
               const std::function<void(Window)>& prepare = nullptr) {
    // Written by the timer's handler while open() is still blocking. The handler captures the
    // locals by reference, which holds because the timer is a local too and goes when this
    // function returns.
    bool saved = false;
    QTimer timer;
    // open() does not come back while the dialog is up, so the work has to happen inside the
    // dialog's own event loop, where this timer keeps firing. Ticks before the dialog exists or is
    // visible do nothing and leave the next one to look again.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        Window window = find();
        QWidget* widget = WidgetOf(window);
        if (!widget || !widget->isVisible()) return;
        // Must come before prepare and Save: Save runs events through Settle, and a timer still
        // ticking would enter this handler again and write and close the dialog a second time.
        timer.stop();
        if (prepare) prepare(window);
        saved = Save(window, name);
        // Closing the dialog ends its loop, which is what lets open() return below.
        Send(window, WM_CLOSE);
    });
    timer.start(20);
    open();
    if (!saved) std::printf("could not write %s: the dialog did not open\n", name);
    return saved;
}

// Gives SaveModal its find function for a dialog class that keeps its current instance. Before the
// dialog is made there is no instance and the result is 0, which the polling timer takes as "not
// yet".
template <class Dialog>
Window InstanceWindow() {
    Dialog* dialog = Dialog::Instance();
    return dialog ? dialog->GetWindow() : 0;
}

// Bridges the program's UTF-16 paths to std::filesystem, so the demo files are put in the folders
// that the program's own functions name.
fs::path Native(const std::u16string& path) {
    return fs::path(core::NativePath(path));
}

// Makes missing parent folders first, since opening a stream does not. An existing file is
// replaced, and the temporary stream closes at the end of its statement, so the text is on disk
// when the function returns.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A small landscape (sky, sun, two hills) in colours of its own per seed: the demo's photos and
// movie thumbnails.
QImage Scene(int width, int height, int seed) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A step of 67 degrees keeps neighbouring seeds well apart in colour: seed 1 gives hue 67,
    // seed 5 gives 335, and seed 6 wraps from 402 to 42.
    const int hue = (seed * 67) % 360;
    QLinearGradient sky(0, 0, 0, height);
    sky.setColorAt(0, QColor::fromHsv(hue, 120, 235));
    sky.setColorAt(1, QColor::fromHsv((hue + 30) % 360, 60, 255));
    p.fillRect(image.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 214, 90));
    // The sun moves with the seed through five places, from 0.25 to 0.65 of the width, and is
    // sized by the height so that it stays round in any format.
    p.drawEllipse(QPointF(width * (0.25 + 0.1 * (seed % 5)), height * 0.3), height * 0.12, height * 0.12);
    // The far hill is painted first and the near one over it. Their middle lines lie at 0.62 and
    // 0.74 of the height and swing by 0.12, so the far ridge stays between 0.50 and 0.74 and the
    // near one between 0.62 and 0.86.
    for (int layer = 0; layer < 2; ++layer) {
        QPainterPath hill;
        hill.moveTo(0, height);
        // The outline takes a point every four pixels, the right edge included when the width
        // divides by four, as the 64 and 160 used here do.
        for (int x = 0; x <= width; x += 4) {
            double t = double(x) / width;
            double y = height * (0.62 + 0.12 * layer) -
                       height * 0.12 * std::sin(t * 3.1 * (layer + 1) + seed * 0.7 + layer * 1.9);
            hill.lineTo(x, y);
        }
        // Down to the bottom right corner and back to the start at the bottom left, which makes
        // the ridge line a closed area to fill.
        hill.lineTo(width, height);
        hill.closeSubpath();
        p.setBrush(QColor::fromHsv((hue + 120 + 40 * layer) % 360, 150, 150 - 40 * layer));
        p.drawPath(hill);
    }
    return image;
}

void WriteJpeg(const fs::path& path, int width, int height, int seed) {
    fs::create_directories(path.parent_path());
    // The format is named rather than left to the file's ending, because WriteMovies stores its
    // thumbnails as .THM, an ending that does not tell Qt to write a JPEG.
    Scene(width, height, seed).save(QString::fromStdString(path.string()), "JPG", 85);
}

// A game save's icon: a colour field with the game's name.
void WriteSaveIcon(const fs::path& path, const QString& title, int seed) {
    QImage image(144, 80, QImage::Format_ARGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient field(0, 0, 144, 80);
    field.setColorAt(0, QColor::fromHsv((seed * 97) % 360, 200, 120));
    field.setColorAt(1, QColor::fromHsv((seed * 97 + 40) % 360, 160, 220));
    p.fillRect(image.rect(), field);
    QFont font = p.font();
    // A size in pixels keeps the title in proportion to the 80 pixel high icon, whatever font size
    // --font-points gives the application.
    font.setPixelSize(17);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(image.rect().adjusted(6, 6, -6, -6), Qt::AlignCenter | Qt::TextWordWrap, title);
    // The painter has to let go of the image before it is saved; here it would otherwise stay
    // active until the function ends.
    p.end();
    fs::create_directories(path.parent_path());
    image.save(QString::fromStdString(path.string()), "PNG");
}

// --- The demo world --------------------------------------------------------------------------

std::string Key(const std::string& key, const std::string& value) {
    // One key and its string value in the XML of a property list. The text goes in unescaped, so
    // callers must pass none of the characters XML reserves, such as & or <.
    return "<key>" + key + "</key><string>" + value + "</string>";
}
std::string Int(const std::string& key, long long value) {
    return "<key>" + key + "</key><integer>" + std::to_string(value) + "</integer>";
}
// One playlist entry, which refers to its songs by track ID. The extra text is put in front of the
// items and carries the keys that tell special kinds of playlist from ordinary ones.
std::string Playlist(const std::string& name, const std::vector<int>& tracks, const std::string& extra = "") {
    std::string items;
    for (int id : tracks) items += "<dict>" + Int("Track ID", id) + "</dict>";
    return "<dict>" + Key("Name", name) + extra + "<key>Playlist Items</key><array>" + items +
           "</array></dict>\n";
}

// An iTunes library of a dozen songs with playlists of every kind; two are chosen for the stick.
void WriteLibrary(const fs::path& home) {
    // Title, artist and album of each song. The row decides the track ID, 100 plus the index, and
    // the playlists below refer to those IDs: the two episodes in the last rows are 110 and 111. A
    // row put in the middle would shift the songs of every playlist that uses a later ID.
    const char* songs[][3] = {
        {"Blue Horizon", "The Gentle Tides", "Shorelines"},
        {"Night Train", "The Gentle Tides", "Shorelines"},
        {"Paper Moon", "Ada Quartet", "After Hours"},
        {"Slow Rain", "Ada Quartet", "After Hours"},
        {"Open Road", "Highway Nine", "Mile Markers"},
        {"Sunset Drive", "Highway Nine", "Mile Markers"},
        {"Pulse", "Kinetic", "Run"},
        {"Second Wind", "Kinetic", "Run"},
        {"Morning Light", "Ada Quartet", "After Hours"},
        {"Lighthouse", "The Gentle Tides", "Shorelines"},
        {"Episode 41", "Tech Weekly", "Tech Weekly"},
        {"Episode 42", "Tech Weekly", "Tech Weekly"},
    };
    std::string tracks;
    std::vector<int> all;
    for (int i = 0; i < int(std::size(songs)); ++i) {
        const int id = 100 + i;
        all.push_back(id);
        tracks += "<key>" + std::to_string(id) + "</key>\n<dict>" + Int("Track ID", id) +
                  Key("Name", songs[i][0]) + Key("Artist", songs[i][1]) + Key("Album", songs[i][2]) +
                  Key("Kind", "MPEG audio file") + Int("Size", 3000000 + 1000 * i) +
                  Int("Track Number", i % 4 + 1) +
                  Key("Location", "file://localhost/music/" + std::to_string(id) + ".mp3") + "</dict>\n";
    }
    // The extra keys set the kinds apart: Master for the whole library, Podcasts for the episodes,
    // Smart Info for the two rule-built lists. The last four have none and are ordinary playlists.
    const std::string playlists =
        Playlist("Library", all, "<key>Master</key><true/>") +
        Playlist("Podcasts", {110, 111}, "<key>Podcasts</key><true/>") +
        Playlist("Recently Added", {108, 109, 110, 111}, "<key>Smart Info</key><data>AA==</data>") +
        Playlist("Top Rated", {100, 102, 104}, "<key>Smart Info</key><data>AA==</data>") +
        Playlist("Jazz Evenings", {102, 103, 108}) + Playlist("Road Trip", {100, 101, 104, 105, 109}) +
        Playlist("Quiet Sundays", {102, 108, 109}) + Playlist("Workout", {106, 107, 104});
    WriteText(home / "Music/iTunes/iTunes Music Library.xml",
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" +
                  Int("Major Version", 1) + Key("Music Folder", "file://localhost/music/") +
                  "\n<key>Tracks</key>\n<dict>\n" + tracks + "</dict>\n<key>Playlists</key>\n<array>\n" +
                  playlists + "</array>\n</dict>\n</plist>\n");
    // Playlist files beside it, one sharing its name with an iTunes playlist.
    for (const char* song : {"Harbour Lights", "Long Way Home", "Late Show"})
        WriteText(home / "Music/Songs" / (std::string(song) + ".mp3"), "song");
    // The entries are relative to the playlist file's own folder, so they lead to the songs just
    // written to Music/Songs.
    WriteText(home / "Music/Road Trip.m3u8",
              "#EXTM3U\n#EXTINF:200,Harbour Lights\nSongs/Harbour Lights.mp3\nSongs/Long Way Home.mp3\n");
    WriteText(home / "Music/Late Night.xspf",
              "<playlist version=\"1\" xmlns=\"http://xspf.org/ns/0/\"><trackList><track><location>Songs/"
              "Late%20Show.mp3</location></track></trackList></playlist>\n");
    // A Rhythmbox library with a search-built playlist, which is listed but cannot be synced.
    WriteText(home / ".local/share/rhythmbox/playlists.xml",
              "<rhythmdb-playlists><playlist name=\"Highly Rated\" type=\"automatic\"><conjunction>"
              "<greater prop=\"rating\">4</greater></conjunction></playlist></rhythmdb-playlists>\n");
    core::cLinkList chosen(true);
    for (const char16_t* name : {u"Road Trip (iTunes)", u"Jazz Evenings"})
        chosen.Add(new core::cString(name));
    // The choice is stored by name. "Road Trip (iTunes)" carries its source because Road Trip.m3u8
    // above has the same name.
    SaveChosenPlaylists(chosen);
}

// Fifteen pictures in four folders and one loose beside them. The seed runs on across the folders
// instead of starting again, so the files are IMG_1000 to IMG_1014 without a repeated number and
// each has its own scene; wallpaper.jpg gets seed 15.
void WritePhotos() {
    const fs::path pictures = Native(platform::PicturesFolder());
    const std::pair<const char*, int> folders[] = {
        {"Beach 2024", 6}, {"Birthday", 3}, {"Mountains", 4}, {"Garden", 2}};
    int seed = 0;
    for (const auto& [folder, count] : folders)
        for (int i = 1; i <= count; ++i, ++seed)
            WriteJpeg(pictures / folder / ("IMG_" + std::to_string(1000 + seed) + ".jpg"), 64, 48, seed);
    WriteJpeg(pictures / "wallpaper.jpg", 64, 48, seed);
    core::settings::kFitPhotos.Set(true);  // the page shows its switch on
}

// Converted movies with their thumbnails; the second and third are chosen for the stick.
void WriteMovies() {
    // Each movie lies in a folder named by its output name and, inside that, one named by its
    // title. The first file is M4V00001/Summer Holiday/M4V00001.MP4, with its .THM beside it.
    const fs::path library = Native(MovieLibraryFolder());
    const char* titles[] = {"Summer Holiday", "Graduation Day", "Concert Night", "First Steps"};
    for (int i = 0; i < 4; ++i) {
        char output[16];
        std::snprintf(output, sizeof output, "M4V%05d", i + 1);
        const fs::path folder = library / output / titles[i];
        fs::create_directories(folder);
        const fs::path mp4 = folder / (std::string(output) + ".MP4");
        // resize_file needs an existing file, so one byte is written first; the stream is closed
        // again by the end of the statement. The sizes then grow by 37 MiB a movie: 40, 77, 114
        // and 151.
        std::ofstream(mp4).put('m');
        fs::resize_file(mp4, uintmax_t(40 + 37 * i) * 1048576);  // sparse: a size to show, no data
        WriteJpeg(folder / (std::string(output) + ".THM"), 160, 120, 11 + 3 * i);
    }
    // Movies are chosen by output name, not by title: these two are Graduation Day and Concert
    // Night.
    core::cLinkList chosen(true);
    for (const char16_t* name : {u"M4V00002", u"M4V00003"}) chosen.Add(new core::cString(name));
    SaveChosenMovies(chosen);
}

// The conversion queue through a script that fails for an empty file and otherwise only waits:
// one failed movie, one being converted, one waiting.
bool FillQueue(const fs::path& world) {
    const fs::path script = world / "convert.sh";
    // The -s test is true for a file that exists and is not empty, so the content of the video
    // decides the outcome. With exec, sleep takes the place of the shell in the same process, so
    // ending that process leaves no sleeping child behind.
    WriteText(script, "#!/bin/sh\n[ -s \"$1\" ] || exit 1\nexec sleep 120\n");
    // The script is started as a program, which needs the execute bit that a newly written file
    // lacks.
    fs::permissions(script, fs::perms::owner_all);
    cMovieConvert* queue = cMovieConvert::Instance();
    queue->SetScriptPath(script.string());
    const fs::path videos = world / "videos";
    fs::create_directories(videos);
    // Opening the stream creates the file and nothing is written to it, so the script's size test
    // fails and the conversion ends with exit code 1.
    std::ofstream(videos / "Old Tape.avi").flush();
    for (const char* name : {"Ski Trip.avi", "Wedding.mpg"}) {
        // One byte makes the file and the resize stretches it to 700 MiB without storing data.
        // Being non-empty, it gets past the script's test and on to the sleep.
        std::ofstream(videos / name).put('v');
        fs::resize_file(videos / name, uintmax_t(700) * 1048576);
    }
    // False both when no item can be made from the file and when the queue does not take it.
    auto add = [&](const char* name) {
        auto item = cMovieConvertItem::Create(platform::FromUtf8((videos / name).string()).c_str());
        return item && queue->Enqueue(std::move(item));
    };
    // The order sets the picture. Old Tape must have failed before the others are added; then Ski
    // Trip is taken up and sleeps, which keeps Wedding waiting behind it.
    if (!add("Old Tape.avi") || !WaitFor([&] { return queue->Failed().size() == 1; })) return false;
    if (!add("Ski Trip.avi") || !add("Wedding.mpg")) return false;
    cMovieItemInfo current;
    // Enqueue may return before the conversion has begun, so wait until the queue reports a
    // current movie.
    return WaitFor([&] { return queue->Current(current); });
}

// Takes the demo movies out again. The waiting ones go before the current one is cancelled, as the
// queue could otherwise move on to the next and start the script once more. The wait at the end
// gives the cancelled conversion up to five seconds to stop.
void EmptyQueue() {
    cMovieConvert* queue = cMovieConvert::Instance();
    for (const cMovieItemInfo& item : queue->Queued()) queue->RemoveQueued(item.id);
    for (const cMovieItemInfo& item : queue->Failed()) queue->RemoveFailed(item.id);
    queue->CancelCurrent();
    queue->WaitIdle(std::chrono::seconds(5));
}

// Game saves with one to three backup sets each, as the backup module files them.
void WriteSaves() {
    const fs::path saves = Native(GameSavesFolder());
    // One backup of a save. Its time also names the folder the backup is filed in.
    struct cSet {
        int32_t time;
        const char* detail;  // what the Restore dialog shows of each backup
    };
    struct cSave {
        const char* directory;
        const char* title;
        const char* saveTitle;  // the page's line under the title
        std::vector<cSet> sets;
    };
    const cSave list[] = {
        {"ULUS10041",
         "Star Racer GT",
         "Championship",
         {{1715000000, "Round 2\r\nLap record 1:44.9"},
          {1716500000, "Round 3\r\nLap record 1:43.1"},
          {1718200000, "Round 4\r\nLap record 1:42.3"}}},
        {"ULES00151", "Dungeon Quest", "Chapter 3: The Sunken Keep", {{1717000000, "Level 18 Ranger"}}},
        {"UCUS98632", "Puzzle Blocks", "Endless mode", {{1712000000, "Stage 40"}, {1719000000, "Stage 42"}}},
        {"ULJM05001", "Island Golf", "18 holes, 4 under par", {{1719500000, "Coral Bay course"}}},
    };
    // Counts games, not backups, so all backups of one game get the same icon colours and
    // different games get different ones.
    int seed = 0;
    for (const cSave& save : list) {
        for (const cSet& set : save.sets) {
            // The directory name appears twice, around the time: ULUS10041/1715000000/ULUS10041
            // holds the first backup of Star Racer GT. The inner folder is the save itself, with
            // its PARAM.SFO, data and icon.
            const fs::path folder = saves / save.directory / std::to_string(set.time) / save.directory;
            WriteText(folder / "PARAM.SFO",
                      sfo::SaveSfo(save.title, save.directory, set.detail, save.saveTitle));
            WriteText(folder / "DATA.BIN", "save data " + std::to_string(set.time));
            WriteSaveIcon(folder / "ICON0.PNG", QString::fromUtf8(save.title), seed);
        }
        ++seed;
    }
}

// Fills three sources of bookmarks, the Favorites folder, Firefox and Chromium, and chooses one or
// more entries from each. Subfolders of Favorites come from the relative path, since WriteText
// makes the parents.
void WriteFavorites(const fs::path& home) {
    auto link = [&](const std::string& relative, const std::string& url) {
        WriteText(home / "Favorites" / relative, "[InternetShortcut]\r\nURL=" + url + "\r\n");
    };
    link("News/World News.url", "http://news.example.com/");
    link("News/Weather.url", "http://weather.example.com/");
    link("News/Sports.url", "http://sports.example.com/");
    link("Travel/Trains.url", "http://trains.example.com/");
    link("Travel/Maps.url", "http://maps.example.com/");
    link("Recipes/Breakfast/Pancakes.url", "http://food.example.com/pancakes");
    link("Recipes/Soups.url", "http://food.example.com/soups");
    link("Search.url", "http://search.example.com/");
    link("Home Page.url", "http://www.example.com/");
    // Four choices in slots 0 to 3: a Favorites folder, a single link without its .url ending, a
    // folder inside the Firefox toolbar, and the whole Chromium toolbar. They have to match the
    // names written in this function.
    core::settings::kBookmark.Set(0, u"News");
    core::settings::kBookmark.Set(1, u"Search");
    core::settings::kBookmark.Set(2, u"firefox/toolbar/Work");
    core::settings::kBookmark.Set(3, u"chromium/toolbar");

    // Firefox's default profile and Chromium's Bookmarks file, as those browsers leave them.
    const fs::path firefox = home / ".mozilla/firefox";
    // Path is relative to the folder of this file, as IsRelative=1 says, and must name the
    // demo.default folder made next.
    WriteText(firefox / "profiles.ini",
              "[Profile0]\nName=default-release\nIsRelative=1\nPath=demo.default\nDefault=1\n");
    fs::create_directories(firefox / "demo.default");
    {
        // The block limits the fixture's life: it is gone, and done with the database file, before
        // the core starts to read bookmarks.
        testsupport::PlacesFixture places(firefox / "demo.default/places.sqlite", false);
        using F = testsupport::PlacesFixture;
        places.Bookmark(F::kToolbar, "Getting Started", "https://www.example.org/start");
        const int64_t work = places.Folder(F::kToolbar, "Work");
        places.Bookmark(work, "Calendar", "https://calendar.example.com/");
        places.Bookmark(work, "Wiki", "https://wiki.example.com/");
        places.Bookmark(work, "Tickets", "https://tickets.example.com/");
        const int64_t games = places.Folder(F::kMenu, "Games");
        places.Bookmark(games, "High Scores", "https://scores.example.com/");
        places.Bookmark(games, "Walkthroughs", "https://guides.example.com/");
    }
    // The bar holds two links and a folder with a third; the other two roots are there but empty.
    WriteText(home / ".config/chromium/Default/Bookmarks", R"json({"version": 1, "roots": {
        "bookmark_bar": {"type": "folder", "name": "Bookmarks bar", "children": [
          {"type": "url", "name": "Mail", "url": "https://mail.example.com/"},
          {"type": "url", "name": "Video", "url": "https://video.example.com/"},
          {"type": "folder", "name": "Shopping", "children": [
            {"type": "url", "name": "Books", "url": "https://books.example.com/"}]}]},
        "other": {"type": "folder", "name": "Other bookmarks", "children": []},
        "synced": {"type": "folder", "name": "Mobile bookmarks", "children": []}}})json");
}

// --- The windows -----------------------------------------------------------------------------

Window ShowPage(Window main, unsigned command) {
    // Pressing the toolbar button switches the page as a user would, and the dialog is then asked
    // which page is current. The result is the window in which callers look for the page's buttons
    // and lists. If the page does not become visible within WaitFor's five seconds it is returned
    // all the same.
    cToolBar(main, IDC_TOOLBAR).Press(command);
    cCorvaneDialog* dialog = cCorvaneDialog::Instance();
    Window page = dialog ? dialog->CurrentPage() : 0;
    // The Music page shows itself once its loader has listed the playlists.
    WaitFor([&] { return WidgetOf(page) && WidgetOf(page)->isVisible(); });
    return page;
}

}  // namespace

// A dark theme as desktops make it: light text on dark grey, a lighter grey for secondary text.
QPalette DarkPalette() {
    QPalette p;
    const QColor window(0x2d, 0x2d, 0x30), base(0x1e, 0x1e, 0x1e), text(0xee, 0xee, 0xee);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xa0));
    p.setColor(QPalette::Highlight, QColor(0x3d, 0x7a, 0xd6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    // setColor without a group sets a role for all groups, the disabled one included. These three
    // must therefore follow the lines above, or the plain text colour would overwrite the grey.
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x80, 0x80, 0x80));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    return p;
}

// Exit codes: 2 for a wrong command line, 1 when the setup fails or any picture could not be made,
// 0 when all are written.
int main(int argc, char** argv) {
    bool dark = false;
    double fontPoints = 0;
    const char* folder = nullptr;
    // Exactly one folder is accepted. A second folder, an unknown option or --font-points as the
    // last word ends in the final branch, which clears folder and pushes i to the end, so the
    // usage text follows. A font size that is not a number is read as 0 and leaves the font as it
    // is.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--dark")
            dark = true;
        else if (arg == "--font-points" && i + 1 < argc)
            fontPoints = std::atof(argv[++i]);
        else if (!folder && arg.rfind("--", 0) != 0)
            folder = argv[i];
        else
            folder = nullptr, i = argc;
    }
    if (!folder) {
        std::fprintf(stderr, "usage: corvane-screenshots [--dark] [--font-points N] OUTPUT_FOLDER\n");
        return 2;
    }
    // Overrides a platform already set in the environment, so no window appears on the user's
    // desktop. Qt reads it when the QApplication is made, so it must be set before that.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/corvane-screenshots-XXXXXX";
    if (!mkdtemp(pattern)) return 1;
    fs::path world = pattern;
    fs::path stick = world / "stick";
    fs::path home = world / "home";
    fs::create_directories(home / ".config");
    fs::create_directories(stick / "PSP/SAVEDATA");
    fs::create_directories(stick / ".corvane");
    // From here on, lookups through HOME and the XDG variables lead into the temporary world. This
    // must come before the objects below are made and before the demo data is written, or the
    // user's own folders and settings could be read and changed.
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    // The music players' libraries are looked for here: never the user's own.
    setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);

    // Made in the world, in the tray app's order (app/Main.cpp).
    cProcessObjects objects;
    // Declared after objects and before lifetime, so at the end of main the core's holder goes
    // first, then the application, then the process objects.
    QApplication app(argc, argv);
    // Dialogs are opened and closed one after another here; closing the last visible one must not
    // ask the application to quit midway.
    QApplication::setQuitOnLastWindowClosed(false);
    // Palette and font are set before any window is made, so all of them are built and laid out
    // with the final look.
    if (dark) QApplication::setPalette(DarkPalette());
    if (fontPoints > 0) {
        QFont font = QApplication::font();
        font.setPointSizeF(fontPoints);
        QApplication::setFont(font);
    }
    // Made absolute so that the printed paths are complete whatever folder the tool was started
    // from. mkpath also creates missing parents and accepts a folder that is already there.
    g_output = QDir(QString::fromLocal8Bit(folder)).absolutePath();
    QDir().mkpath(g_output);

    // This version's settings, as a new install has them (not an earlier version's to bring up).
    core::settings::kSettingsVersion.Set(1);
    // Registers the stick folder, which has no MEMSTICK.IND yet; the first picture depends on
    // that.
    core::settings::kExtraStick.Set(0, platform::FromUtf8(stick.string()));
    core::settings::kFirstSync.Set(false);
    core::settings::kCheckForUpdates.Set(false);
    // Counted in whole days since 1970: a time of 1700000000 seconds gives day 19675. The stored
    // day is therefore today.
    core::settings::kLastUpdateCheck.Set(static_cast<int32_t>(time(nullptr) / 86400));
    cTrayIcon::SetAvailableOverride(1);

    // All demo data and choices are in place before the core is initialised below, so what it
    // reads at its start is already complete.
    WriteLibrary(home);
    WritePhotos();
    WriteMovies();
    WriteSaves();
    WriteFavorites(home);

    core::cLifetime<cCorvCore> lifetime;
    cCorvCore* core = lifetime.Get();
    // Each picture that fails adds one, as !Save is 1 for false. The run goes on regardless and
    // the sum decides the exit code.
    int failures = 0;
    if (!core->Init({"nowindow"})) return 1;
    Window main = core->ShowMainWindow(true);
    failures += !Save(main, "main-not-connected.png");

    // The marker file turns the folder into a stick, and the device message makes the core look
    // again, as it would when a real one is plugged in.
    std::ofstream(stick / "MEMSTICK.IND").put('\n');
    Send(core->CoreWindow(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL);
    // Three days back, 259200 seconds, so the window has an earlier sync to show.
    core->SetLastSync(static_cast<int64_t>(time(nullptr)) - 3 * 86400);
    failures += !Save(main, "main-connected.png");

    // A PSP in USB mode, named as such, with the eject offered in the window and the tray (a
    // folder stick is no PSP, so the core's own answer is stood in for).
    {
        // Only the texts and the eject switches are changed in this block; the stick the core
        // knows is still the folder.
        core::cTextBuffer kind(64), line(128);
        kind.LoadString(IDS_STICK_KIND_PSP);
        line.FormatString(IDS_STICK_SPACE_FMT, kind.TextOrEmpty(), u"1.73 GB");
        core->SetStatus(line.TextOrEmpty(), nullptr);
        Send(main, UM_ENABLE_EJECT, 0, 1);
        core->Tray().EnableItem(ID_TRAY_EJECT, true);
        failures += !Save(main, "main-psp-connected.png");
        failures += !SaveMenu(core->Tray().Menu(), "tray-menu.png");
        // Ejected: the window shows the stick as gone and says it may be unplugged.
        core::cTextBuffer ejected(256);
        ejected.FormatString(IDS_EJECTED_FMT, u"/media/me/PSP");
        core->SetStatusIds(IDS_NO_PSP_CONNECTED, 0);
        core->SetStatus(nullptr, ejected.TextOrEmpty());
        Send(main, UM_ENABLE_EJECT, 0, 0);
        failures += !Save(main, "main-ejected.png");
        core->Tray().EnableItem(ID_TRAY_EJECT, false);
        core->ShowFreeSpace();
        core->SetLastSync(static_cast<int64_t>(time(nullptr)) - 3 * 86400);
    }

    // A sync as the sync thread shows it, without copying anything.
    core->SyncStarted();
    core->SetStatusIds(IDS_SYNCING_MUSIC, 0);
    cSyncManager::Instance()->SetStatus(nullptr, u"Artist - A Song.mp3");
    // 420 of 1024 puts the bar at about 41 percent. The calls are made straight from here, on the
    // window's thread, and no sync is running behind them.
    core->SetProgressRange(1024);
    core->SetProgressPos(420);
    failures += !Save(main, "main-syncing.png");
    // Ends the state begun by SyncStarted before the pages are opened, so they are not drawn as
    // during a sync.
    core->SyncFinished();
    core->ShowFreeSpace();

    // The pages, each with the dialogs it opens.
    Window page = ShowPage(main, IDC_PAGE_MUSIC);
    failures += !Save(main, "page-music.png");
    // Click() opens the dialog and returns after it has closed, which is the blocking call
    // SaveModal expects. The other option dialogs are taken in the same way.
    failures += !SaveModal("music-options.png", InstanceWindow<cMusicOptions>,
                           [&] { cButton(page, IDC_MUSIC_OPTIONS).Click(); });

    page = ShowPage(main, IDC_PAGE_PHOTOS);
    cListView photos(page, IDC_PHOTOS_LIST);
    // The count is checked because the rows come from the list as loaded; a shorter list gives a
    // picture with fewer rows clicked instead of a click on a missing one.
    for (int row : {0, 2})
        if (row < photos.Count()) photos.ClickRow(row, true);
    failures += !Save(main, "page-photos.png");

    // Filled just before the Movies page is opened, so that the page has all three states to list.
    // If it fails, that counts as a failure, but the page is still drawn.
    if (!FillQueue(world)) {
        std::printf("the conversion queue did not fill\n");
        ++failures;
    }
    page = ShowPage(main, IDC_PAGE_MOVIES);
    failures += !Save(main, "page-movies.png");
    // The same list scrolled down to the queue: converting, waiting and failed.
    if (auto* view = qobject_cast<QAbstractItemView*>(cListView(page, IDC_MOVIES_LIST).Widget()))
        view->scrollToBottom();
    failures += !Save(main, "page-movies-queue.png");
    failures += !SaveModal("movie-options.png", InstanceWindow<cMovieOptions>,
                           [&] { cButton(page, IDC_MOVIES_OPTIONS).Click(); });
    // Called after the last picture that needs the queue, so the sleeping script is stopped well
    // before its folder is deleted.
    EmptyQueue();

    ShowPage(main, IDC_PAGE_BOOKMARKS);
    failures += !Save(main, "page-bookmarks.png");

    page = ShowPage(main, IDC_PAGE_BACKUP);
    failures += !Save(main, "page-backup.png");
    failures += !SaveModal("backup-options.png", InstanceWindow<cBackupOptions>,
                           [&] { cButton(page, IDC_BACKUP_OPTIONS).Click(); });
    // The row is found by its directory name in column 3, so the order of the list does not
    // matter. ULUS10041 is the game with three backups, which gives the Restore dialog a list
    // worth showing.
    cListView saves(page, IDC_BACKUP_LIST);
    for (int row = 0; row < saves.Count(); ++row)
        if (saves.GetSubItem(row, 3) == u"ULUS10041") saves.ClickRow(row);
    // The last argument runs once the dialog is visible and before the picture is taken: it picks
    // the second row of the backups, so the dialog is drawn with a selection.
    failures += !SaveModal(
        "restore.png", InstanceWindow<cRestoreDialog>, [&] { cButton(page, IDC_BACKUP_RESTORE).Click(); },
        [](Window restore) { cListView(restore, IDC_RESTORE_LIST).ClickRow(1); });

    ShowPage(main, IDC_PAGE_ADVANCED);
    failures += !Save(main, "page-advanced.png");
    ShowPage(main, IDC_PAGE_STATUS);

    // A modeless window has no loop of its own, so Save can take it directly without SaveModal,
    // and it has to be destroyed by hand afterwards.
    Window about = cAboutCorvane::CreateModeless(core->CoreWindow(), IDD_ABOUT, 0);
    failures += !Save(about, "about.png");
    DestroyWindow(about);

    failures += !SaveModal("message-box.png", InstanceWindow<cMessageBoxDialog>,
                           [&] { core->ShowMessage(IDS_FIRST_SYNC_TITLE, IDS_FIRST_SYNC_TEXT, false); });

    // The first sync's warning with what it would delete, and the files behind its button.
    core::cTextBuffer question(1024), folders(256), deletes(512);
    question.LoadString(IDS_FIRST_SYNC_TEXT);
    folders.FormatString(IDS_LIST_AND_FMT, std::u16string(u"PSP/MUSIC, PSP/PHOTO"),
                         std::u16string(u"MP_ROOT"));
    // Sample figures, not counted from the file list below: 312 files and 1503238554 bytes, which
    // is 1.4 times 1024 cubed.
    deletes.FormatString(IDS_FIRST_SYNC_DELETES_FMT, 312, core::FormatSize(int64_t{1503238554}),
                         std::u16string(folders.View()));
    const std::u16string warning = std::u16string(question.View()) + u"\n\n" + std::u16string(deletes.View());
    // The sizes rise by 731000 bytes with each entry, taken from how many are already in the list:
    // 4200000, 4931000 and so on up to 8586000 for the seventh.
    std::vector<syncing::cListedFile> deleted;
    for (const char16_t* name :
         {u"PSP/MUSIC/Old Mix/01 Intro.mp3", u"PSP/MUSIC/Old Mix/02 Rain on the Roof.mp3",
          u"PSP/MUSIC/Podcasts/Episode 12.mp3", u"PSP/PHOTO/Summer/IMG_0412.JPG",
          u"PSP/PHOTO/Summer/IMG_0413.JPG", u"MP_ROOT/100MNV01/M4V00007.MP4",
          u"MP_ROOT/100MNV01/M4V00007.THM"})
        deleted.push_back({name, int64_t{4200000} + static_cast<int64_t>(deleted.size()) * 731000});
    // Shared by the next two pictures: one of the box itself, one of the file list that its button
    // opens.
    auto askFirstSync = [&] {
        core->ShowMessageWithFiles(IDS_FIRST_SYNC_TITLE, warning.c_str(), deleted, false);
    };
    failures += !SaveModal("first-sync-warning.png", InstanceWindow<cMessageBoxDialog>, askFirstSync);
    // SaveModal looks for the file list here, not for the box, so its timer passes over the box
    // when that appears. The loops nest: askFirstSync runs the box, the click inside it runs the
    // list, and SaveModal's timer, still ticking in the innermost loop, writes and closes the
    // list. Then Click() returns, the box is closed and askFirstSync returns.
    failures += !SaveModal("first-sync-files.png", InstanceWindow<cFileListDialog>, [&] {
        // The button opens the list over the box; once the list is written and closed, so is the box.
        QTimer::singleShot(50, [] {
            if (cMessageBoxDialog* box = cMessageBoxDialog::Instance()) {
                box->Button(IDC_MESSAGE_SHOW_FILES).Click();
                Send(box->GetWindow(), WM_CLOSE);
            }
        });
        askFirstSync();
    });

    // What a sync that finished with errors lists: a full stick, a file that changed.
    cSyncManager* sync = cSyncManager::Instance();
    core::cTextBuffer changed(256);
    // A failure can be given as a finished text, as here, or as an error number, as ENOSPC for a
    // full device below.
    sync->AddFailure(u"/home/me/Documents/Corvane/Dropboxes/Music/Live at the Hall.mp3",
                     changed.LoadString(IDS_SOURCE_CHANGED_WHILE_COPIED));
    // The letters run from B (A plus 1) to N (A plus 13). With the changed file above, the list
    // has fourteen entries.
    for (int i = 1; i <= 13; ++i)
        sync->AddFailure(u"/home/me/Music/Songs/Track " + std::u16string(1, char16_t(u'A' + i)) + u".mp3",
                         ENOSPC);
    failures +=
        !SaveModal("sync-failures.png", InstanceWindow<cMessageBoxDialog>, [&] { core->ShowSyncFailures(); });
    // Takes the invented failures out of the shared sync manager before the core shuts down.
    sync->ClearFailures();

    // The core is shut down before its world is deleted, so it does not lose its folders while
    // still at work.
    core->Shutdown();
    std::error_code ec;
    // The error code form does not throw: a temporary folder that cannot be fully removed does not
    // turn finished pictures into a failed run.
    fs::remove_all(world, ec);
    return failures ? 1 : 0;
}
