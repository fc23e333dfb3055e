#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/Config.h"
#include "media/Backup.h"
#include "platform/Text.h"
#include "sync/SyncManager.h"
#include "tests/support/FaultyFiles.h"
#include "tests/support/ModuleRun.h"
#include "tests/support/TestWorld.h"
#include "tools/sfo/SfoBuilder.h"

using namespace syncing;
using namespace media;

namespace fs = std::filesystem;
using sfo::SaveSfo;
using testsupport::TestWorld;

namespace {

// A restore as the Restore page and corvane-cli start one: in a run of its own, refused while
// a sync runs or without a stick.
bool RestoreNow(cSyncBackup& module, const char16_t* save, int32_t backupTime) {
    std::unique_ptr<cSyncRun> run = cSyncManager::Instance()->RunForRestore();
    return run && module.Restore(*run, save, backupTime);
}

std::u16string U(const fs::path& p) {
    return platform::FromUtf8(p.string());
}

using Files = std::map<std::string, std::string>;

Files Tree(const fs::path& folder) {
    Files files;
    if (!fs::exists(folder)) return files;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            files[fs::relative(e.path(), folder).string()] = TestWorld::ReadFile(e.path());
    return files;
}

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        stick = world.Root() / "stick";
        TestWorld::WriteFile(stick / "MEMSTICK.IND", "");
        fs::create_directories(stick / "PSP/SAVEDATA");
        core::cConfig::Instance()->Reload();
        saves = world.Home() / "Documents/Corvane/Backup/Game Saves";
        cSyncManager* manager = cSyncManager::Instance();
        manager->SetDrive(U(stick));
        manager->SetConnected(true);
        manager->SetCancel(false);
        manager->ClearFailures();  // the list outlives a test; each starts with none
    }
    // A save folder on the stick with fixed modification times.
    void PutSave(const std::string& folder, const std::string& directory, const Files& files) {
        fs::path dir = stick / "PSP/SAVEDATA" / folder;
        TestWorld::WriteFile(dir / "PARAM.SFO", SaveSfo("Game " + directory, directory, "Detail\r\nmore"));
        for (const auto& [name, bytes] : files) TestWorld::WriteFile(dir / name, bytes);
        for (const auto& e : fs::directory_iterator(dir)) fs::last_write_time(e.path(), Stamp(0));
    }
    static fs::file_time_type Stamp(int n) {
        return fs::file_time_type(std::chrono::seconds(1'600'000'000 + n));
    }
    void Sync(int32_t time) {
        cSyncBackup module;
        module.SetClockForTest(time);
        cSyncRun& run = testsupport::ModuleRun();
        module.Load(run);
        module.Prepare(run);
        module.Transfer(run);
        module.Finish(run);
    }
    fs::path Set(const std::string& directory, int32_t time) {
        return saves / directory / std::to_string(time) / directory;
    }
    TestWorld world;
    fs::path stick, saves;
};

}  // namespace

TEST_F(BackupTest, ChangedSavesAreCopiedWholeIntoANewSet) {
    PutSave("GAME00001", "GAME00001", {{"DATA.BIN", "data-1"}, {"ICON0.PNG", "icon"}});
    PutSave("GAME00002", "GAME00002", {{"DATA.BIN", "other"}});
    fs::create_directories(stick / "PSP/SAVEDATA/NOTASAVE");
    TestWorld::WriteFile(stick / "PSP/SAVEDATA/NOTASAVE/DATA.BIN", "x");
    Sync(1000);
    Files first = Tree(Set("GAME00001", 1000));
    EXPECT_EQ(first.size(), 3u);
    EXPECT_EQ(first["DATA.BIN"], "data-1");
    EXPECT_EQ(fs::last_write_time(Set("GAME00001", 1000) / "DATA.BIN"),
              Stamp(0));  // kept for the next compare
    EXPECT_EQ(Tree(Set("GAME00002", 1000)).size(), 2u);
    EXPECT_FALSE(fs::exists(saves / "NOTASAVE"));

    // Nothing changed: no new set.
    Sync(2000);
    EXPECT_FALSE(fs::exists(saves / "GAME00001/2000"));
    EXPECT_FALSE(fs::exists(saves / "GAME00002/2000"));

    // One file changed: that save goes whole, the other not at all.
    TestWorld::WriteFile(stick / "PSP/SAVEDATA/GAME00001/DATA.BIN", "data-2");
    fs::last_write_time(stick / "PSP/SAVEDATA/GAME00001/DATA.BIN", Stamp(60));
    Sync(3000);
    Files third = Tree(Set("GAME00001", 3000));
    EXPECT_EQ(third.size(), 3u);
    EXPECT_EQ(third["DATA.BIN"], "data-2");
    EXPECT_FALSE(fs::exists(saves / "GAME00002/3000"));
    EXPECT_EQ(Tree(Set("GAME00001", 1000))["DATA.BIN"], "data-1");  // the old set stays
    EXPECT_EQ(Tree(stick / "PSP/SAVEDATA/GAME00001").size(), 3u);   // the stick is only read
}

// Save times are compared as every file time is: FAT's 2-second steps, and a whole-hour shift
// when it is the whole stick's (a change of the kernel's time offset). A save rewritten exactly
// an hour later while the others stayed is still a change.
TEST_F(BackupTest, SaveTimesAllowFatRoundingAndAWholeStickShift) {
    struct Case {
        const char* name;
        int game1, game2;  // seconds each save's files moved by since the first set
        bool set1, set2;   // whether each takes a new set
    };
    const Case cases[] = {
        {"FAT's 2-second rounding", 1, -2, false, false},
        {"the whole stick an hour later (daylight saving time)", 3600, 3600, false, false},
        {"the whole stick two hours earlier", -7200, -7201, false, false},
        {"one save rewritten an hour later, the other unchanged", 3600, 0, true, false},
        {"one save three seconds later", 0, 3, false, true},
    };
    int32_t clock = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(saves);
        fs::remove_all(stick / "PSP/SAVEDATA");
        PutSave("GAME00001", "GAME00001", {{"DATA.BIN", "one"}});
        PutSave("GAME00002", "GAME00002", {{"DATA.BIN", "two"}, {"ICON0.PNG", "icon"}});
        Sync(++clock);
        for (const auto& [save, moved] : {std::pair{"GAME00001", c.game1}, std::pair{"GAME00002", c.game2}})
            for (const auto& e : fs::directory_iterator(stick / "PSP/SAVEDATA" / save))
                fs::last_write_time(e.path(), Stamp(moved));
        const int32_t second = ++clock;
        Sync(second);
        EXPECT_EQ(fs::exists(saves / "GAME00001" / std::to_string(second)), c.set1);
        EXPECT_EQ(fs::exists(saves / "GAME00002" / std::to_string(second)), c.set2);
    }
}

TEST_F(BackupTest, NewestSetIsTheLargestNumberedFolder) {
    PutSave("GAME00001", "GAME00001", {{"DATA.BIN", "d"}});
    Sync(1000);
    // Folders that are not numbers, or not above 0, are no sets; a bigger number is.
    for (const char* name : {"notes", "0", "-5"}) fs::create_directories(saves / "GAME00001" / name);
    Sync(2000);
    EXPECT_FALSE(fs::exists(saves / "GAME00001/2000"));
    EXPECT_EQ(NewestBackupSet(u"GAME00001"), 1000);
    fs::create_directories(saves / "GAME00001/1500/GAME00001");  // an empty, newer set
    Sync(3000);
    EXPECT_EQ(Tree(Set("GAME00001", 3000)).size(), 2u);
    EXPECT_EQ(BackupSets(u"GAME00001"), (std::vector<int32_t>{1000, 1500, 3000}));
}

TEST_F(BackupTest, TheSaveIsNamedByItsParamSfo) {
    // Folder A names B: backed up under B, its files read from the folder of that name.
    PutSave("FOLDER_A", "FOLDER_B", {{"DATA.BIN", "from-a"}});
    fs::create_directories(stick / "PSP/SAVEDATA/FOLDER_B");
    TestWorld::WriteFile(stick / "PSP/SAVEDATA/FOLDER_B/DATA.BIN", "from-b");
    TestWorld::WriteFile(stick / "PSP/SAVEDATA/FOLDER_B/PARAM.SFO", SaveSfo("Game", "FOLDER_B"));
    Sync(1000);
    EXPECT_FALSE(fs::exists(saves / "FOLDER_A"));
    EXPECT_EQ(Tree(Set("FOLDER_B", 1000))["DATA.BIN"], "from-b");
}

TEST_F(BackupTest, HostileSaveDirectoriesWriteNothing) {
    const char* names[] = {"", ".", "..", "../../../outside", "a/b", "..\\x", "/abs"};
    int i = 0;
    for (const char* name : names) {
        fs::path dir = stick / "PSP/SAVEDATA" / ("HOSTILE" + std::to_string(i++));
        TestWorld::WriteFile(dir / "PARAM.SFO", SaveSfo("Evil", name));
        TestWorld::WriteFile(dir / "DATA.BIN", "evil");
    }
    Files stickBefore = Tree(stick);
    Sync(1000);
    EXPECT_FALSE(fs::exists(world.Home() / "Documents/Corvane/Backup"));
    EXPECT_FALSE(fs::exists(world.Root() / "outside"));
    EXPECT_EQ(Tree(stick), stickBefore);

    cSyncBackup module;
    for (const char16_t* name : {u"", u".", u"..", u"../x", u"a/b"}) {
        EXPECT_FALSE(RestoreNow(module, name, 1000));
        EXPECT_FALSE(module.RemoveBackups(name));
    }
}

TEST_F(BackupTest, OldSetsBeyondTheKeptNumberAreRemoved) {
    PutSave("GAME00001", "GAME00001", {{"DATA.BIN", "d"}});
    PutSave("GAME00002", "GAME00002", {{"DATA.BIN", "d"}});
    // Twelve older sets of save 1, eleven of save 2 that this sync does not touch.
    for (int n = 1; n <= 12; ++n) fs::create_directories(Set("GAME00001", n));
    for (int n = 1; n <= 11; ++n) fs::create_directories(Set("GAME00002", n));
    Sync(5000);  // save 2 changes too, so both save get a set; then keep the last 10
    EXPECT_EQ(BackupSets(u"GAME00001"), (std::vector<int32_t>{4, 5, 6, 7, 8, 9, 10, 11, 12, 5000}));
    EXPECT_EQ(BackupSets(u"GAME00002").size(), 10u);

    // "All" keeps every set.
    core::cConfig::Instance()->SetInt(u"BackupsToKeep", core::kSectionProfile, 0);
    for (int n = 1; n <= 3; ++n) fs::create_directories(Set("GAME00001", n));
    TestWorld::WriteFile(stick / "PSP/SAVEDATA/GAME00001/DATA.BIN", "changed");
    Sync(6000);
    EXPECT_EQ(BackupSets(u"GAME00001").size(), 14u);
}

TEST_F(BackupTest, RestoreRecreatesADeletedSaveAndLeavesExistingFiles) {
    PutSave("GAME00001", "GAME00001", {{"DATA.BIN", "saved"}, {"ICON0.PNG", "icon"}});
    Sync(1000);
    Files backedUp = Tree(stick / "PSP/SAVEDATA/GAME00001");
    fs::remove_all(stick / "PSP/SAVEDATA/GAME00001");

    cSyncBackup module;
    module.SetClockForTest(2000);
    EXPECT_TRUE(RestoreNow(module, u"GAME00001", 1000));
    EXPECT_EQ(Tree(stick / "PSP/SAVEDATA/GAME00001"), backedUp);

    // Over an existing save: the file there stays as it is, the missing one comes back; the
    // changed save is backed up first.
    TestWorld::WriteFile(stick / "PSP/SAVEDATA/GAME00001/DATA.BIN", "newer");
    fs::remove(stick / "PSP/SAVEDATA/GAME00001/ICON0.PNG");
    cSyncBackup again;
    again.SetClockForTest(3000);
    EXPECT_TRUE(RestoreNow(again, u"GAME00001", 1000));
    Files now = Tree(stick / "PSP/SAVEDATA/GAME00001");
    EXPECT_EQ(now["DATA.BIN"], "newer");
    EXPECT_EQ(now["ICON0.PNG"], "icon");
    EXPECT_EQ(Tree(Set("GAME00001", 3000))["DATA.BIN"], "newer");

    EXPECT_FALSE(RestoreNow(again, u"GAME00001", 1234));  // no such set
    cSyncManager::Instance()->SetConnected(false);
    EXPECT_FALSE(RestoreNow(again, u"GAME00001", 1000));
}

// A save folder on the stick that is a link (or a SAVEDATA folder that is one) gets nothing
// restored through it: the files would land wherever it points.
TEST_F(BackupTest, RestoreRefusesASaveFolderThatIsALink) {
    PutSave("GAME00001", "GAME00001", {{"DATA.BIN", "saved"}});
    Sync(1000);
    fs::remove_all(stick / "PSP/SAVEDATA/GAME00001");
    fs::path elsewhere = world.Root() / "elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, stick / "PSP/SAVEDATA/GAME00001");
    cSyncBackup module;
    module.SetClockForTest(2000);
    EXPECT_FALSE(RestoreNow(module, u"GAME00001", 1000));
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(BackupTest, RemoveBackupsDeletesOnlyThatSave) {
    PutSave("GAME00001", "GAME00001", {{"DATA.BIN", "d"}});
    PutSave("GAME00002", "GAME00002", {{"DATA.BIN", "d"}});
    Sync(1000);
    cSyncBackup module;
    EXPECT_TRUE(module.RemoveBackups(u"GAME00001"));
    EXPECT_FALSE(fs::exists(saves / "GAME00001"));
    EXPECT_TRUE(fs::exists(Set("GAME00002", 1000) / "DATA.BIN"));
    EXPECT_TRUE(fs::exists(stick / "PSP/SAVEDATA/GAME00001/DATA.BIN"));
}

namespace {

// The real file system, except that the process kills itself at one chosen moment of changing
// the backup tree: before the n-th block written to a file there, before the n-th file of the
// set is renamed into place, before the set itself gets its number, or before the n-th file
// there is deleted.
class KillingFiles : public testsupport::FaultyFiles {
public:
    enum eWhen { kBeforeWrite, kBeforeFileRename, kBeforeSetRename, kBeforeUnlink };
    KillingFiles(std::string tree, eWhen when, int n) : m_tree(std::move(tree)), m_when(when), m_n(n) {}

    int Open(const std::string& path, unsigned flags, uint32_t mode) override {
        int fd = FaultyFiles::Open(path, flags, mode);
        if (fd >= 0 && path.starts_with(m_tree) && (flags & platform::kOpenWrite)) m_writing.insert(fd);
        return fd;
    }
    int Close(int fd) override {
        m_writing.erase(fd);
        return FaultyFiles::Close(fd);
    }
    ssize_t Write(int fd, const void* data, size_t size) override {
        if (m_writing.count(fd) && m_when == kBeforeWrite && ++m_seen == m_n) ::raise(SIGKILL);
        return FaultyFiles::Write(fd, data, size);
    }
    ssize_t CopyRange(int from, int to, size_t size) override {
        if (m_writing.count(to) && m_when == kBeforeWrite && ++m_seen == m_n) ::raise(SIGKILL);
        return FaultyFiles::CopyRange(from, to, size);
    }
    int Unlink(const std::string& path) override {
        if (path.starts_with(m_tree) && m_when == kBeforeUnlink && ++m_seen == m_n) ::raise(SIGKILL);
        return FaultyFiles::Unlink(path);
    }
    int Rename(const std::string& from, const std::string& to) override {
        if (from.starts_with(m_tree)) {
            const bool isSet = fs::path(from).filename().string().starts_with(".partial");
            if (isSet && m_when == kBeforeSetRename) ::raise(SIGKILL);
            if (!isSet && m_when == kBeforeFileRename && ++m_seen == m_n) ::raise(SIGKILL);
        }
        return FaultyFiles::Rename(from, to);
    }

private:
    std::string m_tree;
    eWhen m_when;
    int m_n;
    int m_seen = 0;
    std::set<int> m_writing;
};

std::vector<std::string> Entries(const fs::path& folder) {
    std::vector<std::string> names;
    if (fs::exists(folder))
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST_F(BackupTest, AKilledSyncLeavesNoSetThatCountsAndTheNextSyncCleansUp) {
    const std::string big(3 << 20, 'b');  // several blocks, so a kill can land inside the file
    PutSave("GAME00001", "GAME00001", {{"DATA.BIN", big}, {"ICON0.PNG", "icon"}, {"SND0.AT3", "snd"}});
    fs::create_directories(saves);
    const struct {
        KillingFiles::eWhen when;
        int n;
    } kills[] = {{KillingFiles::kBeforeWrite, 1},
                 {KillingFiles::kBeforeWrite, 3},
                 {KillingFiles::kBeforeFileRename, 1},
                 {KillingFiles::kBeforeFileRename, 3},
                 {KillingFiles::kBeforeSetRename, 0}};
    int32_t time = 1000;
    for (const auto& kill : kills) {
        SCOPED_TRACE(testing::Message() << "kill " << kill.when << "/" << kill.n);
        fs::remove_all(saves / "GAME00001");
        ::fflush(nullptr);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KillingFiles files(saves.string(), kill.when, kill.n);
            files.Install();
            Sync(time);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        // What the killed run left is no set: not listed, not restorable, not newest.
        EXPECT_TRUE(BackupSets(u"GAME00001").empty());
        EXPECT_EQ(NewestBackupSet(u"GAME00001"), 0);
        cSyncBackup restore;
        fs::remove(stick / "PSP/SAVEDATA/GAME00001/ICON0.PNG");
        EXPECT_FALSE(RestoreNow(restore, u"GAME00001", time));
        EXPECT_FALSE(fs::exists(stick / "PSP/SAVEDATA/GAME00001/ICON0.PNG"));
        TestWorld::WriteFile(stick / "PSP/SAVEDATA/GAME00001/ICON0.PNG", "icon");
        fs::last_write_time(stick / "PSP/SAVEDATA/GAME00001/ICON0.PNG", Stamp(0));

        // The next sync removes the leftovers and makes the whole set.
        Sync(time + 1);
        EXPECT_EQ(Entries(saves / "GAME00001"), std::vector<std::string>{std::to_string(time + 1)});
        EXPECT_EQ(Tree(Set("GAME00001", time + 1)), Tree(stick / "PSP/SAVEDATA/GAME00001"));
        time += 10;
    }
}

TEST_F(BackupTest, AKilledPruneLeavesNoHalfRemovedSet) {
    PutSave("GAME00001", "GAME00001", {{"DATA.BIN", "v0"}, {"ICON0.PNG", "icon"}});
    auto change = [&](int n) {
        TestWorld::WriteFile(stick / "PSP/SAVEDATA/GAME00001/DATA.BIN", "v" + std::to_string(n));
        fs::last_write_time(stick / "PSP/SAVEDATA/GAME00001/DATA.BIN", Stamp(10 * n));  // past FAT's 2 s
    };
    for (int n = 1; n <= 10; ++n) {
        change(n);
        Sync(n * 100);
    }
    change(11);
    ::fflush(nullptr);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        KillingFiles files(saves.string(), KillingFiles::kBeforeUnlink, 2);  // inside the oldest set
        files.Install();
        Sync(2000);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    std::vector<int32_t> sets = BackupSets(u"GAME00001");
    EXPECT_EQ(sets, (std::vector<int32_t>{200, 300, 400, 500, 600, 700, 800, 900, 1000, 2000}));
    for (int32_t set : sets) EXPECT_EQ(Tree(Set("GAME00001", set)).size(), 3u) << set;
    Sync(3000);  // nothing changed: no new set, and what the killed run left goes
    std::vector<std::string> names;
    for (int32_t set : sets) names.push_back(std::to_string(set));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(Entries(saves / "GAME00001"), names);
}

TEST_F(BackupTest, ASetWhoseFilesDidNotAllArriveIsNotKept) {
    PutSave("GAME00001", "GAME00001", {{"DATA.BIN", std::string(100000, 'd')}, {"ICON0.PNG", "icon"}});
    PutSave("GAME00002", "GAME00002", {{"DATA.BIN", "two"}});
    // Twelve complete older sets of save 1: a failed new set must not push any of them out.
    for (int n = 1; n <= 12; ++n) TestWorld::WriteFile(Set("GAME00001", n) / "DATA.BIN", "old");
    const std::string stickSave = (stick / "PSP/SAVEDATA/GAME00001").string();
    struct Fault {
        const char* name;
        std::function<void(testsupport::FaultyFiles&)> arm;
    };
    const Fault faults[] = {
        {"computer disk full", [&](auto& f) { f.FillAfter((saves / "GAME00001").string(), 50000); }},
        {"stick read error", [&](auto& f) { f.FailReads(stickSave + "/DATA.BIN", EIO); }},
    };
    int32_t time = 5000;
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.name);
        testsupport::FaultyFiles files;
        fault.arm(files);
        files.Install();
        Sync(time);
        files.Uninstall();
        EXPECT_EQ(Entries(saves / "GAME00001").size(), 12u);  // no new set, no leftovers, none pruned
        EXPECT_EQ(NewestBackupSet(u"GAME00001"), 12);
        EXPECT_EQ(Tree(Set("GAME00002", time)).size(), 2u) << "the other save is kept as usual";
        fs::remove_all(saves / "GAME00002");
        time += 10;
    }
    Sync(time);
    EXPECT_EQ(Tree(Set("GAME00001", time)).size(), 3u);
    EXPECT_EQ(BackupSets(u"GAME00001").size(), 10u);
}

TEST_F(BackupTest, SetsOfEarlierVersionsThatHoldAPartFileAreNoSets) {
    PutSave("GAME00001", "GAME00001", {{"DATA.BIN", "d"}});
    Sync(1000);
    // A set an earlier version left when it was stopped mid-copy: a part file, no PARAM.SFO.
    TestWorld::WriteFile(Set("GAME00001", 2000) / ".~DATA.BIN.corvane-part", "half");
    EXPECT_EQ(BackupSets(u"GAME00001"), std::vector<int32_t>{1000});
    fs::remove(stick / "PSP/SAVEDATA/GAME00001/DATA.BIN");
    cSyncBackup module;
    module.SetClockForTest(3000);
    EXPECT_FALSE(RestoreNow(module, u"GAME00001", 2000));
    EXPECT_FALSE(fs::exists(stick / "PSP/SAVEDATA/GAME00001/DATA.BIN"));
    EXPECT_TRUE(RestoreNow(module, u"GAME00001", 1000));
    EXPECT_EQ(TestWorld::ReadFile(stick / "PSP/SAVEDATA/GAME00001/DATA.BIN"), "d");
}

TEST_F(BackupTest, ASaveNamingAMissingFolderMakesNoSet) {
    // FOLDER_A's PARAM.SFO names FOLDER_B, which is not on the stick: nothing to copy.
    PutSave("FOLDER_A", "FOLDER_B", {{"DATA.BIN", "a"}});
    for (int32_t time = 1000; time < 1016; ++time) Sync(time);
    EXPECT_TRUE(BackedUpSaves().empty());
    EXPECT_FALSE(fs::exists(saves / "FOLDER_B"));
    EXPECT_TRUE(cSyncManager::Instance()->Failures().empty());
}

TEST_F(BackupTest, RestoreNeverRemovesTheSetItRestores) {
    // Ten sets kept, ten there: the backup Restore makes first is the eleventh.
    PutSave("GAME00001", "GAME00001", {{"DATA.BIN", "v0"}, {"ICON0.PNG", "icon"}});
    for (int n = 1; n <= 10; ++n) {
        TestWorld::WriteFile(stick / "PSP/SAVEDATA/GAME00001/DATA.BIN", "v" + std::to_string(n));
        fs::last_write_time(stick / "PSP/SAVEDATA/GAME00001/DATA.BIN", Stamp(10 * n));  // past FAT's 2 s
        Sync(n * 100);
    }
    const Files oldest = Tree(Set("GAME00001", 100));
    TestWorld::WriteFile(stick / "PSP/SAVEDATA/GAME00001/DATA.BIN", "newest");
    fs::remove(stick / "PSP/SAVEDATA/GAME00001/ICON0.PNG");
    cSyncBackup module;
    module.SetClockForTest(5000);
    EXPECT_TRUE(RestoreNow(module, u"GAME00001", 100));
    EXPECT_EQ(TestWorld::ReadFile(stick / "PSP/SAVEDATA/GAME00001/ICON0.PNG"), "icon");
    EXPECT_EQ(Tree(Set("GAME00001", 100)), oldest);
    EXPECT_EQ(BackupSets(u"GAME00001").size(), 11u);
    EXPECT_EQ(Tree(Set("GAME00001", 5000))["DATA.BIN"], "newest");
}

TEST_F(BackupTest, RestoreSaysWhichFilesItCouldNotCopy) {
    PutSave("GAME00001", "GAME00001", {{"DATA.BIN", "saved"}, {"ICON0.PNG", "icon"}});
    Sync(1000);
    const fs::path save = stick / "PSP/SAVEDATA/GAME00001";
    const std::string set = Set("GAME00001", 1000).string();
    auto failedNames = [](const cSyncBackup& module) {
        std::vector<std::string> names;
        for (const cSyncFailure& f : module.RestoreFailures()) {
            EXPECT_FALSE(f.reason.empty());
            names.push_back(fs::path(platform::ToUtf8(f.path)).filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    {
        // The stick refuses every write: nothing restored, and that is a failure.
        fs::remove_all(save);
        testsupport::FaultyFiles files;
        files.ReadOnly((stick / "PSP/SAVEDATA").string());
        files.Install();
        cSyncBackup module;
        EXPECT_FALSE(RestoreNow(module, u"GAME00001", 1000));
        EXPECT_EQ(failedNames(module), (std::vector<std::string>{"DATA.BIN", "ICON0.PNG", "PARAM.SFO"}));
    }
    {
        // One file of the set cannot be read: the others arrive, the restore still fails.
        fs::remove_all(save);
        testsupport::FaultyFiles files;
        files.FailReads(set + "/ICON0.PNG", EIO);
        files.Install();
        cSyncBackup module;
        EXPECT_FALSE(RestoreNow(module, u"GAME00001", 1000));
        EXPECT_EQ(failedNames(module), std::vector<std::string>{"ICON0.PNG"});
        EXPECT_EQ(TestWorld::ReadFile(save / "DATA.BIN"), "saved");
        EXPECT_FALSE(fs::exists(save / "ICON0.PNG"));
        for (const auto& e : fs::directory_iterator(save))
            EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
    }
    cSyncBackup module;
    EXPECT_TRUE(RestoreNow(module, u"GAME00001", 1000));
    EXPECT_TRUE(module.RestoreFailures().empty());
    EXPECT_EQ(TestWorld::ReadFile(save / "ICON0.PNG"), "icon");
}
