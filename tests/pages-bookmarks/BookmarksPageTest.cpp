// The Bookmarks page, driven through its controls offscreen over a generated Favorites folder.
#include <QWidget>
#include <map>
#include <string>

#include "resources/dialogs/BookmarksIds.h"
#include "tests/pages-music/PageTestSupport.h"
#include "ui/BookmarksDialog.h"

using namespace pagetest;
using namespace ui;
using namespace syncing;

namespace {

// Fills a Favorites folder and a Chromium bookmarks file, opens the Bookmarks page over them and
// compares its rows with the stored choice. Link and Choose set the scene before OpenBookmarks,
// and Chosen reads the configuration afterwards. The page writes its ticks when it is left or when
// a sync starts, so the tests do one of these before they look at the result.
class BookmarksPageTest : public PageTest {
protected:
    // Every link gets the same content, because the tests look at names and counts, not at
    // addresses.
    void Link(const std::string& relative) {
        testsupport::TestWorld::WriteFile(Home() / "Favorites" / relative,
                                          "[InternetShortcut]\r\nURL=http://example.com/\r\n");
    }
    // Numbers the keys from zero with a single digit, so it serves up to ten names: News and
    // Removed become Bookmark_0 and Bookmark_1. Higher keys from an earlier call are not cleared.
    void Choose(std::initializer_list<const char16_t*> names) {
        int i = 0;
        for (const char16_t* name : names)
            Config()->SetString((u"Bookmark_" + std::u16string(1, char16_t(u'0' + i++))).c_str(),
                                core::kSectionBookmarks, name);
    }
    // Reads the same numbered keys and stops at the first one that is missing or empty, so a gap
    // would hide the names after it.
    std::vector<std::u16string> Chosen() {
        std::vector<std::u16string> names;
        for (int i = 0;; ++i) {
            std::u16string name = Config()->GetStringCopy(
                (u"Bookmark_" + std::u16string(1, char16_t(u'0' + i))).c_str(), core::kSectionBookmarks, u"");
            if (name.empty()) return names;
            names.push_back(name);
        }
    }
    Window OpenBookmarks() {
        OpenMain();
        Window page = ShowPage(IDC_PAGE_BOOKMARKS);
        EXPECT_TRUE(WidgetOf(page) && WidgetOf(page)->isVisible());
        return page;
    }
    // Row index by collection name.
    std::map<std::u16string, int> Rows(Window page) {
        // Collections with the same name share one entry and the later row wins, so the browser
        // test, which has two called News, goes by row number.
        std::map<std::u16string, int> rows;
        cListView list(page, IDC_BOOKMARKS_LIST);
        for (int i = 0; i < list.Count(); ++i) rows[list.GetSubItem(i, 1)] = i;
        return rows;
    }
};

TEST_F(BookmarksPageTest, ListsFoldersAndTopLinksAndStoresTheTicks) {
    Link("News/a.url");
    Link("News/b.url");
    Link("News/c.url");
    // The link lies one folder further down but still counts for Tech, which shows 1 item; Deep
    // gets no row of its own.
    Link("Tech/Deep/d.url");
    Link("Home.url");
    testsupport::TestWorld::WriteFile(Home() / "Favorites/notes.txt", "not a link");
    Choose({u"News", u"Removed"});  // Removed has gone from Favorites since
    Window page = OpenBookmarks();
    cListView list(page, IDC_BOOKMARKS_LIST);
    auto rows = Rows(page);
    ASSERT_EQ(rows.size(), 3u);

    struct Expect {
        const char16_t* name;
        const char16_t* items;
        int image;  // 0 folder, 1 single link
        bool checked;
    };
    for (const Expect& e :
         {Expect{u"News", u"3", 0, true}, Expect{u"Tech", u"1", 0, false}, Expect{u"Home", u"1", 1, false}}) {
        SCOPED_TRACE(std::string(e.name, e.name + std::char_traits<char16_t>::length(e.name)));
        // Checked first because operator[] would add a missing name with row 0 and test the wrong
        // row.
        ASSERT_TRUE(rows.count(e.name));
        int row = rows[e.name];
        EXPECT_EQ(list.GetSubItem(row, 2), e.items);
        EXPECT_EQ(list.GetImage(row), e.image);
        EXPECT_EQ(list.IsChecked(row), e.checked);
    }

    list.ClickRow(rows[u"Home"], true);
    // Leaving the page is what stores the ticks.
    ShowPage(IDC_PAGE_STATUS);
    std::vector<std::u16string> chosen = Chosen();
    std::sort(chosen.begin(), chosen.end());
    // Removed has no row in the list and drops out of the stored choice with this save.
    EXPECT_EQ(chosen, (std::vector<std::u16string>{u"Home", u"News"}));
}

TEST_F(BookmarksPageTest, SwitchAndSyncState) {
    Link("News/a.url");
    Link("Home.url");
    Window page = OpenBookmarks();
    cButton sync(page, IDC_BOOKMARKS_SYNC);
    cListView list(page, IDC_BOOKMARKS_LIST);
    EXPECT_TRUE(sync.IsChecked());
    sync.Click();
    EXPECT_FALSE(Config()->GetBool(u"SyncBookmarks", core::kSectionProfile, true));

    // Ticked but not yet stored; the message on the next line has to bring that about.
    list.ClickRow(Rows(page)[u"News"], true);
    Send(m_main, UM_SYNC_STATE, 0, 1);  // a starting sync finds the ticks stored
    EXPECT_EQ(Chosen(), (std::vector<std::u16string>{u"News"}));
    EXPECT_FALSE(sync.IsEnabled());
    list.ClickRow(Rows(page)[u"News"], true);  // ticking still works during the sync
    Send(m_main, UM_SYNC_STATE, 0, 0);
    EXPECT_TRUE(sync.IsEnabled());
    ShowPage(IDC_PAGE_STATUS);
    // Clearing the last tick also removes the News that was stored when the sync started.
    EXPECT_TRUE(Chosen().empty());
}

TEST_F(BookmarksPageTest, WithoutFavoritesTheStoredChoiceIsKept) {
    Choose({u"News"});
    Window page = OpenBookmarks();
    EXPECT_EQ(cListView(page, IDC_BOOKMARKS_LIST).Count(), 0);
    ShowPage(IDC_PAGE_STATUS);
    // An empty list is not taken for a list without ticks, so leaving the page does not wipe the
    // choice.
    EXPECT_EQ(Chosen(), (std::vector<std::u16string>{u"News"}));
}

TEST_F(BookmarksPageTest, BrowserCollectionsShowTheirSourceAndKeepTheirStoredNames) {
    Link("News/a.url");
    // The toolbar holds one link of its own and a folder with two. That makes two collections, and
    // the toolbar counts only its own link.
    testsupport::TestWorld::WriteFile(Home() / ".config/chromium/Default/Bookmarks", R"json({"roots": {
        "bookmark_bar": {"children": [{"type": "url", "name": "Mail", "url": "https://mail.example/"},
          {"type": "folder", "name": "News", "children": [
            {"type": "url", "name": "Daily", "url": "https://daily.example/"},
            {"type": "url", "name": "Weekly", "url": "https://weekly.example/"}]}]}}})json");
    // Firefox cannot be read today: its chosen collection must outlive a save of the ticks.
    Choose({u"chromium/toolbar", u"firefox/toolbar/Work"});
    Window page = OpenBookmarks();
    cListView list(page, IDC_BOOKMARKS_LIST);
    ASSERT_EQ(list.Count(), 3);
    struct Expect {
        const char16_t* name;
        const char16_t* items;
        const char16_t* source;
        bool checked;
    };
    // Favorites come first, then the browser. The toolbar is ticked because its stored name is
    // chromium/toolbar, whatever title the list shows.
    const Expect rows[] = {{u"News", u"1", u"Favorites", false},
                           {u"Bookmarks Toolbar", u"1", u"Chromium", true},
                           {u"News", u"2", u"Chromium", false}};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(list.GetSubItem(row, 1), rows[row].name);
        EXPECT_EQ(list.GetSubItem(row, 2), rows[row].items);
        EXPECT_EQ(list.GetSubItem(row, 3), rows[row].source);
        EXPECT_EQ(list.IsChecked(row), rows[row].checked);
    }
    list.ClickRow(2, true);  // Chromium's News, not the Favorites folder of the same name
    ShowPage(IDC_PAGE_STATUS);
    // The path in the stored name keeps Chromium's News apart from the Favorites folder, which is
    // stored as plain News. The firefox entry has no row and is still kept, unlike a Favorites
    // folder that has gone.
    EXPECT_EQ(Chosen(), (std::vector<std::u16string>{u"chromium/toolbar", u"chromium/toolbar/News",
                                                     u"firefox/toolbar/Work"}));
}

}  // namespace

CORVANE_PAGE_TEST_MAIN
