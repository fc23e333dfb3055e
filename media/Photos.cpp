/*
 * Turns the list of picture folders into copy items for a sync, and reads and writes the stored
 * form of that list. Load hands each ticked folder of the run to AddPhotos, which filters the
 * entries by type and appends one cPhotoFile per picture. An item builds its source and
 * destination paths only when first asked, from the folder, album and file name set on it and the
 * drive of its run.
 */
#include "media/Photos.h"

#include <array>
#include <string>
#include <vector>

#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/TextBuffer.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "resources/StringIds.h"
#include "sync/StickName.h"
#include "sync/SyncRun.h"

using namespace core;
using namespace syncing;

namespace media {

namespace {

char16_t LowerAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

// Firmware 1.xx shows only JPEG pictures; later firmwares the rest as well.
constexpr std::array<const char16_t*, 2> kJpegTypes = {u"jpg", u"jpeg"};
constexpr std::array<const char16_t*, 5> kLaterTypes = {u"gif", u"png", u"tif", u"tiff", u"bmp"};

}  // namespace

unsigned cSyncPhotos::GetStatusTextId() {
    return IDS_SYNCING_PHOTOS;
}

void cSyncPhotos::Load(cSyncRun& run) {
    SetBasePath(run, u"PSP/PHOTO");
    // Items of an earlier load go first, otherwise a second Load would list its pictures twice.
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

const char16_t* cPhotoFile::GetDestination() {
    if (!m_destination.Text()) {
        if (m_album.Length() && m_fileName.Length()) {
            // The drive is read once and kept in the path, so SetRun has to come before the first
            // request.
            std::u16string root = m_run ? m_run->GetDrive() : std::u16string();
            // Names as the stick takes them: a name read from disk that is not UTF-8 is written
            // with U+FFFD for its bad bytes, characters FAT refuses as "_".
            m_destination.Set(JoinPath({root, u"PSP", u"PHOTO", StickName(m_album.View()),
                                        StickName(NormalizePhotoName(m_fileName.View()))}));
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
