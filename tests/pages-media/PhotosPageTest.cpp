/*
 * Drives the Photos page through its controls and window messages, and checks the rows it shows,
 * the list it stores and the controls it locks. A test usually prepares the Pictures folder, opens
 * the page, sends clicks, keys or drops and destroys the page again. Closing writes the rows to
 * the stored list, and so does the message that a sync has started, so stored results are read
 * after one of these. Opening the page once more shows what survived the round trip.
 */
#include <QFileDialog>
#include <QTimer>

#include "media/Photos.h"
#include "resources/dialogs/PhotosIds.h"
#include "tests/pages-media/PageFixture.h"
#include "ui/PhotosDialog.h"

using namespace pagetest;
using namespace ui;
using namespace syncing;
using namespace media;

namespace {

class PhotosPageTest : public PageFixture {
protected:
    // The fixture does not create this folder. A test that needs it makes it directly or through
    // WriteImage, which creates missing parent folders.
    fs::path Pictures() const { return Home() / "Pictures"; }

    // The page gets no parent window, so each test has to destroy it itself, which is also what
    // makes it store its rows.
    static Window Open() { return cPhotosDialog::CreateModeless(0, IDD_PHOTOS, 0); }
    static cListView List(Window page) { return cListView(page, IDC_PHOTOS_LIST); }

    // name|checked|count per row, in row order.
    static std::vector<std::string> Rows(Window page) {
        std::vector<std::string> rows;
        cListView list = List(page);
        // Column 1 is the shown name and column 3 the picture count. Column 2, the folder's path,
        // is left out because it depends on where the test world lies.
        for (int row = 0; row < list.Count(); ++row)
            rows.push_back(Utf8(list.GetSubItem(row, 1)) + (list.IsChecked(row) ? "|x|" : "|-|") +
                           Utf8(list.GetSubItem(row, 3)));
        return rows;
    }

    // Loads the list from storage instead of asking the page, so it tells what the last save left
    // behind, even when no page is open.
    static int StoredCount() {
        core::cLinkList stored(true);
        return LoadPhotoFolders(stored);
    }
};

TEST_F(PhotosPageTest, WithNothingStoredListsPicturesAndItsFoldersUncheckedAndSorted) {
    // Zebra must count 2: both spellings of the extension are accepted whatever their case, and
    // notes.txt adds nothing.
    WriteImage(Pictures() / "Zebra" / "a.jpg", 4, 4, "JPG", Qt::red);
    WriteImage(Pictures() / "Zebra" / "b.JPEG", 4, 4, "JPG", Qt::red);
    testsupport::TestWorld::WriteFile(Pictures() / "Zebra" / "notes.txt", "not a picture");
    // The lower-case name checks that sorting ignores case; by character code "Beach" would come
    // before "apple".
    fs::create_directories(Pictures() / "apple");
    fs::create_directories(Pictures() / "Beach");
    // Counts for the My Pictures row, which must show 1 and not 3: pictures in subfolders belong
    // to their own rows.
    WriteImage(Pictures() / "top.jpg", 4, 4, "JPG", Qt::blue);

    Window page = Open();
    ASSERT_NE(page, 0u);
    EXPECT_EQ(Rows(page),
              (std::vector<std::string>{"apple|-|0", "Beach|-|0", "My Pictures|-|1", "Zebra|-|2"}));
    EXPECT_EQ(Utf8(List(page).GetSubItem(3, 2)), (Pictures() / "Zebra").string());
    EXPECT_TRUE(cButton(page, IDC_PHOTOS_SYNC).IsChecked());  // SyncPhotos defaults to on
    EXPECT_FALSE(cButton(page, IDC_PHOTOS_REMOVE).IsEnabled());
    DestroyWindow(page);
    // The default rows are stored on closing even though none of them was ticked or edited.
    EXPECT_EQ(StoredCount(), 4);
}

// Edits live in the rows and are stored when the page closes; a removed last row stores an empty
// list, after which the default list comes back.
TEST_F(PhotosPageTest, TicksDropsAndRemovalsAreStoredOnClose) {
    fs::create_directories(Pictures());
    fs::path trips = m_world.Root() / "elsewhere" / "Trips";
    WriteImage(trips / "1.jpg", 4, 4, "JPG", Qt::green);
    fs::path loose = m_world.Root() / "elsewhere" / "loose.jpg";
    WriteImage(loose, 4, 4, "JPG", Qt::green);

    Window page = Open();
    ASSERT_EQ(List(page).Count(), 1);
    List(page).ClickRow(0, true);  // tick My Pictures
    cDropFiles drop;
    // Three cases in one drop: a picture file, a folder with a trailing slash and a path that does
    // not exist. The slash must not spoil the row's name, which is still "Trips".
    drop.paths = {Utf16(loose.string()), Utf16(trips.string() + "/"),
                  Utf16((m_world.Root() / "gone").string())};
    // The message carries the address of a local object, so it has to be handled before Send
    // returns.
    Send(page, WM_DROPFILES, reinterpret_cast<WParam>(&drop));
    EXPECT_EQ(Rows(page), (std::vector<std::string>{"My Pictures|x|0", "Trips|x|1"}));  // only the folder
    EXPECT_TRUE(cButton(page, IDC_PHOTOS_REMOVE).IsEnabled());
    DestroyWindow(page);

    page = Open();
    EXPECT_EQ(Rows(page), (std::vector<std::string>{"My Pictures|x|0", "Trips|x|1"}));
    // Each pass removes the top row: first My Pictures with Delete, then Trips, which has moved
    // up, with Backspace. Remove is disabled after the first pass too, although a row is left,
    // because none is selected.
    for (int i = 0; i < 2; ++i) {
        List(page).ClickRow(0);
        EXPECT_TRUE(cButton(page, IDC_PHOTOS_REMOVE).IsEnabled());
        List(page).PressKey(i == 0 ? Qt::Key_Delete : Qt::Key_Backspace);
        EXPECT_FALSE(cButton(page, IDC_PHOTOS_REMOVE).IsEnabled());
    }
    EXPECT_EQ(List(page).Count(), 0);
    DestroyWindow(page);
    EXPECT_EQ(StoredCount(), 0);

    page = Open();
    // My Pictures returns without its tick, so the default list is built anew and not restored
    // from the removed row.
    EXPECT_EQ(Rows(page), (std::vector<std::string>{"My Pictures|-|0"}));
    DestroyWindow(page);
}

TEST_F(PhotosPageTest, BrowsedFolderMustBeARealFolder) {
    fs::create_directories(Pictures());
    fs::path albums = m_world.Root() / "Albums";
    fs::create_directories(albums);
    testsupport::TestWorld::WriteFile(m_world.Root() / "file.txt", "x");
    Window page = Open();
    auto* object = cPhotosDialog::Instance();
    ASSERT_NE(object, nullptr);
    // An empty path, the file system root, a missing folder and a plain file are each refused with
    // false, and the row count afterwards shows that none slipped in.
    for (const std::string& refused : {std::string(), std::string("/"), (m_world.Root() / "missing").string(),
                                       (m_world.Root() / "file.txt").string()}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(object->AddBrowsedFolder(Utf16(refused)));
    }
    EXPECT_EQ(List(page).Count(), 1);

    // Through the button and the folder browser itself.
    testsupport::Soon([&] {
        // Queued before the click below, because that click does not return until the browser has
        // closed.
        auto* browser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(browser, nullptr);
        browser->setDirectory(QString::fromStdString(albums.string()));
        browser->selectFile(QString::fromStdString(albums.string()));
        QMetaObject::invokeMethod(browser, "accept");  // the Choose button
    });
    cButton(page, IDC_PHOTOS_ADD).Click();
    EXPECT_EQ(Rows(page), (std::vector<std::string>{"Albums|x|0", "My Pictures|-|0"}));  // sorted in
    DestroyWindow(page);
}

TEST_F(PhotosPageTest, DoubleClickOpensTheFolderAndEmptySpaceNothing) {
    fs::create_directories(Pictures());
    Window page = Open();
    // Row -1 stands for a double-click below the last row.
    Notify(page, IDC_PHOTOS_LIST, NM_DBLCLK, -1);
    EXPECT_TRUE(m_opened.empty());
    EXPECT_FALSE(cButton(page, IDC_PHOTOS_REMOVE).IsEnabled());
    Notify(page, IDC_PHOTOS_LIST, NM_DBLCLK, 0);
    // The fixture's open hook records the target, so no real folder window opens.
    ASSERT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(Utf8(m_opened[0]), Pictures().string());
    EXPECT_TRUE(cButton(page, IDC_PHOTOS_REMOVE).IsEnabled());
    DestroyWindow(page);
}

// A starting sync reads the stored list: the page stores it first, and keeps working.
// The fitting switch shows FitPhotos, on for a new install, stores each click and is locked
// while a sync runs (the run has read it already).
TEST_F(PhotosPageTest, FitSwitchStoresFitPhotosAndLocksDuringASync) {
    fs::create_directories(Pictures());
    Window page = Open();
    EXPECT_TRUE(cButton(page, IDC_PHOTOS_FIT).IsChecked());
    cButton(page, IDC_PHOTOS_FIT).Click();
    // The fallback is the opposite of the expected value, so a setting that was never written
    // fails the check.
    EXPECT_FALSE(core::cConfig::Instance()->GetBool(u"FitPhotos", core::kSectionCorvane, true));
    Send(page, UM_SYNC_STATE, 0, 1);
    EXPECT_FALSE(cButton(page, IDC_PHOTOS_FIT).IsEnabled());
    Send(page, UM_SYNC_STATE, 0, 0);
    EXPECT_TRUE(cButton(page, IDC_PHOTOS_FIT).IsEnabled());
    DestroyWindow(page);
    page = Open();
    EXPECT_FALSE(cButton(page, IDC_PHOTOS_FIT).IsChecked());
    cButton(page, IDC_PHOTOS_FIT).Click();
    EXPECT_TRUE(core::cConfig::Instance()->GetBool(u"FitPhotos", core::kSectionCorvane, false));
    DestroyWindow(page);
}

TEST_F(PhotosPageTest, SyncStartStoresTheListAndLocksOnlyTheSwitch) {
    fs::create_directories(Pictures());
    Window page = Open();
    List(page).ClickRow(0, true);
    Send(page, UM_SYNC_STATE, 0, 1);
    EXPECT_FALSE(cButton(page, IDC_PHOTOS_SYNC).IsEnabled());
    core::cLinkList stored(true);
    // The page is still open here, so only the sync message can have stored the tick.
    ASSERT_EQ(LoadPhotoFolders(stored), 1);
    stored.First();
    EXPECT_TRUE(stored.CurrentAs<cPhotosDir>()->m_checked);
    // This second click clears the tick after the sync's save; the reopened page below shows that
    // closing stored it.
    List(page).ClickRow(0, true);  // still editable during the sync
    EXPECT_FALSE(List(page).IsChecked(0));
    Send(page, UM_SYNC_STATE, 0, 0);
    EXPECT_TRUE(cButton(page, IDC_PHOTOS_SYNC).IsEnabled());

    cButton(page, IDC_PHOTOS_SYNC).Click();
    EXPECT_FALSE(core::cConfig::Instance()->GetBool(u"SyncPhotos", core::kSectionProfile, true));
    DestroyWindow(page);
    page = Open();
    EXPECT_FALSE(cButton(page, IDC_PHOTOS_SYNC).IsChecked());
    EXPECT_FALSE(List(page).IsChecked(0));
    DestroyWindow(page);
}

// The page goes (the program quits) while the folder browser is open: the browser closes as
// cancelled and the page's list is stored.
TEST_F(PhotosPageTest, PageDestroyedWhileBrowsingClosesTheBrowser) {
    Window page = Open();
    const int rows = List(page).Count();
    bool browsing = false;
    auto* timer = new QTimer();
    // Ticks before the browser is up return at once and the timer tries again. The page is then
    // destroyed from inside the browser's own event loop, while the click below is still waiting.
    QObject::connect(timer, &QTimer::timeout, [&, timer] {
        if (!qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) return;
        timer->stop();
        browsing = true;
        DestroyWindow(page);
    });
    timer->start(5);
    cButton(page, IDC_PHOTOS_ADD).Click();
    // The timer has no parent to delete it, and by now its callback has finished.
    delete timer;
    EXPECT_TRUE(browsing);
    EXPECT_FALSE(IsWindow(page));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(StoredCount(), rows);
}

}  // namespace
