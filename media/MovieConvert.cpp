#include "media/MovieConvert.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/TextBuffer.h"
#include "platform/FileLock.h"
#include "platform/Files.h"
#include "platform/KnownFolders.h"
#include "platform/Process.h"
#include "platform/ProgramFiles.h"
#include "platform/Text.h"

using namespace core;

namespace media {

namespace {

constexpr const char16_t* kQueueStatus = u"Queue";
constexpr const char16_t* kFailedStatus = u"Failed";
constexpr const char16_t* kAcceptedExtensions[] = {u"avi", u"asf", u"mp2", u"mp4", u"mpeg",
                                                   u"mpg", u"mov", u"vob", u"wmv"};

// The work files of one conversion, after the work base.
constexpr const char16_t* kWorkSuffixes[] = {u".MP4", u".THM", u".MP4.progress", u".log"};
// The file whose lock says that a conversion runs: every converting queue holds it shared.
constexpr const char16_t* kRunningLockName = u"converting.lock";
// ffprobe reads the head of a file; a local one takes well under a second.
constexpr int kProbeMilliseconds = 15000;
constexpr uint64_t kProbeOutputMaxBytes = 1 << 20;
// What of the script's own output goes into log.txt when a movie is not converted.
constexpr size_t kScriptOutputLogged = 1500;

std::atomic<uint32_t> g_nextId{1};
std::atomic<uint32_t> g_nextQueue{1};
std::atomic<uint32_t> g_nextProbe{1};

bool NonEmptyFile(const std::u16string& path) {
    cPathInfo info;
    return GetPathInfo(path, info) && info.IsFile() && info.size > 0;
}

std::u16string CacheFolder() {
    return JoinPath({MovieLibraryFolder(), u"Cache", u""});
}

// Moves a finished work file into the library; false (logged) when it could not be moved.
bool MoveInto(const std::u16string& from, const char16_t* to) {
    CreateFolderChain(to);
    if (RenamePath(from, to)) return true;
    LogF(u"ERR: could not move %s to %s", from, to);
    return false;
}

// The last maxBytes of a file (all of it when shorter); "" when it cannot be read.
std::string TailOfFile(const std::u16string& path, size_t maxBytes) {
    platform::iFiles& files = platform::Files();
    platform::cFileHandle file(
        files.Open(NativePath(path), platform::kOpenRead | platform::kOpenNonBlocking));
    if (!file.Valid()) return {};
    std::string tail;
    char buffer[16384];
    for (;;) {
        ssize_t n = files.Read(file.Get(), buffer, sizeof buffer);
        if (n <= 0) break;
        tail.append(buffer, static_cast<size_t>(n));
        if (tail.size() > 2 * maxBytes) tail.erase(0, tail.size() - maxBytes);
    }
    if (tail.size() > maxBytes) tail.erase(0, tail.size() - maxBytes);
    return tail;
}

// The script's output as one line of the log: line ends and other control characters become
// separators and spaces, so no output can forge lines of its own.
std::u16string OneLine(const std::string& output) {
    std::string line;
    for (char c : output) {
        if (c == '\n')
            line += " / ";
        else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            line += ' ';
        else
            line += c;
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '/')) line.pop_back();
    return platform::FromUtf8(line);
}

// The number after "out_time_us=" on the last line of ffmpeg's progress report that has one, in
// seconds; negative when there is none.
double LastProgressSeconds(const std::string& report, bool& ended) {
    ended = false;
    double seconds = -1;
    size_t at = 0;
    while (at < report.size()) {
        size_t eol = report.find('\n', at);
        std::string line = report.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
        at = eol == std::string::npos ? report.size() : eol + 1;
        if (line.rfind("out_time_us=", 0) == 0) {
            const char* digits = line.c_str() + 12;
            char* end = nullptr;
            double us = std::strtod(digits, &end);
            if (end != digits && std::isfinite(us)) seconds = us < 0 ? 0 : us / 1e6;
        } else if (line.rfind("progress=end", 0) == 0) {
            ended = true;
        } else if (line.rfind("progress=", 0) == 0) {
            ended = false;
        }
    }
    return seconds;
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
    for (auto* item : Each<cMovieConvertItem>(list))
        out.push_back({item->GetId(), item->GetTitle(), item->GetSourcePath(), item->GetSize()});
    return out;
}

}  // namespace

bool IsAcceptedMovieExtension(std::u16string_view extension) {
    for (const char16_t* accepted : kAcceptedExtensions)
        if (extension == accepted) return true;
    return false;
}

cMovieProbe ProbeMovie(const std::u16string& path, const std::atomic<bool>* cancel) {
    cMovieProbe probe;
    const std::string ffprobe = platform::FindProgram("ffprobe");
    if (ffprobe.empty()) {
        Log(u"ffprobe is not installed: movie files cannot be looked into");
        return probe;
    }
    const std::u16string cache = CacheFolder();
    CreateFolderChain(cache.c_str());
    cTextBuffer name(64);
    name.Format(u"PROBE-%d-%d.txt", platform::CurrentProcessId(), static_cast<int>(g_nextProbe.fetch_add(1)));
    const std::u16string outputPath = cache + std::u16string(name.View());
    RemoveFile(outputPath);
    // "file:" keeps a name such as "-i x" or "http:x" a plain file name; with no messages at all
    // nothing but the answer (which holds no file name) reaches the output.
    const std::vector<std::string> arguments = {
        "-v",
        "quiet",
        "-show_entries",
        "stream=codec_type:stream_disposition=attached_pic:format=duration",
        "-of",
        "compact",
        "file:" + NativePath(path)};
    platform::cProcess process;
    if (!process.Start(ffprobe, arguments, NativePath(outputPath))) {
        Log(u"ERR: ffprobe could not be started - ", true);
        return probe;
    }
    bool ended = false;
    for (int waited = 0; waited < kProbeMilliseconds && !ended; waited += 50) {
        if (cancel && cancel->load()) break;
        ended = process.Wait(50);
    }
    if (!ended) process.Terminate(-1, 500);
    std::string output;
    const int readError = platform::ReadWholeFile(NativePath(outputPath), output, kProbeOutputMaxBytes);
    RemoveFile(outputPath);
    if (!ended || process.ExitCode() != 0 || readError != 0) {
        if (!ended) LogF(u"ffprobe did not finish reading %s in time", path);
        return probe;
    }
    probe.ran = true;
    // One line a stream ("stream|codec_type=video|disposition:attached_pic=0") and one for the
    // container ("format|duration=12.5").
    size_t at = 0;
    while (at < output.size()) {
        size_t eol = output.find('\n', at);
        std::string line = output.substr(at, eol == std::string::npos ? std::string::npos : eol - at);
        at = eol == std::string::npos ? output.size() : eol + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("stream|", 0) == 0) {
            const bool video = line.find("|codec_type=video") != std::string::npos;
            const bool cover = line.find("|disposition:attached_pic=1") != std::string::npos;
            if (video && !cover) probe.hasVideo = true;
        } else if (line.rfind("format|", 0) == 0) {
            size_t key = line.find("|duration=");
            if (key == std::string::npos) continue;
            const char* digits = line.c_str() + key + 10;
            char* end = nullptr;
            double seconds = std::strtod(digits, &end);
            if (end != digits && std::isfinite(seconds) && seconds > 0) probe.durationSeconds = seconds;
        }
    }
    return probe;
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
    // The long-known types are taken as they are (a broken one shows as failed once converted);
    // any other is taken when ffmpeg can read a moving picture out of it.
    if (!IsAcceptedMovieExtension(extension.View()) &&
        !(IsRegularFile(full) && ProbeMovie(std::u16string(full)).hasVideo)) {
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
    cPathInfo info;
    if (GetPathInfo(full, info)) item->m_size = static_cast<uint32_t>(info.size);
    item->m_status.Set(kQueueStatus);
    item->m_id = g_nextId.fetch_add(1);
    return item;
}

const char16_t* cMovieConvertItem::GetOutputName() {
    if (m_status.Text() && m_status.Text()[0] == u'M') return m_status.Text();
    m_status.Set(NextFreeOutputName());
    return m_status.Text();
}

bool cMovieConvertItem::ReserveOutputName() {
    const std::u16string library = MovieLibraryFolder();
    CreateFolderChain(JoinPath({library, u""}).c_str());
    // Each try either makes the folder or finds the name taken since it was looked at.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::u16string name = NextFreeOutputName();
        int error = platform::Files().MakeFolder(NativePath(JoinPath({library, name})));
        if (error == 0) {
            m_status.Set(name);
            m_mp4Path.Free();
            m_thmPath.Free();
            return true;
        }
        if (error != EEXIST) {
            LogF(u"ERR: could not make the library folder %s: %s", name,
                 platform::FromUtf8(std::strerror(error)));
            return false;
        }
    }
    return false;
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
    m_scriptPath =
        NativePath(JoinPath({platform::ProgramFilesFolder(platform::eProgramFiles::kTools), u"convert.sh"}));
}

const std::u16string& cMovieConvert::WorkBase() const {
    std::call_once(m_workBaseOnce, [this] {
        // Linux has no short path form: the Cache folder's path serves as it is.
        std::u16string cache = CacheFolder();
        CreateFolderChain(cache.c_str());
        // A process id is never that of another running program, so no two queues share work
        // files.
        cTextBuffer base(64);
        const uint32_t queue = g_nextQueue.fetch_add(1);
        if (queue == 1)
            base.Format(u"TEMP-%d", platform::CurrentProcessId());
        else
            base.Format(u"TEMP-%d-%d", platform::CurrentProcessId(), static_cast<int>(queue));
        m_workBase = cache + std::u16string(base.View());
    });
    return m_workBase;
}

cMovieConvert::~cMovieConvert() {
    Shutdown();
    m_pending.DeleteAll();
    m_failed.DeleteAll();
    // The worker has been joined; a queue that never needed its work base has no work files.
    if (!m_workBase.empty())
        for (const char16_t* suffix : kWorkSuffixes) RemoveFile(m_workBase + suffix);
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
    // ffmpeg's -progress output: blocks of key=value lines, the newest at the end; the last
    // few blocks hold the newest number even when the last is still being written.
    bool ended = false;
    return LastProgressSeconds(TailOfFile(WorkBase() + u".MP4.progress", 4096), ended);
}

int cMovieConvert::CurrentProgressPercent() const {
    if (!IsConverting()) return -1;
    const double duration = m_currentDuration.load();
    bool ended = false;
    const double seconds = LastProgressSeconds(TailOfFile(WorkBase() + u".MP4.progress", 4096), ended);
    if (duration <= 0 || seconds < 0) return -1;
    if (ended) return 100;
    const double percent = std::floor(seconds / duration * 100);
    return percent >= 100 ? 100 : static_cast<int>(percent);
}

bool cMovieConvert::AnyConversionRunning() {
    return platform::IsFileLocked(NativePath(CacheFolder() + kRunningLockName));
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

eMovieResolution ConversionResolution(int32_t firmwareVersion, int32_t videoResolution) {
    if (settings::IsFirmware3xxOrLater(firmwareVersion)) return kResolution480x272;
    return videoResolution == kResolution368x208 ? kResolution368x208 : kResolution320x240;
}

eMovieResolution ConversionResolution() {
    return ConversionResolution(settings::kFirmwareVersion.Get(), settings::kVideoResolution.Get());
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
    LogF(u"Converting %s", item->GetSourcePath());
    const int resolution = ConversionResolution();
    const int video = settings::kVideoQuality.Get();
    const int audio = settings::kAudioQuality.Get();

    // Held shared for the whole conversion: other programs see that one runs for as long as it
    // does, and no longer, whatever way this one ends.
    CreateFolderChain(WorkBase().c_str());
    // A shared lock is only kept waiting by another program asking whether one runs, which lets
    // go at once; the wait is bounded all the same, as the lock only informs.
    platform::cFileLock running;
    const std::string lockPath = NativePath(CacheFolder() + kRunningLockName);
    int lockError = running.Acquire(lockPath, true, false);
    for (int i = 0; i < 40 && lockError == EWOULDBLOCK && !m_cancel.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        lockError = running.Acquire(lockPath, true, false);
    }
    if (lockError != 0)
        LogF(u"ERR: could not lock %s: %s", kRunningLockName, platform::FromUtf8(std::strerror(lockError)));

    const std::u16string mp4Work = WorkBase() + u".MP4";
    const std::u16string thmWork = WorkBase() + u".THM";
    const std::u16string logWork = WorkBase() + u".log";
    // Files left by an earlier, cancelled or failed run must not be filed as this movie.
    for (const char16_t* suffix : kWorkSuffixes) RemoveFile(WorkBase() + suffix);

    // The movie's length, for the share of it done.
    m_currentDuration.store(ProbeMovie(item->GetSourcePath(), &m_cancel).durationSeconds);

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

    platform::cProcess process;
    int exitCode = -1;
    bool cancelled = false;
    std::u16string reason;
    if (m_cancel.load()) {
        cancelled = true;
        exitCode = 2;  // as a script ended on cancel
    } else if (!process.Start(script, arguments, NativePath(logWork))) {
        const int error = errno;
        Log(u"ERR: CreateProcess() - ", true);
        reason = u"the conversion script " + platform::FromUtf8(script) + u" could not be started: " +
                 platform::FromUtf8(std::strerror(error));
    } else {
        while (!process.Wait(50)) {
            if (m_cancel.load()) {
                process.Terminate(2);
                cancelled = true;
                break;
            }
        }
        exitCode = process.ExitCode();
        if (exitCode < 0) Log(u"ERR: GetExitCodeProcess() - ", true);
    }

    bool failed = !cancelled && exitCode == 1;
    std::u16string filedAs;
    if (!cancelled && exitCode == 0) {
        // Success claimed without both files would leave an empty library entry and a movie that
        // silently vanished: it is shown as failed instead.
        if (NonEmptyFile(mp4Work) && NonEmptyFile(thmWork)) {
            bool moved = item->ReserveOutputName();
            moved = moved && MoveInto(mp4Work, item->GetMp4Path());
            moved = moved && MoveInto(thmWork, item->GetThmPath());
            if (moved) {
                filedAs = item->GetOutputName();
            } else {
                failed = true;
                reason = u"the converted movie could not be filed in the library";
                // A half-filed movie leaves neither a work file nor a lone file under its name.
                if (item->GetStatus()[0] == u'M') {
                    RemoveFile(item->GetMp4Path());
                    RemoveFile(item->GetThmPath());
                    const std::u16string folder = JoinPath({MovieLibraryFolder(), item->GetOutputName()});
                    platform::Files().RemoveFolder(NativePath(JoinPath({folder, item->GetTitle()})));
                    platform::Files().RemoveFolder(NativePath(folder));
                }
            }
        } else {
            Log(u"ERR: the conversion script reported success without writing both files");
            failed = true;
            reason = u"the conversion script reported success without writing both files";
        }
    }
    if (!cancelled && filedAs.empty()) {
        if (reason.empty()) {
            cTextBuffer code(64);
            code.Format(u"the conversion script ended with exit code %d", exitCode);
            reason = std::u16string(code.View());
        }
        const std::u16string output = OneLine(TailOfFile(logWork, kScriptOutputLogged));
        LogAlways(OneLine(platform::ToUtf8(u"Movie not converted: " + std::u16string(item->GetSourcePath()) +
                                           u" (" + reason + u")" + (output.empty() ? u"" : u": " + output))));
    }
    for (const char16_t* suffix : kWorkSuffixes) RemoveFile(WorkBase() + suffix);
    m_currentDuration.store(-1);
    running.Release();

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

}  // namespace media
