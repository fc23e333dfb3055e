#include "sync/SyncManager.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/TextBuffer.h"
#include "platform/Drives.h"
#include "platform/FileCopy.h"
#include "platform/Ini.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "sync/StickKind.h"
#include "sync/SyncModule.h"
#include "sync/SyncPlan.h"

using namespace core;

namespace syncing {

namespace {

// The modules' factories, by eModuleKind; the settings say which a sync creates.
ModuleFactory g_modules[kModuleCount] = {};

// The page each module's choices are made on, which names it to the user.
constexpr unsigned kModuleNames[kModuleCount] = {IDS_PAGE_MUSIC, IDS_PAGE_PHOTOS, IDS_PAGE_MOVIES,
                                                 IDS_PAGE_BOOKMARKS, IDS_PAGE_BACKUP};

std::u16string LoadText(unsigned id) {
    cTextBuffer text(1024);
    return std::u16string(text.LoadString(id) ? text.View() : std::u16string_view());
}

// "A", "A and B", "A, B and C".
std::u16string JoinedList(const std::vector<std::u16string>& parts) {
    if (parts.empty()) return {};
    std::u16string head = parts.front();
    for (size_t i = 1; i + 1 < parts.size(); ++i) head += u", " + parts[i];
    if (parts.size() == 1) return head;
    cTextBuffer joined(1024);
    joined.FormatString(IDS_LIST_AND_FMT, head, parts.back());
    return std::u16string(joined.View());
}

// A path of the stick as the user knows it: from the stick's root ("PSP/MUSIC/a.mp3").
std::u16string OnStick(std::u16string_view root, std::u16string_view path) {
    if (path.size() > root.size() && path.substr(0, root.size()) == root && path[root.size()] == u'/')
        return std::u16string(path.substr(root.size() + 1));
    return std::u16string(path);
}

}  // namespace

int64_t cModulePlan::Bytes(const std::vector<cPlannedFile>& files) {
    int64_t sum = 0;
    for (const cPlannedFile& f : files) sum += f.bytes;
    return sum;
}

int64_t cSyncPlan::FreeAfter() const {
    return freeBytes + deletedBytes + replacedBytes - neededBytes;
}

int cSyncPlan::DeleteCount() const {
    size_t n = 0;
    for (const cModulePlan& m : modules) n += m.deletes.size();
    return static_cast<int>(n);
}

int64_t cSyncPlan::DeleteBytes() const {
    int64_t n = 0;
    for (const cModulePlan& m : modules) n += cModulePlan::Bytes(m.deletes);
    return n;
}

std::u16string FirstSyncDeletesText(const cSyncPlan& plan) {
    const int count = plan.DeleteCount();
    if (count == 0) return LoadText(IDS_FIRST_SYNC_DELETES_NOTHING);
    std::vector<std::u16string> folders;
    for (const cModulePlan& m : plan.modules)
        if (!m.deletes.empty()) folders.push_back(m.folder);
    cTextBuffer text(1024);
    if (count == 1)
        text.FormatString(IDS_FIRST_SYNC_DELETES_ONE_FMT, FormatSize(plan.DeleteBytes()),
                          JoinedList(folders));
    else
        text.FormatString(IDS_FIRST_SYNC_DELETES_FMT, count, FormatSize(plan.DeleteBytes()),
                          JoinedList(folders));
    return std::u16string(text.View());
}

void RegisterSyncModule(eModuleKind kind, ModuleFactory factory) {
    if (kind >= 0 && kind < kModuleCount) g_modules[kind] = factory;
}

cSyncManager::cSyncManager() {
    // The settings store asks us where the stick is for the profile file.
    cConfig::Instance()->SetStickLocator(this);
}

cSyncManager::~cSyncManager() {
    m_run.SetCancel(true);
    if (m_thread.joinable()) m_thread.join();
    if (cConfig* config = core::iSingleton<cConfig>::Existing()) config->SetStickLocator(nullptr);
}

void cSyncManager::SetLauncherSource(const std::u16string& path) {
    std::lock_guard guard(m_lock);
    m_launcherSource = path;
}

std::unique_ptr<cSyncRun> cSyncManager::RunForRestore() {
    if (IsSyncing() || !m_connected) return nullptr;
    return std::make_unique<cSyncRun>(GetDrive(), ReadRunSettings());
}

void cSyncManager::SetStatusIds(iStatusSink& sink, unsigned textId, unsigned secondId) {
    if (secondId) {
        cTextBuffer second(256);
        if (second.LoadString(secondId)) m_run.KeepStatusText(second.Text());
    }
    sink.SetStatusIds(textId, secondId);
}

bool cSyncManager::FirstSyncNeeded() {
    std::u16string root = GetDrive();
    if (m_connected && !root.empty() && !DriveFileExists(root.c_str(), u".corvane")) return true;
    return settings::kFirstSync.Get();
}

bool cSyncManager::StickIsExFat() {
    std::u16string root = GetDrive();
    platform::cSpaceInfo space;
    return m_connected && !root.empty() && platform::Files().Space(NativePath(root), space) == 0 &&
           space.isExFat;
}

uint64_t cSyncManager::FreeSpace() {
    std::u16string root = GetDrive();
    uint64_t bytes = 0;
    if (root.empty() || !platform::FreeSpace(NativePath(root), bytes)) return 0;
    return bytes;
}

std::vector<std::u16string> ExtraStickFolders() {
    std::vector<std::u16string> folders;
    for (int i = 0;; ++i) {
        std::u16string folder = settings::kExtraStick.Get(i);
        if (folder.empty()) break;
        while (folder.size() > 1 && folder.back() == u'/') folder.pop_back();
        folders.push_back(folder);
    }
    return folders;
}

std::vector<cStickCandidate> cSyncManager::FindCandidates(bool* unformattedSeen) {
    std::vector<std::u16string> roots = ExtraStickFolders();
    // A removable drive that is not a PSP needs the user's say; an ExtraStick folder has it.
    for (const std::string& mount : platform::RemovableMounts())
        if (TakesRemovableMount(mount)) roots.push_back(platform::FromUtf8(mount));
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    std::vector<cStickCandidate> found;
    if (unformattedSeen) *unformattedSeen = false;
    for (const std::u16string& root : roots) {
        if (!DriveFileExists(root.c_str(), u"MEMSTICK.IND")) continue;
        cStickCandidate candidate{root, DriveFileExists(root.c_str(), u"PSP")};
        if (!candidate.formatted && unformattedSeen) *unformattedSeen = true;
        found.push_back(candidate);
    }
    return found;
}

bool cSyncManager::Rescan() {
    bool unformatted = false;
    const cStickCandidate* stick = nullptr;
    std::vector<cStickCandidate> candidates = FindCandidates(nullptr);
    for (const cStickCandidate& c : candidates) {
        if (c.formatted) {
            stick = &c;
            break;
        }
        unformatted = true;
    }
    SetConnected(stick != nullptr);
    // Finding a stick changes nothing on it: it is prepared by a sync the user has accepted.
    if (stick) {
        SetDrive(stick->root);
        // Shown where the stick is shown; a sync refuses it (StartSync).
        if (StickIsExFat()) SetStatusIds(Sink(), IDS_STICK_IS_EXFAT, 0);
    } else if (unformatted && settings::kFormatWarning.Get()) {
        Sink().ShowMessage(IDS_UNFORMATTED_STICK_TITLE, IDS_UNFORMATTED_STICK_TEXT, true);
    }
    return stick != nullptr;
}

void cSyncManager::PrepareStick() {
    std::u16string root = GetDrive();
    if (root.empty() || FirstSyncNeeded()) return;
    time_t now = time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    std::string autorun = NativePath(JoinPath({root, u"autorun.inf"}));
    cTextBuffer icon(64);
    icon.Format(u".corvane\\corvane-launcher,%d", local.tm_mon + 1);
    // One write, and only when the file differs; asked for the stick first: one that went
    // leaves its bare mount point untouched.
    const platform::cIniValue keys[] = {{u"label", u"Sony PSP"},
                                        {u"icon", icon.View()},
                                        {u"open", u".corvane\\corvane-launcher"},
                                        {u"action", u"Open Corvane"}};
    if (!m_run.StickStillThere() || !platform::IniWriteStrings(autorun, u"autorun", keys)) return;

    std::u16string source;
    {
        std::lock_guard guard(m_lock);
        source = m_launcherSource;
    }
    auto sizeOf = [](const std::u16string& path) -> uint64_t {
        cPathInfo info;
        return GetPathInfo(path, info) && info.IsFile() ? info.size : 0;
    };
    std::u16string target = JoinPath({root, u".corvane", u"corvane-launcher"});
    uint64_t have = source.empty() ? 0 : sizeOf(source);
    if (have != sizeOf(target) && m_run.StickStillThere()) {
        CreateFolderChain(target.c_str());
        platform::cCopyOptions options;
        options.nameBeforeClose = m_run.StickIsFat();
        if (platform::CopyFileWithProgress(NativePath(source), NativePath(target), nullptr, options) ==
            platform::eCopyResult::kCopied)
            platform::Files().SetMode(NativePath(target), 0755);
    }
}

bool cSyncManager::StartSync() {
    // The flag is taken before the thread exists, so two quick calls cannot both start one.
    bool expected = false;
    if (m_run.IsSyncing() || !m_starting.compare_exchange_strong(expected, true)) return false;
    if (m_thread.joinable()) m_thread.join();
    // The PSP would see none of the files: the stick is not touched, not even by the first
    // sync's folder, and the user is told why.
    if (StickIsExFat()) {
        LogAlways(u"The Memory Stick at " + platform::WithoutRawBytes(GetDrive()) +
                  u" uses exFAT: nothing is synced onto it");
        SetStatusIds(Sink(), IDS_STICK_IS_EXFAT, 0);
        m_starting = false;
        return false;
    }
    if (FirstSyncNeeded()) {
        if (!AskFirstSync()) {
            m_starting = false;
            return false;
        }
        // The stick may have gone while the question was open: where it was is the computer's
        // own disk now, and nothing is written there.
        std::u16string root = GetDrive();
        if (!root.empty() && !DriveFileExists(root.c_str(), u"MEMSTICK.IND")) {
            m_starting = false;
            return false;
        }
        if (!root.empty()) CreateFolderChain(JoinPath({root, u".corvane", u""}).c_str());
        settings::kFirstSync.Set(false);
    }
    if (!m_connected) {
        m_starting = false;
        return false;
    }
    // The stick is managed from here on: give it its autorun.inf and launcher. What is noted
    // here is the stick the run writes to, and nothing else.
    RememberStick();
    PrepareStick();
    m_run.SetSyncing(true);
    m_thread = std::thread([this] { RunSync(); });
    return true;
}

bool cSyncManager::AskFirstSync() {
    std::u16string text = LoadText(IDS_FIRST_SYNC_TEXT);
    std::vector<cListedFile> files;
    cSyncPlan plan;
    // Without a plan (no stick yet) the question is asked as it always was. A stick whose
    // folders of the sync hold nothing (a new stick, mostly) loses nothing: that needs no plan,
    // which would read every source and look for every file once more before the sync does.
    if (FirstSyncRemovesNothing()) {
        text += u"\n\n" + LoadText(IDS_FIRST_SYNC_DELETES_NOTHING);
    } else if (PlanSync(plan)) {
        const std::u16string root = GetDrive();
        text += u"\n\n" + FirstSyncDeletesText(plan);
        for (const cModulePlan& m : plan.modules)
            for (const cPlannedFile& f : m.deletes) files.push_back({OnStick(root, f.path), f.bytes});
    }
    return Sink().ShowMessageWithFiles(IDS_FIRST_SYNC_TITLE, text.c_str(), files, false);
}

bool cSyncManager::FirstSyncRemovesNothing() {
    const std::u16string root = GetDrive();
    if (IsSyncing() || !m_connected || root.empty()) return false;
    for (const std::unique_ptr<iSyncModule>& module : CreateModules(ReadRunSettings()))
        if (!module->RemovesNothingFrom(root)) return false;
    return true;
}

std::vector<std::unique_ptr<iSyncModule>> cSyncManager::CreateModules(const cRunSettings& settings) {
    std::vector<std::unique_ptr<iSyncModule>> modules;
    for (int kind = 0; kind < kModuleCount; ++kind) {
        const ModuleFactory factory = g_modules[kind];
        if (!factory || !settings.syncModule[kind]) continue;
        // The 1.xx firmware has no browser; 2.xx and later have one.
        if (kind == kModuleBookmarks && settings.firmwareVersion == 0) continue;
        if (auto module = factory()) {
            module->SetKind(static_cast<eModuleKind>(kind));
            modules.push_back(std::move(module));
        }
    }
    return modules;
}

bool cSyncManager::PlanSync(cSyncPlan& plan) {
    plan = {};
    if (IsSyncing() || !m_connected) return false;
    cSyncRun run(GetDrive(), ReadRunSettings());
    if (!run.RememberStick()) return false;
    run.SetPlanning(true);
    const std::string root = NativePath(run.GetDrive());
    std::vector<std::unique_ptr<iSyncModule>> modules = CreateModules(run.Settings());
    plan.modules.resize(modules.size());
    for (size_t i = 0; i < modules.size(); ++i) {
        cModulePlan& entry = plan.modules[i];
        entry.kind = modules[i]->Kind();
        modules[i]->Load(run);
        // Photos fitted before count with their fitted size; a plan fits nothing itself.
        modules[i]->FitForPsp(run);
        const char16_t* base = modules[i]->GetBasePath();
        entry.folder = OnStick(run.GetDrive(), base ? base : u"");
    }
    // The modules' Prepare knows it plans: it converts no song (songs converted before count
    // with their cached size) and removes nothing.
    platform::cSpaceInfo space;
    const bool known = platform::Files().Space(root, space) == 0;
    run.SetClusterBytes(known ? space.clusterBytes : 0);
    const int64_t cluster = static_cast<int64_t>(run.ClusterBytes());
    auto onDisk = [cluster](int64_t bytes) {
        return cluster > 0 ? (bytes + cluster - 1) / cluster * cluster : bytes;
    };
    for (size_t i = 0; i < modules.size(); ++i) {
        cModulePlan& entry = plan.modules[i];
        iSyncModule& module = *modules[i];
        run.SetModulePlan(&entry);
        module.Prepare(run);
        run.SetModulePlan(nullptr);
        if (space.isFat) RefuseFilesTooLargeForFat(run, module);
        if (!module.OverfullFolders().empty()) RefuseFilesForFullFolders(run, module);
        for (iContainer* item : Each<iContainer>(module.Items())) {
            const char16_t* destination = item->GetDestination();
            if (!item->NeedsCopy() || !destination || !*destination) continue;
            // A backup's copy goes to the computer: it is listed by the save file it reads.
            const bool toStick = run.IsOnStick(destination);
            const char16_t* source = item->GetSource();
            const std::u16string shown = toStick ? destination : (source ? source : u"");
            cPathInfo there;
            if (toStick && GetPathInfo(destination, there, false) && !there.IsFolder()) {
                entry.replaces.push_back({shown, item->GetSize()});
                plan.replacedBytes += onDisk(static_cast<int64_t>(there.size));
            } else {
                entry.copies.push_back({shown, item->GetSize()});
            }
        }
        for (const cPlannedFile& f : entry.deletes) plan.deletedBytes += onDisk(f.bytes);
        entry.stickBytes = module.GetStickTotal();
        plan.neededBytes += entry.stickBytes;
    }
    plan.freeBytes = known ? static_cast<int64_t>(std::min<uint64_t>(space.freeBytes, INT64_MAX)) : 0;
    // The sync's own check, on the room its clean-up would leave.
    plan.tooLarge = plan.neededBytes >= plan.freeBytes + plan.deletedBytes;
    plan.failures = run.Failures();
    return run.StickStillThere();
}

void cSyncManager::WaitForSync() {
    if (m_thread.joinable()) m_thread.join();
}

bool cSyncManager::Wait(int milliseconds) {
    if (m_run.IsCancelled()) return false;
    auto ms = static_cast<long>(milliseconds * m_waitScale);
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return !m_run.IsCancelled();
}

void cSyncManager::RunSync() {
    cSyncRun& run = m_run;
    run.SetDone(0);
    run.SetCancel(false);
    m_refusedTooLarge = false;
    m_result = eSyncResult::kNone;
    run.SetStickWriteError(0);
    run.ClearFailures();
    iStatusSink& sink = run.Sink();
    sink.SyncStarted();
    run.SetSyncing(true);
    m_starting = false;
    std::vector<std::unique_ptr<iSyncModule>> modules;
    // What the run writes goes to the stick StartSync noted and nowhere else.
    bool ok = run.StickStillThere() && Phase1(modules) && FitPhase(modules) && Phase2(modules) &&
              Phase3(modules) && Phase4(modules);
    if (!ok) run.SetCancel(true);
    bool withErrors = false;
    if (ok) {
        // Everything written must be on the device before the user is told to unplug, and a
        // stick that went away during the sync has not been synced.
        std::u16string root = run.GetDrive();
        if (!platform::FlushFileSystem(NativePath(root)) || !run.StickStillThere()) {
            run.SetCancel(true);
        } else if (!run.Failures().empty()) {
            // Not everything chosen reached the stick (or left it): the run must not be
            // mistaken for a complete one.
            withErrors = true;
            sink.SetStatusIds(IDS_SYNC_FINISHED_WITH_ERRORS, 0);
        } else {
            sink.SetStatusIds(IDS_SYNC_SUCCESSFUL, 0);
        }
    }
    // A sync refused by the size check has already said "Sync Cancelled" and why; only a run
    // stopped on its way goes through the cancelling lines.
    const bool cancelled = run.IsCancelled();
    if (cancelled && !m_refusedTooLarge) {
        SetStatusIds(sink, IDS_CANCELLING_SYNC, IDS_WAIT_FOR_CANCEL);
        if (m_waitScale > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(1000 * m_waitScale)));
        SetStatusIds(sink, IDS_SYNC_CANCELLED, IDS_MUST_RESYNC);
    }
    m_result = cancelled    ? eSyncResult::kCancelled
               : withErrors ? eSyncResult::kFinishedWithErrors
                            : eSyncResult::kSuccessful;
    sink.ResetProgress();
    m_busy = false;
    if (m_result == eSyncResult::kSuccessful && run.Settings().playSyncSound) sink.PlaySyncSound();
    // A run that went to its end was a sync, errors or not: what it could copy is on the stick.
    if (!cancelled) {
        int64_t now = static_cast<int64_t>(time(nullptr));
        settings::kLastSync.Set(static_cast<int32_t>(now));
        sink.SetLastSync(now);
    }
    sink.SyncFinished();
    modules.clear();
    run.SetDone(0);
    run.SetSyncing(false);
}

bool cSyncManager::Phase1(std::vector<std::unique_ptr<iSyncModule>>& modules) {
    iStatusSink& sink = Sink();
    m_busy = true;
    sink.SetProgressMarquee(true);
    SetStatusIds(sink, IDS_PREPARING_TO_SYNC, IDS_GATHERING_INFORMATION);
    for (int i = 0; i < 30; ++i)
        if (!Wait(100)) return false;
    // The settings are read here, once, before any module exists; the modules take them from
    // the run and never from the store.
    m_run.SetSettings(ReadRunSettings());
    modules = CreateModules(m_run.Settings());
    for (auto& module : modules) {
        if (m_run.IsCancelled()) return false;
        module->Load(m_run);
    }
    return true;
}

bool cSyncManager::FitPhase(std::vector<std::unique_ptr<iSyncModule>>& modules) {
    for (auto& module : modules)
        if (m_run.IsCancelled() || !module->FitForPsp(m_run)) return false;
    return !m_run.IsCancelled();
}

bool cSyncManager::Phase2(std::vector<std::unique_ptr<iSyncModule>>& modules) {
    iStatusSink& sink = Sink();
    SetStatusIds(sink, IDS_FREEING_SPACE, IDS_REMOVING_UNNEEDED_FILES);
    if (!Wait(100)) return false;
    const std::string root = NativePath(GetDrive());
    platform::cSpaceInfo space;
    m_run.SetClusterBytes(platform::Files().Space(root, space) == 0 ? space.clusterBytes : 0);
    int64_t sum = 0, onStick = 0;
    for (auto& module : modules) {
        if (m_run.IsCancelled()) return false;
        module->Prepare(m_run);
        if (space.isFat) RefuseFilesTooLargeForFat(m_run, *module);
        if (!module->OverfullFolders().empty()) RefuseFilesForFullFolders(m_run, *module);
        sum += module->GetTotal();
        onStick += module->GetStickTotal();
    }
    // Asked again: the clean-up above has made room.
    space = {};
    const bool known = platform::Files().Space(root, space) == 0;
    const uint64_t free = known ? space.freeBytes : 0;
    if (onStick < static_cast<int64_t>(free > INT64_MAX ? INT64_MAX : free)) {
        m_run.SetBytesPerStep(std::max<int64_t>(1, (sum + kProgressSteps - 1) / kProgressSteps));
        m_busy = false;
        sink.SetProgressMarquee(false);
        sink.SetProgressRange(kProgressSteps);
        return true;
    }
    sink.SetStatusIds(IDS_SYNC_CANCELLED_TOO_LARGE, 0);
    std::u16string wanted = FormatSize(onStick),
                   room = FormatSize(static_cast<int64_t>(free > INT64_MAX ? INT64_MAX : free));
    cTextBuffer text(512);
    text.FormatString(IDS_SYNC_TOO_LARGE_TEXT, wanted, room);
    std::u16string shown(text.View());
    // Which of the chosen media takes the room, so the user knows what to deselect.
    std::u16string parts;
    for (auto& module : modules) {
        if (module->GetStickTotal() <= 0) continue;
        cTextBuffer line(256);
        line.FormatString(IDS_MODULE_SIZE_FMT, LoadText(kModuleNames[module->Kind()]),
                          FormatSize(module->GetStickTotal()));
        parts += u"\n" + std::u16string(line.View());
    }
    if (!parts.empty()) shown += u"\n\n" + LoadText(IDS_SYNC_TOO_LARGE_PARTS) + parts;
    sink.ShowMessageText(IDS_SYNC_TOO_LARGE_TITLE, shown.c_str(), true);
    m_refusedTooLarge = true;
    m_run.SetCancel(true);
    return false;
}

void cSyncManager::RefuseFilesTooLargeForFat(cSyncRun& run, iSyncModule& module) {
    // FAT holds no file of 4 GiB or more: such a file is named and left out now, before the
    // gigabytes are written and the copy fails at the end.
    constexpr int64_t kFatMaxFile = 0xFFFFFFFFll;
    bool refused = false;
    for (iContainer* item : core::Each<iContainer>(module.Items())) {
        const char16_t* destination = item->GetDestination();
        if (!item->NeedsCopy() || item->GetSize() <= kFatMaxFile || !destination ||
            !run.IsOnStick(destination))
            continue;
        const char16_t* source = item->GetSource();
        run.AddFailureText(source && *source ? source : destination, IDS_TOO_LARGE_FOR_FAT);
        item->SetNeedsCopy(false);
        refused = true;
    }
    if (refused) module.ComputeTotal(run);
}

void cSyncManager::RefuseFilesForFullFolders(cSyncRun& run, iSyncModule& module) {
    // A FAT folder takes no more names once its entries are used up; the copies that would
    // overflow it fail with "no space" whatever the free space. Each is named now, with the
    // folder, and left out; the rest of the folder syncs.
    for (const iSyncModule::cOverfull& overfull : module.OverfullFolders()) {
        const char16_t* source = overfull.item->GetSource();
        const char16_t* destination = overfull.item->GetDestination();
        cTextBuffer reason(512);
        reason.FormatString(IDS_FOLDER_FULL_FMT, platform::WithoutRawBytes(overfull.folder));
        run.AddFailure(source && *source ? source : destination, reason.View());
        overfull.item->SetNeedsCopy(false);
    }
    module.ComputeTotal(run);
}

bool cSyncManager::Phase3(std::vector<std::unique_ptr<iSyncModule>>& modules) {
    iStatusSink& sink = Sink();
    sink.SetStatusIds(IDS_STARTING_SYNC, 0);
    if (!Wait(100)) return false;
    for (auto& module : modules) {
        if (m_run.IsCancelled()) return false;
        sink.SetStatusIds(module->GetStatusTextId(), 0);
        module->Transfer(m_run);
        std::this_thread::yield();
    }
    if (m_run.IsCancelled()) return false;
    // Every item was dealt with: the bar ends full, whatever the rounding of each item's steps.
    sink.SetProgressPos(kProgressSteps);
    return true;
}

bool cSyncManager::Phase4(std::vector<std::unique_ptr<iSyncModule>>& modules) {
    iStatusSink& sink = Sink();
    m_busy = true;
    sink.SetProgressMarquee(true);
    SetStatusIds(sink, IDS_CLEANING_UP, IDS_REMOVING_UNNEEDED_FILES);
    if (!Wait(500)) return false;
    for (auto& module : modules) {
        if (m_run.IsCancelled()) return false;
        module->Finish(m_run);
    }
    return true;
}

}  // namespace syncing
