#include "media/Backup.h"

#include <sys/stat.h>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <limits>
#include <map>
#include <set>

#include "core/Config.h"
#include "core/Log.h"
#include "media/ParamSfo.h"
#include "platform/FileCopy.h"
#include "resources/StringIds.h"
#include "sync/SyncManager.h"

using namespace core;

namespace {

std::u16string Decimal(int64_t n) {
    cTextBuffer text(32);
    text.Format(u"%lld", static_cast<long long>(n));
    return std::u16string(text.View());
}

struct SetFolder {
    int32_t number;
    std::u16string name;
};

// The numbered set folders of a save, oldest first; folders that do not read as a positive
// number are not sets and are left alone.
std::vector<SetFolder> ListSets(std::u16string_view saveDirectory) {
    std::vector<SetFolder> sets;
    std::u16string folder = JoinPath({GameSavesFolder(), saveDirectory});
    cFileSearch search;
    if (!search.First(folder.c_str(), FindFolders, true)) return sets;
    do {
        int64_t n = ReadSetNumber(search.GetFileName());
        if (n > 0 && n <= std::numeric_limits<int32_t>::max())
            sets.push_back({static_cast<int32_t>(n), search.GetFileName()});
    } while (search.NextFolder());
    std::stable_sort(sets.begin(), sets.end(),
                     [](const SetFolder& a, const SetFolder& b) { return a.number < b.number; });
    return sets;
}

// Removes a folder with everything below it, empty folders included; links are removed, never
// followed, so nothing outside the backup tree can go with it.
void RemoveTree(const std::u16string& path) {
    std::error_code ec;
    std::filesystem::remove_all(NativePath(path), ec);
}

bool LexistsNative(const std::u16string& path) {
    struct stat st {};
    return ::lstat(NativePath(path).c_str(), &st) == 0;
}

}  // namespace

bool IsSafeSaveName(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    return name.find_first_of(std::u16string_view(u"/\\\0", 3)) == std::u16string_view::npos;
}

std::u16string GameSavesFolder() {
    return JoinPath({cConfig::Instance()->DocsFolderCopy(), u"Corvane", u"Backup", u"Game Saves"});
}

std::vector<std::u16string> BackedUpSaves() {
    std::vector<std::u16string> saves;
    std::u16string root = GameSavesFolder();
    cFileSearch search;
    if (!search.First(root.c_str(), FindFolders, true)) return saves;
    do saves.emplace_back(search.GetFileName());
    while (search.NextFolder());
    return saves;
}

std::vector<int32_t> BackupSets(const char16_t* saveDirectory) {
    std::vector<int32_t> numbers;
    if (!saveDirectory || !IsSafeSaveName(saveDirectory)) return numbers;
    for (const SetFolder& set : ListSets(saveDirectory)) numbers.push_back(set.number);
    return numbers;
}

int32_t NewestBackupSet(const char16_t* saveDirectory) {
    std::vector<int32_t> sets = BackupSets(saveDirectory);
    return sets.empty() ? 0 : sets.back();
}

std::u16string BackupSetFolder(const char16_t* saveDirectory, int32_t backupTime) {
    std::u16string_view save = saveDirectory ? saveDirectory : u"";
    return JoinPath({GameSavesFolder(), save, Decimal(backupTime), save});
}

int SetsToKeep(int32_t backupsToKeep) {
    switch (backupsToKeep) {
        case 1:
            return 10;
        case 2:
            return 25;
        case 3:
            return 50;
        default:
            return 0;  // "All", and any value the options never offer: nothing is removed
    }
}

int64_t ReadSetNumber(std::u16string_view name) {
    size_t i = 0;
    while (i < name.size() && (name[i] == u' ' || (name[i] >= u'\t' && name[i] <= u'\r'))) ++i;
    bool negative = false;
    if (i < name.size() && (name[i] == u'+' || name[i] == u'-')) negative = name[i++] == u'-';
    int64_t n = 0;
    constexpr int64_t kCap = int64_t{1} << 40;  // far beyond any 32-bit time; stops overflow
    for (; i < name.size() && name[i] >= u'0' && name[i] <= u'9'; ++i)
        if (n < kCap) n = n * 10 + (name[i] - u'0');
    return negative ? -n : n;
}

const char16_t* cSaveFile::GetSource() {
    if (!m_source.Text()) {
        if (m_fileName.Length() && m_saveDirectory.Length()) {
            std::u16string root = cSyncManager::Instance()->GetDrive();
            m_source.Set(JoinPath({root, u"PSP", u"SAVEDATA", m_saveDirectory.View(), m_fileName.View()}));
        } else {
            m_source.Set(u"");
        }
    }
    return m_source.Text();
}

const char16_t* cSaveFile::GetDestination() {
    if (!m_destination.Text()) {
        if (m_fileName.Length() && m_saveDirectory.Length())
            m_destination.Set(
                JoinPath({BackupSetFolder(m_saveDirectory.Text(), m_backupTime), m_fileName.View()}));
        else
            m_destination.Set(u"");
    }
    return m_destination.Text();
}

unsigned cSyncBackup::GetStatusTextId() {
    return IDS_SYNCING_SAVED_GAMES;
}

void cSyncBackup::Prepare() {
    ComputeTotal();
}

void cSyncBackup::Load() {
    m_backupTime = m_fixedTime ? m_fixedTime : static_cast<int32_t>(std::time(nullptr));
    SetBasePath(u"PSP/SAVEDATA");
    m_items.DeleteAll();
    std::u16string base(m_basePath.View());
    cFileSearch folders;
    if (!folders.First(base.c_str(), FindFolders, true)) return;
    do {
        std::u16string folder = JoinPath({base, folders.GetFileName()});
        cParamSfo sfo;
        if (!sfo.Read(JoinPath({folder, u"PARAM.SFO"}).c_str())) continue;  // not a save
        std::u16string_view saveDirectory = sfo.GetSaveDirectory();
        if (!IsSafeSaveName(saveDirectory)) {
            LogF(u"Save folder %s skipped: its SAVEDATA_DIRECTORY is not a folder name", folder.c_str());
            continue;
        }
        cFileSearch files;
        if (!files.First(folder.c_str(), FindFiles, true)) continue;
        do {
            auto* item = new cSaveFile();
            item->m_fileName.Set(files.GetFileName());
            item->m_saveDirectory.Set(saveDirectory);
            item->SetSize(static_cast<int64_t>(files.GetFileSize64()));
            item->m_stickTime = files.GetLastWriteTime();
            item->m_backupTime = m_backupTime;
            m_items.Add(item);
        } while (files.NextFile());
    } while (folders.NextFolder());

    // A save is backed up whole, so that each set is complete: one changed file sends every
    // file of its save.
    std::set<std::u16string> changed;
    if (!m_items.First()) return;
    do {
        auto* item = m_items.CurrentAs<cSaveFile>();
        if (item && NeedsBackup(*item)) changed.emplace(item->m_saveDirectory.View());
    } while (m_items.Next());
    m_items.First();
    do {
        auto* item = m_items.CurrentAs<cSaveFile>();
        if (item && changed.count(std::u16string(item->m_saveDirectory.View()))) item->SetNeedsCopy(true);
    } while (m_items.Next());
}

bool cSyncBackup::NeedsBackup(cSaveFile& item) {
    int32_t newest = NewestBackupSet(item.m_saveDirectory.Text());
    bool same = false;
    if (newest > 0) {
        std::u16string kept =
            JoinPath({BackupSetFolder(item.m_saveDirectory.Text(), newest), item.m_fileName.View()});
        struct stat st {};
        if (::stat(NativePath(kept).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            same = cFileTime::FromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec) == item.m_stickTime;
    }
    if (!same) item.SetNeedsCopy(true);
    return item.NeedsCopy();
}

void cSyncBackup::Finish() {
    // Old sets are removed only for a save whose new set arrived complete: a set that lacks
    // files (a failed copy, a cancelled sync) must not push out a good one.
    const int keep = SetsToKeep(cConfig::Instance()->GetInt(u"BackupsToKeep", kSectionProfile, 1));
    if (keep > 0 && m_items.First()) {
        std::map<std::u16string, bool> complete;  // save -> every copied file is in the new set
        do {
            auto* item = m_items.CurrentAs<cSaveFile>();
            if (!item || !item->NeedsCopy()) continue;
            bool& ok = complete.try_emplace(std::u16string(item->m_saveDirectory.View()), true).first->second;
            const char16_t* destination = item->GetDestination();
            if (!destination || !*destination || !PathExists(destination)) ok = false;
        } while (m_items.Next());
        if (!cSyncManager::Instance()->IsCancelled())
            for (const auto& [save, ok] : complete)
                if (ok) PruneSets(save, keep);
    }
    iSyncModule::Finish();
}

void cSyncBackup::PruneSets(const std::u16string& saveDirectory, int keep) {
    std::vector<SetFolder> sets = ListSets(saveDirectory);
    if (sets.size() <= static_cast<size_t>(keep)) return;
    const size_t excess = sets.size() - static_cast<size_t>(keep);
    std::u16string folder = JoinPath({GameSavesFolder(), saveDirectory});
    for (size_t i = 0; i < excess; ++i) {
        if (sets[i].number == m_backupTime) continue;  // the set this sync made always stays
        LogF(u"Removing old backup set %s of %s", sets[i].name.c_str(), saveDirectory.c_str());
        RemoveTree(JoinPath({folder, sets[i].name}));
    }
}

bool cSyncBackup::Restore(const char16_t* saveDirectory, int32_t backupTime) {
    if (!saveDirectory || !IsSafeSaveName(saveDirectory) || backupTime <= 0) return false;
    cSyncManager* manager = cSyncManager::Instance();
    if (manager->IsSyncing() || !manager->IsConnected() || manager->GetDrive().empty()) return false;
    std::u16string source = BackupSetFolder(saveDirectory, backupTime);
    cFileSearch probe;
    if (!probe.First(source.c_str(), FindFiles, true)) return false;
    probe.Close();

    // What changed on the stick is saved before anything is put back.
    manager->SetCancel(false);
    Load();
    Prepare();
    Transfer();
    Finish();

    SetBasePath(u"PSP/SAVEDATA");
    std::u16string target = JoinPath({m_basePath.View(), saveDirectory});
    // A stick that went without a device event (a lazy unmount) would have the save written
    // onto the bare mount point: the stick is checked before the folder and every file.
    if (!manager->RememberStick()) {
        m_basePath.Free();
        return false;
    }
    CreateFolderChain((target + u"/").c_str());
    cFileSearch files;
    if (files.First(source.c_str(), FindFiles, true)) {
        do {
            if (!manager->StickStillThere()) break;
            std::u16string to = JoinPath({target, files.GetFileName()});
            if (LexistsNative(to)) continue;  // a file already on the stick is never replaced
            std::u16string from = JoinPath({source, files.GetFileName()});
            if (platform::CopyFileWithProgress(NativePath(from), NativePath(to), nullptr) !=
                platform::CopyResult::kCopied)
                LogF(u"Restore of %s failed", to.c_str());
        } while (files.NextFile());
    }
    platform::FlushFileSystem(NativePath(target));
    m_basePath.Free();
    return true;
}

bool cSyncBackup::RemoveBackups(const char16_t* name) {
    if (!name || !IsSafeSaveName(name)) return false;
    std::u16string folder = JoinPath({GameSavesFolder(), name});
    RemoveTree(folder);
    return true;
}
