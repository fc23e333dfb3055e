// Game-save backup: every save on the stick that changed since its newest backup is copied,
// whole, into a new backup set on the computer; any set can be put back on the stick.
//
// The tree: {documents}/Corvane/Backup/Game Saves/{save}/{set}/{save}/{file}, where {save} is
// the save's SAVEDATA_DIRECTORY and {set} the backup time in seconds since 1970 (UTC). A set
// is written as {save}/.partial-{time} and renamed to its number once every file arrived.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/FileSystem.h"
#include "core/String.h"
#include "sync/Container.h"
#include "sync/SyncModule.h"
#include "sync/SyncRun.h"

namespace media {

class cSaveFile : public syncing::iContainer {
public:
    cSaveFile() { m_needsCopy = false; }

    // stick/PSP/SAVEDATA/{save}/{file}, built on first request (the stick of the run given by
    // SetRun).
    const char16_t* GetSource() override;
    // The file's place in the unfinished set of this backup time, below the run's documents
    // folder, built on first request.
    const char16_t* GetDestination() override;

    core::cFileTime m_stickTime;
    int32_t m_backupTime = 0;
    core::cString m_fileName;
    core::cString m_saveDirectory;
};

class cSyncBackup : public syncing::iSyncModule {
public:
    // Also removes the unfinished sets an earlier run left behind.
    void Load(syncing::cSyncRun& run) override;
    // Saves are only ever copied from the stick.
    bool RemovesNothingFrom(std::u16string_view) const override { return true; }
    // Sums what must be copied; nothing on the stick is ever deleted.
    void Prepare(syncing::cSyncRun& run) override;
    unsigned GetStatusTextId() override;
    // Copies as the base does, and notes each save of which a file did not arrive (a failure
    // of the run while a sync runs).
    void Transfer(syncing::cSyncRun& run) override;
    // Numbers each new set whose files all arrived and removes the others; for each save that
    // got a new set, also removes the sets beyond BackupsToKeep.
    void Finish(syncing::cSyncRun& run) override;

    // Backs up first (never removing an old set), then copies the files of the set that are
    // missing from the stick's save folder; files already there are left untouched. False when
    // the name is refused, no stick is known, the set does not exist or is incomplete, or a
    // file could not be copied (RestoreFailures names each). The run is one of its own
    // (cSyncManager::RunForRestore), never a sync's.
    bool Restore(syncing::cSyncRun& run, const char16_t* saveDirectory, int32_t backupTime);
    // Deletes every set of the save. False when the name is refused.
    bool RemoveBackups(const char16_t* name);

    // The stick files the last Restore could not write, with the reasons.
    const std::vector<syncing::cSyncFailure>& RestoreFailures() const { return m_restoreFailures; }

    int32_t GetBackupTime() const { return m_backupTime; }
    // Test hook: the backup time the next Load takes, instead of the clock (0 = the clock).
    void SetClockForTest(int32_t seconds) { m_fixedTime = seconds; }

private:
    // True when the file differs from its copy in the save's newest set (or has none); else
    // hours is the whole number of hours the stick's time differs from the copy's (0 mostly).
    bool NeedsBackup(cSaveFile& item, int& hours);
    void CompleteSets(syncing::cSyncRun& run, bool prune);
    void PruneSets(const std::u16string& saveDirectory, int keep);
    void RemoveUnfinishedSets();

    int32_t m_backupTime = 0;
    int32_t m_fixedTime = 0;
    std::u16string m_saves;  // the run's GameSavesFolder, from Load on
    std::vector<syncing::cSyncFailure> m_restoreFailures;
    std::set<std::u16string> m_incomplete;       // saves of which a copy failed
    std::map<std::u16string, int32_t> m_newest;  // save -> its newest complete set
};

// A save's folder name becomes one folder both on the stick and in the backup tree, and it
// comes from the stick: empty, ".", "..", or a name holding a separator or a NUL is refused.
bool IsSafeSaveName(std::u16string_view name);

// {documents}/Corvane/Backup/Game Saves, for the settings' documents folder or the one given.
std::u16string GameSavesFolder();
std::u16string GameSavesFolderIn(std::u16string_view documentsFolder);
// The helpers below work in the saves folder given (a run's), or in GameSavesFolder() when
// none is given.
// The folder names directly in GameSavesFolder, that is every save with a backup folder.
std::vector<std::u16string> BackedUpSaves(std::u16string_view saves = {});
// The complete sets of a save (numbered folders above 0, none holding a copy's temporary
// file), oldest first.
std::vector<int32_t> BackupSets(const char16_t* saveDirectory, std::u16string_view saves = {});
// The largest set number of the save, 0 when it has none.
int32_t NewestBackupSet(const char16_t* saveDirectory, std::u16string_view saves = {});
// {Game Saves}/{save}/{set}/{save}: the save folder as it was at that backup.
std::u16string BackupSetFolder(const char16_t* saveDirectory, int32_t backupTime,
                               std::u16string_view saves = {});
// {Game Saves}/{save}/.partial-{time}: the set of that backup time while it is written.
std::u16string PartialSetFolder(const char16_t* saveDirectory, int32_t backupTime,
                                std::u16string_view saves = {});
// How many sets BackupsToKeep keeps per save; 0 keeps all.
int SetsToKeep(int32_t backupsToKeep);
// A set folder's name read as a decimal number (leading blanks and a sign allowed, digits up to
// the first other character); 0 when it does not start with a number.
int64_t ReadSetNumber(std::u16string_view name);

}  // namespace media
