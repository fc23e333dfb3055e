#include "sync/SyncRun.h"

#include <algorithm>
#include <cstring>

#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/TextBuffer.h"
#include "platform/FileCopy.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "sync/SyncPlan.h"

using namespace core;

namespace syncing {

namespace {

namespace st = core::settings;

// Whether a sync creates each module, in the order of eModuleKind.
constexpr const iSetting<bool>* kModuleSettings[kModuleCount] = {
    &st::kSyncMusic, &st::kSyncPhotos, &st::kSyncMovies, &st::kSyncBookmarks, &st::kSyncBackup};

// A numbered list up to its first missing or empty entry.
std::vector<std::u16string> ReadList(const iSettingList<std::u16string>& list) {
    // The first empty entry ends the list, so "A", "", "C" gives just "A".
    std::vector<std::u16string> values;
    for (int i = 0;; ++i) {
        std::u16string value = list.Get(i);
        if (value.empty()) break;
        values.push_back(std::move(value));
    }
    return values;
}

}  // namespace

cRunSettings ReadRunSettings() {
    cRunSettings s;
    for (int kind = 0; kind < kModuleCount; ++kind) s.syncModule[kind] = kModuleSettings[kind]->Get();
    s.firmwareVersion = st::kFirmwareVersion.Get();
    s.syncDropboxes = st::kSyncDropboxes.Get();
    s.fitPhotos = st::kFitPhotos.Get();
    s.organizeMusic = st::kOrganizeMusic.Get();
    s.sortMusic = st::kSortMusic.Get();
    s.convertMusic = st::kConvertMusic.Get();
    s.musicCacheBytes = std::max<int64_t>(0, st::kMusicCacheLimit.Get()) << 20;
    s.backupsToKeep = st::kBackupsToKeep.Get();
    s.playSyncSound = st::kPlaySyncSound.Get();
    // The store keeps the documents folder (CorvDocs, defaulted to the user's documents) itself.
    s.docsFolder = cConfig::Instance()->DocsFolderCopy();
    s.playlists = ReadList(st::kPlaylist);
    s.movies = ReadList(st::kMovie);
    s.bookmarkGroups = ReadList(st::kBookmark);
    for (const std::u16string& name : ReadList(st::kPhotoName)) {
        const int i = static_cast<int>(s.photoFolders.size());
        s.photoFolders.push_back({name, st::kPhotoPath.Get(i), st::kPhotoCheck.Get(i)});
    }
    return s;
}

cSyncRun::cSyncRun(std::u16string root, cRunSettings settings) : m_settings(std::move(settings)) {
    SetDrive(root);
}

void cSyncRun::SetDrive(const std::u16string& root) {
    std::lock_guard guard(m_lock);
    // "/media/psp//" becomes "/media/psp", while a lone "/" stays as it is.
    m_drive = root;
    while (m_drive.size() > 1 && m_drive.back() == u'/') m_drive.pop_back();
}

std::u16string cSyncRun::GetDrive() const {
    std::lock_guard guard(m_lock);
    return m_drive;
}

iStatusSink& cSyncRun::Sink() {
    // Loaded once, so a sink cleared by another thread between the test and the use cannot give a
    // null reference.
    iStatusSink* sink = m_sink.load();
    return sink ? *sink : m_nullSink;
}

void cSyncRun::KeepStatusText(const char16_t* second) {
    // Null means the second line is unchanged; the text kept before stays.
    if (!second) return;
    std::lock_guard guard(m_lock);
    m_statusText = second;
}

void cSyncRun::SetStatus(const char16_t* text, const char16_t* second) {
    KeepStatusText(second);
    Sink().SetStatus(text, second);
}

std::u16string cSyncRun::GetStatusText() const {
    std::lock_guard guard(m_lock);
    return m_statusText;
}

int32_t cSyncRun::ProgressSteps(int64_t bytes) const {
    const int64_t perStep = m_bytesPerStep;
    if (perStep <= 0 || bytes <= 0) return 0;
    // Rounds down and caps before narrowing: at 1000 bytes a step, 2500 bytes are 2 steps and
    // 5000000 are 1024, not 5000.
    return static_cast<int32_t>(std::min<int64_t>(bytes / perStep, kProgressSteps));
}

void cSyncRun::PlanDeletion(std::u16string_view path) {
    if (!m_modulePlan) return;
    cPathInfo info;
    // A link is deleted as a link: its own size, never its target's.
    const int64_t bytes =
        GetPathInfo(path, info, false) && info.IsFile() ? static_cast<int64_t>(info.size) : 0;
    m_modulePlan->deletes.push_back({std::u16string(path), bytes});
}

void cSyncRun::AddFailure(std::u16string_view path, std::u16string_view reason) {
    std::u16string line = u"Not synced: ";
    line.append(platform::WithoutRawBytes(path));
    line.append(u" (");
    line.append(reason);
    line.append(u")");
    LogAlways(line);
    std::lock_guard guard(m_lock);
    // The list keeps the path as it was given; the cleaned form goes to the log line alone.
    m_failures.push_back({std::u16string(path), std::u16string(reason)});
}

void cSyncRun::AddFailure(std::u16string_view path, int error) {
    char buffer[256];
    const char* text = strerror_r(error, buffer, sizeof buffer);  // GNU: may not be buffer
    AddFailure(path, platform::FromUtf8(text ? text : ""));
}

void cSyncRun::AddFailureText(std::u16string_view path, unsigned textId) {
    cTextBuffer reason(256);
    reason.LoadString(textId);
    AddFailure(path, reason.View());
}

std::vector<cSyncFailure> cSyncRun::Failures() const {
    std::lock_guard guard(m_lock);
    return m_failures;
}

void cSyncRun::ClearFailures() {
    std::lock_guard guard(m_lock);
    m_failures.clear();
}

bool cSyncRun::RememberStick() {
    std::u16string root = GetDrive();
    cPathInfo info, marker;
    const std::u16string markerPath = JoinPath({root, u"MEMSTICK.IND"});
    bool there =
        !root.empty() && GetPathInfo(root, info) && info.IsFolder() && GetPathInfo(markerPath, marker);
    platform::cSpaceInfo space;
    const bool known = there && platform::Files().Space(NativePath(root), space) == 0;
    m_stickIsFat = known && space.isFat;
    m_stickInMemory = known && space.inMemory;
    std::lock_guard guard(m_lock);
    m_stickRoot = root;
    m_stickDevice = marker.device;
    m_stickInode = marker.inode;
    m_stickMarker = std::make_shared<const std::string>(NativePath(markerPath));
    m_stickKnown = there;
    return there;
}

bool cSyncRun::NotedStickRoot(std::u16string& root) const {
    std::lock_guard guard(m_lock);
    if (!m_stickKnown) return false;
    root = m_stickRoot;
    return true;
}

bool cSyncRun::StickFlushes() {
    std::u16string root;
    return NotedStickRoot(root) && platform::FlushFileSystem(NativePath(root));
}

void cSyncRun::FileCompletedOnStick() {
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

bool cSyncRun::StickStillThere() {
    std::shared_ptr<const std::string> markerPath;
    uint64_t device = 0, inode = 0;
    {
        std::lock_guard guard(m_lock);
        if (!m_stickKnown) return false;
        markerPath = m_stickMarker;
        device = m_stickDevice;
        inode = m_stickInode;
    }
    // Asked before every file, so one look: the stick's own MEMSTICK.IND, the same file as at
    // the start. A stick pulled leaves its mount point (no such file there), and another stick
    // mounted in its place holds another one.
    platform::cFileStat marker;
    if (platform::StatPath(*markerPath, marker) && marker.device == device && marker.inode == inode)
        return true;
    std::u16string root;
    {
        std::lock_guard guard(m_lock);
        if (!m_stickKnown) return false;  // already told
        m_stickKnown = false;
        root = m_stickRoot;
    }
    LogAlways(u"The Memory Stick at " + platform::WithoutRawBytes(root) +
              u" is gone: nothing more is written");
    m_cancel = true;
    return false;
}

bool cSyncRun::IsOnStick(std::u16string_view path) const {
    std::lock_guard guard(m_lock);
    const std::u16string& root = m_stickRoot;
    // With root "/mnt/a", "/mnt/a/x" is on the stick; "/mnt/ab" has no slash after the root and
    // "/mnt/a" itself is not below it. The root stays noted after the stick is gone, so this goes
    // on answering.
    if (root.empty() || path.size() <= root.size() || path.compare(0, root.size(), root) != 0) return false;
    return root.back() == u'/' || path[root.size()] == u'/';
}

}  // namespace syncing
