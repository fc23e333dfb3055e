// The one object that knows whether a stick is attached, where, and whether a sync runs; it
// starts the sync thread and holds the figures the progress bar is drawn from.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Config.h"
#include "core/Singleton.h"
#include "sync/StatusSink.h"

class iSyncModule;

// The five modules in the order a sync creates them.
enum eModuleKind {
    kModuleMusic = 0,
    kModulePhotos,
    kModuleMovies,
    kModuleBookmarks,
    kModuleBackup,
    kModuleCount
};
using ModuleFactory = std::unique_ptr<iSyncModule> (*)();
// The media library registers the modules it has; a kind without a factory is skipped.
void RegisterSyncModule(eModuleKind kind, ModuleFactory factory);

// The folders listed as ExtraStick_0, ExtraStick_1, ... (section Corvane) up to the first empty
// one, without trailing separators: places to look for a stick besides the removable mounts.
std::vector<std::u16string> ExtraStickFolders();

// One thing a sync could not do: the file (source or stick path) and why.
struct cSyncFailure {
    std::u16string path;
    std::u16string reason;
};

// How the last run ended.
enum class eSyncResult { kNone, kSuccessful, kFinishedWithErrors, kCancelled };

// What Rescan found.
struct cStickCandidate {
    std::u16string root;
    bool formatted = false;  // holds "PSP" beside "MEMSTICK.IND"
};

class cSyncManager : public core::iStickLocator {
public:
    cSyncManager();
    ~cSyncManager() override;
    // Made after the settings store and ended before it (media/ProcessObjects.h).
    static cSyncManager* Instance() { return core::iSingleton<cSyncManager>::Instance(); }
    static cSyncManager* Existing() { return core::iSingleton<cSyncManager>::Existing(); }

    void SetConnected(bool connected) { m_connected = connected; }
    bool IsConnected() const { return m_connected; }
    // The stick's root folder (in place of a drive letter); empty when none was ever found.
    void SetDrive(const std::u16string& root);
    std::u16string GetDrive() const;
    bool IsSyncing() const { return m_syncing; }
    void SetCancel(bool cancel) { m_cancel = cancel; }
    bool IsCancelled() const { return m_cancel; }
    bool IsBusy() const { return m_busy; }
    // The progress of a run goes from 0 to kProgressSteps; each step stands for
    // GetBytesPerStep() bytes of what the run copies.
    static constexpr int32_t kProgressSteps = 1024;
    int32_t GetDone() const { return m_done; }
    int32_t AddDone(int32_t n) { return m_done += n; }
    int64_t GetBytesPerStep() const { return m_bytesPerStep; }
    // The progress steps that bytes of the run stand for, at most kProgressSteps.
    int32_t ProgressSteps(int64_t bytes) const;
    eSyncResult LastResult() const { return m_result; }
    std::u16string GetStatusText() const;

    // The run's list of files it could not copy or remove. Each entry is also written to the
    // log, whatever DebugMode says. Cleared when a run starts; thread-safe.
    void AddFailure(std::u16string_view path, std::u16string_view reason);
    // The reason as the system's text for an errno value.
    void AddFailure(std::u16string_view path, int error);
    std::vector<cSyncFailure> Failures() const;
    void ClearFailures();

    // Takes note of the stick at the root as it is now: the root folder's device and inode, and
    // that MEMSTICK.IND is there. False when no stick is there. A run does it when it starts.
    bool RememberStick();
    // True while the root noted by RememberStick still is that stick. A stick pulled out, a lazy
    // unmount that leaves the bare mount point behind or another device mounted in its place
    // make it false, log it and cancel the run: every creation of a file or folder on the stick
    // asks first, so nothing of the run lands on the computer's own disk.
    bool StickStillThere();
    // Whether path lies below the noted stick root.
    bool IsOnStick(std::u16string_view path) const;
    // After a file took its final name on the stick: on FAT the stick's file system is flushed
    // there and then, so that a stick pulled before the next file keeps every earlier one whole
    // (vfat writes a renamed file's size and first cluster only at its own write-back; pulled
    // before it, the file is left with 0 bytes and its clusters lost).
    void FileCompletedOnStick();
    // Whether the stick's file system can still be flushed to its device: false once the
    // device went away under a mount that stays (every write then fails with an I/O error).
    bool StickFlushes();
    // A copy onto the stick failed in a way every later one would (full, read-only): that
    // errno from then on, 0 before. The rest of the run's copies onto the stick are recorded
    // as failures without being tried. Cleared when a run starts.
    int StickWriteError() const { return m_stickWriteError; }
    void SetStickWriteError(int error) { m_stickWriteError = error; }
    // The stick's allocation unit as the run found it (0 when it could not be asked); every
    // file takes a whole number of them.
    uint64_t ClusterBytes() const { return m_clusterBytes; }

    bool FirstSyncNeeded();
    uint64_t FreeSpace();

    // Shows the first-sync warning when it applies and starts the sync thread. True when a
    // thread was started.
    bool StartSync();
    // Waits until the last sync thread has ended.
    void WaitForSync();
    // Writes autorun.inf and refreshes the launcher on a managed stick (nothing on one that is
    // not, nor once the stick RememberStick noted is gone). StartSync calls it once the sync is
    // accepted.
    void PrepareStick();
    // Looks for the stick among the candidates and records it; true when one was found. Writes
    // nothing to any stick.
    bool Rescan();
    // Every folder that could hold a stick, in path order, with what it holds.
    std::vector<cStickCandidate> FindCandidates(bool* unformattedSeen = nullptr);

    void SetStatusSink(iStatusSink* sink);
    iStatusSink& Sink();
    // SetStatus of the sink that also keeps the second line for a status strip made later.
    void SetStatus(const char16_t* text, const char16_t* second);
    // Only keeps the second line (for a sink that shows it itself).
    void KeepStatusText(const char16_t* second);

    // iStickLocator, for the settings store.
    bool IsStickConnected() const override { return m_connected; }
    std::u16string StickRoot() const override { return GetDrive(); }

    // Where the launcher is taken from (the program folder's Tools/corvane-launcher).
    void SetLauncherSource(const std::u16string& path);

    // Test hooks: the waits of the run, scaled (1.0 as shipped, 0 for tests).
    void SetWaitScale(double scale) { m_waitScale = scale; }

private:
    void RunSync();
    // The sink's SetStatusIds, keeping the second line as SetStatus does.
    void SetStatusIds(iStatusSink& sink, unsigned textId, unsigned secondId);
    bool Wait(int milliseconds);  // false when cancel was found set
    bool Phase1(std::vector<std::unique_ptr<iSyncModule>>& modules);
    bool Phase2(std::vector<std::unique_ptr<iSyncModule>>& modules);
    bool Phase3(std::vector<std::unique_ptr<iSyncModule>>& modules);
    void RefuseFilesTooLargeForFat(iSyncModule& module);
    // The root RememberStick noted, when a stick was there; false otherwise.
    bool NotedStickRoot(std::u16string& root) const;
    bool Phase4(std::vector<std::unique_ptr<iSyncModule>>& modules);

    mutable std::mutex m_lock;  // guards the texts below
    std::u16string m_drive;
    std::u16string m_statusText;
    std::u16string m_launcherSource;
    std::vector<cSyncFailure> m_failures;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_syncing{false};
    std::atomic<bool> m_starting{false};
    std::atomic<bool> m_cancel{false};
    bool m_refusedTooLarge = false;  // the run's size check said no (the run's own thread only)
    std::atomic<bool> m_busy{false};
    std::atomic<int32_t> m_done{0};
    std::atomic<int64_t> m_bytesPerStep{0};
    std::atomic<eSyncResult> m_result{eSyncResult::kNone};
    std::atomic<int> m_stickWriteError{0};
    std::atomic<uint64_t> m_clusterBytes{0};
    std::u16string m_stickRoot;  // what RememberStick noted, guarded by m_lock
    uint64_t m_stickDevice = 0, m_stickInode = 0;
    bool m_stickKnown = false;
    std::atomic<bool> m_stickIsFat{false};
    std::thread m_thread;
    std::atomic<iStatusSink*> m_sink{nullptr};
    cNullStatusSink m_nullSink;
    double m_waitScale = 1.0;
};
