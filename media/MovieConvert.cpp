#include "media/MovieConvert.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>

#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/TextBuffer.h"
#include "platform/KnownFolders.h"
#include "platform/Process.h"
#include "platform/Text.h"

using namespace core;

namespace {

constexpr const char16_t* kQueueStatus = u"Queue";
constexpr const char16_t* kFailedStatus = u"Failed";
constexpr const char16_t* kAcceptedExtensions[] = {u"avi", u"asf", u"mp2", u"mp4", u"mpeg",
                                                   u"mpg", u"mov", u"vob", u"wmv"};

std::atomic<uint32_t> g_nextId{1};

bool FileExists(const std::u16string& path) {
    struct stat st {};
    return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

void RemoveFile(const std::u16string& path) {
    ::unlink(NativePath(path).c_str());
}

// Moves a finished work file into the library; false (logged) when it could not be moved.
bool MoveInto(const std::u16string& from, const char16_t* to) {
    CreateFolderChain(to);
    if (::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0) return true;
    LogF(u"ERR: could not move %s to %s", from, to);
    return false;
}

bool ContainsId(cLinkList& list, uint32_t id, bool remove) {
    if (!list.First()) return false;
    do {
        auto* item = list.CurrentAs<cMovieConvertItem>();
        if (item && item->GetId() == id) {
            if (remove) list.RemoveCurrent();
            return true;
        }
    } while (list.Next());
    return false;
}

std::vector<cMovieItemInfo> Snapshot(cLinkList& list) {
    std::vector<cMovieItemInfo> out;
    if (!list.First()) return out;
    do {
        if (auto* item = list.CurrentAs<cMovieConvertItem>())
            out.push_back({item->GetId(), item->GetTitle(), item->GetSourcePath(), item->GetSize()});
    } while (list.Next());
    return out;
}

}  // namespace

bool IsAcceptedMovieExtension(std::u16string_view extension) {
    for (const char16_t* accepted : kAcceptedExtensions)
        if (extension == accepted) return true;
    return false;
}

std::u16string MovieLibraryFolder() {
    return JoinPath({cConfig::Instance()->DocsFolderCopy(), u"Corvane", u"Movies"});
}

std::u16string NextFreeOutputName() {
    const std::u16string library = MovieLibraryFolder();
    cTextBuffer name(32);
    for (uint32_t n = 1;; ++n) {
        name.Format(u"M4V%.5d", n);
        if (!PathExists(JoinPath({library, name.View()}).c_str())) return std::u16string(name.View());
    }
}

void cSpinFlag::lock() {
    while (m_flag.test_and_set(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

std::unique_ptr<cMovieConvertItem> cMovieConvertItem::Create(const char16_t* path) {
    std::u16string_view full(path ? path : u"");
    size_t slash = full.rfind(u'/');
    if (slash == std::u16string_view::npos || slash + 1 == full.size()) {
        LogF(u"Could extract file name from path: %s", std::u16string(full));
        return nullptr;
    }
    std::u16string_view fileName = full.substr(slash + 1);
    size_t dot = fileName.rfind(u'.');
    if (dot == std::u16string_view::npos || dot + 1 == fileName.size()) {
        LogF(u"Could not determine file extension: %s", std::u16string(full));
        return nullptr;
    }
    cTextBuffer extension(static_cast<uint32_t>(fileName.size() - dot + 1));
    extension.Copy(fileName.substr(dot + 1));
    extension.ToLower();
    std::u16string stem(fileName.substr(0, dot));
    if (!IsAcceptedMovieExtension(extension.View())) {
        LogF(u"Invalid movie file format \"%s\" for %s (%s)", extension, std::u16string(full), stem);
        return nullptr;
    }
    std::unique_ptr<cMovieConvertItem> item(new cMovieConvertItem());
    std::u16string title = TrimSpaces(stem);
    // The title names a folder of the library: "", "." and ".." cannot, so such a movie is
    // filed under its whole file name instead.
    if (title.empty() || title == u"." || title == u"..") title = std::u16string(fileName);
    item->m_title.Set(title);
    item->m_sourcePath.Set(full);
    // stat rather than a directory listing: a name with * or ? must not be read as a pattern.
    struct stat st {};
    if (::stat(NativePath(full).c_str(), &st) == 0) item->m_size = static_cast<uint32_t>(st.st_size);
    item->m_status.Set(kQueueStatus);
    item->m_id = g_nextId.fetch_add(1);
    return item;
}

const char16_t* cMovieConvertItem::GetOutputName() {
    if (m_status.Text() && m_status.Text()[0] == u'M') return m_status.Text();
    m_status.Set(NextFreeOutputName());
    return m_status.Text();
}

const char16_t* cMovieConvertItem::LibraryPath(cString& path, const char16_t* extension) {
    if (!path.Text()) {
        std::u16string name = GetOutputName();
        path.Set(JoinPath({MovieLibraryFolder(), name, m_title.View(), name + extension}));
    }
    return path.Text();
}

const char16_t* cMovieConvertItem::GetMp4Path() {
    return LibraryPath(m_mp4Path, u".MP4");
}
const char16_t* cMovieConvertItem::GetThmPath() {
    return LibraryPath(m_thmPath, u".THM");
}

cMovieConvert::cMovieConvert() {
    // Linux has no short path form: the Cache folder's path serves as it is.
    std::u16string cache = JoinPath({MovieLibraryFolder(), u"Cache", u""});
    CreateFolderChain(cache.c_str());
    m_workBase = cache + u"TEMP";
    m_scriptPath = NativePath(JoinPath({platform::ProgramFolder(), u"Tools", u"convert.sh"}));
}

cMovieConvert::~cMovieConvert() {
    Shutdown();
    m_pending.DeleteAll();
    m_failed.DeleteAll();
}

void cMovieConvert::SetScriptPath(const std::string& path) {
    std::lock_guard guard(m_scriptLock);
    m_scriptPath = path;
}

std::string cMovieConvert::ScriptPath() {
    std::lock_guard guard(m_scriptLock);
    return m_scriptPath;
}

bool cMovieConvert::Enqueue(std::unique_ptr<cMovieConvertItem> item) {
    if (!item) return false;
    std::lock_guard guard(m_pendingLock);
    if (m_stopping.load()) return false;
    m_pending.Add(item.release());
    StartWorkerLocked();
    return true;
}

// Under the pending lock: the worker decides to end under the same lock, so an item added
// while it finishes is either seen by it or gets a new worker.
void cMovieConvert::StartWorkerLocked() {
    if (m_working.load()) return;
    if (m_worker.joinable()) m_worker.join();  // it has ended or is returning: nothing to wait for
    m_working.store(true);
    m_worker = std::thread(&cMovieConvert::Run, this);
}

bool cMovieConvert::IsQueued(uint32_t id) {
    std::lock_guard guard(m_pendingLock);
    return ContainsId(m_pending, id, false);
}

bool cMovieConvert::IsFailed(uint32_t id) {
    std::lock_guard guard(m_failedLock);
    return ContainsId(m_failed, id, false);
}

bool cMovieConvert::RemoveQueued(uint32_t id) {
    std::lock_guard guard(m_pendingLock);
    return ContainsId(m_pending, id, true);
}

bool cMovieConvert::RemoveFailed(uint32_t id) {
    std::lock_guard guard(m_failedLock);
    return ContainsId(m_failed, id, true);
}

std::vector<cMovieItemInfo> cMovieConvert::Queued() {
    std::lock_guard guard(m_pendingLock);
    return Snapshot(m_pending);
}

std::vector<cMovieItemInfo> cMovieConvert::Failed() {
    std::lock_guard guard(m_failedLock);
    return Snapshot(m_failed);
}

bool cMovieConvert::Current(cMovieItemInfo& info) {
    // The worker sets and clears the current item under the pending lock.
    std::lock_guard guard(m_pendingLock);
    if (!m_current) return false;
    info = {m_current->GetId(), m_current->GetTitle(), m_current->GetSourcePath(), m_current->GetSize()};
    return true;
}

double cMovieConvert::CurrentProgressSeconds() const {
    if (!IsConverting()) return -1;
    // ffmpeg's -progress output: blocks of key=value lines, the newest at the end.
    std::ifstream in(NativePath(m_workBase + u".progress"));
    std::string line;
    double seconds = -1;
    while (std::getline(in, line)) {
        if (line.rfind("out_time_us=", 0) == 0) {
            char* end = nullptr;
            double us = std::strtod(line.c_str() + 12, &end);
            if (end != line.c_str() + 12 && us >= 0) seconds = us / 1e6;
        }
    }
    return seconds;
}

bool cMovieConvert::WaitIdle(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (m_working.load()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void cMovieConvert::Shutdown() {
    {
        std::lock_guard guard(m_pendingLock);
        m_stopping.store(true);
    }
    m_cancel.store(true);
    if (m_worker.joinable()) m_worker.join();
}

void cMovieConvert::Run() {
    m_pendingLock.lock();
    while (!m_stopping.load() && m_pending.First()) {
        std::unique_ptr<cMovieConvertItem> item(m_pending.CurrentAs<cMovieConvertItem>());
        m_pending.DetachCurrent();
        m_current = item.get();
        m_currentId.store(item ? item->GetId() : 0);
        m_cancel.store(false);
        m_pendingLock.unlock();
        if (item) Convert(std::move(item));
        m_pendingLock.lock();
    }
    m_working.store(false);
    m_pendingLock.unlock();
}

void cMovieConvert::Convert(std::unique_ptr<cMovieConvertItem> item) {
    cConfig* config = cConfig::Instance();
    LogF(u"Converting %s", item->GetSourcePath());
    const int resolution = config->GetInt(u"VideoResolution", kSectionProfile, 0);
    const int video = config->GetInt(u"VideoQuality", kSectionProfile, 2);
    const int audio = config->GetInt(u"AudioQuality", kSectionProfile, 2);

    const std::u16string mp4Work = m_workBase + u".MP4";
    const std::u16string thmWork = m_workBase + u".THM";
    const std::string script = ScriptPath();
    const std::vector<std::string> arguments = {NativePath(item->GetSourcePath()),
                                                platform::ToUtf8(item->GetTitle()),
                                                NativePath(mp4Work),
                                                NativePath(thmWork),
                                                std::to_string(resolution),
                                                std::to_string(video),
                                                std::to_string(audio)};
    // The command line as a shell would need it typed: for reading only, never run by one.
    std::string shown = platform::ShellQuote(script);
    for (const std::string& a : arguments) shown += " " + platform::ShellQuote(a);
    Log(platform::FromUtf8(shown).c_str());

    CreateFolderChain(m_workBase.c_str());
    // Files left by an earlier, cancelled or failed run must not be filed as this movie.
    for (const char16_t* suffix : {u".MP4", u".THM", u".progress", u".log"}) RemoveFile(m_workBase + suffix);

    platform::cProcess process;
    int exitCode = -1;
    if (!process.Start(script, arguments, NativePath(m_workBase + u".log"))) {
        Log(u"ERR: CreateProcess() - ", true);
    } else {
        while (!process.Wait(50)) {
            if (m_cancel.load()) {
                process.Terminate(2);
                break;
            }
        }
        exitCode = process.ExitCode();
        if (exitCode < 0) Log(u"ERR: GetExitCodeProcess() - ", true);
    }

    bool failed = exitCode == 1;
    std::u16string filedAs;
    if (exitCode == 0) {
        // Success claimed without both files would leave an empty library entry and a movie that
        // silently vanished: it is shown as failed instead.
        if (FileExists(mp4Work) && FileExists(thmWork)) {
            bool moved = MoveInto(mp4Work, item->GetMp4Path());
            moved = MoveInto(thmWork, item->GetThmPath()) && moved;
            if (moved)
                filedAs = item->GetOutputName();
            else
                failed = true;
        } else {
            Log(u"ERR: the conversion script reported success without writing both files");
            failed = true;
        }
    }

    {
        std::lock_guard guard(m_pendingLock);
        m_current = nullptr;
        m_currentId.store(0);
    }
    const uint32_t id = item->GetId();
    if (failed) {
        item->SetStatus(kFailedStatus);
        std::lock_guard guard(m_failedLock);
        m_failed.Add(item.release());
    }
    // Otherwise the item goes here: converted and filed, cancelled, or dropped for an
    // unreadable result.
    item.reset();
    Log(u"Done Converting");
    if (m_finished) m_finished(id, exitCode, filedAs);
}
