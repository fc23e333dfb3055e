#include "media/MusicCache.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <thread>
#include <utility>

#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/TextBuffer.h"
#include "media/Track.h"
#include "platform/Files.h"
#include "platform/KnownFolders.h"
#include "platform/Process.h"
#include "platform/Text.h"
#include "resources/StringIds.h"

using namespace syncing;

namespace media {

namespace {

std::atomic<uint64_t> g_started{0};

// Raised whenever the arguments change what a conversion makes, so that no file made the old
// way is taken for one made the new way.
constexpr const char* kRecipe = "1";

// A poll of the running conversions: short enough that Cancel ends them well within a second.
constexpr int kPollMilliseconds = 50;
// ffmpeg ends on SIGTERM at once; one that does not is killed after this.
constexpr int kTerminateGraceMilliseconds = 200;
// What is kept of ffmpeg's messages for the reason of a failure.
constexpr uint64_t kMaxLogBytes = 64 * 1024;
constexpr size_t kMaxReasonBytes = 300;

bool Below(const std::string& path, const std::string& folder) {
    if (folder.empty()) return false;
    std::string base = folder;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return path == base || (path.size() > base.size() && path.compare(0, base.size(), base) == 0 &&
                            (base == "/" || path[base.size()] == '/'));
}

// Makes every folder of path; false when the last one is not a folder afterwards.
bool MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (!platform::IsFolderPath(part)) platform::Files().MakeFolder(part, 0700);
        if (slash == std::string::npos) break;
    }
    return platform::IsFolderPath(path);
}

uint64_t Fnv1a(std::string_view text, uint64_t hash) {
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Another 64 bits, mixed differently, so that the name holds 128 bits of the key.
uint64_t Mix(std::string_view text) {
    uint64_t hash = 0x9e3779b97f4a7c15ull;
    for (unsigned char c : text) {
        hash += c;
        hash ^= hash >> 31;
        hash *= 0xbf58476d1ce4e5b9ull;
    }
    hash ^= hash >> 29;
    return hash;
}

int64_t Nanoseconds(int64_t seconds, int64_t nanoseconds) {
    return seconds * 1'000'000'000 + nanoseconds;
}

// The last line ffmpeg wrote, cut to a length a status line and a log take, without the name of
// the input it starts with (the failure names the song already).
std::u16string LastLine(const std::string& logPath, const std::string& source) {
    std::string text;
    platform::ReadWholeFile(logPath, text, kMaxLogBytes);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    const size_t newline = text.find_last_of('\n');
    std::string line = newline == std::string::npos ? text : text.substr(newline + 1);
    const std::string input = "file:" + source + ": ";
    if (line.starts_with(input)) line.erase(0, input.size());
    if (line.size() > kMaxReasonBytes) line.resize(kMaxReasonBytes);
    return platform::FromUtf8(line);
}

// One file to convert: a source in one format, wanted by one or more tracks (a song in two
// playlists is converted once).
struct cJob {
    std::u16string source;
    std::string nativeSource;
    cConvertFormat format;
    std::string cached;  // the final name in the cache
    std::vector<cTrack*> tracks;
    bool converted = false;
    std::u16string reason;  // why it could not be converted; empty when it was not tried
};

// Converts one job into its cache name; false with job.reason set when ffmpeg failed. A
// cancelled run ends the process and leaves nothing of it behind.
bool Convert(cSyncRun& run, const std::string& ffmpeg, const std::string& folder, cJob& job, int slot) {
    const std::string stem = folder + "/." + job.cached.substr(folder.size() + 1) + "." +
                             std::to_string(platform::CurrentProcessId()) + "-" + std::to_string(slot);
    const std::string part = stem + ".part";
    const std::string log = stem + ".log";
    platform::iFiles& files = platform::Files();
    // A source without a picture fails the first way only if it cannot be read at all; one whose
    // picture the target cannot hold converts the second way, without it.
    for (bool withCover : {true, false}) {
        files.Unlink(part);
        files.Unlink(log);
        platform::cProcess process;
        if (!process.Start(ffmpeg, ConvertArguments(job.nativeSource, part, job.format, withCover), log)) {
            char buffer[256];
            job.reason = platform::FromUtf8(strerror_r(errno, buffer, sizeof buffer));
            files.Unlink(log);
            return false;
        }
        ++g_started;
        while (!process.Wait(kPollMilliseconds)) {
            if (run.IsCancelled()) {
                process.Terminate(-1, kTerminateGraceMilliseconds);
                files.Unlink(part);
                files.Unlink(log);
                return false;
            }
        }
        platform::cFileStat st;
        if (process.ExitCode() == 0 && platform::StatPath(part, st) &&
            st.type == platform::eFileType::kFile && st.size > 0 && files.Rename(part, job.cached) == 0) {
            files.Unlink(log);
            return true;
        }
        job.reason = LastLine(log, job.nativeSource);
        files.Unlink(part);
        files.Unlink(log);
        if (run.IsCancelled()) return false;
    }
    if (job.reason.empty()) job.reason = u"ffmpeg";
    return false;
}

// Marks the cached file as just used: its access time is what the trim goes by. Its
// modification time stays, as the stick's copy is compared with it.
void Touch(const std::string& path) {
    platform::iFiles& files = platform::Files();
    platform::cFileHandle file(files.Open(path, platform::kOpenRead | platform::kOpenNonBlocking));
    platform::cFileStat st;
    if (!file.Valid() || files.StatOpen(file.Get(), st) != 0) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    st.atimeSeconds = now.tv_sec;
    st.atimeNanoseconds = now.tv_nsec;
    files.SetTimes(file.Get(), st);
}

// Puts the converted file in the tracks' place: source, size and time are the file's. False when
// it is gone again (another program trimmed the cache): the tracks then keep their source.
bool UseConverted(cJob& job) {
    platform::cFileStat st;
    if (!platform::StatPath(job.cached, st, false) || st.type != platform::eFileType::kFile) return false;
    const std::u16string path = platform::FromUtf8(job.cached);
    for (cTrack* track : job.tracks) {
        track->SetConvertedSource(path);
        track->SetSize(static_cast<int64_t>(st.size));
        track->SetSourceTime(Nanoseconds(st.mtimeSeconds, st.mtimeNanoseconds));
    }
    return true;
}

void Fail(cSyncRun& run, cJob& job, std::u16string_view reason) {
    for (cTrack* track : job.tracks) track->SetConversionFailed();
    run.AddFailure(job.source, reason);
}

}  // namespace

std::string MusicCacheFolder() {
    const std::string music = core::NativePath(platform::MusicFolder());
    std::string folder = core::NativePath(platform::CacheFolder()) + "/corvane/music";
    if (Below(folder, music)) folder = core::NativePath(platform::HomeFolder()) + "/.cache/corvane/music";
    return folder;
}

std::string CachedSongPath(const std::string& folder, const std::string& source, uint64_t size,
                           int64_t mtimeNanoseconds, const cConvertFormat& format) {
    std::string key = source;
    key.push_back('\0');
    key += std::to_string(size) + "/" + std::to_string(mtimeNanoseconds) + "/" +
           (format.codec == eAudioCodec::kMp3 ? "mp3/" : "aac/") + std::to_string(format.kbps) + "/" +
           kRecipe;
    char name[40];
    std::snprintf(name, sizeof name, "%016llx%016llx",
                  static_cast<unsigned long long>(Fnv1a(key, 0xcbf29ce484222325ull)),
                  static_cast<unsigned long long>(Mix(key)));
    return folder + "/" + name + platform::ToUtf8(ConvertedExtension(format));
}

std::vector<std::string> ConvertArguments(const std::string& source, const std::string& output,
                                          const cConvertFormat& format, bool withCover) {
    // "file:" keeps a name that looks like a protocol or an option ("-", "http:...", "concat:")
    // a plain file to ffmpeg.
    std::vector<std::string> a = {"-nostdin", "-hide_banner",   "-loglevel", "error", "-y",
                                  "-i",       "file:" + source, "-map",      "0:a:0"};
    if (withCover)
        a.insert(a.end(), {"-map", "0:v:0?", "-c:v", "copy", "-disposition:v:0", "attached_pic"});
    else
        a.push_back("-vn");
    // The file's tags, then the audio stream's over them: Ogg Vorbis and Opus keep theirs on the
    // stream, where the file's alone would lose them.
    a.insert(a.end(), {"-map_metadata", "0", "-map_metadata:g", "0:s:a:0", "-map_chapters", "-1"});
    const std::string rate = std::to_string(format.kbps) + "k";
    if (format.codec == eAudioCodec::kMp3)
        a.insert(a.end(), {"-c:a", "libmp3lame", "-b:a", rate, "-id3v2_version", "3", "-write_id3v1", "0",
                           "-f", "mp3"});
    else
        // AAC-LC (the encoder's default profile) in an MP4 of the mp42 brand, which the PSP
        // reads; never the QuickTime brand.
        a.insert(a.end(), {"-c:a", "aac", "-b:a", rate, "-f", "mp4", "-brand", "mp42"});
    a.push_back("file:" + output);
    return a;
}

void TrimMusicCache(const std::string& folder, int64_t limitBytes, const std::vector<std::string>& keep) {
    platform::iFiles& files = platform::Files();
    std::vector<platform::cFolderEntry> entries;
    if (files.ListFolder(folder, entries) != 0) return;
    struct cCached {
        int64_t used;
        uint64_t size;
        std::string path;
    };
    std::vector<cCached> cached;
    int64_t total = 0;
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    for (const platform::cFolderEntry& entry : entries) {
        if (entry.type != platform::eFileType::kFile) continue;
        const std::string path = folder + "/" + entry.name;
        platform::cFileStat st;
        if (!platform::StatPath(path, st, false) || st.type != platform::eFileType::kFile) continue;
        if (entry.name[0] == '.') {
            // Another conversion's work in progress, unless it is long dead.
            if (now - st.mtimeSeconds > 3600) files.Unlink(path);
            continue;
        }
        total += static_cast<int64_t>(st.size);
        if (std::find(keep.begin(), keep.end(), path) != keep.end()) continue;
        cached.push_back({std::max(Nanoseconds(st.atimeSeconds, st.atimeNanoseconds),
                                   Nanoseconds(st.mtimeSeconds, st.mtimeNanoseconds)),
                          st.size, path});
    }
    std::sort(cached.begin(), cached.end(),
              [](const cCached& a, const cCached& b) { return a.used < b.used; });
    for (const cCached& file : cached) {
        if (total <= limitBytes) break;
        if (files.Unlink(file.path) == 0) total -= static_cast<int64_t>(file.size);
    }
}

namespace {

// Both: a sync's conversion and a plan's look-up of the cache.
void ConvertOrLookUp(cSyncRun& run, core::cLinkList& items, bool lookUpOnly) {
    // The .m4a songs first: their codec decides whether they are copied, converted or left out.
    // The list is walked before anything indexes it, so a song left out can go from it.
    if (items.First()) {
        do {
            auto* track = items.CurrentAs<cTrack>();
            if (!track || !track->NeedsCodecCheck() || track->NeedsConversion()) continue;
            const uint32_t codec = Mp4FileAudioCodec(core::NativePath(track->GetSource()));
            const cSongPlan plan =
                PlanByCodec(codec, run.Settings().firmwareVersion, run.Settings().convertMusic);
            if (!track->TakePlan(plan)) items.RemoveCurrent();
        } while (items.Next());
    }

    // The jobs, one per source and format, in the order of the tracks.
    std::vector<std::unique_ptr<cJob>> jobs;
    std::map<std::pair<std::u16string, std::string>, cJob*> bySource;
    const std::string folder = MusicCacheFolder();
    for (cTrack* track : core::Each<cTrack>(items)) {
        if (!track->NeedsConversion() || track->ConversionFailed() || track->OriginalSource().Text())
            continue;
        const std::u16string source(track->GetSource());
        const cConvertFormat& format = track->Conversion();
        const std::string formatKey =
            std::to_string(static_cast<int>(format.codec)) + "/" + std::to_string(format.kbps);
        cJob*& job = bySource[{source, formatKey}];
        if (!job) {
            jobs.push_back(std::make_unique<cJob>());
            job = jobs.back().get();
            job->source = source;
            job->nativeSource = core::NativePath(source);
            job->format = format;
        }
        job->tracks.push_back(track);
    }
    if (jobs.empty()) return;

    // What the cache has already; the rest waits for ffmpeg.
    std::vector<cJob*> pending;
    std::vector<std::string> used;
    for (auto& job : jobs) {
        platform::cFileStat st;
        const int rc = platform::Files().Stat(job->nativeSource, st, true);
        if (rc != 0 || st.type != platform::eFileType::kFile) {
            if (lookUpOnly) continue;  // the sync says why; a plan counts the song as it is
            if (rc != 0)
                Fail(run, *job, [&] {
                    char buffer[256];
                    return platform::FromUtf8(strerror_r(rc, buffer, sizeof buffer));
                }());
            else
                Fail(run, *job, u"not a file");
            continue;
        }
        job->cached = CachedSongPath(folder, job->nativeSource, st.size,
                                     Nanoseconds(st.mtimeSeconds, st.mtimeNanoseconds), job->format);
        used.push_back(job->cached);
        platform::cFileStat cached;
        if (platform::StatPath(job->cached, cached, false) && cached.type == platform::eFileType::kFile &&
            cached.size > 0) {
            if (!lookUpOnly) Touch(job->cached);
            if (UseConverted(*job)) continue;
        }
        pending.push_back(job.get());
    }
    if (lookUpOnly) return;

    if (!pending.empty()) {
        const std::string ffmpeg = platform::FindProgram("ffmpeg");
        if (ffmpeg.empty() || !MakeFolders(folder)) {
            core::cTextBuffer reason(256);
            if (ffmpeg.empty())
                reason.LoadString(IDS_FFMPEG_MISSING);
            else
                reason.FormatString(IDS_MUSIC_CACHE_UNUSABLE_FMT, platform::FromUtf8(folder));
            for (cJob* job : pending) Fail(run, *job, reason.View());
            pending.clear();
        } else {
            iStatusSink& sink = run.Sink();
            const int total = static_cast<int>(pending.size());
            std::atomic<int> next{0}, done{0};
            auto work = [&](int slot) {
                for (int i = next++; i < total && !run.IsCancelled(); i = next++) {
                    pending[i]->converted = Convert(run, ffmpeg, folder, *pending[i], slot);
                    ++done;
                }
            };
            const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
            const int workers =
                static_cast<int>(std::min<unsigned>(processors, static_cast<unsigned>(total)));
            sink.SetProgressMarquee(false);
            sink.SetProgressRange(total);
            std::vector<std::thread> threads;
            for (int slot = 0; slot < workers; ++slot) threads.emplace_back(work, slot);
            // The status comes from this thread alone: the sinks expect the sync thread.
            int shown = -1, named = -1;
            for (;;) {
                const int finished = done;
                // The second line names the song started last.
                const int started = std::min<int>(next, total);
                if (finished != shown || started != named) {
                    shown = finished;
                    named = started;
                    core::cTextBuffer text(128);
                    text.FormatString(IDS_CONVERTING_SONGS_FMT, std::min(finished + 1, total), total);
                    const std::u16string& source = pending[std::max(started, 1) - 1]->source;
                    const std::u16string name = source.substr(source.rfind(u'/') + 1);
                    run.SetStatus(text.Text(), name.c_str());
                    sink.SetProgressPos(finished);
                }
                // A cancel reaches the workers at their next poll: each ends its ffmpeg.
                if (finished >= total || run.IsCancelled()) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds / 2));
            }
            for (std::thread& thread : threads) thread.join();
            sink.SetProgressMarquee(true);
            if (run.IsCancelled()) return;
            // Back to the phase the conversion ran in.
            core::cTextBuffer second(256);
            if (second.LoadString(IDS_REMOVING_UNNEEDED_FILES)) run.KeepStatusText(second.Text());
            sink.SetStatusIds(IDS_FREEING_SPACE, IDS_REMOVING_UNNEEDED_FILES);
        }
    }
    for (cJob* job : pending) {
        if (job->converted && UseConverted(*job)) continue;
        if (job->converted) {
            Fail(run, *job,
                 platform::FromUtf8(job->cached) + u": " + platform::FromUtf8(std::strerror(ENOENT)));
            continue;
        }
        core::cTextBuffer reason(512);
        reason.FormatString(IDS_CONVERT_FAILED_FMT, job->reason);
        Fail(run, *job, reason.View());
    }
    TrimMusicCache(folder, run.Settings().musicCacheBytes, used);
}

}  // namespace

void ConvertSongs(cSyncRun& run, core::cLinkList& items) {
    ConvertOrLookUp(run, items, false);
}

void PlanSongs(cSyncRun& run, core::cLinkList& items) {
    ConvertOrLookUp(run, items, true);
}

uint64_t SongConversionsStarted() {
    return g_started;
}

}  // namespace media
