// The process-wide objects: made in order by whoever owns them (here each test world), handed
// out only while they exist, and fresh for every world.
#include <gtest/gtest.h>

#include "core/Config.h"
#include "core/Singleton.h"
#include "platform/Text.h"
#include "sync/SyncManager.h"
#include "tests/support/TestWorld.h"

using testsupport::TestWorld;

namespace {

TEST(LifetimeTest, AskingForAnObjectThatWasNotMadeStopsNamingItsType) {
    ASSERT_EQ(core::cConfig::Existing(), nullptr);
    ASSERT_EQ(cSyncManager::Existing(), nullptr);
    EXPECT_DEATH(core::cConfig::Instance(), "process-wide core::cConfig does not exist");
    EXPECT_DEATH(cSyncManager::Instance(), "process-wide cSyncManager does not exist");
    // Making one twice is the same kind of mistake.
    EXPECT_DEATH(
        {
            core::cLifetime<core::cConfig> first;
            core::cLifetime<core::cConfig> second;
        },
        "process-wide core::cConfig was made twice");
}

TEST(LifetimeTest, AWorldHoldsTheObjectsAndEndsThemInReverse) {
    {
        TestWorld world;
        core::cConfig* config = core::cConfig::Instance();
        cSyncManager* manager = cSyncManager::Instance();
        // The sync manager tells the store where the stick is: a stick's profile follows it.
        config->SetBool(u"UseProfiles", core::kSectionCorvane, true);
        config->Reload();
        manager->SetDrive(platform::FromUtf8((world.Root() / "stick").string()));
        manager->SetConnected(true);
        EXPECT_EQ(config->IniPath(core::kSectionMusic),
                  (world.Root() / "stick/.corvane/Corvane.ini").string());
        manager->SetConnected(false);
        {
            TestWorld inner;  // shares the outer world's objects
            EXPECT_EQ(cSyncManager::Instance(), manager);
        }
        EXPECT_EQ(cSyncManager::Existing(), manager);
    }
    EXPECT_EQ(cSyncManager::Existing(), nullptr);
    EXPECT_EQ(core::cConfig::Existing(), nullptr);
}

// A value cached by one world's store must not reach the next world: each world reads its
// own settings file through a store of its own.
TEST(LifetimeTest, EachWorldStartsFromFreshObjects) {
    {
        TestWorld first;
        core::cConfig::Instance()->SetString(u"LifetimeProbe", core::kSectionCorvane, u"first world");
        cSyncManager::Instance()->SetCancel(true);
    }
    TestWorld second;
    EXPECT_EQ(core::cConfig::Instance()->GetStringCopy(u"LifetimeProbe", core::kSectionCorvane, u"none"),
              u"none");
    EXPECT_FALSE(cSyncManager::Instance()->IsCancelled());
}

}  // namespace
