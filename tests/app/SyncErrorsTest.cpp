// The tray application after a sync that could not copy everything: its status line, the
// tray's error state and the list of what was left out.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <string>

#include "app/CorvCore.h"
#include "core/Config.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "resources/dialogs/DialogIds.h"
#include "sync/SyncManager.h"
#include "sync/SyncModule.h"
#include "tests/app/CoreWorld.h"
#include "tests/support/TestWorld.h"
#include "tests/ui/QtSupport.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"

using namespace syncing;
using namespace app;

namespace fs = std::filesystem;
using namespace ui;

namespace {

std::u16string W(const fs::path& p) {
    return platform::FromUtf8(p.string());
}

// Twelve chosen songs whose files are gone, and one that is there.
class MissingSongs : public iSyncModule {
public:
    static inline fs::path s_songs;
    void Load(cSyncRun& run) override {
        SetBasePath(run, u"PSP/MUSIC");
        for (int i = 0; i <= 12; ++i) {
            auto* item = new cDropItem();
            std::string name = "song" + std::to_string(i) + ".mp3";
            item->SetSource(W(s_songs / name).c_str());
            item->SetDestination((std::u16string(GetBasePath()) + u"/" + W(name)).c_str());
            item->SetSize(i == 0 ? 4 : 1000);
            m_items.Add(item);
        }
    }
    void Prepare(cSyncRun& run) override { ComputeTotal(run); }
    unsigned GetStatusTextId() override { return IDS_SYNCING_MUSIC; }
};

}  // namespace

TEST(SyncErrorsTest, TrayShowsTheErrorStateAndTheWindowListsTheFiles) {
    testsupport::EnsureApplication();
    // A test before this one in the process may have ended the application (its shutdown quits
    // the event loop), which makes every modal loop return at once: one short run of the
    // application's loop clears that.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QApplication::exec();
    testsupport::TestWorld world;
    fs::path stick = world.Root() / "stick";
    fs::create_directories(stick / "PSP");
    fs::create_directories(stick / ".corvane");
    testsupport::TestWorld::WriteFile(stick / "MEMSTICK.IND", "");
    MissingSongs::s_songs = world.Root() / "songs";
    testsupport::TestWorld::WriteFile(MissingSongs::s_songs / "song0.mp3", "good");
    testsupport::PrepareCoreWorld(stick);
    core::cConfig* config = core::cConfig::Instance();
    for (const char16_t* key : {u"SyncPhotos", u"SyncMovies", u"SyncBookmarks", u"SyncBackup"})
        config->SetBool(key, core::kSectionProfile, false);
    config->Reload();
    cCorvCore* core = cCorvCore::Instance();
    ASSERT_TRUE(core->Init({}));
    RegisterSyncModule(kModuleMusic, [] { return std::unique_ptr<iSyncModule>(new MissingSongs()); });

    testsupport::cShownBox box;
    ASSERT_TRUE(testsupport::SyncAnsweringTheBox(box));
    const std::u16string& title = box.title;
    const std::u16string& text = box.text;

    EXPECT_EQ(cSyncManager::Instance()->LastResult(), eSyncResult::kFinishedWithErrors);
    EXPECT_EQ(core->Tray().State(), kTraySyncErrors);
    EXPECT_EQ(core->Tray().Tip(), u"Sync Finished with Errors");
    EXPECT_EQ(cStatic(core->MainWindow(), IDC_STATUS_TEXT).GetText(), u"Sync Finished with Errors");
    EXPECT_EQ(title, u"Files Not Synced");
    // The first ten of the twelve, with the reason; the rest are counted and left to the log.
    EXPECT_EQ(text.rfind(u"These files could not be synced:", 0), 0u) << platform::ToUtf8(text);
    EXPECT_NE(text.find(u"\nsong1.mp3: No such file or directory\n"), std::u16string::npos);
    EXPECT_NE(text.find(u"\nsong10.mp3: "), std::u16string::npos);
    EXPECT_EQ(text.find(u"song11.mp3"), std::u16string::npos);
    EXPECT_NE(text.find(u"... and 2 more. The log file (log.txt) lists them all."), std::u16string::npos);
    EXPECT_EQ(testsupport::TestWorld::ReadFile(stick / "PSP/MUSIC/song0.mp3"), "good");

    core->Shutdown();
    cTrayIcon::SetAvailableOverride(-1);
}
