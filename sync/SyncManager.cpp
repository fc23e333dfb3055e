#include "sync/SyncManager.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>

#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/TextBuffer.h"
#include "platform/Drives.h"
#include "platform/FileCopy.h"
#include "platform/Ini.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "sync/StickKind.h"
#include "sync/SyncModule.h"

using namespace core;

namespace {

struct ModuleSlot {
    ModuleFactory factory = nullptr;
    const char16_t* key;
};

ModuleSlot g_modules[kModuleCount] = {
    {nullptr, u"SyncMusic"},     {nullptr, u"SyncPhotos"}, {nullptr, u"SyncMovies"},
    {nullptr, u"SyncBookmarks"}, {nullptr, u"SyncBackup"},
};

}  // namespace

void RegisterSyncModule(eModuleKind kind, ModuleFactory factory) {
    if (kind >= 0 && kind < kModuleCount) g_modules[kind].factory = factory;
}

cSyncManager::cSyncManager() {
    // The settings store asks us where the stick is for the profile file.
    cConfig::Instance()->SetStickLocator(this);
}

cSyncManager::~cSyncManager() {
    m_cancel = true;
    if (m_thread.joinable()) m_thread.join();
    if (cConfig* config = core::iSingleton<cConfig>::Existing()) config->SetStickLocator(nullptr);
}

void cSyncManager::SetDrive(const std::u16string& root) {
    std::lock_guard guard(m_lock);
    m_drive = root;
    while (m_drive.size() > 1 && m_drive.back() == u'/') m_drive.pop_back();
}

std::u16string cSyncManager::GetDrive() const {
    std::lock_guard guard(m_lock);
    return m_drive;
}

std::u16string cSyncManager::GetStatusText() const {
    std::lock_guard guard(m_lock);
    return m_statusText;
}

void cSyncManager::SetLauncherSource(const std::u16string& path) {
    std::lock_guard guard(m_lock);
    m_launcherSource = path;
}

void cSyncManager::SetStatusSink(iStatusSink* sink) {
    m_sink = sink;
}

iStatusSink& cSyncManager::Sink() {
    iStatusSink* sink = m_sink.load();
    return sink ? *sink : m_nullSink;
}

void cSyncManager::KeepStatusText(const char16_t* second) {
    if (!second) return;
    std::lock_guard guard(m_lock);
    m_statusText = second;
}

void cSyncManager::SetStatus(const char16_t* text, const char16_t* second) {
    KeepStatusText(second);
    Sink().SetStatus(text, second);
}

void cSyncManager::SetStatusIds(iStatusSink& sink, unsigned textId, unsigned secondId) {
    if (secondId) {
        cTextBuffer second(256);
        if (second.LoadString(secondId)) KeepStatusText(second.Text());
    }
    sink.SetStatusIds(textId, secondId);
}

void cSyncManager::AddFailure(std::u16string_view path, std::u16string_view reason) {
    std::u16string line = u"Not synced: ";
    line.append(platform::WithoutRawBytes(path));
    line.append(u" (");
    line.append(reason);
    line.append(u")");
    LogAlways(line);
    std::lock_guard guard(m_lock);
    m_failures.push_back({std::u16string(path), std::u16string(reason)});
}

void cSyncManager::AddFailure(std::u16string_view path, int error) {
    char buffer[256];
    const char* text = strerror_r(error, buffer, sizeof buffer);  // GNU: may not be buffer
    AddFailure(path, platform::FromUtf8(text ? text : ""));
}

std::vector<cSyncFailure> cSyncManager::Failures() const {
    std::lock_guard guard(m_lock);
    return m_failures;
}

void cSyncManager::ClearFailures() {
    std::lock_guard guard(m_lock);
    m_failures.clear();
}

int32_t cSyncManager::ProgressSteps(int64_t bytes) const {
    const int64_t perStep = m_bytesPerStep;
    if (perStep <= 0 || bytes <= 0) return 0;
    return static_cast<int32_t>(std::min<int64_t>(bytes / perStep, kProgressSteps));
}

bool cSyncManager::RememberStick() {
    std::u16string root = GetDrive();
    cPathInfo info;
    bool there = !root.empty() && GetPathInfo(root, info) && info.IsFolder() &&
                 DriveFileExists(root.c_str(), u"MEMSTICK.IND");
    platform::SpaceInfo space;
    m_stickIsFat = there && platform::Files().Space(NativePath(root), space) == 0 && space.isFat;
    std::lock_guard guard(m_lock);
    m_stickRoot = root;
    m_stickDevice = info.device;
    m_stickInode = info.inode;
    m_stickKnown = there;
    return there;
}

bool cSyncManager::NotedStickRoot(std::u16string& root) const {
    std::lock_guard guard(m_lock);
    if (!m_stickKnown) return false;
    root = m_stickRoot;
    return true;
}

bool cSyncManager::StickFlushes() {
    std::u16string root;
    return NotedStickRoot(root) && platform::FlushFileSystem(NativePath(root));
}

void cSyncManager::FileCompletedOnStick() {
    std::u16string root;
    if (!m_stickIsFat || !NotedStickRoot(root)) return;
    // syncfs rather than fsync of the file and its folder: the latter has been seen to leave a
    // temporary file and its final one sharing clusters after a pull. A flush the device
    // refuses means what was just written may not be there: the run stops.
    if (!platform::FlushFileSystem(NativePath(root))) {
        LogAlways(u"The stick could not be flushed; the sync stops.");
        SetCancel(true);
    }
}

bool cSyncManager::StickStillThere() {
    std::u16string root;
    uint64_t device = 0, inode = 0;
    {
        std::lock_guard guard(m_lock);
        if (!m_stickKnown) return false;
        root = m_stickRoot;
        device = m_stickDevice;
        inode = m_stickInode;
    }
    cPathInfo info;
    if (GetPathInfo(root, info) && info.IsFolder() && info.device == device && info.inode == inode &&
        DriveFileExists(root.c_str(), u"MEMSTICK.IND"))
        return true;
    {
        std::lock_guard guard(m_lock);
        if (!m_stickKnown) return false;  // already told
        m_stickKnown = false;
    }
    LogAlways(u"The Memory Stick at " + platform::WithoutRawBytes(root) +
              u" is gone: nothing more is written");
    m_cancel = true;
    return false;
}

bool cSyncManager::IsOnStick(std::u16string_view path) const {
    std::lock_guard guard(m_lock);
    const std::u16string& root = m_stickRoot;
    if (root.empty() || path.size() <= root.size() || path.compare(0, root.size(), root) != 0) return false;
    return root.back() == u'/' || path[root.size()] == u'/';
}

bool cSyncManager::FirstSyncNeeded() {
    std::u16string root = GetDrive();
    if (m_connected && !root.empty() && !DriveFileExists(root.c_str(), u".corvane")) return true;
    return cConfig::Instance()->GetBool(u"FirstSync", kSectionCorvane, true);
}

uint64_t cSyncManager::FreeSpace() {
    std::u16string root = GetDrive();
    uint64_t bytes = 0;
    if (root.empty() || !platform::FreeSpace(NativePath(root), bytes)) return 0;
    return bytes;
}

std::vector<std::u16string> ExtraStickFolders() {
    std::vector<std::u16string> folders;
    cConfig* config = cConfig::Instance();
    for (int i = 0;; ++i) {
        cTextBuffer key(32);
        key.Format(u"ExtraStick_%d", i);
        std::u16string folder = config->GetStringCopy(key.Text(), kSectionCorvane, u"");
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
    } else if (unformatted && cConfig::Instance()->GetBool(u"FormatWarning", kSectionCorvane, true)) {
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
    // Each write asks for the stick first: one that went leaves its bare mount point untouched.
    auto write = [this, &autorun](const char16_t* key, std::u16string_view value) {
        return StickStillThere() && platform::IniWriteString(autorun, u"autorun", key, value);
    };
    if (!write(u"label", u"Sony PSP") || !write(u"icon", icon.View()) ||
        !write(u"open", u".corvane\\corvane-launcher") || !write(u"action", u"Open Corvane"))
        return;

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
    if (have != sizeOf(target) && StickStillThere()) {
        CreateFolderChain(target.c_str());
        if (platform::CopyFileWithProgress(NativePath(source), NativePath(target), nullptr) ==
            platform::CopyResult::kCopied)
            platform::Files().SetMode(NativePath(target), 0755);
    }
}

bool cSyncManager::StartSync() {
    // The flag is taken before the thread exists, so two quick calls cannot both start one.
    bool expected = false;
    if (m_syncing || !m_starting.compare_exchange_strong(expected, true)) return false;
    if (m_thread.joinable()) m_thread.join();
    if (FirstSyncNeeded()) {
        if (!Sink().ShowMessage(IDS_FIRST_SYNC_TITLE, IDS_FIRST_SYNC_TEXT, false)) {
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
        cConfig::Instance()->SetBool(u"FirstSync", kSectionCorvane, false);
    }
    if (!m_connected) {
        m_starting = false;
        return false;
    }
    // The stick is managed from here on: give it its autorun.inf and launcher. What is noted
    // here is the stick the run writes to, and nothing else.
    RememberStick();
    PrepareStick();
    m_syncing = true;
    m_thread = std::thread([this] { RunSync(); });
    return true;
}

void cSyncManager::WaitForSync() {
    if (m_thread.joinable()) m_thread.join();
}

bool cSyncManager::Wait(int milliseconds) {
    if (m_cancel) return false;
    auto ms = static_cast<long>(milliseconds * m_waitScale);
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return !m_cancel;
}

void cSyncManager::RunSync() {
    m_done = 0;
    m_cancel = false;
    m_refusedTooLarge = false;
    m_result = eSyncResult::kNone;
    m_stickWriteError = 0;
    ClearFailures();
    iStatusSink& sink = Sink();
    sink.SyncStarted();
    m_syncing = true;
    m_starting = false;
    std::vector<std::unique_ptr<iSyncModule>> modules;
    cConfig* config = cConfig::Instance();
    // What the run writes goes to the stick StartSync noted and nowhere else.
    bool ok = StickStillThere() && Phase1(modules) && Phase2(modules) && Phase3(modules) && Phase4(modules);
    if (!ok) m_cancel = true;
    bool withErrors = false;
    if (ok) {
        // Everything written must be on the device before the user is told to unplug, and a
        // stick that went away during the sync has not been synced.
        std::u16string root = GetDrive();
        if (!platform::FlushFileSystem(NativePath(root)) || !StickStillThere()) {
            m_cancel = true;
        } else if (!Failures().empty()) {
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
    if (m_cancel && !m_refusedTooLarge) {
        SetStatusIds(sink, IDS_CANCELLING_SYNC, IDS_WAIT_FOR_CANCEL);
        if (m_waitScale > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long>(1000 * m_waitScale)));
        SetStatusIds(sink, IDS_SYNC_CANCELLED, IDS_MUST_RESYNC);
    }
    m_result = m_cancel     ? eSyncResult::kCancelled
               : withErrors ? eSyncResult::kFinishedWithErrors
                            : eSyncResult::kSuccessful;
    sink.ResetProgress();
    m_busy = false;
    if (m_result == eSyncResult::kSuccessful && config->GetBool(u"PlaySyncSound", kSectionProfile, true))
        sink.PlaySyncSound();
    // A run that went to its end was a sync, errors or not: what it could copy is on the stick.
    if (!m_cancel) {
        int64_t now = static_cast<int64_t>(time(nullptr));
        config->SetInt(u"LastSync", kSectionProfile, static_cast<int32_t>(now));
        sink.SetLastSync(now);
    }
    sink.SyncFinished();
    modules.clear();
    m_done = 0;
    m_syncing = false;
}

bool cSyncManager::Phase1(std::vector<std::unique_ptr<iSyncModule>>& modules) {
    iStatusSink& sink = Sink();
    m_busy = true;
    sink.SetProgressMarquee(true);
    SetStatusIds(sink, IDS_PREPARING_TO_SYNC, IDS_GATHERING_INFORMATION);
    for (int i = 0; i < 30; ++i)
        if (!Wait(100)) return false;
    cConfig* config = cConfig::Instance();
    for (int kind = 0; kind < kModuleCount; ++kind) {
        const ModuleSlot& slot = g_modules[kind];
        if (!slot.factory || !config->GetBool(slot.key, kSectionProfile, true)) continue;
        if (kind == kModuleBookmarks && config->GetInt(u"FirmwareVersion", kSectionCorvane, 1) != 1) continue;
        if (auto module = slot.factory()) modules.push_back(std::move(module));
    }
    for (auto& module : modules) {
        if (m_cancel) return false;
        module->Load();
    }
    return true;
}

bool cSyncManager::Phase2(std::vector<std::unique_ptr<iSyncModule>>& modules) {
    iStatusSink& sink = Sink();
    SetStatusIds(sink, IDS_FREEING_SPACE, IDS_REMOVING_UNNEEDED_FILES);
    if (!Wait(100)) return false;
    const std::string root = NativePath(GetDrive());
    platform::SpaceInfo space;
    m_clusterBytes = platform::Files().Space(root, space) == 0 ? space.clusterBytes : 0;
    int64_t sum = 0, onStick = 0;
    for (auto& module : modules) {
        if (m_cancel) return false;
        module->Prepare();
        if (space.isFat) RefuseFilesTooLargeForFat(*module);
        sum += module->GetTotal();
        onStick += module->GetStickTotal();
    }
    // Asked again: the clean-up above has made room.
    space = {};
    const bool known = platform::Files().Space(root, space) == 0;
    const uint64_t free = known ? space.freeBytes : 0;
    if (onStick < static_cast<int64_t>(free > INT64_MAX ? INT64_MAX : free)) {
        m_bytesPerStep = std::max<int64_t>(1, (sum + kProgressSteps - 1) / kProgressSteps);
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
    sink.ShowMessageText(IDS_SYNC_TOO_LARGE_TITLE, text.Text(), true);
    m_refusedTooLarge = true;
    m_cancel = true;
    return false;
}

void cSyncManager::RefuseFilesTooLargeForFat(iSyncModule& module) {
    // FAT holds no file of 4 GiB or more: such a file is named and left out now, before the
    // gigabytes are written and the copy fails at the end.
    constexpr int64_t kFatMaxFile = 0xFFFFFFFFll;
    bool refused = false;
    for (iContainer* item : core::Each<iContainer>(module.Items())) {
        const char16_t* destination = item->GetDestination();
        if (!item->NeedsCopy() || item->GetSize() <= kFatMaxFile || !destination || !IsOnStick(destination))
            continue;
        cTextBuffer reason(256);
        reason.LoadString(IDS_TOO_LARGE_FOR_FAT);
        const char16_t* source = item->GetSource();
        AddFailure(source && *source ? source : destination, reason.View());
        item->SetNeedsCopy(false);
        refused = true;
    }
    if (refused) module.ComputeTotal();
}

bool cSyncManager::Phase3(std::vector<std::unique_ptr<iSyncModule>>& modules) {
    iStatusSink& sink = Sink();
    sink.SetStatusIds(IDS_STARTING_SYNC, 0);
    if (!Wait(100)) return false;
    for (auto& module : modules) {
        if (m_cancel) return false;
        sink.SetStatusIds(module->GetStatusTextId(), 0);
        module->Transfer();
        std::this_thread::yield();
    }
    if (m_cancel) return false;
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
        if (m_cancel) return false;
        module->Finish();
    }
    return true;
}
