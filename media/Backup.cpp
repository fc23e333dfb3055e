#include "media/Backup.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <set>

#include "core/Config.h"
#include "core/Log.h"
#include "media/ParamSfo.h"
#include "platform/FileCopy.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "sync/SyncRun.h"

using namespace core;
using namespace syncing;

namespace media {

namespace {

std::u16string Decimal(int64_t n) {
    cTextBuffer text(32);
    text.Format(u"%lld", static_cast<long long>(n));
    return std::u16string(text.View());
}

struct cSetFolder {
    int32_t number;
    std::u16string name;
};

// A set is written under this name beside the numbered sets and gets its number only once
// every file of it arrived, so a set cut off half-way is never taken for a backup.
constexpr std::u16string_view kPartialPrefix = u".partial-";

// A set being removed is first renamed, so that a removal cut off half-way leaves no
// numbered set with files missing; the next sync removes the rest.
constexpr std::u16string_view kRemovingPrefix = u".removing-";

std::u16string PartialSetName(int32_t backupTime) {
    return std::u16string(kPartialPrefix) + Decimal(backupTime);
}

// A set that an earlier version left when it was stopped mid-copy still holds the copy's
// temporary file: it is no complete set.
bool HoldsCopyTemporary(const std::u16string& folder) {
    cFileSearch search;
    if (!search.First(folder.c_str(), FindAny, true)) return false;
    do {
        if (platform::IsCopyTemporaryName(NativePath(std::u16string_view(search.GetFileName())))) return true;
    } while (search.NextAny());
    return false;
}

// The saves folder given, or the settings' one.
std::u16string SavesOr(std::u16string_view saves) {
    return saves.empty() ? GameSavesFolder() : std::u16string(saves);
}

// The complete numbered set folders of a save, oldest first; folders that do not read as a
// positive number are not sets and are left alone.
std::vector<cSetFolder> ListSets(std::u16string_view saves, std::u16string_view saveDirectory) {
    std::vector<cSetFolder> sets;
    std::u16string folder = JoinPath({SavesOr(saves), saveDirectory});
    cFileSearch search;
    if (!search.First(folder.c_str(), FindFolders, true)) return sets;
    do {
        int64_t n = ReadSetNumber(search.GetFileName());
        if (n <= 0 || n > std::numeric_limits<int32_t>::max()) continue;
        if (HoldsCopyTemporary(JoinPath({folder, search.GetFileName(), saveDirectory}))) continue;
        sets.push_back({static_cast<int32_t>(n), search.GetFileName()});
    } while (search.NextFolder());
    std::stable_sort(sets.begin(), sets.end(),
                     [](const cSetFolder& a, const cSetFolder& b) { return a.number < b.number; });
    return sets;
}

// Removes a folder with everything below it, an empty one too; links are removed, never
// followed, so nothing outside the backup tree can go with it. True when the name is gone.
bool RemoveFolderTree(const std::u16string& path) {
    DeleteTree(path.c_str());
    platform::Files().RemoveFolder(NativePath(path));  // DeleteTree keeps an empty folder
    return !LinkExists(path);
}

// Removes one set of the save folder: out of the list first, then from the disk.
bool DiscardSet(const std::u16string& saveFolder, const std::u16string& name) {
    std::u16string path = JoinPath({saveFolder, name});
    std::u16string hidden = JoinPath({saveFolder, std::u16string(kRemovingPrefix) + name});
    if (!LinkExists(hidden) && RenamePath(path, hidden)) path = hidden;
    return RemoveFolderTree(path);
}

// A save folder in the backup tree that holds nothing is no backed-up save.
void RemoveIfEmpty(const std::u16string& folder) {
    platform::Files().RemoveFolder(NativePath(folder));  // fails, harmlessly, when not empty
}

std::u16string ErrorText(int error) {
    return platform::FromUtf8(std::strerror(error));
}

}  // namespace

std::u16string PartialSetFolder(const char16_t* saveDirectory, int32_t backupTime,
                                std::u16string_view saves) {
    std::u16string_view save = saveDirectory ? saveDirectory : u"";
    return JoinPath({SavesOr(saves), save, PartialSetName(backupTime)});
}

bool IsSafeSaveName(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    return name.find_first_of(std::u16string_view(u"/\\\0", 3)) == std::u16string_view::npos;
}

std::u16string GameSavesFolder() {
    return GameSavesFolderIn(cConfig::Instance()->DocsFolderCopy());
}

std::u16string GameSavesFolderIn(std::u16string_view documentsFolder) {
    return JoinPath({documentsFolder, u"Corvane", u"Backup", u"Game Saves"});
}

std::vector<std::u16string> BackedUpSaves(std::u16string_view in) {
    std::vector<std::u16string> saves;
    std::u16string root = SavesOr(in);
    cFileSearch search;
    if (!search.First(root.c_str(), FindFolders, true)) return saves;
    do saves.emplace_back(search.GetFileName());
    while (search.NextFolder());
    return saves;
}

std::vector<int32_t> BackupSets(const char16_t* saveDirectory, std::u16string_view saves) {
    std::vector<int32_t> numbers;
    if (!saveDirectory || !IsSafeSaveName(saveDirectory)) return numbers;
    for (const cSetFolder& set : ListSets(saves, saveDirectory)) numbers.push_back(set.number);
    return numbers;
}

int32_t NewestBackupSet(const char16_t* saveDirectory, std::u16string_view saves) {
    std::vector<int32_t> sets = BackupSets(saveDirectory, saves);
    return sets.empty() ? 0 : sets.back();
}

std::u16string BackupSetFolder(const char16_t* saveDirectory, int32_t backupTime, std::u16string_view saves) {
    std::u16string_view save = saveDirectory ? saveDirectory : u"";
    return JoinPath({SavesOr(saves), save, Decimal(backupTime), save});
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
            std::u16string root = m_run ? m_run->GetDrive() : std::u16string();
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
            m_destination.Set(JoinPath(
                {PartialSetFolder(m_saveDirectory.Text(), m_backupTime,
                                  GameSavesFolderIn(m_run ? m_run->Settings().docsFolder : std::u16string())),
                 m_saveDirectory.View(), m_fileName.View()}));
        else
            m_destination.Set(u"");
    }
    return m_destination.Text();
}

unsigned cSyncBackup::GetStatusTextId() {
    return IDS_SYNCING_SAVED_GAMES;
}

void cSyncBackup::Prepare(cSyncRun& run) {
    ComputeTotal(run);
}

void cSyncBackup::RemoveUnfinishedSets() {
    for (const std::u16string& save : BackedUpSaves(m_saves)) {
        std::u16string folder = JoinPath({m_saves, save});
        std::vector<std::u16string> unfinished;
        cFileSearch search;
        if (search.First(folder.c_str(), FindAny, true)) {
            do {
                std::u16string_view name = search.GetFileName();
                if (name.starts_with(kPartialPrefix) || name.starts_with(kRemovingPrefix))
                    unfinished.emplace_back(name);
            } while (search.NextAny());
        }
        search.Close();
        if (unfinished.empty()) continue;
        for (const std::u16string& name : unfinished) {
            LogF(u"Removing %s, left unfinished in the backups of %s", name.c_str(), save.c_str());
            RemoveFolderTree(JoinPath({folder, name}));
        }
        RemoveIfEmpty(folder);
    }
}

void cSyncBackup::Load(cSyncRun& run) {
    m_backupTime = m_fixedTime ? m_fixedTime : static_cast<int32_t>(std::time(nullptr));
    m_saves = GameSavesFolderIn(run.Settings().docsFolder);
    SetBasePath(run, u"PSP/SAVEDATA");
    m_items.DeleteAll();
    m_incomplete.clear();
    m_newest.clear();
    // A planning run leaves the computer's backups as they are, unfinished sets too.
    if (!run.IsPlanning()) RemoveUnfinishedSets();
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
        // The files are read from the folder the PARAM.SFO names; one that is not there (or
        // is no regular file) has nothing to back up.
        const bool sameFolder = saveDirectory == std::u16string_view(folders.GetFileName());
        std::u16string named = JoinPath({base, saveDirectory});
        cFileSearch files;
        if (!files.First(folder.c_str(), FindFiles, true)) continue;
        do {
            if (sameFolder ? !files.IsRegularFile()
                           : !IsRegularFile(JoinPath({named, files.GetFileName()}))) {
                LogF(u"Save file %s/%s skipped: not a regular file in %s", folder.c_str(),
                     files.GetFileName(), named.c_str());
                continue;
            }
            auto* item = new cSaveFile();
            item->SetRun(&run);
            item->m_fileName.Set(files.GetFileName());
            item->m_saveDirectory.Set(saveDirectory);
            item->SetSize(static_cast<int64_t>(files.GetFileSize64()));
            item->m_stickTime = files.GetLastWriteTime();
            item->m_backupTime = m_backupTime;
            m_items.Add(item);
        } while (files.NextFile());
    } while (folders.NextFolder());

    // A save is backed up whole, so that each set is complete: one changed file sends every
    // file of its save. A file whose time differs from its kept copy's by whole hours is
    // unchanged only when the whole stick moved by that offset (FAT keeps local time: a change
    // of the time zone or of daylight saving time shifts every file alike); a save rewritten
    // hours later, beside others that did not move, is backed up.
    std::set<std::u16string> changed;
    std::vector<std::pair<cSaveFile*, int>> sameSize;  // with the hours their times differ by
    std::set<int> offsets;
    for (auto* item : Each<cSaveFile>(m_items)) {
        int hours = 0;
        if (NeedsBackup(*item, hours)) {
            changed.emplace(item->m_saveDirectory.View());
        } else {
            sameSize.emplace_back(item, hours);
            offsets.insert(hours);
        }
    }
    const bool wholeStickMoved = offsets.size() == 1;
    for (const auto& [item, hours] : sameSize)
        if (hours != 0 && !wholeStickMoved) changed.emplace(item->m_saveDirectory.View());
    for (auto* item : Each<cSaveFile>(m_items))
        if (changed.count(std::u16string(item->m_saveDirectory.View()))) item->SetNeedsCopy(true);
}

bool cSyncBackup::NeedsBackup(cSaveFile& item, int& hours) {
    std::u16string save(item.m_saveDirectory.View());
    auto cached = m_newest.find(save);
    if (cached == m_newest.end())
        cached = m_newest.emplace(save, NewestBackupSet(save.c_str(), m_saves)).first;
    const int32_t newest = cached->second;
    if (newest <= 0) return true;
    std::u16string kept = JoinPath({BackupSetFolder(save.c_str(), newest, m_saves), item.m_fileName.View()});
    cPathInfo info;
    if (!GetPathInfo(kept, info) || !info.IsFile() || static_cast<int64_t>(info.size) != item.GetSize())
        return true;
    // The tolerance of every other file on the stick: FAT's 2-second steps, whole-hour shifts.
    const int64_t keptTime = UnixNanoseconds(info.mtime), stickTime = UnixNanoseconds(item.m_stickTime);
    if (!SameFileTime(keptTime, stickTime)) return true;
    constexpr int64_t kHour = int64_t{3600} * 1'000'000'000;
    const int64_t difference = stickTime - keptTime;
    hours = static_cast<int>((difference + (difference < 0 ? -kHour / 2 : kHour / 2)) / kHour);
    return false;
}

void cSyncBackup::Transfer(cSyncRun& run) {
    for (auto* item : Each<cSaveFile>(m_items)) {
        if (run.IsCancelled()) return;
        if (!item->NeedsCopy()) continue;
        errno = 0;
        if (CopyItem(run, item)) continue;
        const int error = errno ? errno : EIO;
        m_incomplete.emplace(item->m_saveDirectory.View());
        if (run.IsSyncing()) {
            // Listed once, whoever noticed it first.
            std::u16string source = item->GetSource();
            bool listed = false;
            for (const cSyncFailure& failure : run.Failures()) listed |= failure.path == source;
            if (!listed) run.AddFailure(source, error);
        }
        // A stick pulled out mid-sync: stop rather than fail every remaining item.
        std::u16string root = run.GetDrive();
        if (!DriveFileExists(root.c_str(), u"MEMSTICK.IND")) run.SetCancel(true);
    }
}

void cSyncBackup::Finish(cSyncRun& run) {
    CompleteSets(run, true);
    iSyncModule::Finish(run);
}

void cSyncBackup::CompleteSets(cSyncRun& run, bool prune) {
    // A save's new set gets its number only when every one of its files arrived; otherwise it
    // is removed, and old sets are removed only for a save whose new set is complete, so that
    // a failed copy or a cancelled sync never pushes out a good set.
    std::map<std::u16string, bool> complete;  // save -> every file is in the new set
    for (auto* item : Each<cSaveFile>(m_items)) {
        if (!item->NeedsCopy()) continue;
        std::u16string save(item->m_saveDirectory.View());
        bool& ok = complete.try_emplace(save, true).first->second;
        const char16_t* destination = item->GetDestination();
        if (m_incomplete.count(save) || !destination || !*destination || !IsRegularFile(destination))
            ok = false;
    }
    const bool cancelled = run.IsCancelled();
    const int keep = SetsToKeep(run.Settings().backupsToKeep);
    for (auto& [save, ok] : complete) {
        const std::u16string partial = PartialSetFolder(save.c_str(), m_backupTime, m_saves);
        const std::u16string folder = JoinPath({m_saves, save});
        if (ok && !cancelled) {
            const std::u16string numbered = JoinPath({folder, Decimal(m_backupTime)});
            if (RenamePath(partial, numbered)) {
                m_newest[save] = m_backupTime;
                if (prune && keep > 0) PruneSets(save, keep);
                continue;
            }
            const int error = errno ? errno : EIO;
            LogAlways(u"Backup set " + numbered + u" could not be made from " + partial);
            if (run.IsSyncing()) run.AddFailure(numbered, error);
        }
        RemoveFolderTree(partial);
        RemoveIfEmpty(folder);
    }
}

void cSyncBackup::PruneSets(const std::u16string& saveDirectory, int keep) {
    std::vector<cSetFolder> sets = ListSets(m_saves, saveDirectory);
    if (sets.size() <= static_cast<size_t>(keep)) return;
    const size_t excess = sets.size() - static_cast<size_t>(keep);
    std::u16string folder = JoinPath({m_saves, saveDirectory});
    for (size_t i = 0; i < excess; ++i) {
        if (sets[i].number == m_backupTime) continue;  // the set this sync made always stays
        LogF(u"Removing old backup set %s of %s", sets[i].name.c_str(), saveDirectory.c_str());
        DiscardSet(folder, sets[i].name);
    }
}

bool cSyncBackup::Restore(cSyncRun& run, const char16_t* saveDirectory, int32_t backupTime) {
    m_restoreFailures.clear();
    if (!saveDirectory || !IsSafeSaveName(saveDirectory) || backupTime <= 0) return false;
    // A sync's own run is never restored through: it may be writing the same stick.
    if (run.IsSyncing() || run.GetDrive().empty()) return false;
    const std::u16string saves = GameSavesFolderIn(run.Settings().docsFolder);
    // Only a complete set is put back.
    std::vector<int32_t> sets = BackupSets(saveDirectory, saves);
    if (std::find(sets.begin(), sets.end(), backupTime) == sets.end()) return false;
    std::u16string source = BackupSetFolder(saveDirectory, backupTime, saves);
    cFileSearch probe;
    if (!probe.First(source.c_str(), FindFiles, true)) return false;
    probe.Close();

    // What changed on the stick is saved before anything is put back. No old set is removed
    // here: the one being restored may be the oldest.
    run.SetCancel(false);
    Load(run);
    Prepare(run);
    Transfer(run);
    CompleteSets(run, false);
    iSyncModule::Finish(run);

    SetBasePath(run, u"PSP/SAVEDATA");
    std::u16string target = JoinPath({m_basePath.View(), saveDirectory});
    m_basePath.Free();
    auto failed = [this](const std::u16string& path, int error) {
        LogAlways(u"Restore of " + path + u" failed: " + ErrorText(error));
        m_restoreFailures.push_back({path, ErrorText(error)});
    };
    // The save's folder on the stick, and every folder on the way to it, must be real folders:
    // a link there would put the save's files wherever it points.
    AddManagedFolder((u"PSP/SAVEDATA/" + std::u16string(saveDirectory)).c_str());
    if (!ManagedFoldersAreReal(run, false)) {
        failed(target, ELOOP);
        return false;
    }
    // The stick as it is now (its root folder's device and inode): a stick gone without a
    // device event (a lazy unmount, another device mounted in its place) gets nothing.
    bool stickGone = !run.RememberStick();
    if (!stickGone) CreateFolderChain((target + u"/").c_str());
    cFileSearch files;
    if (files.First(source.c_str(), FindFiles, true)) {
        do {
            std::u16string to = JoinPath({target, files.GetFileName()});
            // Nothing is written once the stick is gone, not even a folder at its mount point.
            stickGone = stickGone || !run.StickStillThere();
            if (stickGone) {
                failed(to, ENODEV);
                continue;
            }
            if (LinkExists(to)) continue;  // a file already on the stick is never replaced
            std::u16string from = JoinPath({source, files.GetFileName()});
            errno = 0;
            platform::cCopyOptions options;
            options.nameBeforeClose = run.StickIsFat();
            if (platform::CopyFileWithProgress(NativePath(from), NativePath(to), nullptr, options) !=
                platform::eCopyResult::kCopied)
                failed(to, errno ? errno : EIO);
        } while (files.NextFile());
    }
    if (!stickGone) platform::FlushFileSystem(NativePath(target));
    return m_restoreFailures.empty();
}

bool cSyncBackup::RemoveBackups(const char16_t* name) {
    if (!name || !IsSafeSaveName(name)) return false;
    // Set by set, each out of the list before its files go, so that a removal cut off half-way
    // leaves only whole sets.
    const std::u16string folder = JoinPath({GameSavesFolder(), name});
    cPathInfo info;
    if (GetPathInfo(folder, info, false) && info.IsFolder())
        for (const cSetFolder& set : ListSets({}, name)) DiscardSet(folder, set.name);
    return RemoveFolderTree(folder);
}

}  // namespace media
