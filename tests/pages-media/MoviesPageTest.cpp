#include <chrono>
#include <cstdlib>

#include "core/String.h"
#include "media/MovieConvert.h"
#include "media/Movies.h"
#include "platform/Process.h"
#include "resources/dialogs/MoviesIds.h"
#include "tests/pages-media/PageFixture.h"
#include "tests/support/FaultyFiles.h"
#include "ui/MovieOptions.h"
#include "ui/MoviesDialog.h"

using namespace pagetest;
using namespace ui;
using namespace std::chrono_literals;
using namespace syncing;
using namespace media;

namespace {

constexpr int kInBox = 8, kOutsideBox = 120;  // x in the list's client area

class MoviesPageTest : public PageFixture {
protected:
    fs::path Library() const { return core::NativePath(MovieLibraryFolder()); }

    // A converted movie as the conversion files it; without a thumbnail picture when thm is empty.
    void AddConverted(const std::string& output, const std::string& title, size_t mp4Bytes, bool thm = true) {
        // The title is a folder between the output name and the files, as in M4V00001/zoo
        // trip/M4V00001.MP4, so it is limited to what a folder may be called.
        fs::path folder = Library() / output / title;
        testsupport::TestWorld::WriteFile(folder / (output + ".MP4"), std::string(mp4Bytes, 'm'));
        if (thm)
            WriteImage(folder / (output + ".THM"), 160, 120, "JPG", Qt::darkCyan);
        else
            testsupport::TestWorld::WriteFile(folder / (output + ".THM"), "not a jpeg");
    }

    // Stores the selection through SaveChosenMovies, as Chosen reads it through LoadChosenMovies,
    // so the tests do not depend on the stored form.
    static void Choose(std::initializer_list<const char16_t*> names) {
        core::cLinkList list(true);
        for (const char16_t* name : names) {
            auto* text = new core::cString();
            text->Set(name);
            list.Add(text);
        }
        SaveChosenMovies(list);
    }
    static std::vector<std::string> Chosen() {
        core::cLinkList list(true);
        LoadChosenMovies(list);
        std::vector<std::string> names;
        for (auto* name : core::Each<core::cString>(list))
            names.push_back(Utf8(std::u16string(name->View())));
        return names;
    }

    static Window Open() { return cMoviesDialog::CreateModeless(0, IDD_MOVIES, 0); }
    static cListView List(Window page) { return cListView(page, IDC_MOVIES_LIST); }
    // Looks the row up afresh on each call, since rows shift whenever the list is rebuilt. Gives
    // the first match, or -1 when no tile has the title.
    static int Find(Window page, const std::string& title) {
        for (int row = 0; row < List(page).Count(); ++row)
            if (Utf8(List(page).GetSubItem(row, 0)) == title) return row;
        return -1;
    }
};

TEST_F(MoviesPageTest, ConvertedMoviesAreSortedTilesTickedFromTheSelection) {
    // 3 * 1048576 / 2 is 1572864 bytes, shown as 1.5MB below.
    AddConverted("M4V00001", "zoo trip", 3 * 1048576 / 2);
    AddConverted("M4V00002", "Birthday", 1048576);
    AddConverted("M4V00003", "no picture", 10, false);
    fs::create_directories(Library() / "M4V00004");  // no title folder: not listed
    Choose({u"M4V00002", u"M4V00009"});

    Window page = Open();
    ASSERT_NE(page, 0u);
    cListView list = List(page);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(Utf8(list.GetSubItem(0, 0)), "Birthday");
    EXPECT_EQ(Utf8(list.GetSubItem(0, 1)), "Size: 1.0MB");
    EXPECT_EQ(Utf8(list.GetSubItem(0, 2)), "Location: M4V00002");
    // A finished movie has 0 in column 3; queued ones carry a number that tells them apart.
    EXPECT_EQ(Utf8(list.GetSubItem(0, 3)), "0");
    EXPECT_EQ(Utf8(list.GetSubItem(1, 0)), "no picture");
    EXPECT_EQ(Utf8(list.GetSubItem(2, 0)), "zoo trip");
    EXPECT_EQ(Utf8(list.GetSubItem(2, 1)), "Size: 1.5MB");
    EXPECT_NE(LogText().find("Failed to load jpeg: "), std::string::npos);  // listed all the same

    // Images: a pair per movie from 8 on, the ticked one second.
    EXPECT_EQ(list.GetStateImage(0), 2);
    // State image 2 is a ticked box and 1 an empty one.
    EXPECT_EQ(list.GetStateImage(2), 1);
    EXPECT_GE(list.GetImage(0), cMoviesDialog::kImageFirstMovie);
    // The pairs start at the even index 8, so an odd image is the ticked one of its pair: 8 and 9
    // for the first movie, 10 and 11 for the next.
    EXPECT_EQ(list.GetImage(0) % 2, 1);
    EXPECT_EQ(list.GetImage(2) % 2, 0);

    // Only a click inside the check box of the tile flips it.
    Notify(page, IDC_MOVIES_LIST, NM_CLICK, 2, kOutsideBox);
    EXPECT_EQ(list.GetStateImage(2), 1);
    EXPECT_TRUE(cButton(page, IDC_MOVIES_PLAY).IsEnabled());
    Notify(page, IDC_MOVIES_LIST, NM_CLICK, 2, kInBox);
    EXPECT_EQ(list.GetStateImage(2), 2);
    // Birthday was ticked from the selection, so this click clears it, and the image goes back to
    // the even one of the pair.
    Notify(page, IDC_MOVIES_LIST, NM_CLICK, 0, kInBox);
    EXPECT_EQ(list.GetStateImage(0), 1);
    EXPECT_EQ(list.GetImage(0) % 2, 0);
    // Row -1 stands for a click beside the tiles, which takes the selection away.
    Notify(page, IDC_MOVIES_LIST, NM_CLICK, -1, kInBox);
    EXPECT_FALSE(cButton(page, IDC_MOVIES_PLAY).IsEnabled());

    // Playing opens the converted file with the desktop's player.
    Notify(page, IDC_MOVIES_LIST, NM_DBLCLK, 2, kOutsideBox);
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(fs::path(Utf8(m_opened[0])), Library() / "M4V00001" / "zoo trip" / "M4V00001.MP4");

    // Destroying the page stores the ticks: Birthday was cleared and zoo trip ticked, which leaves
    // M4V00001.
    DestroyWindow(page);
    EXPECT_EQ(Chosen(), (std::vector<std::string>{"M4V00001"}));  // the unknown entry is dropped
}

TEST_F(MoviesPageTest, RemovingAConvertedMovieAsksFirst) {
    AddConverted("M4V00001", "Keep", 10);
    AddConverted("M4V00002", "Remove", 10);
    Window page = Open();
    bool asked = false;
    for (bool yes : {false, true}) {
        // Needed in each round, since the button is disabled again after either answer.
        List(page).ClickRow(1);
        AnswerNextQuestion(yes, &asked);
        cButton(page, IDC_MOVIES_REMOVE).Click();
        EXPECT_TRUE(asked);
        EXPECT_EQ(fs::exists(Library() / "M4V00002"), !yes);
        EXPECT_EQ(List(page).Count(), yes ? 1 : 2);
        EXPECT_FALSE(cButton(page, IDC_MOVIES_REMOVE).IsEnabled());
    }
    EXPECT_EQ(Utf8(List(page).GetSubItem(0, 0)), "Keep");
    DestroyWindow(page);
}

// The list is rebuilt while the question is open (a conversion ended and a new tile sorts
// before the chosen one): the answer removes the movie that was asked about, found by its name.
TEST_F(MoviesPageTest, RemovalFollowsTheMovieWhenTheListIsRebuiltUnderTheQuestion) {
    AddConverted("M4V00001", "Keep", 10);
    AddConverted("M4V00002", "Remove", 10);
    Window page = Open();
    List(page).ClickRow(Find(page, "Remove"));
    // Runs while the question is open. The rows go from Keep 0, Remove 1 to Arrived 0, Keep 1,
    // Remove 2, so a remembered index of 1 would delete Keep.
    testsupport::Soon([&] {
        AddConverted("M4V00003", "Arrived", 10);
        cMoviesDialog::Instance()->FillList();
        ui::Send(cMessageBoxDialog::Instance()->GetWindow(), WM_COMMAND, MakeWParam(IDOK, BN_CLICKED));
    });
    cButton(page, IDC_MOVIES_REMOVE).Click();
    EXPECT_FALSE(fs::exists(Library() / "M4V00002"));
    EXPECT_EQ(Find(page, "Remove"), -1);
    EXPECT_NE(Find(page, "Arrived"), -1);
    EXPECT_NE(Find(page, "Keep"), -1);
    DestroyWindow(page);
}

// A movie that could not be removed keeps its tile, and the user is told.
TEST_F(MoviesPageTest, FailedRemovalKeepsTheTileAndSaysSo) {
    AddConverted("M4V00001", "Stuck", 10);
    Window page = Open();
    List(page).ClickRow(0);
    std::u16string title;
    testsupport::FaultyFiles faults;
    // Made read-only after the movie is written and the page open, so the removal is what fails.
    faults.ReadOnly(Library().string());
    faults.Install();
    testsupport::Soon([&] {
        ui::Send(cMessageBoxDialog::Instance()->GetWindow(), WM_COMMAND, MakeWParam(IDOK, BN_CLICKED));
        testsupport::Soon([&] {
            if (cMessageBoxDialog* box = cMessageBoxDialog::Instance()) {
                title = box->Static(IDC_MESSAGE_TITLE).GetText();
                box->Button(IDOK).Click();
            }
        });
    });
    cButton(page, IDC_MOVIES_REMOVE).Click();
    faults.Uninstall();
    EXPECT_EQ(title, u"Could Not Remove");
    EXPECT_EQ(List(page).Count(), 1);
    EXPECT_TRUE(fs::exists(Library() / "M4V00001" / "Stuck" / "M4V00001.MP4"));
    DestroyWindow(page);
}

// The program quits (the page goes) while "Remove movie?" is open: nothing is removed, the
// ticks are stored, and the page's object outlives its own question.
TEST_F(MoviesPageTest, PageDestroyedUnderItsQuestionRemovesNothing) {
    AddConverted("M4V00001", "Movie", 10);
    Choose({u"M4V00001"});
    Window page = Open();
    List(page).ClickRow(0);
    // The button click below waits in the question, and this runs there, so the page goes while
    // its own handler is still on the stack.
    testsupport::Soon([&] { DestroyWindow(page); });
    cButton(page, IDC_MOVIES_REMOVE).Click();
    EXPECT_FALSE(IsWindow(page));
    EXPECT_EQ(cMoviesDialog::Instance(), nullptr);
    EXPECT_TRUE(fs::exists(Library() / "M4V00001" / "Movie" / "M4V00001.MP4"));
    EXPECT_EQ(Chosen(), (std::vector<std::string>{"M4V00001"}));
    // The same for the options dialog.
    page = Open();
    testsupport::Soon([&] { DestroyWindow(page); });
    cButton(page, IDC_MOVIES_OPTIONS).Click();
    EXPECT_FALSE(IsWindow(page));
    EXPECT_EQ(cMovieOptions::Instance(), nullptr);
}

// The whole way through the queue: added by dropping, converted one after another, shown
// converting, failed or finished, and rebuilt into a tile when done.
TEST_F(MoviesPageTest, QueuedMoviesFollowTheirConversion) {
    AddConverted("M4V00001", "Alpha", 10);
    fs::path go = m_world.Root() / "GO";
    fs::path thumb = m_world.Root() / "thumb.jpg";
    WriteImage(thumb, 80, 60, "JPG", Qt::yellow);
    fs::path script = m_world.Root() / "convert.sh";
    // The script gets the movie as $2, the output as $3 and the thumbnail as $4. A name with
    // "fail" in it ends with status 1 at once; others wait for the GO file, so the test decides
    // when a conversion can finish, then write a short output and copy the picture.
    testsupport::TestWorld::WriteFile(
        script, "#!/bin/sh\ncase \"$2\" in *fail*) exit 1;; esac\nwhile [ ! -f '" + go.string() +
                    "' ]; do sleep 0.02; done\necho m > \"$3\"\ncp '" + thumb.string() + "' \"$4\"\n");
    fs::permissions(script, fs::perms::owner_all);
    cMovieConvert* queue = cMovieConvert::Instance();
    queue->SetScriptPath(script.string());

    fs::path in = m_world.Root() / "in";
    for (const char* name : {"film.MP4", "film.mkv", "broken-fail.avi", "clip.avi"})
        testsupport::TestWorld::WriteFile(in / name, std::string(2 * 1048576, 'v'));
    fs::create_directories(in / "folder.avi");

    Window page = Open();
    cListView list = List(page);
    cDropFiles drop;
    // Of the five paths the mkv and the folder are refused and film.MP4 counts twice, so three
    // rows join Alpha.
    for (const char* name : {"film.MP4", "film.mkv", "folder.avi", "film.MP4", "broken-fail.avi"})
        drop.paths.push_back(Utf16((in / name).string()));
    Send(page, WM_DROPFILES, reinterpret_cast<WParam>(&drop));
    ASSERT_EQ(list.Count(), 4);  // Alpha, film twice, broken-fail
    EXPECT_NE(LogText().find("Invalid movie file format \"mkv\""), std::string::npos);
    EXPECT_EQ(Utf8(list.GetSubItem(1, 1)), "Size: 2.0MB");
    EXPECT_EQ(Utf8(list.GetSubItem(1, 2)), "Location: " + (in / "film.MP4").string());
    EXPECT_NE(list.GetSubItem(1, 3), list.GetSubItem(2, 3));  // the same file twice, two items

    // The first runs and its sign turns every 250 ms; the others wait.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return list.GetImage(1) >= cMoviesDialog::kImageConverting; }));
    EXPECT_EQ(Utf8(list.GetSubItem(1, 1)), "Conversion in progress...");
    EXPECT_EQ(list.GetImage(2), cMoviesDialog::kImageQueued);
    const int frame = list.GetImage(1);
    EXPECT_TRUE(testsupport::PumpUntil([&] { return list.GetImage(1) != frame; }, 2000));
    Notify(page, IDC_MOVIES_LIST, NM_CLICK, 1, kInBox);
    EXPECT_EQ(list.GetStateImage(1), 1);  // queue rows have no check box

    // A waiting movie goes without a question; the running one only after one.
    bool asked = false;
    list.ClickRow(2);
    // An answer stands ready although no question is expected: asked staying false proves that
    // none came, and the short pump gives a late one time to show.
    AnswerNextQuestion(true, &asked);
    cButton(page, IDC_MOVIES_REMOVE).Click();
    testsupport::Pump(20);
    EXPECT_FALSE(asked);
    ASSERT_EQ(list.Count(), 3);
    // What still waits is broken-fail; the running film is not counted in Queued.
    EXPECT_EQ(queue->Queued().size(), 1u);
    for (bool yes : {false, true}) {
        list.ClickRow(1);
        AnswerNextQuestion(yes, &asked);
        list.PressKey(Qt::Key_Delete);
        EXPECT_TRUE(asked);
        EXPECT_EQ(list.Count(), yes ? 2 : 3);
    }

    // The next one fails and says so; a failed movie goes without a question.
    ASSERT_TRUE(testsupport::PumpUntil([&] {
        // With the running film removed broken-fail gets its turn, and its script exits without
        // waiting for GO. The row is looked up on each pass, as the list may change in between.
        int row = Find(page, "broken-fail");
        return row >= 0 && list.GetImage(row) == cMoviesDialog::kImageFailed;
    }));
    EXPECT_EQ(queue->Failed().size(), 1u);
    list.ClickRow(Find(page, "broken-fail"));
    cButton(page, IDC_MOVIES_REMOVE).Click();
    EXPECT_EQ(queue->Failed().size(), 0u);
    EXPECT_EQ(list.Count(), 1);

    // A tick made before the list is rebuilt survives the rebuild.
    Notify(page, IDC_MOVIES_LIST, NM_CLICK, 0, kInBox);
    // The clip waits for GO, so the tick on Alpha is in place before the rebuild that its end sets
    // off.
    ASSERT_TRUE(cMoviesDialog::Instance()->OfferToQueue(Utf16((in / "clip.avi").string())));
    testsupport::TestWorld::WriteFile(go, "");
    // The clip's queue row makes the count 2 already, so the 0 in column 3 is what tells that it
    // has become a finished tile.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return list.Count() == 2 && list.GetSubItem(1, 3) == u"0"; }));
    EXPECT_EQ(Utf8(list.GetSubItem(0, 0)), "Alpha");
    EXPECT_EQ(Utf8(list.GetSubItem(1, 0)), "clip");
    EXPECT_EQ(list.GetStateImage(0), 2);
    EXPECT_EQ(list.GetImage(0), cMoviesDialog::kImageFirstMovie + 1);  // the images were rebuilt
    EXPECT_TRUE(queue->WaitIdle(5s));
    DestroyWindow(page);
    EXPECT_EQ(Chosen(), (std::vector<std::string>{"M4V00001"}));
}

TEST_F(MoviesPageTest, SyncStartStoresTheTicks) {
    AddConverted("M4V00001", "Alpha", 10);
    Window page = Open();
    Notify(page, IDC_MOVIES_LIST, NM_CLICK, 0, kInBox);
    // A starting sync needs the ticks stored while the page is still open, so they are checked
    // before it is destroyed.
    Send(page, UM_SYNC_STATE, 0, 1);
    EXPECT_EQ(Chosen(), (std::vector<std::string>{"M4V00001"}));
    EXPECT_FALSE(cButton(page, IDC_MOVIES_SYNC).IsEnabled());
    Send(page, UM_SYNC_STATE, 0, 0);
    cButton(page, IDC_MOVIES_SYNC).Click();
    EXPECT_FALSE(core::cConfig::Instance()->GetBool(u"SyncMovies", core::kSectionProfile, true));
    DestroyWindow(page);
}

TEST_F(MoviesPageTest, OptionsStoreTheirSettingsAndShowTheEstimate) {
    EXPECT_NEAR(cMovieOptions::EstimateMbPerHour(2, 2), 160.8, 0.05);
    EXPECT_NEAR(cMovieOptions::EstimateMbPerHour(9, -1), 160.8, 0.05);  // out of range counts as 2

    core::cConfig* config = core::cConfig::Instance();
    // Firmware 2.xx, where the size is the user's choice.
    config->SetInt(u"FirmwareVersion", core::kSectionCorvane, 1);
    struct Step {
        int video, audio;
        const char* shown;
    } steps[] = {{4, 4, "Approximately 385.0 MB/hour"}, {0, 0, "Approximately 77.3 MB/hour"}};
    std::vector<std::string> shown;
    int resolutionCount = 0;
    testsupport::Soon([&] {
        cMovieOptions* options = cMovieOptions::Instance();
        ASSERT_NE(options, nullptr);
        Window w = options->GetWindow();
        shown.push_back(Utf8(cStatic(w, IDC_MOVIE_ESTIMATE).GetText()));
        resolutionCount = cCombo(w, IDC_MOVIE_RESOLUTION).Count();
        EXPECT_EQ(cCombo(w, IDC_MOVIE_RESOLUTION).GetSelection(), 0);
        cCombo(w, IDC_MOVIE_RESOLUTION).Pick(1);
        for (const Step& s : steps) {
            cTrackbar(w, IDC_MOVIE_VIDEO_QUALITY).Release(s.video);
            cTrackbar(w, IDC_MOVIE_AUDIO_QUALITY).Release(s.audio);
            shown.push_back(Utf8(cStatic(w, IDC_MOVIE_ESTIMATE).GetText()));
        }
        cTrackbar(w, IDC_MOVIE_VIDEO_QUALITY).SetPos(3);  // moved, not released: not stored
        cButton(w, IDCANCEL).Click();
    });
    Window page = Open();
    cButton(page, IDC_MOVIES_OPTIONS).Click();
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Approximately 160.8 MB/hour", steps[0].shown, steps[1].shown}));
    EXPECT_EQ(resolutionCount, 2);
    EXPECT_EQ(config->GetInt(u"VideoResolution", core::kSectionProfile, -1), 1);
    EXPECT_EQ(config->GetInt(u"VideoQuality", core::kSectionProfile, -1), 0);
    EXPECT_EQ(config->GetInt(u"AudioQuality", core::kSectionProfile, -1), 0);

    // Opened again it shows what was stored.
    int video = -1;
    testsupport::Soon([&] {
        Window w = cMovieOptions::Instance()->GetWindow();
        video = cTrackbar(w, IDC_MOVIE_VIDEO_QUALITY).GetPos();
        EXPECT_EQ(cCombo(w, IDC_MOVIE_RESOLUTION).GetSelection(), 1);
        Send(w, WM_CLOSE);
    });
    EXPECT_EQ(cMovieOptions::DoModal(page, IDD_MOVIE_OPTIONS, 0), 0);
    EXPECT_EQ(video, 0);
    DestroyWindow(page);
}

// Firmware 3.xx and later plays the screen's own size: the options show it, offer nothing
// else, and estimate with its rates; the 2.xx choice stays stored for a switch back.
TEST_F(MoviesPageTest, OptionsOnFirmware3xxShowTheScreenSize) {
    core::cConfig* config = core::cConfig::Instance();
    config->SetInt(u"FirmwareVersion", core::kSectionCorvane, 2);
    config->SetInt(u"VideoResolution", core::kSectionProfile, 1);
    config->SetInt(u"VideoQuality", core::kSectionProfile, 2);
    config->SetInt(u"AudioQuality", core::kSectionProfile, 2);
    std::vector<std::string> shown;
    std::u16string size;
    int count = 0;
    bool enabled = true;
    testsupport::Soon([&] {
        Window w = cMovieOptions::Instance()->GetWindow();
        shown.push_back(Utf8(cStatic(w, IDC_MOVIE_ESTIMATE).GetText()));
        count = cCombo(w, IDC_MOVIE_RESOLUTION).Count();
        size = cCombo(w, IDC_MOVIE_RESOLUTION).ItemText(0);
        enabled = cCombo(w, IDC_MOVIE_RESOLUTION).IsEnabled();
        cTrackbar(w, IDC_MOVIE_VIDEO_QUALITY).Release(4);
        shown.push_back(Utf8(cStatic(w, IDC_MOVIE_ESTIMATE).GetText()));
        Send(w, WM_CLOSE);
    });
    Window page = Open();
    EXPECT_EQ(cMovieOptions::DoModal(page, IDD_MOVIE_OPTIONS, 0), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(size, u"480x272 (16:9)");
    EXPECT_FALSE(enabled);
    // (513 + 64) and (1272 + 64) kbit/s.
    EXPECT_EQ(shown,
              (std::vector<std::string>{"Approximately 253.6 MB/hour", "Approximately 587.1 MB/hour"}));
    EXPECT_EQ(config->GetInt(u"VideoResolution", core::kSectionProfile, -1), 1);
    DestroyWindow(page);
}

// The running conversion's row tells how much of the movie is done, from the report the
// script has ffmpeg write beside the work movie.
TEST_F(MoviesPageTest, TheRunningConversionShowsItsPercentage) {
    // The space makes the path need quoting in the command below, and the name serves as the title
    // looked for.
    const fs::path clip = m_world.Root() / "in" / "two seconds.avi";
    fs::create_directories(clip.parent_path());
    // A real two-second clip is needed, because the percentage is worked out against the movie's
    // length. ffmpeg must be installed for it.
    ASSERT_EQ(
        std::system(("ffmpeg -v error -y -f lavfi -i testsrc=duration=2:size=160x120:rate=10 -c:v mpeg4 " +
                     platform::ShellQuote(clip.string()))
                        .c_str()),
        0);
    const fs::path go = m_world.Root() / "GO", script = m_world.Root() / "convert.sh";
    // Reports 1000000 microseconds done, 1 s of the clip's 2, which gives the 50% expected below,
    // then holds the conversion in that state until GO appears.
    testsupport::TestWorld::WriteFile(
        script,
        "#!/bin/sh\nprintf 'out_time_us=1000000\\nprogress=continue\\n' > \"$3.progress\"\n"
        "while [ ! -f " +
            platform::ShellQuote(go.string()) + " ]; do sleep 0.02; done\n");
    fs::permissions(script, fs::perms::owner_all);
    cMovieConvert* queue = cMovieConvert::Instance();
    queue->SetScriptPath(script.string());

    Window page = Open();
    ASSERT_TRUE(cMoviesDialog::Instance()->OfferToQueue(Utf16(clip.string())));
    cListView list = List(page);
    EXPECT_TRUE(testsupport::PumpUntil([&] {
        int row = Find(page, "two seconds");
        return row >= 0 && Utf8(list.GetSubItem(row, 1)) == "Conversion in progress... 50%";
    }));
    testsupport::TestWorld::WriteFile(go, "");
    // With GO written the script can end; the queue is waited for before the page is destroyed.
    EXPECT_TRUE(queue->WaitIdle(10s));
    DestroyWindow(page);
}

}  // namespace
