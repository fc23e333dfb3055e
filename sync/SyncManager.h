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
#include "sync/SyncRun.h"

namespace syncing {

class iSyncModule;
struct cSyncPlan;

using ModuleFactory = std::unique_ptr<iSyncModule> (*)();
// The media library registers the modules it has; a kind without a factory is skipped.
void RegisterSyncModule(eModuleKind kind, ModuleFactory factory);

// The folders listed as ExtraStick_0, ExtraStick_1, ... (section Corvane) up to the first empty
// one, without trailing separators: places to look for a stick besides the removable mounts.
std::vector<std::u16string> ExtraStickFolders();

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
    void SetDrive(const std::u16string& root) { m_run.SetDrive(root); }
    std::u16string GetDrive() const { return m_run.GetDrive(); }
    bool IsSyncing() const { return m_run.IsSyncing(); }
    void SetCancel(bool cancel) { m_run.SetCancel(cancel); }
    bool IsCancelled() const { return m_run.IsCancelled(); }
    bool IsBusy() const { return m_busy; }
    // The progress of a run goes from 0 to kProgressSteps (see cSyncRun).
    static constexpr int32_t kProgressSteps = cSyncRun::kProgressSteps;
    int32_t GetDone() const { return m_run.GetDone(); }
    eSyncResult LastResult() const { return m_result; }
    std::u16string GetStatusText() const { return m_run.GetStatusText(); }

    // The run the sync thread works on (and its modules see); it lives as long as the manager,
    // so that the window thread may cancel it or read its failures at any time. The operations
    // below are the run's, for the program and the tests.
    cSyncRun& Run() { return m_run; }
    // A run of its own for a restore, over the stick as it is now and the settings as they
    // are now; null while a sync runs or when no stick is connected.
    std::unique_ptr<cSyncRun> RunForRestore();
    // Failures are cleared when a run starts.
    void AddFailure(std::u16string_view path, std::u16string_view reason) { m_run.AddFailure(path, reason); }
    void AddFailure(std::u16string_view path, int error) { m_run.AddFailure(path, error); }
    std::vector<cSyncFailure> Failures() const { return m_run.Failures(); }
    void ClearFailures() { m_run.ClearFailures(); }
    // The run notes the stick when a sync starts (see cSyncRun).
    bool RememberStick() { return m_run.RememberStick(); }

    bool FirstSyncNeeded();
    // The stick found is formatted exFAT, which the PSP cannot read: nothing is synced onto it.
    bool StickIsExFat();
    uint64_t FreeSpace();

    // Shows the first-sync warning when it applies and starts the sync thread. True when a
    // thread was started.
    bool StartSync();
    // Works out what a sync of the connected stick would do now (the same load, clean-up and
    // size check), writing nothing anywhere. False while a sync runs, with no stick, or when
    // the stick went away meanwhile.
    bool PlanSync(cSyncPlan& plan);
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

    void SetStatusSink(iStatusSink* sink) { m_run.SetStatusSink(sink); }
    iStatusSink& Sink() { return m_run.Sink(); }
    // SetStatus of the sink that also keeps the second line for a status strip made later.
    void SetStatus(const char16_t* text, const char16_t* second) { m_run.SetStatus(text, second); }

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
    // The modules' FitForPsp, with the run's progress: between Phase1 and the size check.
    bool FitPhase(std::vector<std::unique_ptr<iSyncModule>>& modules);
    bool Phase2(std::vector<std::unique_ptr<iSyncModule>>& modules);
    bool Phase3(std::vector<std::unique_ptr<iSyncModule>>& modules);
    // The modules the settings ask for, in the order of eModuleKind, each knowing its kind.
    static std::vector<std::unique_ptr<iSyncModule>> CreateModules(const cRunSettings& settings);
    static void RefuseFilesTooLargeForFat(cSyncRun& run, iSyncModule& module);
    static void RefuseFilesForFullFolders(cSyncRun& run, iSyncModule& module);
    // The first-sync question, with what that sync would delete from the stick; true when
    // the user accepts.
    bool AskFirstSync();
    // No module of the sync could remove anything from the stick (its folders are empty).
    bool FirstSyncRemovesNothing();
    bool Phase4(std::vector<std::unique_ptr<iSyncModule>>& modules);

    mutable std::mutex m_lock;  // guards the launcher source
    std::u16string m_launcherSource;
    cSyncRun m_run;
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_starting{false};
    bool m_refusedTooLarge = false;  // the run's size check said no (the run's own thread only)
    std::atomic<bool> m_busy{false};
    std::atomic<eSyncResult> m_result{eSyncResult::kNone};
    std::thread m_thread;
    double m_waitScale = 1.0;
};

}  // namespace syncing
