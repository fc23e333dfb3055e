// What a sync module may know of the run it works in: the stick (its root and the identity noted
// at the start), the cancel flag, the status sink and the progress figures, the list of what
// failed, and the settings the run read once. Modules reach nothing above them but this.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sync/StatusSink.h"

namespace syncing {

// The five modules in the order a sync creates them.
enum eModuleKind {
    kModuleMusic = 0,
    kModulePhotos,
    kModuleMovies,
    kModuleBookmarks,
    kModuleBackup,
    kModuleCount
};

struct cModulePlan;

// One thing a sync could not do: the file (source or stick path) and why.
struct cSyncFailure {
    std::u16string path;
    std::u16string reason;
};

// One listed folder of the Photos page as the settings hold it.
struct cPhotoFolderSetting {
    std::u16string name;
    std::u16string path;
    bool checked = false;
};

// Everything a run and its modules take from the settings, read at once when the run starts, so
// that a change made on a page during the sync does not reach a module half-way.
struct cRunSettings {
    bool syncModule[kModuleCount] = {true, true, true, true, true};  // SyncMusic ... SyncBackup
    int32_t firmwareVersion = 2;
    bool syncDropboxes = true;
    bool fitPhotos = true;  // FitPhotos
    int32_t organizeMusic = 1;
    int32_t sortMusic = 1;
    int32_t convertMusic = 1;                // ConvertMusic
    int64_t musicCacheBytes = 4096ll << 20;  // MusicCacheLimit, in bytes
    int32_t backupsToKeep = 1;
    bool playSyncSound = true;
    std::u16string docsFolder;
    std::vector<std::u16string> playlists;          // section Music, Playlist_0 ...
    std::vector<cPhotoFolderSetting> photoFolders;  // section Photos
    std::vector<std::u16string> movies;             // section Movies, Movie_0 ...
    std::vector<std::u16string> bookmarkGroups;     // section Bookmarks, Bookmark_0 ...
};

// The one reader of the settings a run uses, through the settings table.
cRunSettings ReadRunSettings();

class cSyncRun {
public:
    cSyncRun() = default;
    // A run over the stick at root with the given settings, for code that drives modules itself
    // (a restore, the tests): it is no sync (IsSyncing is false) and has noted no stick yet.
    cSyncRun(std::u16string root, cRunSettings settings);
    cSyncRun(const cSyncRun&) = delete;
    cSyncRun& operator=(const cSyncRun&) = delete;

    // The stick's root folder (in place of a drive letter); empty when none was ever found.
    void SetDrive(const std::u16string& root);
    std::u16string GetDrive() const;

    // Set by the sync manager while its thread runs this run. A module copying outside a sync
    // (a restore's backup) neither asks for the stick nor lists failures where it says so.
    void SetSyncing(bool syncing) { m_syncing = syncing; }
    bool IsSyncing() const { return m_syncing; }
    // May be set from any thread (the user's Cancel); every module stops at its next item.
    void SetCancel(bool cancel) { m_cancel = cancel; }
    bool IsCancelled() const { return m_cancel; }

    // A run that only plans (a dry run, the first sync's warning): its modules write nothing,
    // on the stick or the computer. What they would delete goes into the module plan set
    // for the module at work, and what they would rename stays as it is.
    void SetPlanning(bool planning) { m_planning = planning; }
    bool IsPlanning() const { return m_planning; }
    void SetModulePlan(cModulePlan* plan) { m_modulePlan = plan; }
    // Notes path (a file or a link on the stick) as one the sync would delete.
    void PlanDeletion(std::u16string_view path);

    const cRunSettings& Settings() const { return m_settings; }
    // Only while no module works on the run.
    void SetSettings(cRunSettings settings) { m_settings = std::move(settings); }

    void SetStatusSink(iStatusSink* sink) { m_sink = sink; }
    iStatusSink& Sink();
    // SetStatus of the sink that also keeps the second line for a status strip made later.
    void SetStatus(const char16_t* text, const char16_t* second);
    // Only keeps the second line (for a sink that shows it itself).
    void KeepStatusText(const char16_t* second);
    std::u16string GetStatusText() const;

    // The progress of a run goes from 0 to kProgressSteps; each step stands for
    // GetBytesPerStep() bytes of what the run copies.
    static constexpr int32_t kProgressSteps = 1024;
    int32_t GetDone() const { return m_done; }
    int32_t AddDone(int32_t n) { return m_done += n; }
    void SetDone(int32_t n) { m_done = n; }
    int64_t GetBytesPerStep() const { return m_bytesPerStep; }
    void SetBytesPerStep(int64_t bytes) { m_bytesPerStep = bytes; }
    // The progress steps that bytes of the run stand for, at most kProgressSteps.
    int32_t ProgressSteps(int64_t bytes) const;

    // The run's list of files it could not copy or remove. Each entry is also written to the
    // log, whatever DebugMode says. Thread-safe.
    void AddFailure(std::u16string_view path, std::u16string_view reason);
    // The reason as the system's text for an errno value.
    void AddFailure(std::u16string_view path, int error);
    // The reason as the string table's text.
    void AddFailureText(std::u16string_view path, unsigned textId);
    std::vector<cSyncFailure> Failures() const;
    void ClearFailures();

    // Takes note of the stick at the root as it is now: the root folder's device and inode, and
    // that MEMSTICK.IND is there. False when no stick is there.
    bool RememberStick();
    // True while the root noted by RememberStick still is that stick. A stick pulled out, a lazy
    // unmount that leaves the bare mount point behind or another device mounted in its place
    // make it false, log it and cancel the run: every creation of a file or folder on the stick
    // asks first, so nothing of the run lands on the computer's own disk.
    bool StickStillThere();
    // Whether path lies below the noted stick root.
    bool IsOnStick(std::u16string_view path) const;
    // The root RememberStick noted, when a stick was there; false otherwise.
    bool NotedStickRoot(std::u16string& root) const;
    // After a file took its final name on the stick: on FAT the stick's file system is flushed
    // there and then, so that a stick pulled before the next file keeps every earlier one whole
    // (vfat writes a renamed file's size and first cluster only at its own write-back; pulled
    // before it, the file is left with 0 bytes and its clusters lost).
    void FileCompletedOnStick();
    // Whether the stick RememberStick noted is FAT (vfat, msdos).
    bool StickIsFat() const { return m_stickIsFat; }
    // Whether it is held in memory only (a tmpfs standing in for a stick): no device to flush.
    bool StickInMemory() const { return m_stickInMemory; }
    // Whether the stick's file system can still be flushed to its device: false once the
    // device went away under a mount that stays (every write then fails with an I/O error).
    bool StickFlushes();
    // A copy onto the stick failed in a way every later one would (full, read-only): that
    // errno from then on, 0 before. The rest of the run's copies onto the stick are recorded
    // as failures without being tried.
    int StickWriteError() const { return m_stickWriteError; }
    void SetStickWriteError(int error) { m_stickWriteError = error; }
    // The stick's allocation unit as the run found it (0 when it could not be asked); every
    // file takes a whole number of them.
    uint64_t ClusterBytes() const { return m_clusterBytes; }
    void SetClusterBytes(uint64_t bytes) { m_clusterBytes = bytes; }

private:
    mutable std::mutex m_lock;  // guards the texts and the noted stick below
    std::u16string m_drive;
    std::u16string m_statusText;
    std::vector<cSyncFailure> m_failures;
    std::u16string m_stickRoot;                    // what RememberStick noted
    uint64_t m_stickDevice = 0, m_stickInode = 0;  // of the stick's MEMSTICK.IND
    // The native path of that MEMSTICK.IND, shared so that the look before every file takes it
    // without a copy.
    std::shared_ptr<const std::string> m_stickMarker;
    bool m_stickKnown = false;
    std::atomic<bool> m_stickIsFat{false};
    std::atomic<bool> m_stickInMemory{false};
    std::atomic<bool> m_syncing{false};
    std::atomic<bool> m_cancel{false};
    bool m_planning = false;
    cModulePlan* m_modulePlan = nullptr;
    std::atomic<int32_t> m_done{0};
    std::atomic<int64_t> m_bytesPerStep{0};
    std::atomic<int> m_stickWriteError{0};
    std::atomic<uint64_t> m_clusterBytes{0};
    std::atomic<iStatusSink*> m_sink{nullptr};
    cNullStatusSink m_nullSink;
    cRunSettings m_settings;
};

}  // namespace syncing
