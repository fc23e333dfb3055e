#include "media/Photos.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/TextBuffer.h"
#include "imaging/FileBytes.h"
#include "imaging/PhotoFit.h"
#include "platform/Files.h"
#include "platform/KnownFolders.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "sync/StickName.h"
#include "sync/SyncRun.h"

using namespace core;
using namespace syncing;

namespace media {

namespace {

// Where the photos go on the stick, relative to its root.
constexpr const char16_t* kFolder = u"PSP/PHOTO";

char16_t LowerAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// Firmware 1.xx shows only JPEG pictures; later firmwares the rest as well.
constexpr std::array<const char16_t*, 2> kJpegTypes = {u"jpg", u"jpeg"};
constexpr std::array<const char16_t*, 5> kLaterTypes = {u"gif", u"png", u"tif", u"tiff", u"bmp"};

// A photo file beyond this is not read for fitting (it is copied as it is).
constexpr uint64_t kMaxFitFileBytes = uint64_t{256} << 20;
// What a cached copy was made with: a change here makes every copy anew.
constexpr std::string_view kFitTag = "fit 1440x816 q90 v1";
static_assert(kPhotoBoxWidth == 1440 && kPhotoBoxHeight == 816 && kPhotoQuality == 90,
              "kFitTag names the box and quality of the cached copies");

bool IsFittableName(std::u16string_view name) {
    const size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos) return false;
    std::u16string extension(name.substr(dot + 1));
    for (char16_t& c : extension) c = LowerAscii(c);
    return extension == u"jpg" || extension == u"jpeg" || extension == u"png";
}

uint64_t Fnv1a(std::string_view bytes, uint64_t hash) {
    for (unsigned char c : bytes) hash = (hash ^ c) * 0x100000001b3ull;
    return hash;
}

// 128 bits of two hashes of the picture's path, size and time and the fitting's figures.
std::string CacheKey(const std::string& path, int64_t size, int64_t time) {
    std::string key = path;
    key += '\0';
    key += std::to_string(size);
    key += '\0';
    key += std::to_string(time);
    key += '\0';
    key += kFitTag;
    static const char kHex[] = "0123456789abcdef";
    std::string name;
    for (uint64_t h : {Fnv1a(key, 0xcbf29ce484222325ull), Fnv1a(key, 0x84222325cbf29ce4ull)})
        for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(h >> shift) & 15];
    return name;
}

// Writes bytes under a name of their own beside final, then renames: a cut-off write leaves no
// file under the final name. The file gets the picture's time.
bool WriteCacheFile(const std::string& final, const uint8_t* data, size_t size, int64_t unixNanoseconds) {
    static std::atomic<uint64_t> counter{0};
    platform::iFiles& files = platform::Files();
    const std::string temp =
        final + ".part-" +
        std::to_string(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())) +
        "-" + std::to_string(counter++);
    int fd = files.Open(
        temp,
        platform::kOpenWrite | platform::kOpenCreate | platform::kOpenExclusive | platform::kOpenNoFollow,
        0644);
    if (fd < 0) return false;
    platform::cFileHandle file(fd);
    bool ok = true;
    for (size_t done = 0; ok && done < size;) {
        const ssize_t n = files.Write(file.Get(), data + done, size - done);
        if (n <= 0) ok = false;
        done += n > 0 ? static_cast<size_t>(n) : 0;
    }
    if (ok && unixNanoseconds != iContainer::kUnknownTime) {
        platform::cFileStat times;
        times.mtimeSeconds = times.atimeSeconds = unixNanoseconds / 1000000000;
        times.mtimeNanoseconds = times.atimeNanoseconds = unixNanoseconds % 1000000000;
        if (times.mtimeNanoseconds < 0) {
            --times.mtimeSeconds, --times.atimeSeconds;
            times.mtimeNanoseconds += 1000000000, times.atimeNanoseconds += 1000000000;
        }
        ok = files.SetTimes(file.Get(), times) == 0;
    }
    ok = file.Close() == 0 && ok;
    ok = ok && files.Rename(temp, final) == 0;
    if (!ok) files.Unlink(temp);
    return ok;
}

// What the workers' decoding may hold at once, beyond the files they read: a few large PNG or
// progressive pictures decode side by side, not one per processor.
constexpr uint64_t kFitMemoryBudget = uint64_t{1} << 30;

// Lets a worker start a picture once its working bytes fit in the budget beside the others';
// one picture alone always may, whatever it needs.
class cMemoryGate {
public:
    explicit cMemoryGate(uint64_t budget) : m_budget(budget) {}
    void Acquire(uint64_t bytes) {
        std::unique_lock lock(m_lock);
        m_freed.wait(lock, [&] { return m_used == 0 || m_used + bytes <= m_budget; });
        m_used += bytes;
    }
    void Release(uint64_t bytes) {
        {
            std::lock_guard lock(m_lock);
            m_used -= bytes;
        }
        m_freed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_freed;
    uint64_t m_budget;
    uint64_t m_used = 0;
};

// A name the cache gives: 32 hex digits, then .jpg or .keep, or a file on its way to one.
bool IsCacheName(std::string_view name) {
    if (name.size() < 36) return false;
    for (size_t i = 0; i < 32; ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'))) return false;
    const std::string_view rest = name.substr(32);
    return rest == ".jpg" || rest == ".keep" || rest.rfind(".jpg.part-", 0) == 0 ||
           rest.rfind(".keep.part-", 0) == 0;
}

enum class eJobOutcome { kPending, kFitted, kAsIs };

struct cFitJob {
    cPhotoFile* photo = nullptr;
    std::string source;  // native path of the picture
    std::string fitted;  // cache path of its fitted copy
    std::string keep;    // cache path of the mark that says "copy it as it is"
    int64_t time = iContainer::kUnknownTime;
    eJobOutcome outcome = eJobOutcome::kPending;
    int64_t fittedSize = 0;
};

// One picture, on a worker thread: decoded, fitted and cached, or marked to go as it is.
void RunFitJob(cFitJob& job, cMemoryGate& gate) {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
    job.outcome = eJobOutcome::kAsIs;
    const imaging::eFileBytesStatus read =
        imaging::ReadFileBytes(job.source.c_str(), kMaxFitFileBytes, bytes, size);
    if (read == imaging::eFileBytesStatus::kCannotRead) return;  // its copy fails and says why
    imaging::eFitResult result = imaging::eFitResult::kNotDecodable;
    std::vector<uint8_t> jpeg;
    if (read == imaging::eFileBytesStatus::kOk) {
        imaging::cFitOptions options;
        options.box = {kPhotoBoxWidth, kPhotoBoxHeight};
        options.quality = kPhotoQuality;
        const uint64_t working = imaging::FitWorkingBytes(bytes.get(), size, options);
        gate.Acquire(working);
        result = imaging::FitPicture(bytes.get(), size, options, jpeg);
        gate.Release(working);
    }
    bytes.reset();
    if (result == imaging::eFitResult::kFitted) {
        if (WriteCacheFile(job.fitted, jpeg.data(), jpeg.size(), job.time)) {
            job.outcome = eJobOutcome::kFitted;
            job.fittedSize = static_cast<int64_t>(jpeg.size());
        } else {
            LogAlways(u"Could not keep a fitted photo in the cache, copied as it is: " +
                      platform::WithoutRawBytes(platform::FromNativeName(job.source)));
        }
        return;
    }
    if (result == imaging::eFitResult::kNotDecodable)
        LogAlways(u"Photo not decoded, copied as it is: " +
                  platform::WithoutRawBytes(platform::FromNativeName(job.source)));
    WriteCacheFile(job.keep, nullptr, 0, iContainer::kUnknownTime);
}

}  // namespace

void PrunePhotoCache(const std::vector<std::string>& used, uint64_t maxBytes) {
    const std::string folder = NativePath(PhotoCacheFolder());
    std::vector<platform::cFolderEntry> entries;
    if (platform::Files().ListFolder(folder, entries) != 0) return;
    const std::unordered_set<std::string> keep(used.begin(), used.end());
    std::vector<std::pair<std::string, uint64_t>> spare;
    uint64_t total = 0;
    for (const platform::cFolderEntry& entry : entries) {
        if (entry.type != platform::eFileType::kFile || !IsCacheName(entry.name)) continue;
        platform::cFileStat st;
        if (platform::Files().Stat(folder + "/" + entry.name, st, false) != 0) continue;
        total += st.size;
        if (!keep.count(entry.name)) spare.emplace_back(entry.name, st.size);
    }
    for (size_t i = 0; total > maxBytes && i < spare.size(); ++i)
        if (platform::Files().Unlink(folder + "/" + spare[i].first) == 0) total -= spare[i].second;
}

std::u16string PhotoCacheFolder() {
    return JoinPath({platform::CacheFolder(), u"corvane", u"photos"});
}

bool FitPhotos(cSyncRun& run, cLinkList& items, cFitCounts* counts) {
    cFitCounts local;
    cFitCounts& count = counts ? *counts : local;
    const std::u16string folder = PhotoCacheFolder();
    const std::string nativeFolder = NativePath(folder);
    std::vector<cFitJob> jobs;
    std::vector<std::string> used;  // the cache's names this run took or made
    bool folderMade = false;
    for (auto* photo : Each<cPhotoFile>(items)) {
        if (run.IsCancelled()) return false;
        if (photo->IsFitted() || !IsFittableName(photo->m_fileName.View())) continue;
        const char16_t* source = photo->GetSource();
        if (!source || !*source) continue;
        cFitJob job;
        job.photo = photo;
        job.source = NativePath(source);
        job.time = photo->GetSourceTime();
        const std::string key = CacheKey(job.source, photo->GetSize(), job.time);
        job.fitted = nativeFolder + "/" + key + ".jpg";
        job.keep = nativeFolder + "/" + key + ".keep";
        used.push_back(key + ".jpg");
        used.push_back(key + ".keep");
        platform::cFileStat st;
        if (platform::Files().Stat(job.fitted, st, false) == 0 && st.type == platform::eFileType::kFile) {
            photo->UseFitted(platform::FromNativeName(job.fitted), static_cast<int64_t>(st.size));
            ++count.fromCache;
            continue;
        }
        if (platform::Files().Stat(job.keep, st, false) == 0 && st.type == platform::eFileType::kFile) {
            ++count.asIs;
            continue;
        }
        // A plan writes nothing: a photo not fitted before counts as it is.
        if (run.IsPlanning()) continue;
        if (!folderMade) folderMade = CreateFolderChain(JoinPath({folder, u""}).c_str());
        if (!folderMade) {
            LogAlways(u"The photo cache cannot be made, photos are copied as they are: " +
                      platform::WithoutRawBytes(folder));
            return !run.IsCancelled();
        }
        jobs.push_back(std::move(job));
    }
    // Nothing was added: no need to prune (and a plan never does).
    if (jobs.empty()) return !run.IsCancelled();

    iStatusSink& sink = run.Sink();
    const int total = static_cast<int>(jobs.size());
    sink.SetProgressMarquee(false);
    sink.SetProgressRange(total);
    sink.SetProgressPos(0);
    std::atomic<size_t> next{0};
    std::atomic<int> done{0};
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    const unsigned workers = std::min<unsigned>(processors, static_cast<unsigned>(jobs.size()));
    cMemoryGate gate(kFitMemoryBudget);
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < workers; ++i)
        threads.emplace_back([&] {
            // A cancelled run stops at the next picture; the one in hand takes well under a second.
            for (size_t j; !run.IsCancelled() && (j = next++) < jobs.size(); ++done) RunFitJob(jobs[j], gate);
        });
    cTextBuffer first(256), second(256);
    first.LoadString(IDS_FITTING_PHOTOS);
    int shown = -1;
    for (;;) {
        const int now = done.load();
        if (now != shown) {
            shown = now;
            run.SetStatus(first.Text(), second.FormatString(IDS_FITTING_PHOTOS_FMT, now, total));
            sink.SetProgressPos(now);
        }
        if (now >= total || (run.IsCancelled() && next.load() >= jobs.size())) break;
        if (run.IsCancelled()) next = jobs.size();  // no worker starts another
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    for (std::thread& thread : threads) thread.join();
    sink.SetProgressMarquee(true);
    for (cFitJob& job : jobs) {
        if (job.outcome == eJobOutcome::kFitted) {
            job.photo->UseFitted(platform::FromNativeName(job.fitted), job.fittedSize);
            ++count.fitted;
        } else if (job.outcome == eJobOutcome::kAsIs) {
            ++count.asIs;
        }
    }
    if (run.IsCancelled()) return false;
    PrunePhotoCache(used, kMaxPhotoCacheBytes);
    return true;
}

bool cSyncPhotos::FitForPsp(cSyncRun& run) {
    if (!run.Settings().fitPhotos) return !run.IsCancelled();
    return FitPhotos(run, m_items);
}

unsigned cSyncPhotos::GetStatusTextId() {
    return IDS_SYNCING_PHOTOS;
}

bool cSyncPhotos::RemovesNothingFrom(std::u16string_view root) const {
    return HoldsNothing(root, kFolder);
}

void cSyncPhotos::Load(cSyncRun& run) {
    SetBasePath(run, kFolder);
    m_items.DeleteAll();
    if (run.Settings().syncDropboxes) AddDropbox(run, u"Photos", u"Dropbox", 1);
    for (const cPhotoFolderSetting& setting : run.Settings().photoFolders) {
        if (!setting.checked) continue;
        cPhotosDir folder;  // not counted: the page's figure is of no use here
        folder.m_name.Set(setting.name);
        folder.m_checked = true;
        if (!setting.path.empty()) folder.m_path.Set(setting.path);
        AddPhotos(run, folder, m_items);
    }
}

cPhotosDir::cPhotosDir(const char16_t* name, const char16_t* path, bool checked) : m_checked(checked) {
    m_name.Set(name);
    SetPath(path);
}

const char16_t* cPhotosDir::SetPath(const char16_t* path) {
    m_path.Set(path);
    CountPhotos();
    return m_path.Text();
}

// Counts against the configured firmware, while AddPhotos uses the one held by the run, so the
// figure can differ from what a sync copies.
void cPhotosDir::CountPhotos() {
    m_photoCount = 0;
    if (m_path.Length() == 0) return;
    cFileSearch search;
    if (!search.First(m_path.Text(), FindFiles, true)) return;
    do {
        if (search.IsRegularFile() && IsPhotoFile(search.GetFileName())) ++m_photoCount;
    } while (search.NextFile());
}

const char16_t* cPhotoFile::GetSource() {
    // Null text means not built yet; empty text is a finished answer. The folder and file name
    // must therefore be set before the first request, as later changes no longer reach the path.
    if (!m_source.Text()) {
        if (m_folder.Length() && m_fileName.Length())
            m_source.Set(JoinPath({m_folder.View(), m_fileName.View()}));
        else
            m_source.Set(u"");
    }
    return m_source.Text();
}

void cPhotoFile::UseFitted(std::u16string_view cachePath, int64_t size) {
    m_source.Set(cachePath);
    SetSize(size);
    m_fitted = true;
    // Built again from the new name the next time they are asked for.
    m_destination.Free();
    m_name.Free();
}

const char16_t* cPhotoFile::GetDestination() {
    if (!m_destination.Text()) {
        if (m_album.Length() && m_fileName.Length()) {
            std::u16string root = m_run ? m_run->GetDrive() : std::u16string();
            // Names as the stick takes them: a name read from disk that is not UTF-8 is written
            // with U+FFFD for its bad bytes, characters FAT refuses as "_".
            std::u16string name = NormalizePhotoName(m_fileName.View());
            // A fitted PNG is a JPEG now, and is named as one.
            if (m_fitted) name = name.substr(0, name.rfind(u'.')) + u".jpg";
            m_destination.Set(JoinPath({root, u"PSP", u"PHOTO", StickName(m_album.View()), StickName(name)}));
        } else {
            m_destination.Set(u"");
        }
    }
    return m_destination.Text();
}

// Entries are numbered from 0 and the first empty name ends the list, so anything stored behind a
// gap is not read. SetPath also scans each folder to count its pictures.
int LoadPhotoFolders(cLinkList& list) {
    int index = 0;
    for (;; ++index) {
        std::u16string name = settings::kPhotoName.Get(index);
        if (name.empty()) break;
        auto* folder = new cPhotosDir();
        folder->m_name.Set(name);
        folder->m_checked = settings::kPhotoCheck.Get(index);
        std::u16string path = settings::kPhotoPath.Get(index);
        if (!path.empty()) folder->SetPath(path.c_str());
        list.Add(folder);
    }
    return index;
}

void SavePhotoFolders(cLinkList& list) {
    cConfig* config = cConfig::Instance();
    // Without clearing, a shorter list would leave old entries behind its end, and
    // LoadPhotoFolders would read them back.
    config->ClearSection(kSectionPhotos);
    int index = 0;
    for (auto* folder : Each<cPhotosDir>(list)) {
        // A nameless folder takes no index, because an empty name would end the next load early:
        // "A", "", "B" are stored as 0 and 1.
        if (folder->m_name.Length() == 0) continue;
        settings::kPhotoName.Set(index, std::u16string(folder->m_name.View()));
        settings::kPhotoCheck.Set(index, folder->m_checked);
        if (folder->m_path.Length()) settings::kPhotoPath.Set(index, std::u16string(folder->m_path.View()));
        ++index;
    }
}

bool IsPhotoFile(const char16_t* fileName) {
    return IsPhotoFile(fileName, settings::kFirmwareVersion.Get());
}

bool IsPhotoFile(const char16_t* fileName, int32_t firmwareVersion) {
    if (!fileName) return false;
    std::u16string_view name(fileName);
    size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos) return false;
    // One character more than the longest known type is kept, so a longer extension cannot pass by
    // being cut: "jpegs" stays "jpegs", where four characters would give "jpeg".
    std::u16string extension(name.substr(dot + 1, 5));
    for (char16_t& c : extension) c = LowerAscii(c);
    for (const char16_t* type : kJpegTypes)
        if (extension == type) return true;
    // Version 0 is the firmware limited to JPEG; every other value also accepts the later types.
    if (firmwareVersion == 0) return false;
    for (const char16_t* type : kLaterTypes)
        if (extension == type) return true;
    return false;
}

void AddPhotos(cSyncRun& run, const cPhotosDir& folder, cLinkList& items) {
    if (folder.m_path.Length() == 0) return;
    // The name becomes a folder in the destination path, so it is checked before any item exists.
    // A refusal is only logged and does not count as a failure of the run.
    if (!IsSafeAlbumName(folder.m_name.View())) {
        LogF(u"Photo folder name refused: %s", folder.m_name.TextOrEmpty());
        return;
    }
    cFileSearch search;
    if (!search.First(folder.m_path.Text(), FindFiles, true)) {
        // Empty, or a chosen folder that is gone or cannot be read: the latter is a failure.
        std::vector<platform::cFolderEntry> entries;
        // The failed search does not tell the two cases apart, so the folder is listed again for
        // its error code; 0 means there was simply nothing to add.
        int rc = platform::Files().ListFolder(NativePath(folder.m_path.View()), entries);
        if (rc != 0) run.AddFailure(folder.m_path.View(), rc);
        return;
    }
    do {
        const char16_t* name = search.GetFileName();
        // The type is tested first, so an odd entry without a picture extension is passed over
        // silently. Here continue still runs NextFile in the loop's condition.
        if (!IsPhotoFile(name, run.Settings().firmwareVersion)) continue;
        std::u16string path = JoinPath({folder.m_path.View(), name});
        if (!search.IsRegularFile()) {
            // A FIFO, a socket or a device is never read; a link that leads nowhere is a
            // chosen picture that cannot be read.
            platform::cFileStat st;
            int rc = platform::Files().Stat(NativePath(path), st, true);
            // A link that leads to something existing but not regular gives rc 0 and is logged
            // like a device.
            if (search.IsLink() && rc != 0)
                run.AddFailure(path, rc);
            else
                LogAlways(u"Skipped, not a regular file: " + platform::WithoutRawBytes(path));
            continue;
        }
        auto* photo = new cPhotoFile();
        photo->SetRun(&run);
        photo->SetSize(static_cast<int64_t>(search.GetFileSize64()));
        photo->SetSourceTime(UnixNanoseconds(search.GetLastWriteTime()));
        photo->m_album.Set(folder.m_name.View());
        photo->m_fileName.Set(name);
        photo->m_folder.Set(folder.m_path.View());
        items.Add(photo);
    } while (search.NextFile());
}

// Only the part after the last dot changes: "Trip.JPEG" becomes "Trip.jpg", and a name without a
// dot is returned as it is.
std::u16string NormalizePhotoName(std::u16string_view name) {
    std::u16string result(name);
    size_t dot = result.rfind(u'.');
    if (dot == std::u16string::npos) return result;
    for (size_t i = dot + 1; i < result.size(); ++i) result[i] = LowerAscii(result[i]);
    // This view points into result and is not valid after a replace, so it is only read before
    // one.
    std::u16string_view extension = std::u16string_view(result).substr(dot + 1);
    if (extension == u"jpeg")
        result.replace(dot + 1, std::u16string::npos, u"jpg");
    else if (extension == u"tiff")
        result.replace(dot + 1, std::u16string::npos, u"tif");
    return result;
}

bool IsSafeAlbumName(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..") return false;
    // The length is given because the set itself contains a zero character, at which a plain
    // literal would end and leave that character unchecked.
    return name.find_first_of(std::u16string_view(u"/\\\0", 3)) == std::u16string_view::npos;
}

}  // namespace media
