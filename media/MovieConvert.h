// The movie conversion queue: movies the user adds wait here and one worker thread converts
// them, one after another, with the outside script Tools/convert.sh, filing each result into the
// movie library ({documents}/Corvane/Movies/{output name}/{title}/). Several programs (the tray
// app and corvane-cli) may convert at the same time: each queue has work files of its own.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Config.h"
#include "core/LinkList.h"
#include "core/Singleton.h"
#include "core/String.h"

namespace media {

// The picture sizes convert.sh makes, by its RESOLUTION argument.
enum eMovieResolution { kResolution320x240 = 0, kResolution368x208 = 1, kResolution480x272 = 2 };
// What a movie is converted at: the Movie Options' choice (VideoResolution) on firmware 1.xx and
// 2.xx, the screen's own 480x272 on 3.xx and later, which plays it.
eMovieResolution ConversionResolution(int32_t firmwareVersion, int32_t videoResolution);
// The same for the settings as they are now.
eMovieResolution ConversionResolution();

class cMovieConvertItem : public core::iLinkable {
public:
    ~cMovieConvertItem() override = default;

    // An item for the movie file at path, or null (with a log line) when the path has no file
    // name or no extension, or when its extension is outside the accepted list and ffprobe
    // finds no moving picture in it (any container ffmpeg reads with a video stream is taken).
    static std::unique_ptr<cMovieConvertItem> Create(const char16_t* path);

    uint32_t GetId() const { return m_id; }
    const char16_t* GetTitle() const { return m_title.TextOrEmpty(); }
    const char16_t* GetSourcePath() const { return m_sourcePath.TextOrEmpty(); }
    uint32_t GetSize() const { return m_size; }
    // "Queue", "Failed", or the output name once one is given.
    const char16_t* GetStatus() const { return m_status.TextOrEmpty(); }
    void SetStatus(const char16_t* status) { m_status.Set(status); }

    // The output name held, or else the next free one in the library, kept from then on.
    const char16_t* GetOutputName();
    // Takes the next free output name for good by making its folder in the library: making a
    // folder either succeeds or finds the name taken, so two programs filing at the same moment
    // never share a name. False (no name held) when no folder could be made.
    bool ReserveOutputName();
    // {documents}/Corvane/Movies/{output name}/{title}/{output name}.MP4 (.THM), formed once.
    const char16_t* GetMp4Path();
    const char16_t* GetThmPath();

private:
    cMovieConvertItem() = default;
    const char16_t* LibraryPath(core::cString& path, const char16_t* extension);

    uint32_t m_id = 0;
    core::cString m_title;
    core::cString m_sourcePath;
    core::cString m_mp4Path;
    core::cString m_thmPath;
    uint32_t m_size = 0;
    core::cString m_status;
};

// True for the extensions the queue takes without looking inside (lower case, without the dot).
bool IsAcceptedMovieExtension(std::u16string_view extension);

// What ffprobe finds in a movie file.
struct cMovieProbe {
    bool ran = false;       // ffprobe was found, ran to its end in time and read the file
    bool hasVideo = false;  // a moving picture: a cover image of a sound file does not count
    double durationSeconds = -1;
};
// Runs ffprobe from the search path on the file, never through a shell, for at most a few
// seconds; stops early when cancel (if given) becomes true.
cMovieProbe ProbeMovie(const std::u16string& path, const std::atomic<bool>* cancel = nullptr);
// "M4V%.5d" with the smallest number from 1 for which nothing of that name is in the library.
std::u16string NextFreeOutputName();
// {documents}/Corvane/Movies.
std::u16string MovieLibraryFolder();

// A lock of the queue: a flag taken by atomic test-and-set, a waiter sleeping 1 ms between
// attempts. Held only for a few list operations, never across a conversion.
class cSpinFlag {
public:
    void lock();
    void unlock() { m_flag.clear(std::memory_order_release); }

private:
    std::atomic_flag m_flag = ATOMIC_FLAG_INIT;
};

// What the queue's readers may copy out of an item while it is in a list or being converted.
struct cMovieItemInfo {
    uint32_t id = 0;
    std::u16string title;
    std::u16string sourcePath;
    uint32_t size = 0;
};

class cMovieConvert {
public:
    cMovieConvert();
    // Stops the worker first (see Shutdown), then deletes the items.
    ~cMovieConvert();
    cMovieConvert(const cMovieConvert&) = delete;
    cMovieConvert& operator=(const cMovieConvert&) = delete;

    // Made after the settings store and ended before it (media/ProcessObjects.h).
    static cMovieConvert* Instance() { return core::iSingleton<cMovieConvert>::Instance(); }
    static cMovieConvert* Existing() { return core::iSingleton<cMovieConvert>::Existing(); }

    // The queue owns the item from now on; the worker is started when none runs. Refused
    // (false, the item deleted) once Shutdown has begun.
    bool Enqueue(std::unique_ptr<cMovieConvertItem> item);
    bool IsQueued(uint32_t id);
    bool IsFailed(uint32_t id);
    bool IsConverting() const { return m_currentId.load() != 0; }
    bool IsCurrent(uint32_t id) const { return id != 0 && m_currentId.load() == id; }
    bool RemoveQueued(uint32_t id);
    bool RemoveFailed(uint32_t id);
    // Ends the running script within a fraction of a second; its item is dropped.
    void CancelCurrent() { m_cancel.store(true); }

    // Copies of the items, each list read under its own lock; false when there is no current
    // item.
    std::vector<cMovieItemInfo> Queued();
    std::vector<cMovieItemInfo> Failed();
    bool Current(cMovieItemInfo& info);
    // Seconds of movie the running conversion has written, from the script's progress file;
    // negative when it cannot be had.
    double CurrentProgressSeconds() const;
    // How much of the running conversion is done, 0 to 100; -1 when nothing converts or the
    // movie's length or the progress is not known.
    int CurrentProgressPercent() const;
    // Whether a queue of any program, this one included, is converting at this moment.
    static bool AnyConversionRunning();
    // Whether the worker thread is running (it ends when it finds the queue empty).
    bool IsWorking() const { return m_working.load(); }
    // Waits until the worker has ended; false when the time-out passed first.
    bool WaitIdle(std::chrono::milliseconds timeout);

    // Called on the worker thread after each conversion with the item's id, the script's exit
    // code and the output name it was filed under (empty when it was not). Set it before the
    // first Enqueue; it must not call back into the queue's locks for long.
    using FinishedHook = std::function<void(uint32_t id, int exitCode, const std::u16string& outputName)>;
    void SetFinishedHook(FinishedHook hook) { m_finished = std::move(hook); }

    // Stops taking items, ends a running script and joins the worker. Items stay in the lists.
    void Shutdown();

    // Where the script and its work files are, the script replaceable for tests. The work base
    // is {library}/Cache/TEMP-{process id} (with "-2", "-3"... for further queues of the same
    // process): the script writes its .MP4, .THM and .MP4.progress. It is fixed, and the Cache
    // folder made, when it is first needed: a queue that never converts leaves no trace in the
    // user's documents, and its library follows the settings as they stand by then.
    const std::u16string& WorkBase() const;
    void SetScriptPath(const std::string& path);
    std::string ScriptPath();

private:
    void Run();
    void Convert(std::unique_ptr<cMovieConvertItem> item);
    void StartWorkerLocked();

    mutable std::once_flag m_workBaseOnce;
    mutable std::u16string m_workBase;
    std::atomic<double> m_currentDuration{-1};  // seconds; negative when not known
    core::cLinkList m_pending{true};
    core::cLinkList m_failed{true};
    cSpinFlag m_pendingLock;  // guards m_pending, m_current, m_working and the thread's start
    cSpinFlag m_failedLock;   // guards m_failed
    cMovieConvertItem* m_current = nullptr;
    std::atomic<uint32_t> m_currentId{0};
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_working{false};
    std::thread m_worker;
    FinishedHook m_finished;
    std::mutex m_scriptLock;
    std::string m_scriptPath;
};

}  // namespace media
