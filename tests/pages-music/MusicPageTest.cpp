// The Music page and Music Options, driven through their controls offscreen.
#include <QWidget>
#include <atomic>
#include <string>
#include <vector>

#include "media/Music.h"
#include "media/ParseArena.h"
#include "media/Track.h"
#include "resources/dialogs/MusicIds.h"
#include "sync/SyncModule.h"
#include "tests/music/LibraryXml.h"
#include "tests/pages-music/PageTestSupport.h"
#include "ui/MusicDialog.h"
#include "ui/MusicOptions.h"

using namespace musictest;
using namespace pagetest;
using namespace ui;
using namespace syncing;
using namespace media;

namespace {

// Runs the page inside the main window. Leaving it for the Status page closes it and stores the
// ticks, so tests switch there before they read the choice, and each later visit gets a new page
// window.
class MusicPageTest : public PageTest {
protected:
    // The library always holds the same three songs with ids 1 to 3, and playlists refer to them
    // by id: Playlist("Mix", {1, 2}) is listed with 2 songs.
    void WriteLibrary(const std::string& playlists) {
        const std::string tracks =
            Song(1, "One", "1.mp3") + Song(2, "Two", "2.mp3") + Song(3, "Three", "3.mp3");
        testsupport::TestWorld::WriteFile(Home() / "Music/iTunes/iTunes Music Library.xml",
                                          Library(tracks, playlists));
    }
    // Stores a choice as an earlier visit would have left it. Call it before the page opens, as
    // the ticks are set from it while the list is filled.
    void Choose(const std::vector<std::u16string>& names) {
        core::cLinkList list(true);
        for (const auto& n : names) list.Add(new core::cString(n));
        SaveChosenPlaylists(list);
    }
    // Returns the stored names in their stored order with duplicates kept, since the tests check
    // both.
    std::vector<std::u16string> Chosen() {
        core::cLinkList list(true);
        LoadChosenPlaylists(list);
        std::vector<std::u16string> names;
        for (auto* name : core::Each<core::cString>(list)) names.emplace_back(name->View());
        return names;
    }
    // Opens the page and waits until the loader has listed the playlists and shown it.
    Window OpenMusic() {
        OpenMain();
        Window page = ShowPage(IDC_PAGE_MUSIC);
        // The page stays hidden while the loader works, so its becoming visible is the sign that
        // the rows can be read.
        EXPECT_TRUE(WaitFor([&] { return WidgetOf(page) && WidgetOf(page)->isVisible(); }));
        return page;
    }
    cListView List(Window page) { return cListView(page, IDC_MUSIC_LIST); }
    // The busy bar belongs to the main window, so it can still be asked about after the page has
    // gone.
    bool Busy() { return cProgress(m_main, IDC_BUSY_BAR).IsVisible(); }
};

TEST_F(MusicPageTest, ListsPlaylistsByKindAndKeepsTicksAcrossVisits) {
    WriteLibrary(Playlist("Mix", {1, 2}) + Playlist("Library", {1, 2, 3}, "<key>Master</key><true/>") +
                 Playlist("Road", {3}) +
                 Playlist("Top Rated", {2}, "<key>Smart Info</key><data>AA==</data>") + Playlist("", {1}) +
                 Playlist("Podcasts", {}, "<key>Podcasts</key><true/>") + Playlist("Mix", {3}));
    // "Gone" was deleted in iTunes since it was ticked.
    Choose({u"Mix", u"Gone"});
    Window page = OpenMusic();
    cListView list = List(page);

    struct Row {
        const char16_t* name;
        const char16_t* songs;
        int image;
        bool checked;
    };
    // Playlists of a special kind come first, whatever their place in the library: the master list
    // (image 2), podcasts (3), then the smart one (1). Ordinary ones (0) follow in library order,
    // which is why the two Mix rows stand on either side of Road.
    const Row expected[] = {
        {u"Library", u"3", 2, false}, {u"Podcasts", u"0", 3, false}, {u"Top Rated", u"1", 1, false},
        {u"Mix", u"2", 0, true},      {u"Road", u"1", 0, false},     {u"Mix", u"1", 0, true},
    };
    ASSERT_EQ(list.Count(), int(std::size(expected)));  // the playlist without a name is left out
    for (int i = 0; i < list.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.GetSubItem(i, 1), expected[i].name);
        EXPECT_EQ(list.GetSubItem(i, 2), expected[i].songs);
        EXPECT_EQ(list.GetImage(i), expected[i].image);
        EXPECT_EQ(list.IsChecked(i), expected[i].checked);
    }
    EXPECT_FALSE(Busy());

    list.ClickRow(4, true);  // tick Road
    ShowPage(IDC_PAGE_STATUS);
    // Both rows named Mix stayed ticked, so the name is stored twice; Gone is dropped.
    EXPECT_EQ(Chosen(), (std::vector<std::u16string>{u"Mix", u"Road", u"Mix"}));

    // Coming back creates a new window, so the handle has to be taken again and the loader waited
    // for again.
    page = ShowPage(IDC_PAGE_MUSIC);
    ASSERT_TRUE(WaitFor([&] { return WidgetOf(page)->isVisible(); }));
    // Rows 3 and 5 are the two named Mix. Both ticks must be cleared, because one that is left
    // would store the name again.
    List(page).ClickRow(3, true);
    List(page).ClickRow(5, true);
    ShowPage(IDC_PAGE_STATUS);
    EXPECT_EQ(Chosen(), (std::vector<std::u16string>{u"Road"}));
}

TEST_F(MusicPageTest, TheFilledPageKeepsOnlyNamesAndCountsNotTheLibrary) {
    std::string many;
    for (int i = 0; i < 300; ++i) many += Playlist("List " + std::to_string(i), {1, 2, 3});
    WriteLibrary(many);
    // The second visit repeats the load in the same main window, so memory kept from either parse
    // would show up. Only the first visit may go through OpenMusic, which also opens the main
    // window.
    for (int visit = 0; visit < 2; ++visit) {
        SCOPED_TRACE(visit);
        Window page = visit == 0 ? OpenMusic() : ShowPage(IDC_PAGE_MUSIC);
        ASSERT_TRUE(WaitFor([&] { return WidgetOf(page)->isVisible(); }));
        ASSERT_EQ(List(page).Count(), 300);
        EXPECT_EQ(List(page).GetSubItem(299, 1), u"List 299");
        EXPECT_EQ(List(page).GetSubItem(299, 2), u"3");
        // The reader and its document are gone: nothing of the parse is held any more.
        EXPECT_EQ(cParseArena::TotalMappedBytes(), 0u);
        ShowPage(IDC_PAGE_STATUS);
    }
}

TEST_F(MusicPageTest, UnreadableLibraryShowsAnEmptyPageAndKeepsTheChoice) {
    Choose({u"Mix"});
    // The XML breaks off inside its first dictionary, so the library exists but cannot be parsed.
    testsupport::TestWorld::WriteFile(Home() / "Music/iTunes/iTunes Music Library.xml", "<plist><dict>");
    Window page = OpenMusic();
    EXPECT_EQ(List(page).Count(), 0);
    // Leaving normally stores the ticked rows. With no rows that would wipe the choice, so a
    // failed load must not count as the user having cleared every tick.
    ShowPage(IDC_PAGE_STATUS);
    EXPECT_EQ(Chosen(), (std::vector<std::u16string>{u"Mix"}));
}

// Playlists of every source, each with its source; a name two sources share carries its source,
// and a plain name stored before keeps its iTunes playlist ticked, then is stored as shown.
TEST_F(MusicPageTest, ListsEverySourceWithItsSourceColumn) {
    WriteLibrary(Playlist("Mix", {1, 2}) + Playlist("Road", {3}));
    testsupport::TestWorld::WriteFile(Home() / "Music/Songs/s.mp3", "s");
    // The entries are relative to the playlist file's own folder: Mix.m3u8 reaches into Songs,
    // while Walk.xspf lies beside the song and names it alone.
    testsupport::TestWorld::WriteFile(Home() / "Music/Mix.m3u8", "Songs/s.mp3\n");
    testsupport::TestWorld::WriteFile(Home() / "Music/Songs/Walk.xspf",
                                      "<playlist><trackList><track><location>s.mp3</location></track>"
                                      "</trackList></playlist>");
    // Without its section heading this file cannot be read as a playlist. It still gets a row,
    // with 0 songs and the reason in the source column.
    testsupport::TestWorld::WriteFile(Home() / "Music/Broken.pls", "File1=x\n");
    // Covers both ways a stored name can differ from the shown one. Plain "Mix" now needs a source
    // and falls to iTunes, while "Walk (Playlist files)" carries a source it no longer needs and
    // still ticks the row shown as "Walk".
    Choose({u"Mix", u"Walk (Playlist files)"});
    Window page = OpenMusic();
    cListView list = List(page);
    struct Row {
        const char16_t* name;
        const char16_t* songs;
        const char16_t* source;
        bool checked;
    };
    // The iTunes rows come first, then the playlist files sorted by name. Only Mix exists in both
    // sources, so only its two rows carry the source in their names.
    const Row expected[] = {
        {u"Mix (iTunes)", u"2", u"iTunes", true},
        {u"Road", u"1", u"iTunes", false},
        {u"Broken", u"0", u"Playlist files: The playlist file has no [playlist] section.", false},
        {u"Mix (Playlist files)", u"1", u"Playlist files", false},
        {u"Walk", u"1", u"Playlist files", true},
    };
    ASSERT_EQ(list.Count(), int(std::size(expected)));
    for (int i = 0; i < list.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.GetSubItem(i, 1), expected[i].name);
        EXPECT_EQ(list.GetSubItem(i, 2), expected[i].songs);
        EXPECT_EQ(list.GetSubItem(i, 3), expected[i].source);
        EXPECT_EQ(list.IsChecked(i), expected[i].checked);
    }
    // The reason, which the column may cut short, is the row's tip too.
    EXPECT_EQ(list.GetSubItemTip(2, 3), expected[2].source);
    // A row without a problem has no tip.
    EXPECT_EQ(list.GetSubItemTip(1, 3), u"");
    // With the second Mix ticked as well, the stored names must keep the two apart.
    list.ClickRow(3, true);
    ShowPage(IDC_PAGE_STATUS);
    EXPECT_EQ(Chosen(), (std::vector<std::u16string>{u"Mix (iTunes)", u"Mix (Playlist files)", u"Walk"}));
}

// A source that cannot be read this time keeps its ticked playlists; the others are stored
// from the check marks as ever.
TEST_F(MusicPageTest, AnUnreadableSourceKeepsItsChosenPlaylists) {
    testsupport::TestWorld::WriteFile(Home() / "Music/iTunes/iTunes Music Library.xml", "<plist><dict>");
    testsupport::TestWorld::WriteFile(Home() / "Music/Walk.m3u8", "");
    testsupport::TestWorld::WriteFile(Home() / "Music/Run.m3u8", "");
    // Road has no row on this visit, as the iTunes library is unreadable; Walk comes from a
    // playlist file that can be read.
    Choose({u"Road", u"Walk"});
    Window page = OpenMusic();
    // Run stands before Walk although its file was written later, and an empty playlist file still
    // counts as a playlist.
    ASSERT_EQ(List(page).Count(), 2);
    EXPECT_TRUE(List(page).IsChecked(1));  // Walk
    List(page).ClickRow(0, true);          // Run
    ShowPage(IDC_PAGE_STATUS);
    // The ticked rows are stored first in row order, and the kept name without a row follows them.
    EXPECT_EQ(Chosen(), (std::vector<std::u16string>{u"Run", u"Walk", u"Road"}));
}

TEST_F(MusicPageTest, SyncSwitchAndSyncStateAndDropbox) {
    WriteLibrary(Playlist("Mix", {1}) + Playlist("Road", {2}));
    Window page = OpenMusic();
    cButton sync(page, IDC_MUSIC_SYNC);
    EXPECT_TRUE(sync.IsChecked());  // SyncMusic defaults to on
    sync.Click();
    EXPECT_FALSE(Config()->GetBool(u"SyncMusic", core::kSectionProfile, true));

    // A starting sync reads the ticks at once: they are stored before the message returns.
    List(page).ClickRow(1, true);
    // Sent to the main window, not to the page, so this also checks that the state is passed on to
    // the page being shown.
    Send(m_main, UM_SYNC_STATE, 0, 1);
    EXPECT_EQ(Chosen(), (std::vector<std::u16string>{u"Road"}));
    EXPECT_FALSE(sync.IsEnabled());
    EXPECT_TRUE(List(page).IsEnabled());
    List(page).ClickRow(0, true);  // still possible during the sync
    Send(m_main, UM_SYNC_STATE, 0, 0);
    EXPECT_TRUE(sync.IsEnabled());
    ShowPage(IDC_PAGE_STATUS);
    // The order is that of the rows, not of the clicks: Road was ticked first but stands second.
    EXPECT_EQ(Chosen(), (std::vector<std::u16string>{u"Mix", u"Road"}));

    // The hook's lambda captures nothing, so it can only write to a variable with static storage.
    static std::u16string revealed;
    SetOpenPathHook([](const char16_t* path) { revealed = path; });
    page = ShowPage(IDC_PAGE_MUSIC);
    ASSERT_TRUE(WaitFor([&] { return WidgetOf(page)->isVisible(); }));
    cButton(page, IDC_MUSIC_DROPBOX).Click();
    SetOpenPathHook(nullptr);
    // Searching backwards from position 0 finds a match only at the very start, so this checks
    // that the revealed path begins with the Dropbox folder for music.
    EXPECT_EQ(revealed.rfind(DropboxFolder(u"Music"), 0), 0u)
        << std::string(revealed.begin(), revealed.end());
}

// A loader that waits until the test lets it go, as a slow library would.
std::mutex g_gateLock;
std::condition_variable g_gateWake;
// Read and written only under g_gateLock. The two flags below are atomic because the test polls
// them without taking the lock.
bool g_gateOpen = false;
std::atomic<bool> g_readerEntered{false}, g_readerLeft{false};

// Takes the place of the page's own reader. It reports that it was entered, blocks until the gate
// opens and then delivers a playlist named "Late", which must not turn up on any later page.
bool GatedReader(const cSourceFolders&, core::cLinkList& playlists) {
    g_readerEntered = true;
    std::unique_lock guard(g_gateLock);
    // The condition is checked before sleeping and after each wake-up, so neither a gate that is
    // already open nor a spurious wake-up does harm.
    g_gateWake.wait(guard, [] { return g_gateOpen; });
    playlists.Add(new cPlaylist("Late", cPlaylist::kOrdinary, 1));
    // Set after the playlist was added, so a test that sees it knows the late result exists.
    g_readerLeft = true;
    return true;
}

TEST_F(MusicPageTest, ClosingBeforeTheLoaderEndsKeepsTheChoiceAndLeavesTheLoaderHarmless) {
    Choose({u"Mix", u"Road"});
    // Has to be in place before the page is shown, because showing it starts the loader.
    cMusicDialog::SetPlaylistReader(&GatedReader);
    OpenMain();
    Window page = ShowPage(IDC_PAGE_MUSIC);
    // Makes sure the loader is really held inside the reader; otherwise the page might be closed
    // before the load had begun.
    ASSERT_TRUE(WaitFor([] { return g_readerEntered.load(); }));
    ASSERT_TRUE(WaitFor([&] { return Busy(); }));
    EXPECT_FALSE(WidgetOf(page)->isVisible());  // hidden while the list is filled

    ShowPage(IDC_PAGE_STATUS);
    EXPECT_FALSE(IsWindow(page));
    EXPECT_FALSE(Busy());
    EXPECT_EQ(Chosen(), (std::vector<std::u16string>{u"Mix", u"Road"}));

    // The next visit gets a loader of its own; the abandoned one finishing later touches
    // neither the new page nor the busy indicator.
    cMusicDialog::SetPlaylistReader(nullptr);
    WriteLibrary(Playlist("Mix", {1}));
    page = ShowPage(IDC_PAGE_MUSIC);
    ASSERT_TRUE(WaitFor([&] { return WidgetOf(page)->isVisible(); }));
    {
        // The flag changes under the lock so that the waiting reader cannot check it, miss the
        // change and then sleep through the notification.
        std::lock_guard guard(g_gateLock);
        g_gateOpen = true;
    }
    g_gateWake.notify_all();
    ASSERT_TRUE(WaitFor([] { return g_readerLeft.load(); }));
    // The condition is never true, so this simply runs the event loop for 50 ms. The reader's flag
    // is set before its result is handed back, and this gives the result time to arrive.
    WaitFor([] { return false; }, 50);
    // A single row named Mix means that "Late" was neither added nor put in its place.
    ASSERT_EQ(List(page).Count(), 1);
    EXPECT_EQ(List(page).GetSubItem(0, 1), u"Mix");
    EXPECT_FALSE(Busy());
}

// --- Music Options ------------------------------------------------------------------------

TEST_F(MusicPageTest, OptionsStoreEachChoiceAtOnce) {
    WriteLibrary(Playlist("Mix", {1}));
    Window page = OpenMusic();
    // Set inside the callback, so the test fails if the dialog never appeared and its checks never
    // ran.
    bool checked = false;
    // Registered before the Options button is clicked, because that click returns only once the
    // dialog has closed.
    WhenModal([] { return cMusicOptions::Instance() != nullptr; },
              [&] {
                  Window box = cMusicOptions::Instance()->GetWindow();
                  cCombo mode(box, IDC_MUSIC_MODE), organize(box, IDC_ORGANIZE_MUSIC),
                      sort(box, IDC_SORT_MUSIC);
                  EXPECT_EQ(mode.Count(), 1);
                  EXPECT_EQ(mode.ItemText(0), u"iTunes");
                  EXPECT_EQ(organize.ItemText(2), u"Album");
                  EXPECT_EQ(sort.ItemText(0), u"Playlist Order");
                  EXPECT_EQ(sort.ItemText(2), u"Track Number");
                  EXPECT_EQ(mode.GetSelection(), 0);
                  EXPECT_EQ(organize.GetSelection(), 1);
                  EXPECT_EQ(sort.GetSelection(), 1);
                  // The picks differ from the preselected entry 1, and the values are read back
                  // while the dialog is still open. The fallback of -1 matches no entry, so a
                  // choice that was not stored cannot pass.
                  organize.Pick(2);
                  sort.Pick(2);
                  EXPECT_EQ(Config()->GetInt(u"OrganizeMusic", core::kSectionProfile, -1), 2);
                  EXPECT_EQ(Config()->GetInt(u"SortMusic", core::kSectionProfile, -1), 2);
                  // What songs the PSP cannot play become: AAC 192 unless chosen otherwise.
                  cCombo convert(box, IDC_CONVERT_MUSIC);
                  ASSERT_EQ(convert.Count(), 7);
                  EXPECT_EQ(convert.GetSelection(), 1);
                  EXPECT_EQ(convert.ItemText(1), u"AAC 192 kbit/s");
                  EXPECT_EQ(convert.ItemText(5), u"MP3 320 kbit/s");
                  EXPECT_EQ(convert.ItemText(6), u"Leave them out");
                  convert.Pick(6);
                  EXPECT_EQ(Config()->GetInt(u"ConvertMusic", core::kSectionProfile, -1), 6);
                  checked = true;
                  // Ends the dialog, which lets the click on the Options button return.
                  cButton(box, IDC_MUSIC_CLOSE).Click();
              });
    cButton(page, IDC_MUSIC_OPTIONS).Click();
    EXPECT_TRUE(checked);
    EXPECT_EQ(cMusicOptions::Instance(), nullptr);
}

TEST_F(MusicPageTest, OptionsOpenedDuringASyncUnlockWhenItEnds) {
    WriteLibrary(Playlist("Mix", {1}));
    // Differs from the default entry 1, so the selection seen in the dialog must come from the
    // stored setting, even while the box is locked.
    Config()->SetInt(u"OrganizeMusic", core::kSectionProfile, 0);
    Window page = OpenMusic();
    // Stays running until Release is called, so the dialog is sure to open in the middle of a
    // sync.
    cHeldSync sync;
    ASSERT_TRUE(sync.Start(m_world.Root() / "stick"));
    bool checked = false;
    WhenModal([] { return cMusicOptions::Instance() != nullptr; },
              [&] {
                  Window box = cMusicOptions::Instance()->GetWindow();
                  cCombo mode(box, IDC_MUSIC_MODE), organize(box, IDC_ORGANIZE_MUSIC),
                      sort(box, IDC_SORT_MUSIC);
                  EXPECT_EQ(organize.GetSelection(), 0);
                  EXPECT_FALSE(organize.IsEnabled());
                  EXPECT_FALSE(sort.IsEnabled());
                  EXPECT_FALSE(cCombo(box, IDC_CONVERT_MUSIC).IsEnabled());
                  // Mode stays usable during a sync; only the organize, sort and convert boxes are
                  // locked.
                  EXPECT_TRUE(mode.IsEnabled());
                  sync.Release();
                  // The dialog polls once a second.
                  EXPECT_TRUE(WaitFor([&] { return organize.IsEnabled() && sort.IsEnabled(); }, 3000));
                  checked = true;
                  Send(box, WM_CLOSE);
              });
    cButton(page, IDC_MUSIC_OPTIONS).Click();
    EXPECT_TRUE(checked);
}

}  // namespace

CORVANE_PAGE_TEST_MAIN
