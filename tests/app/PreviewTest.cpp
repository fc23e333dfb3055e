// What the tray application tells before a sync writes: the first sync's warning names what it
// would delete, with the files behind a button, and a sync too large names what each part takes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "app/CorvCore.h"
#include "core/Config.h"
#include "platform/Text.h"
#include "resources/dialogs/DialogIds.h"
#include "sync/SyncManager.h"
#include "tests/app/CoreWorld.h"
#include "tests/support/TestWorld.h"
#include "tests/ui/QtSupport.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"

using namespace syncing;
using namespace app;
using namespace ui;

namespace fs = std::filesystem;
using testsupport::TestWorld;

namespace {

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::EnsureApplication();
        // A test before this one may have ended the application's loop, which makes every
        // modal loop return at once: one short run of it clears that.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QApplication::exec();
        fs::create_directories(stick / "PSP");
        TestWorld::WriteFile(stick / "MEMSTICK.IND", "");
        testsupport::PrepareCoreWorld(stick);
        core = cCorvCore::Instance();
    }
    void TearDown() override {
        core->Shutdown();
        cTrayIcon::SetAvailableOverride(-1);
    }

    TestWorld world;
    fs::path stick = world.Root() / "stick";
    cCorvCore* core = nullptr;
};

}  // namespace

TEST_F(PreviewTest, FirstSyncWarningNamesWhatItDeletesAndListsTheFiles) {
    TestWorld::WriteFile(stick / "PSP/MUSIC/Mine/song.mp3", std::string(2000, 'x'));
    TestWorld::WriteFile(stick / "PSP/MUSIC/other.mp3", std::string(500, 'x'));
    TestWorld::WriteFile(stick / "PSP/PHOTO/pic.jpg", std::string(1000, 'x'));
    TestWorld::WriteFile(stick / "PSP/GAME/game.bin", "not the program's");
    core::cConfig::Instance()->SetBool(u"FirstSync", core::kSectionCorvane, true);
    ASSERT_TRUE(core->Init({"nowindow"}));
    ASSERT_TRUE(cSyncManager::Instance()->IsConnected());

    std::u16string title, text, listTitle;
    bool showFilesShown = false;
    std::vector<std::u16string> rows;
    // The list opens from the box and runs its own modal loop: its own timer closes it.
    QTimer listTimer;
    QObject::connect(&listTimer, &QTimer::timeout, [&] {
        if (cFileListDialog* list = cFileListDialog::Instance()) {
            listTitle = list->Static(IDC_FILE_LIST_TITLE).GetText();
            const cListView view = list->ListView(IDC_FILE_LIST);
            for (int i = 0; i < view.Count(); ++i)
                rows.push_back(view.GetSubItem(i, 0) + u" " + view.GetSubItem(i, 1));
            list->Button(IDOK).Click();
        }
    });
    listTimer.start(5);
    QTimer boxTimer;
    QObject::connect(&boxTimer, &QTimer::timeout, [&] {
        cMessageBoxDialog* box = cMessageBoxDialog::Instance();
        if (!box) return;
        title = box->Static(IDC_MESSAGE_TITLE).GetText();
        text = box->Static(IDC_MESSAGE_TEXT).GetText();
        showFilesShown = box->Button(IDC_MESSAGE_SHOW_FILES).IsVisible();
        if (showFilesShown && rows.empty()) box->Button(IDC_MESSAGE_SHOW_FILES).Click();
        box->Button(IDCANCEL).Click();  // "No": the stick stays as it is
    });
    boxTimer.start(5);
    EXPECT_FALSE(cSyncManager::Instance()->StartSync());
    boxTimer.stop();
    listTimer.stop();

    EXPECT_EQ(title, u"First Sync Warning");
    EXPECT_NE(text.find(u"This first sync deletes 3 files, 3.4 KB in PSP/MUSIC and PSP/PHOTO."),
              std::u16string::npos)
        << platform::ToUtf8(text);
    EXPECT_TRUE(showFilesShown);
    EXPECT_EQ(listTitle, u"Files the first sync deletes");
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows,
              (std::vector<std::u16string>{u"PSP/MUSIC/Mine/song.mp3 2.0 KB", u"PSP/MUSIC/other.mp3 500.0 b",
                                           u"PSP/PHOTO/pic.jpg 1000.0 b"}));
    // Refused: nothing was deleted, and the stick was not taken over.
    EXPECT_TRUE(fs::exists(stick / "PSP/MUSIC/Mine/song.mp3"));
    EXPECT_TRUE(fs::exists(stick / "PSP/PHOTO/pic.jpg"));
    EXPECT_FALSE(fs::exists(stick / ".corvane"));
    EXPECT_FALSE(fs::exists(stick / "autorun.inf"));
}

// Files outside the folders the sync manages are not counted, and a file in any one of them is:
// the movies' folder has its own root, apart from PSP.
TEST_F(PreviewTest, FirstSyncWarningCountsWhatIsInTheSyncsFoldersOnly) {
    fs::create_directories(stick / "PSP/MUSIC");
    TestWorld::WriteFile(stick / "PSP/GAME/game.bin", "not the program's");
    TestWorld::WriteFile(world.Home() / "Documents/Corvane/Dropboxes/Music/song.mp3", "song");
    core::cConfig::Instance()->SetBool(u"FirstSync", core::kSectionCorvane, true);
    ASSERT_TRUE(core->Init({"nowindow"}));
    auto refused = [] {
        testsupport::cShownBox box;
        EXPECT_FALSE(testsupport::SyncAnsweringTheBox(box, IDCANCEL));
        return box.text;
    };
    const std::u16string empty = refused();
    EXPECT_NE(empty.find(u"This first sync deletes nothing on the Memory Stick."), std::u16string::npos)
        << platform::ToUtf8(empty);
    TestWorld::WriteFile(stick / "MP_ROOT/100MNV01/M4V00001.MP4", std::string(700, 'm'));
    const std::u16string one = refused();
    EXPECT_NE(one.find(u"This first sync deletes 1 file, 700.0 b in MP_ROOT."), std::u16string::npos)
        << platform::ToUtf8(one);
    EXPECT_TRUE(fs::exists(stick / "MP_ROOT/100MNV01/M4V00001.MP4"));
    EXPECT_FALSE(fs::exists(stick / "PSP/MUSIC/Dropbox"));
}

TEST_F(PreviewTest, SyncTooLargeNamesWhatEachPartTakes) {
    fs::create_directories(stick / ".corvane");
    // Sparse: more than any test disk holds, taking none of it.
    const fs::path huge = world.Home() / "Documents/Corvane/Dropboxes/Movies/huge.MP4";
    TestWorld::WriteFile(huge, "");
    fs::resize_file(huge, uintmax_t{1} << 43);
    TestWorld::WriteFile(world.Home() / "Documents/Corvane/Dropboxes/Music/song.mp3", std::string(3000, 's'));
    ASSERT_TRUE(core->Init({"nowindow"}));

    testsupport::cShownBox box;
    ASSERT_TRUE(testsupport::SyncAnsweringTheBox(box));
    const std::u16string& title = box.title;
    const std::u16string& text = box.text;

    EXPECT_EQ(title, u"Sync too large!");
    EXPECT_NE(text.find(u"\n\nWhat each part of the sync takes:\nMusic: "), std::u16string::npos)
        << platform::ToUtf8(text);
    EXPECT_NE(text.find(u"\nMovies: 8.0 TB"), std::u16string::npos) << platform::ToUtf8(text);
    EXPECT_EQ(text.find(u"Photos:"), std::u16string::npos) << platform::ToUtf8(text);  // takes nothing
    EXPECT_FALSE(fs::exists(stick / "PSP/MUSIC/Dropbox/song.mp3"));
}
