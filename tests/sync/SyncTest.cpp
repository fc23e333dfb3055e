#include <gtest/gtest.h>

#include <sys/mount.h>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "sync/SyncManager.h"
#include "sync/SyncModule.h"
#include "tests/support/TestWorld.h"

namespace fs = std::filesystem;
using testsupport::TestWorld;

namespace {

std::u16string W(const fs::path& p) {
    return platform::FromUtf8(p.string());
}

// Records what the run reports, and lets a test act at a given status line.
class RecordingSink : public iStatusSink {
public:
    void SyncStarted() override { Add(u"<started>"); }
    void SyncFinished() override { Add(u"<finished>"); }
    void SetStatusIds(unsigned textId, unsigned secondId) override {
        std::lock_guard guard(lock);
        ids.push_back(textId);
        if (onIds) onIds(textId, secondId);
    }
    void SetStatus(const char16_t* text, const char16_t* second) override {
        if (text) Add(text);
        if (second && onItem) onItem(second);
    }
    void SetProgressMarquee(bool) override {}
    void SetProgressRange(int) override {}
    void SetProgressPos(int position) override { lastPos = position; }
    void ResetProgress() override {}
    void SetLastSync(int64_t) override {}
    bool ShowMessage(unsigned titleId, unsigned, bool okOnly) override {
        std::lock_guard guard(lock);
        messages.push_back(titleId);
        return okOnly || answer;
    }
    bool ShowMessageText(unsigned titleId, const char16_t*, bool okOnly) override {
        std::lock_guard guard(lock);
        messages.push_back(titleId);
        return okOnly || answer;
    }
    void PlaySyncSound() override { ++sounds; }
    void Add(const std::u16string& text) {
        std::lock_guard guard(lock);
        texts.push_back(text);
    }
    bool Saw(unsigned id) {
        std::lock_guard guard(lock);
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }

    std::mutex lock;
    std::vector<unsigned> ids, messages;
    std::vector<std::u16string> texts;
    std::function<void(unsigned, unsigned)> onIds;
    std::function<void(const char16_t*)> onItem;
    std::atomic<int> lastPos{0}, sounds{0};
    bool answer = true;
};

// A module that mirrors the music dropbox into PSP/MUSIC, as the music module does without
// playlists: enough to drive every step of the engine.
class DropboxModule : public iSyncModule {
public:
    void Load() override {
        SetBasePath(u"PSP/MUSIC");
        m_items.DeleteAll();
        if (core::cConfig::Instance()->GetBool(u"SyncDropboxes", core::kSectionProfile, true))
            AddDropbox(u"Music", u"Dropbox", 1);
    }
    unsigned GetStatusTextId() override { return IDS_SYNCING_MUSIC; }
};

class SyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(stick / "PSP");
        TestWorld::WriteFile(stick / "MEMSTICK.IND", "");
        core::cConfig* config = core::cConfig::Instance();
        config->Reload();
        config->SetString(u"CorvDocs", core::kSectionProfile, W(docs).c_str());
        config->SetString(u"ExtraStick_0", core::kSectionCorvane, W(stick).c_str());
        config->Reload();
        manager = cSyncManager::Instance();
        manager->SetWaitScale(0);
        manager->SetStatusSink(&sink);
        manager->SetCancel(false);
        RegisterSyncModule(kModuleMusic, [] { return std::unique_ptr<iSyncModule>(new DropboxModule()); });
    }
    void TearDown() override {
        manager->WaitForSync();
        manager->SetStatusSink(nullptr);
        manager->SetConnected(false);
        RegisterSyncModule(kModuleMusic, nullptr);
    }
    void Accept() {
        core::cConfig::Instance()->SetBool(u"FirstSync", core::kSectionCorvane, false);
        fs::create_directories(stick / ".corvane");
    }
    void Drop(const std::string& rel, const std::string& bytes) {
        TestWorld::WriteFile(docs / "Corvane/Dropboxes/Music" / rel, bytes);
    }
    bool Sync() {
        EXPECT_TRUE(manager->Rescan());
        bool started = manager->StartSync();
        manager->WaitForSync();
        return started;
    }

    TestWorld world;
    fs::path stick = world.Root() / "stick";
    fs::path docs = world.Home() / "Documents";
    cSyncManager* manager = nullptr;
    RecordingSink sink;
};

}  // namespace

TEST_F(SyncTest, FirstSyncWarningGuardsTheStick) {
    Drop("a.mp3", "aaa");
    sink.answer = false;
    EXPECT_FALSE(Sync());
    EXPECT_FALSE(fs::exists(stick / ".corvane"));
    EXPECT_FALSE(fs::exists(stick / "autorun.inf"));  // an unaccepted stick is never changed
    EXPECT_EQ(sink.messages, std::vector<unsigned>{IDS_FIRST_SYNC_TITLE});
    sink.answer = true;
    EXPECT_TRUE(Sync());
    EXPECT_TRUE(fs::is_directory(stick / ".corvane"));
    EXPECT_FALSE(core::cConfig::Instance()->GetBool(u"FirstSync", core::kSectionCorvane, true));
    EXPECT_EQ(TestWorld::ReadFile(stick / "PSP/MUSIC/Dropbox/a.mp3"), "aaa");
}

TEST_F(SyncTest, MirrorsDropboxAndReportsSuccess) {
    Accept();
    Drop("a.mp3", "aaaa");
    Drop("Live/b.mp3", "bb");
    Drop("Live/Deeper/c.mp3", "c");  // too deep
    Drop(".hidden.mp3", "h");
    Drop(".Hidden/d.mp3", "d");
    TestWorld::WriteFile(stick / "PSP/MUSIC/Old/user.mp3", "user file");  // not wanted: deleted
    TestWorld::WriteFile(stick / "PSP/MUSIC/Dropbox/A.MP3", "case");  // other case, older: renamed, recopied
    TestWorld::WriteFile(stick / "PSP/MUSIC/Live/b.mp3", "xx");       // same size and time: kept as is
    fs::last_write_time(stick / "PSP/MUSIC/Dropbox/A.MP3",
                        fs::file_time_type::clock::now() - std::chrono::hours(30));
    fs::last_write_time(stick / "PSP/MUSIC/Live/b.mp3",
                        fs::last_write_time(docs / "Corvane/Dropboxes/Music/Live/b.mp3"));
    TestWorld::WriteFile(stick / "PSP/GAME/keep.bin", "outside the module");  // other folders untouched
    time_t before = time(nullptr);
    ASSERT_TRUE(Sync());
    EXPECT_TRUE(sink.Saw(IDS_SYNC_SUCCESSFUL));
    EXPECT_FALSE(sink.Saw(IDS_SYNC_CANCELLED));
    EXPECT_EQ(sink.sounds, 1);
    EXPECT_EQ(TestWorld::ReadFile(stick / "PSP/MUSIC/Dropbox/a.mp3"), "aaaa");
    EXPECT_EQ(TestWorld::ReadFile(stick / "PSP/MUSIC/Live/b.mp3"), "xx");
    EXPECT_FALSE(fs::exists(stick / "PSP/MUSIC/Dropbox/A.MP3"));
    EXPECT_FALSE(fs::exists(stick / "PSP/MUSIC/Old"));  // emptied folder removed by the clean-up
    EXPECT_FALSE(fs::exists(stick / "PSP/MUSIC/Deeper"));
    EXPECT_FALSE(fs::exists(stick / "PSP/MUSIC/Dropbox/.hidden.mp3"));
    EXPECT_FALSE(fs::exists(stick / "PSP/MUSIC/.Hidden"));
    EXPECT_TRUE(fs::exists(stick / "PSP/GAME/keep.bin"));
    EXPECT_GE(core::cConfig::Instance()->GetInt(u"LastSync", core::kSectionProfile, 0), before);
    // The source's modification time is kept, and nothing but final names is left.
    EXPECT_EQ(fs::last_write_time(stick / "PSP/MUSIC/Dropbox/a.mp3"),
              fs::last_write_time(docs / "Corvane/Dropboxes/Music/a.mp3"));
    for (auto& e : fs::recursive_directory_iterator(stick))
        EXPECT_EQ(e.path().filename().string().find(".corvane-part"), std::string::npos) << e.path();
    // The stick is prepared: autorun.inf names the launcher with this month's icon.
    struct tm local {};
    time_t now = time(nullptr);
    localtime_r(&now, &local);
    std::string autorun = TestWorld::ReadFile(stick / "autorun.inf");
    EXPECT_NE(autorun.find("icon=.corvane\\corvane-launcher," + std::to_string(local.tm_mon + 1) + "\n"),
              std::string::npos);
    EXPECT_NE(autorun.find("action=Open Corvane"), std::string::npos);
}

TEST_F(SyncTest, DropboxesOffRemovesWhatTheyPut) {
    Accept();
    Drop("a.mp3", "aaaa");
    ASSERT_TRUE(Sync());
    ASSERT_TRUE(fs::exists(stick / "PSP/MUSIC/Dropbox/a.mp3"));
    core::cConfig::Instance()->SetBool(u"SyncDropboxes", core::kSectionProfile, false);
    ASSERT_TRUE(Sync());
    EXPECT_FALSE(fs::exists(stick / "PSP/MUSIC/Dropbox"));
    EXPECT_TRUE(fs::exists(docs / "Corvane/Dropboxes/Music/a.mp3"));  // the user's file stays
}

TEST_F(SyncTest, CancelDuringCopyStopsWithinTheFile) {
    Accept();
    core::cConfig::Instance()->SetBool(u"DebugMode", core::kSectionCorvane, true);
    core::cConfig::Instance()->Reload();
    core::SetLogPath((world.Root() / "log.txt").string());
    Drop("big.bin", std::string(48 << 20, 'x'));
    Drop("second.bin", "2");
    sink.onItem = [this](const char16_t*) { manager->SetCancel(true); };
    ASSERT_TRUE(Sync());
    EXPECT_TRUE(sink.Saw(IDS_SYNC_CANCELLED));
    EXPECT_FALSE(sink.Saw(IDS_SYNC_SUCCESSFUL));
    EXPECT_EQ(sink.sounds, 0);
    EXPECT_FALSE(fs::exists(stick / "PSP/MUSIC/Dropbox/big.bin"));
    EXPECT_FALSE(fs::exists(stick / "PSP/MUSIC/Dropbox/second.bin"));
    EXPECT_EQ(core::cConfig::Instance()->GetInt(u"LastSync", core::kSectionProfile, 0), 0);
    std::string log = TestWorld::ReadFile(world.Root() / "log.txt");
    EXPECT_NE(log.find(" > CopyFileEx() Canceled\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Trying CopyFile"), std::string::npos);
    for (auto& e : fs::recursive_directory_iterator(stick))
        EXPECT_EQ(e.path().filename().string().find(".corvane-part"), std::string::npos) << e.path();
    core::cConfig::Instance()->SetBool(u"DebugMode", core::kSectionCorvane, false);
    core::SetLogPath("log.txt");
}

TEST_F(SyncTest, StickPulledOutDuringTheSync) {
    Accept();
    for (int i = 0; i < 5; ++i) Drop("f" + std::to_string(i) + ".bin", std::string(1000, 'x'));
    sink.onItem = [this](const char16_t*) {
        std::error_code ec;
        fs::remove_all(stick, ec);  // gone, as a pulled stick is
    };
    ASSERT_TRUE(Sync());
    EXPECT_TRUE(sink.Saw(IDS_SYNC_CANCELLED));
    EXPECT_FALSE(sink.Saw(IDS_SYNC_SUCCESSFUL));
}

TEST_F(SyncTest, NothingToDoEndsSuccessfully) {
    Accept();
    for (const char16_t* key : {u"SyncMusic", u"SyncPhotos", u"SyncMovies", u"SyncBookmarks", u"SyncBackup"})
        core::cConfig::Instance()->SetBool(key, core::kSectionProfile, false);
    ASSERT_TRUE(Sync());
    EXPECT_TRUE(sink.Saw(IDS_SYNC_SUCCESSFUL));
}

TEST_F(SyncTest, RescanPicksTheFirstFormattedStickInPathOrder) {
    fs::path a = world.Root() / "a-stick", b = world.Root() / "b-stick", c = world.Root() / "c-stick";
    TestWorld::WriteFile(a / "MEMSTICK.IND", "");  // unformatted: no PSP folder
    TestWorld::WriteFile(b / "MEMSTICK.IND", "");
    fs::create_directories(b / "PSP");
    core::cConfig* config = core::cConfig::Instance();
    config->SetString(u"ExtraStick_0", core::kSectionCorvane, W(b).c_str());
    config->SetString(u"ExtraStick_1", core::kSectionCorvane, W(a).c_str());
    config->SetString(u"ExtraStick_2", core::kSectionCorvane, W(c).c_str());
    ASSERT_TRUE(manager->Rescan());
    EXPECT_EQ(manager->GetDrive(), W(b));
    EXPECT_TRUE(sink.messages.empty());  // a formatted stick was found: no warning
    fs::remove_all(b / "PSP");
    EXPECT_FALSE(manager->Rescan());
    EXPECT_FALSE(manager->IsConnected());
    EXPECT_EQ(manager->GetDrive(), W(b));  // the old root stays recorded
    EXPECT_EQ(sink.messages, (std::vector<unsigned>{IDS_UNFORMATTED_STICK_TITLE}));
    config->SetBool(u"FormatWarning", core::kSectionCorvane, false);  // the user asked for no warning
    EXPECT_FALSE(manager->Rescan());
    EXPECT_EQ(sink.messages.size(), 1u);
}

TEST_F(SyncTest, LauncherCopiedOnlyWhenSizesDiffer) {
    Accept();
    fs::path tools = world.Root() / "Tools/corvane-launcher";
    TestWorld::WriteFile(tools, "launcher-v1");
    manager->SetLauncherSource(W(tools));
    ASSERT_TRUE(manager->Rescan());
    // Finding the stick changes nothing on it: only a sync prepares it.
    EXPECT_FALSE(fs::exists(stick / ".corvane/corvane-launcher"));
    EXPECT_FALSE(fs::exists(stick / "autorun.inf"));
    manager->PrepareStick();
    EXPECT_EQ(TestWorld::ReadFile(stick / ".corvane/corvane-launcher"), "launcher-v1");
    TestWorld::WriteFile(tools, "launcher-v2");  // same size, other bytes: left alone
    manager->PrepareStick();
    EXPECT_EQ(TestWorld::ReadFile(stick / ".corvane/corvane-launcher"), "launcher-v1");
    TestWorld::WriteFile(tools, "launcher-v10");
    manager->PrepareStick();
    EXPECT_EQ(TestWorld::ReadFile(stick / ".corvane/corvane-launcher"), "launcher-v10");
    manager->SetLauncherSource(u"");
}

TEST_F(SyncTest, RemoveUnneededNeverLeavesTheStick) {
    Accept();
    manager->SetDrive(W(stick));
    manager->SetConnected(true);
    TestWorld::WriteFile(stick / "root-file", "x");
    TestWorld::WriteFile(world.Root() / "elsewhere/file", "x");
    DropboxModule module;
    module.RemoveUnneeded(W(stick).c_str(), true);
    module.RemoveUnneeded((W(stick) + u"/").c_str(), true);
    module.RemoveUnneeded(W(world.Root() / "elsewhere").c_str(), true);
    module.RemoveUnneeded((W(stick) + u"/../elsewhere").c_str(), true);
    module.RemoveUnneeded(nullptr, true);
    EXPECT_TRUE(fs::exists(stick / "root-file"));
    EXPECT_TRUE(fs::exists(world.Root() / "elsewhere/file"));
}

// A real small device: a tmpfs the size of a few files (needs the right to mount).
TEST_F(SyncTest, SyncThatDoesNotFitIsRefused) {
    fs::path small = world.Root() / "small";
    fs::create_directories(small);
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    fs::create_directories(small / "PSP/MUSIC/Old");
    TestWorld::WriteFile(small / "MEMSTICK.IND", "");
    TestWorld::WriteFile(small / "PSP/MUSIC/Old/unwanted.mp3", "old");
    fs::create_directories(small / ".corvane");
    core::cConfig::Instance()->SetBool(u"FirstSync", core::kSectionCorvane, false);
    core::cConfig::Instance()->SetString(u"ExtraStick_0", core::kSectionCorvane, W(small).c_str());
    Drop("big.mp3", std::string(600 << 10, 'x'));
    ASSERT_TRUE(Sync());
    EXPECT_EQ(sink.messages, std::vector<unsigned>{IDS_SYNC_TOO_LARGE_TITLE});
    EXPECT_TRUE(sink.Saw(IDS_SYNC_CANCELLED_TOO_LARGE));
    EXPECT_FALSE(sink.Saw(IDS_SYNC_SUCCESSFUL));
    EXPECT_EQ(sink.sounds, 0);
    EXPECT_FALSE(fs::exists(small / "PSP/MUSIC/Old/unwanted.mp3"));  // what phase 2 deleted stays deleted
    EXPECT_FALSE(fs::exists(small / "PSP/MUSIC/Dropbox/big.mp3"));
    EXPECT_EQ(core::cConfig::Instance()->GetInt(u"LastSync", core::kSectionProfile, 0), 0);
    umount(small.c_str());
}

// A stick that is write-protected: every write fails quietly, the sync still ends as the
// engine defines it (failed copies are not failures of the sync) and nothing is left behind.
TEST_F(SyncTest, ReadOnlyStickEndsCleanly) {
    fs::path locked = world.Root() / "locked";
    fs::create_directories(locked);
    if (mount("tmpfs", locked.c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    fs::create_directories(locked / "PSP/MUSIC/Old");
    fs::create_directories(locked / ".corvane");
    TestWorld::WriteFile(locked / "MEMSTICK.IND", "");
    TestWorld::WriteFile(locked / "PSP/MUSIC/Old/kept.mp3", "old");
    if (mount("tmpfs", locked.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m") != 0) {
        umount(locked.c_str());
        GTEST_SKIP() << "cannot make the tmpfs read-only";
    }
    core::cConfig::Instance()->SetBool(u"FirstSync", core::kSectionCorvane, false);
    core::cConfig::Instance()->SetString(u"ExtraStick_0", core::kSectionCorvane, W(locked).c_str());
    Drop("new.mp3", "new");
    ASSERT_TRUE(Sync());
    EXPECT_TRUE(sink.Saw(IDS_SYNC_SUCCESSFUL));
    EXPECT_TRUE(fs::exists(locked / "PSP/MUSIC/Old/kept.mp3"));  // the delete failed: still there
    EXPECT_FALSE(fs::exists(locked / "PSP/MUSIC/Dropbox"));
    umount(locked.c_str());
}
