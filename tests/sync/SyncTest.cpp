#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>
#include <vector>

#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "sync/SyncManager.h"
#include "sync/SyncModule.h"
#include "tests/support/FaultyFiles.h"
#include "tests/support/PrivateMounts.h"
#include "tests/support/TestWorld.h"

using namespace syncing;

namespace fs = std::filesystem;
using core::cPathInfo;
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
    void SetProgressPos(int position) override {
        lastPos = position;
        std::lock_guard guard(lock);
        positions.push_back(position);
        if (onPos) onPos(position);
    }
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
    std::vector<int> positions;
    std::function<void(int)> onPos;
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
    void Load(cSyncRun& run) override {
        SetBasePath(run, u"PSP/MUSIC");
        m_items.DeleteAll();
        if (run.Settings().syncDropboxes) AddDropbox(run, u"Music", u"Dropbox", 1);
    }
    unsigned GetStatusTextId() override { return IDS_SYNCING_MUSIC; }
};

// A module with a fixed list of items (chosen content: a song, a photo), left alone on the
// stick but for the copies.
class ListModule : public iSyncModule {
public:
    static inline std::vector<std::pair<std::u16string, std::u16string>> s_items;  // source, destination
    void Load(cSyncRun& run) override {
        SetBasePath(run, u"PSP/MUSIC");
        m_items.DeleteAll();
        for (const auto& [source, destination] : s_items) {
            auto* item = new cDropItem();
            item->SetSource(source.c_str());
            item->SetDestination(destination.c_str());
            cPathInfo info;
            if (core::GetPathInfo(source, info)) item->SetSize(static_cast<int64_t>(info.size));
            m_items.Add(item);
        }
    }
    void Prepare(cSyncRun& run) override { ComputeTotal(run); }
    unsigned GetStatusTextId() override { return IDS_SYNCING_MUSIC; }
};

// The fault double with a stick of a chosen size: free space and cluster as a FAT stick
// would say, whatever the disk under the test holds.
class SizedStick : public testsupport::FaultyFiles {
public:
    SizedStick(std::string root, uint64_t freeBytes, uint64_t clusterBytes)
        : m_root(std::move(root)), m_free(freeBytes), m_cluster(clusterBytes) {}
    int Space(const std::string& path, platform::cSpaceInfo& out) override {
        int rc = FaultyFiles::Space(path, out);
        if (rc == 0 && path.compare(0, m_root.size(), m_root) == 0) {
            out.freeBytes = m_free;
            out.clusterBytes = m_cluster;
        }
        return rc;
    }

private:
    std::string m_root;
    uint64_t m_free, m_cluster;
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
        ListModule::s_items.clear();
    }
    void UseListModule() {
        RegisterSyncModule(kModuleMusic, [] { return std::unique_ptr<iSyncModule>(new ListModule()); });
    }
    void Accept() {
        core::cConfig::Instance()->SetBool(u"FirstSync", core::kSectionCorvane, false);
        fs::create_directories(stick / ".corvane");
    }
    void Drop(const std::string& rel, const std::string& bytes) {
        TestWorld::WriteFile(docs / "Corvane/Dropboxes/Music" / rel, bytes);
    }
    // Everything below a folder, as paths relative to it.
    static std::vector<std::string> Contents(const fs::path& folder) {
        std::vector<std::string> found;
        for (auto& e : fs::recursive_directory_iterator(folder))
            found.push_back(fs::relative(e.path(), folder));
        return found;
    }
    static std::u16string Reason(int error) { return platform::FromUtf8(std::strerror(error)); }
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
    EXPECT_EQ(sink.lastPos, cSyncManager::kProgressSteps);  // the bar ends full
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
    ASSERT_TRUE(manager->RememberStick());  // as StartSync does: only the noted stick is prepared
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
    cSyncRun& run = manager->Run();
    module.RemoveUnneeded(run, W(stick).c_str());
    module.RemoveUnneeded(run, (W(stick) + u"/").c_str());
    module.RemoveUnneeded(run, W(world.Root() / "elsewhere").c_str());
    module.RemoveUnneeded(run, (W(stick) + u"/../elsewhere").c_str());
    module.RemoveUnneeded(run, nullptr);
    EXPECT_TRUE(fs::exists(stick / "root-file"));
    EXPECT_TRUE(fs::exists(world.Root() / "elsewhere/file"));
}

// A real small device: a tmpfs the size of a few files (needs the right to mount).
TEST_F(SyncTest, SyncThatDoesNotFitIsRefused) {
    fs::path small = world.Root() / "small";
    fs::create_directories(small);
    testsupport::PrivateMounts();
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
    // Said once: no "Cancelling Sync..." and no second "Sync Cancelled" after the refusal.
    EXPECT_FALSE(sink.Saw(IDS_CANCELLING_SYNC));
    EXPECT_FALSE(sink.Saw(IDS_SYNC_CANCELLED));
    EXPECT_EQ(sink.sounds, 0);
    EXPECT_FALSE(fs::exists(small / "PSP/MUSIC/Old/unwanted.mp3"));  // what phase 2 deleted stays deleted
    EXPECT_FALSE(fs::exists(small / "PSP/MUSIC/Dropbox/big.mp3"));
    EXPECT_EQ(core::cConfig::Instance()->GetInt(u"LastSync", core::kSectionProfile, 0), 0);
    umount(small.c_str());
}

// A stick remounted read-only: nothing can be written, the run says so and leaves nothing behind.
TEST_F(SyncTest, ReadOnlyStickEndsCleanly) {
    fs::path locked = world.Root() / "locked";
    fs::create_directories(locked);
    testsupport::PrivateMounts();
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
    EXPECT_FALSE(sink.Saw(IDS_SYNC_SUCCESSFUL));
    EXPECT_TRUE(sink.Saw(IDS_SYNC_FINISHED_WITH_ERRORS));
    EXPECT_EQ(sink.sounds, 0);
    std::vector<cSyncFailure> failures = manager->Failures();
    bool listed = false;
    for (const cSyncFailure& f : failures)
        listed |= f.path == W(docs / "Corvane/Dropboxes/Music/new.mp3") && f.reason == Reason(EROFS);
    EXPECT_TRUE(listed) << failures.size();
    EXPECT_TRUE(fs::exists(locked / "PSP/MUSIC/Old/kept.mp3"));  // the delete failed: still there
    EXPECT_FALSE(fs::exists(locked / "PSP/MUSIC/Dropbox"));
    umount(locked.c_str());
}

// The stick goes away (a lazy unmount leaves the bare mount point, which the double stands in
// for) after it was found, or between two files: nothing more is written there, and the run is
// cancelled at once.
TEST_F(SyncTest, VanishedStickGetsNothingMoreWritten) {
    Accept();
    for (int i = 0; i < 6; ++i) Drop("f" + std::to_string(i) + ".mp3", std::string(1000, 'x'));
    for (bool beforeTheRun : {true, false}) {
        SCOPED_TRACE(beforeTheRun ? "gone before the run" : "gone between two files");
        fs::remove_all(stick / "PSP/MUSIC");
        fs::remove(stick / "autorun.inf");
        fs::path leftBehind = world.Root() / (beforeTheRun ? "mount-point-1" : "mount-point-2");
        fs::create_directories(leftBehind);
        testsupport::FaultyFiles files;
        files.Install();
        core::cConfig::Instance()->SetInt(u"LastSync", core::kSectionProfile, 0);
        sink.ids.clear();
        ASSERT_TRUE(manager->Rescan());
        if (beforeTheRun) {
            files.VanishAfter(stick.string(), 0, leftBehind.string());
        } else {
            // Counted from the first copy: the second file's creation is the last one.
            sink.onIds = [&](unsigned id, unsigned) {
                if (id == IDS_STARTING_SYNC) files.VanishAfter(stick.string(), 2, leftBehind.string());
            };
        }
        // Gone before the run, the stick may be refused at the start (it no longer looks
        // accepted); once a run starts, it is cancelled.
        const bool started = manager->StartSync();
        manager->WaitForSync();
        files.Uninstall();
        sink.onIds = nullptr;
        EXPECT_TRUE(started || beforeTheRun);
        EXPECT_TRUE(files.Vanished());
        std::vector<std::string> written = Contents(leftBehind);
        EXPECT_TRUE(written.empty()) << written.front();
        EXPECT_EQ(files.FilesCreated(), beforeTheRun ? 0 : 2);  // no file after the stick went
        EXPECT_EQ(sink.Saw(IDS_SYNC_CANCELLED), started);
        EXPECT_FALSE(sink.Saw(IDS_SYNC_SUCCESSFUL));
        EXPECT_FALSE(sink.Saw(IDS_SYNC_FINISHED_WITH_ERRORS));
        if (started) {
            EXPECT_EQ(manager->LastResult(), eSyncResult::kCancelled);
        }
        EXPECT_EQ(sink.sounds, 0);
        EXPECT_EQ(core::cConfig::Instance()->GetInt(u"LastSync", core::kSectionProfile, 0), 0);
    }
}

// The same on a real device: a tmpfs stick lazily unmounted after its first file.
TEST_F(SyncTest, LazilyUnmountedStickLeavesTheMountPointEmpty) {
    fs::path point = world.Root() / "media-psp";
    fs::create_directories(point);
    testsupport::PrivateMounts();
    if (mount("tmpfs", point.c_str(), "tmpfs", 0, "size=4m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    fs::create_directories(point / "PSP");
    fs::create_directories(point / ".corvane");
    TestWorld::WriteFile(point / "MEMSTICK.IND", "");
    core::cConfig::Instance()->SetBool(u"FirstSync", core::kSectionCorvane, false);
    core::cConfig::Instance()->SetString(u"ExtraStick_0", core::kSectionCorvane, W(point).c_str());
    for (int i = 0; i < 5; ++i) Drop("Album/f" + std::to_string(i) + ".mp3", std::string(1000, 'x'));
    std::atomic<bool> detached{false};
    sink.onPos = [&](int) {
        // The first file is in place: the stick goes, its mount point stays.
        if (!detached.exchange(true)) umount2(point.c_str(), MNT_DETACH);
    };
    ASSERT_TRUE(Sync());
    ASSERT_TRUE(detached);
    std::vector<std::string> written = Contents(point);
    EXPECT_TRUE(written.empty()) << written.size() << " entries, first " << written.front();
    EXPECT_TRUE(sink.Saw(IDS_SYNC_CANCELLED));
    EXPECT_FALSE(sink.Saw(IDS_SYNC_SUCCESSFUL));
}

// Every kind of failed copy is listed with its reason and ends the run "Sync Finished with
// Errors": no sound, while the files that could be copied are there.
TEST_F(SyncTest, FailedCopiesEndTheRunWithErrors) {
    struct Case {
        const char* name;
        std::function<void(testsupport::FaultyFiles&, const std::string& stickMusic, const std::string& bad)>
            fault;
        int error;  // the reason's errno, or 0 for a text of the program's
        unsigned reasonId;
    };
    const Case cases[] = {
        {"unreadable source", [](auto& f, auto&, auto& bad) { f.FailReads(bad, EIO); }, EIO, 0},
        {"source changed while read", [](auto& f, auto&, auto& bad) { f.ShortReads(bad, 100); }, 0,
         IDS_SOURCE_CHANGED_WHILE_COPIED},
        {"name cannot be created", [](auto&, auto&, auto&) {}, ENAMETOOLONG, 0},
        {"fifo", [](auto&, auto&, auto&) {}, 0, IDS_NOT_A_REGULAR_FILE},
    };
    Accept();
    UseListModule();
    fs::path songs = world.Home() / "Music";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(stick / "PSP/MUSIC");
        fs::remove_all(songs);
        TestWorld::WriteFile(songs / "good.mp3", "good");
        fs::path bad = songs / "bad.mp3";
        std::string badName = "bad.mp3";
        if (std::string(c.name) == "fifo") {
            fs::create_directories(songs);
            ASSERT_EQ(mkfifo(bad.c_str(), 0644), 0);
        } else {
            TestWorld::WriteFile(bad, std::string(2000, 'b'));
        }
        if (c.error == ENAMETOOLONG) badName = std::string(300, 'n') + ".mp3";
        ListModule::s_items = {{W(songs / "good.mp3"), W(stick / "PSP/MUSIC/good.mp3")},
                               {W(bad), W(stick / "PSP/MUSIC" / badName)}};
        testsupport::FaultyFiles files;
        c.fault(files, (stick / "PSP/MUSIC").string(), bad.string());
        files.Install();
        core::cConfig::Instance()->SetInt(u"LastSync", core::kSectionProfile, 0);
        sink.ids.clear();
        sink.sounds = 0;
        ASSERT_TRUE(Sync());
        files.Uninstall();
        EXPECT_TRUE(sink.Saw(IDS_SYNC_FINISHED_WITH_ERRORS));
        EXPECT_FALSE(sink.Saw(IDS_SYNC_SUCCESSFUL));
        EXPECT_EQ(manager->LastResult(), eSyncResult::kFinishedWithErrors);
        EXPECT_EQ(sink.sounds, 0);
        EXPECT_NE(core::cConfig::Instance()->GetInt(u"LastSync", core::kSectionProfile, 0), 0);
        std::vector<cSyncFailure> failures = manager->Failures();
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_EQ(failures[0].path, W(bad));
        core::cTextBuffer text(256);
        EXPECT_EQ(failures[0].reason,
                  c.error ? Reason(c.error) : std::u16string(text.LoadString(c.reasonId)));
        EXPECT_EQ(TestWorld::ReadFile(stick / "PSP/MUSIC/good.mp3"), "good");
        EXPECT_EQ(Contents(stick / "PSP/MUSIC"),
                  std::vector<std::string>{"good.mp3"});  // nothing half-written
    }
    // The next run starts with an empty list.
    ListModule::s_items.pop_back();
    ASSERT_TRUE(Sync());
    EXPECT_TRUE(manager->Failures().empty());
    EXPECT_TRUE(sink.Saw(IDS_SYNC_SUCCESSFUL));
}

// A stick that fills up or turns read-only mid-run: the file that hit it and every later one
// are listed, but no further copy onto the stick is tried.
TEST_F(SyncTest, FullOrReadOnlyStickStopsTheCopying) {
    Accept();
    for (int i = 0; i < 20; ++i)
        Drop((i < 10 ? "f0" : "f") + std::to_string(i) + ".mp3", std::string(10000, 'x'));
    for (int error : {ENOSPC, EROFS}) {
        SCOPED_TRACE(error);
        fs::remove_all(stick / "PSP/MUSIC");
        testsupport::FaultyFiles files;
        // Counts the files created in the music folder (the stick's autorun.inf is not one).
        files.VanishAfter((stick / "PSP/MUSIC").string(), 1000000, (world.Root() / "never").string());
        const std::string music = (stick / "PSP/MUSIC/Dropbox").string();
        if (error == ENOSPC) {
            fs::create_directories(music);
            files.FillAfter(music, 25000);  // two files and a half
        } else {
            fs::create_directories(stick / "PSP/MUSIC");
            files.ReadOnly(music);
        }
        files.Install();
        ASSERT_TRUE(Sync());
        files.Uninstall();
        std::vector<cSyncFailure> failures = manager->Failures();
        const size_t copied = error == ENOSPC ? 2 : 0;
        EXPECT_EQ(failures.size(), 20 - copied);
        for (const cSyncFailure& f : failures) EXPECT_EQ(f.reason, Reason(error)) << platform::ToUtf8(f.path);
        EXPECT_EQ(files.FilesCreated(), static_cast<int>(error == ENOSPC ? copied + 1 : 0));
        EXPECT_TRUE(sink.Saw(IDS_SYNC_FINISHED_WITH_ERRORS));
        EXPECT_FALSE(sink.Saw(IDS_SYNC_SUCCESSFUL));
        if (error == ENOSPC) {
            EXPECT_EQ(Contents(stick / "PSP/MUSIC/Dropbox").size(), copied);
        }
    }
}

// The next file is written while the one before it travels to the device. A file whose data
// the device refused (the first wait, and the second attempt's) is reported for itself and
// never named, while the files around it are; progress never runs ahead of what a wait saw
// reach the device, for small files and for a large one with progress inside it (a failed
// file moves the bar on as done, so that is looked at when all reach the device).
TEST_F(SyncTest, FilesInFlightAreNamedOnlyOnceOnTheDevice) {
    Accept();
    const std::vector<std::pair<std::string, size_t>> dropped = {
        {"a.mp3", 3000}, {"b.mp3", 3000}, {"c.mp3", 9u << 20}, {"d.mp3", 3000}};
    uint64_t total = 0;
    for (const auto& [name, size] : dropped) {
        Drop(name, std::string(size, 'x'));
        total += size;
    }
    for (bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "the device refuses the first file's data" : "every file reaches the device");
        fs::remove_all(stick / "PSP/MUSIC");
        testsupport::FaultyFiles files;
        const std::string music = (stick / "PSP/MUSIC").string();
        files.CountFlushed(music);
        if (refused) files.FailFlushes(music, EIO, 0, 2);
        std::vector<std::pair<int, uint64_t>> seen;  // position, bytes on the device then
        sink.onPos = [&](int position) { seen.emplace_back(position, files.BytesFlushed()); };
        files.Install();
        ASSERT_TRUE(Sync());
        files.Uninstall();
        sink.onPos = nullptr;

        std::vector<std::string> named;
        for (const std::string& entry : Contents(stick / "PSP/MUSIC")) {
            EXPECT_EQ(entry.find(".part"), std::string::npos) << entry;
            if (!fs::is_regular_file(stick / "PSP/MUSIC" / entry)) continue;
            named.push_back(fs::path(entry).filename());
        }
        std::sort(named.begin(), named.end());
        std::vector<cSyncFailure> failures = manager->Failures();
        if (!refused) {
            EXPECT_EQ(named, (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3", "d.mp3"}));
            EXPECT_TRUE(failures.empty());
            EXPECT_TRUE(sink.Saw(IDS_SYNC_SUCCESSFUL));
        } else {
            // The wait that failed belongs to one file; it alone is missing and listed.
            ASSERT_EQ(failures.size(), 1u);
            const std::string lost = fs::path(platform::ToUtf8(failures[0].path)).filename();
            EXPECT_EQ(failures[0].reason, Reason(EIO));
            EXPECT_EQ(named.size(), 3u);
            EXPECT_EQ(std::find(named.begin(), named.end(), lost), named.end()) << lost;
            EXPECT_TRUE(sink.Saw(IDS_SYNC_FINISHED_WITH_ERRORS));
        }
        if (refused) continue;
        ASSERT_FALSE(seen.empty());
        const int last = seen.back().first;
        for (const auto& [position, flushed] : seen)
            EXPECT_LE(static_cast<double>(position),
                      static_cast<double>(flushed) * (last + dropped.size()) / static_cast<double>(total) + 1)
                << position << " of " << last << " with " << flushed << " of " << total
                << " bytes on the device";
    }
}

// A stick whose device went away while it stays mounted answers every write with an I/O error:
// the run stops and ends cancelled (the stick must be synced again), not "finished with errors"
// with every remaining file listed.
TEST_F(SyncTest, StickThatFailsWithIoErrorsCancelsTheRun) {
    Accept();
    for (int i = 0; i < 5; ++i) Drop("f" + std::to_string(i) + ".mp3", std::string(1000, 'x'));
    fs::create_directories(stick / "PSP/MUSIC/Dropbox");
    testsupport::FaultyFiles files;
    files.FailWrites(stick.string(), EIO);
    files.Install();
    ASSERT_TRUE(Sync());
    files.Uninstall();
    EXPECT_TRUE(sink.Saw(IDS_SYNC_CANCELLED));
    EXPECT_FALSE(sink.Saw(IDS_SYNC_FINISHED_WITH_ERRORS));
    EXPECT_FALSE(sink.Saw(IDS_SYNC_SUCCESSFUL));
    EXPECT_TRUE(Contents(stick / "PSP/MUSIC/Dropbox").empty());
}

// A FAT stick holds no file of 4 GiB or more: such a file is named and left out before anything
// is copied, the rest syncs, and the run ends with errors (sparse files: nothing that big is
// written).
TEST_F(SyncTest, FilesTooLargeForFatAreRefusedUpFront) {
    Accept();
    Drop("small.mp3", "small");
    const fs::path big = world.Home() / "Documents/Corvane/Dropboxes/Music/huge.mp4";
    {
        std::FILE* f = std::fopen(big.c_str(), "wb");
        ASSERT_TRUE(f);
        std::fclose(f);
        fs::resize_file(big, 4ull << 30);
    }
    testsupport::FaultyFiles files;
    files.PretendFat(stick.string());
    files.Install();
    ASSERT_TRUE(Sync());
    files.Uninstall();
    EXPECT_TRUE(sink.Saw(IDS_SYNC_FINISHED_WITH_ERRORS));
    EXPECT_TRUE(fs::exists(stick / "PSP/MUSIC/Dropbox/small.mp3"));
    EXPECT_FALSE(fs::exists(stick / "PSP/MUSIC/Dropbox/huge.mp4"));
    std::vector<cSyncFailure> failures = manager->Failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(platform::ToUtf8(failures[0].path), big.string());
    core::cTextBuffer reason(256);
    EXPECT_EQ(failures[0].reason, std::u16string(reason.LoadString(IDS_TOO_LARGE_FOR_FAT)));
}

// Counts the files opened for writing below a folder (a copy writes each through one).
class CountingFiles : public testsupport::FaultyFiles {
public:
    explicit CountingFiles(std::string below) : m_below(std::move(below)) {}
    int Open(const std::string& path, unsigned flags, uint32_t mode) override {
        if ((flags & platform::kOpenCreate) && path.compare(0, m_below.size(), m_below) == 0) ++created;
        return FaultyFiles::Open(path, flags, mode);
    }
    std::atomic<int> created{0};

private:
    std::string m_below;
};

// Two items of one source share their destination (a song in two chosen playlists): the file
// is copied once, and counted once.
TEST_F(SyncTest, ItemsSharingADestinationAreCopiedOnce) {
    Accept();
    UseListModule();
    Drop("song.mp3", std::string(5000, 's'));
    const std::u16string source = W(docs / "Corvane/Dropboxes/Music/song.mp3");
    const std::u16string destination = W(stick / "PSP/MUSIC/Artist/song.mp3");
    ListModule::s_items = {{source, destination}, {source, destination}};
    CountingFiles files((stick / "PSP").string());
    files.Install();
    ASSERT_TRUE(Sync());
    files.Uninstall();
    EXPECT_TRUE(sink.Saw(IDS_SYNC_SUCCESSFUL));
    EXPECT_EQ(files.created.load(), 1);
    EXPECT_EQ(TestWorld::ReadFile(stick / "PSP/MUSIC/Artist/song.mp3"), std::string(5000, 's'));
}

// What a sync asks of the stick's file system, in order: "open" (a file made below a folder),
// "close" and "rename" of such a file, and "flush" (the whole file system).
class JournalFiles : public testsupport::FaultyFiles {
public:
    JournalFiles(std::string stick, std::string below)
        : m_stick(std::move(stick)), m_below(std::move(below)) {}
    int Open(const std::string& path, unsigned flags, uint32_t mode) override {
        const int fd = FaultyFiles::Open(path, flags, mode);
        if (fd >= 0 && (flags & platform::kOpenCreate) && Below(path)) Note(fd, "open");
        return fd;
    }
    int Close(int fd) override {
        Note(fd, "close");
        return FaultyFiles::Close(fd);
    }
    int Rename(const std::string& from, const std::string& to) override {
        if (Below(to)) Note(-1, "rename");
        return FaultyFiles::Rename(from, to);
    }
    int FlushFileSystem(const std::string& path) override {
        if (path.compare(0, m_stick.size(), m_stick) == 0) Note(-1, "flush");
        return FaultyFiles::FlushFileSystem(path);
    }
    std::string Journal() {
        std::lock_guard guard(m_journalLock);
        return m_journal;
    }

private:
    bool Below(const std::string& path) const { return path.compare(0, m_below.size(), m_below) == 0; }
    void Note(int fd, const char* what) {
        std::lock_guard guard(m_journalLock);
        if (fd >= 0 && std::string_view(what) == "open") m_made.insert(fd);
        if (fd >= 0 && !m_made.count(fd)) return;
        if (std::string_view(what) == "close") m_made.erase(fd);
        m_journal += m_journal.empty() ? what : std::string(" ") + what;
    }
    std::string m_stick, m_below;
    std::mutex m_journalLock;
    std::set<int> m_made;
    std::string m_journal;
};

// autorun.inf is written once on a first sync (one temporary file and one rename, however many
// keys it gets) and not at all on the next.
TEST_F(SyncTest, AutorunIsWrittenOnceAndOnlyWhenItDiffers) {
    struct RenameCount : testsupport::FaultyFiles {
        int Rename(const std::string& from, const std::string& to) override {
            if (to.size() >= 11 && to.compare(to.size() - 11, 11, "autorun.inf") == 0) ++renames;
            return FaultyFiles::Rename(from, to);
        }
        std::atomic<int> renames{0};
    } files;
    files.Install();
    ASSERT_TRUE(Sync());
    EXPECT_EQ(files.renames.load(), 1);
    ASSERT_TRUE(Sync());
    EXPECT_EQ(files.renames.load(), 1);
    files.Uninstall();
}

// FAT writes its table and its folder entries out at unrelated times, so a stick pulled between
// two such writes can be left with a file's clusters owned by no entry. Each copy therefore has
// its records written out once: it is named while still open (a "flush" mount writes the
// records as a file is closed) and the file system is flushed before the next file starts; a
// new folder's records are written out before a file goes into it.
TEST_F(SyncTest, OnFatEachCopyIsNamedBeforeItIsClosedAndFlushedBeforeTheNext) {
    Drop("a.mp3", std::string(3000, 'a'));
    Drop("b.mp3", std::string(3000, 'b'));
    JournalFiles files(stick.string(), (stick / "PSP").string());
    files.PretendFat(stick.string());
    files.Install();
    ASSERT_TRUE(Sync());
    files.Uninstall();
    EXPECT_TRUE(sink.Saw(IDS_SYNC_SUCCESSFUL));
    const std::string journal = files.Journal();
    // The dropbox's folder is new: its records are written out before the first file goes in.
    const std::string oneFile = "open rename close flush";
    EXPECT_EQ(journal.substr(0, 6 + 2 * oneFile.size() + 1), "flush " + oneFile + " " + oneFile) << journal;
}

// A FAT folder holds at most 65,536 entries of 32 bytes, and a long name takes one for each 13
// characters and one more: of 200-character names (17 entries) 3,854 fit beside "." and ".."
// and the copy's temporary name. The files that would overflow the folder are each named with
// the folder and left out up front, however much space is free; the rest sync.
TEST_F(SyncTest, AFatFolderTakesNoMoreNamesThanItsEntriesHold) {
    Accept();
    const fs::path box = docs / "Corvane/Dropboxes/Music", onStick = stick / "PSP/MUSIC/Dropbox";
    fs::create_directories(box);
    fs::create_directories(onStick);
    const int kOnStick = 3850, kNew = 50, kFit = 3854;  // few copies: each flushes the stick
    for (int i = 0; i < kOnStick + kNew; ++i) {
        std::string name = "Take " + std::to_string(10000 + i) + " ";
        name += std::string(200 - name.size() - 4, 'x') + ".mp3";
        TestWorld::WriteFile(box / name, "x");
        fs::last_write_time(box / name, fs::file_time_type(std::chrono::seconds(1'600'000'000)));
        if (i < kOnStick) fs::copy_file(box / name, onStick / name, fs::copy_options::copy_symlinks);
        if (i < kOnStick) fs::last_write_time(onStick / name, fs::last_write_time(box / name));
    }
    testsupport::FaultyFiles files;
    files.PretendFat(stick.string());
    files.Install();
    ASSERT_TRUE(Sync());
    files.Uninstall();
    EXPECT_TRUE(sink.Saw(IDS_SYNC_FINISHED_WITH_ERRORS));
    EXPECT_FALSE(sink.Saw(IDS_SYNC_CANCELLED_TOO_LARGE));
    EXPECT_EQ(Contents(onStick).size(), static_cast<size_t>(kFit));
    std::vector<cSyncFailure> failures = manager->Failures();
    ASSERT_EQ(failures.size(), static_cast<size_t>(kOnStick + kNew - kFit));
    core::cTextBuffer reason(512);
    reason.FormatString(IDS_FOLDER_FULL_FMT, W(onStick));
    for (const cSyncFailure& failure : failures) {
        EXPECT_EQ(failure.reason, std::u16string(reason.View()));
        EXPECT_FALSE(fs::exists(onStick / fs::path(platform::ToUtf8(failure.path)).filename()));
    }
}

// exFAT, which the PSP cannot read: the stick is named as such and nothing is written to it,
// not even the first sync's folder.
TEST_F(SyncTest, AnExFatStickIsRefused) {
    Drop("song.mp3", "song");
    testsupport::FaultyFiles files;
    files.PretendExFat(stick.string());
    files.Install();
    EXPECT_TRUE(manager->Rescan());
    EXPECT_TRUE(manager->StickIsExFat());
    EXPECT_FALSE(manager->StartSync());
    manager->WaitForSync();
    files.Uninstall();
    EXPECT_TRUE(sink.Saw(IDS_STICK_IS_EXFAT));
    EXPECT_FALSE(sink.Saw(IDS_STARTING_SYNC));
    std::vector<std::string> contents = Contents(stick);
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"MEMSTICK.IND", "PSP"}));
}

// Sizes past 2 and 4 GiB are summed whole (sparse files, so nothing that big is written), and
// the size check counts what each file takes on the stick: whole clusters and folder entries.
TEST_F(SyncTest, SizeCheckSumsWholeSizesAndClusters) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, uint64_t>> files;  // name, size (names with "/": many)
        uint64_t freeBytes;
        bool refused;
    };
    const uint64_t GiB = 1ull << 30;
    std::vector<std::pair<std::string, uint64_t>> many;
    for (int i = 0; i < 600; ++i) many.push_back({"Tiny/t" + std::to_string(i) + ".mp3", 1});
    std::vector<std::pair<std::string, uint64_t>> some(many.begin(), many.begin() + 100);
    const Case cases[] = {
        {"3 GiB and 5 GiB on a 6 GiB stick", {{"three.bin", 3 * GiB}, {"five.bin", 5 * GiB}}, 6 * GiB, true},
        {"600 one-byte files on a 2 MB stick", many, 2u << 20, true},
        {"100 one-byte files on a 2 MB stick", some, 2u << 20, false},
    };
    Accept();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(docs / "Corvane/Dropboxes/Music");
        fs::remove_all(stick / "PSP/MUSIC");
        for (const auto& [name, size] : c.files) {
            Drop(name, "");
            fs::resize_file(docs / "Corvane/Dropboxes/Music" / name, size);
        }
        SizedStick files(stick.string(), c.freeBytes, 4096);
        files.FillAfter((stick / "PSP").string(), 4u << 20);  // a wrong answer writes little
        files.Install();
        sink.ids.clear();
        sink.messages.clear();
        ASSERT_TRUE(Sync());
        files.Uninstall();
        EXPECT_EQ(sink.Saw(IDS_SYNC_CANCELLED_TOO_LARGE), c.refused);
        EXPECT_EQ(sink.messages,
                  c.refused ? std::vector<unsigned>{IDS_SYNC_TOO_LARGE_TITLE} : std::vector<unsigned>{});
        EXPECT_EQ(sink.Saw(IDS_SYNC_SUCCESSFUL), !c.refused);
        if (c.refused) {
            EXPECT_FALSE(fs::exists(stick / "PSP/MUSIC/Dropbox"));
        }
    }
}

// A file between 2 and 4 GiB moves the progress bar while it is copied (the copy is stopped by
// a stick full after 16 MB, so the test writes no more than that).
TEST_F(SyncTest, ProgressMovesForAThreeGigabyteFile) {
    Accept();
    Drop("big.bin", "");
    fs::resize_file(docs / "Corvane/Dropboxes/Music/big.bin", 3ull << 30);
    SizedStick files(stick.string(), 1ull << 40, 4096);
    files.FillAfter((stick / "PSP").string(), 16u << 20);
    files.Install();
    ASSERT_TRUE(Sync());
    files.Uninstall();
    bool moved = false;
    for (int pos : sink.positions) moved |= pos > 0 && pos < cSyncManager::kProgressSteps;
    EXPECT_TRUE(moved);
    ASSERT_EQ(manager->Failures().size(), 1u);
    EXPECT_EQ(manager->Failures()[0].reason, Reason(ENOSPC));
    EXPECT_FALSE(fs::exists(stick / "PSP/MUSIC/Dropbox/big.bin"));
}

// 600 one-byte files on a real 2 MB device: refused before anything is copied.
TEST_F(SyncTest, ManySmallFilesOnASmallDeviceAreRefused) {
    fs::path small = world.Root() / "small";
    fs::create_directories(small);
    testsupport::PrivateMounts();
    if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=2m") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here";
    fs::create_directories(small / "PSP");
    fs::create_directories(small / ".corvane");
    TestWorld::WriteFile(small / "MEMSTICK.IND", "");
    core::cConfig::Instance()->SetBool(u"FirstSync", core::kSectionCorvane, false);
    core::cConfig::Instance()->SetString(u"ExtraStick_0", core::kSectionCorvane, W(small).c_str());
    for (int i = 0; i < 600; ++i) Drop("t" + std::to_string(i) + ".mp3", "x");
    ASSERT_TRUE(Sync());
    EXPECT_TRUE(sink.Saw(IDS_SYNC_CANCELLED_TOO_LARGE));
    EXPECT_FALSE(fs::exists(small / "PSP/MUSIC/Dropbox"));
    umount(small.c_str());
}
