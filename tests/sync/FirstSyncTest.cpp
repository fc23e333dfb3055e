// The first-sync acceptance: what it writes to a stick, and that it writes nothing to where a
// stick was when the stick went away while the question was open.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/Config.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "sync/StatusSink.h"
#include "sync/SyncManager.h"
#include "tests/support/TestWorld.h"

using namespace syncing;

namespace fs = std::filesystem;
using testsupport::TestWorld;

namespace {

// Answers the first-sync question after running a step of the test.
class AnsweringSink : public cNullStatusSink {
public:
    bool ShowMessage(unsigned titleId, unsigned, bool okOnly) override { return Answer(titleId, okOnly); }
    // The question comes with what the first sync would delete.
    bool ShowMessageText(unsigned titleId, const char16_t*, bool okOnly) override {
        return Answer(titleId, okOnly);
    }
    bool Answer(unsigned titleId, bool okOnly) {
        if (titleId == IDS_FIRST_SYNC_TITLE && whileAsked) whileAsked();
        return okOnly || answer;
    }
    std::function<void()> whileAsked;
    bool answer = true;
};

class FirstSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(stick / "PSP/MUSIC/MyAlbum");
        TestWorld::WriteFile(stick / "MEMSTICK.IND", "");
        core::cConfig* config = core::cConfig::Instance();
        config->Reload();
        config->SetString(u"ExtraStick_0", core::kSectionCorvane, platform::FromUtf8(stick.string()).c_str());
        config->SetBool(u"FirstSync", core::kSectionCorvane, false);  // another stick was accepted once
        for (const char16_t* key :
             {u"SyncMusic", u"SyncPhotos", u"SyncMovies", u"SyncBookmarks", u"SyncBackup"})
            config->SetBool(key, core::kSectionProfile, false);
        manager = cSyncManager::Instance();
        manager->SetWaitScale(0);
        manager->SetStatusSink(&sink);
        manager->SetLauncherSource(platform::FromUtf8(launcher.string()));
        TestWorld::WriteFile(launcher, "launcher");
    }
    void TearDown() override {
        manager->WaitForSync();
        manager->SetStatusSink(nullptr);
        manager->SetLauncherSource(u"");
        manager->SetConnected(false);
    }

    TestWorld world;
    fs::path stick = world.Root() / "stick";
    fs::path launcher = world.Root() / "Tools/corvane-launcher";
    cSyncManager* manager = nullptr;
    AnsweringSink sink;
};

}  // namespace

TEST_F(FirstSyncTest, AcceptedStickIsMarkedAndPrepared) {
    ASSERT_TRUE(manager->Rescan());
    EXPECT_TRUE(manager->FirstSyncNeeded());
    ASSERT_TRUE(manager->StartSync());
    manager->WaitForSync();
    EXPECT_TRUE(fs::is_directory(stick / ".corvane"));
    EXPECT_EQ(TestWorld::ReadFile(stick / ".corvane/corvane-launcher"), "launcher");
    EXPECT_NE(TestWorld::ReadFile(stick / "autorun.inf").find("open=.corvane\\corvane-launcher"),
              std::string::npos);
    EXPECT_FALSE(manager->FirstSyncNeeded());
}

TEST_F(FirstSyncTest, StickPulledWhileAskedGetsNothingWritten) {
    ASSERT_TRUE(manager->Rescan());
    // Pulled out: what is left at the old place is the bare mount point.
    sink.whileAsked = [this] {
        fs::remove_all(stick);
        fs::create_directories(stick);
    };
    EXPECT_FALSE(manager->StartSync());
    manager->WaitForSync();
    EXPECT_TRUE(fs::is_empty(stick));
}
