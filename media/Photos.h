// The photo module: one album folder below PSP/PHOTO per listed, ticked folder of the
// computer, plus the photos dropbox. Also the stored folder list and the picture types.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/LinkList.h"
#include "core/String.h"
#include "sync/Container.h"
#include "sync/SyncModule.h"

namespace media {

class cSyncPhotos : public syncing::iSyncModule {
public:
    void Load(syncing::cSyncRun& run) override;
    bool RemovesNothingFrom(std::u16string_view root) const override;
    unsigned GetStatusTextId() override;
    // With FitPhotos on: the chosen JPEG and PNG pictures larger than kPhotoBox are fitted into
    // it (FitPhotos below), and their fitted copies are what the stick gets.
    bool FitForPsp(syncing::cSyncRun& run) override;
};

// One listed folder of the computer; its name is the album's name on the stick.
struct cPhotosDir : public core::iLinkable {
    cPhotosDir() = default;
    cPhotosDir(const char16_t* name, const char16_t* path, bool checked);

    // Stores the path and counts its pictures.
    const char16_t* SetPath(const char16_t* path);
    void CountPhotos();

    uint32_t m_photoCount = 0;
    bool m_checked = false;
    core::cString m_path;
    core::cString m_name;
};

class cPhotoFile : public syncing::iContainer {
public:
    // folder/file name, built on first request (empty when either is missing).
    const char16_t* GetSource() override;
    // stick/PSP/PHOTO/album/normalised file name, built on first request (the stick of the run
    // given by SetRun).
    const char16_t* GetDestination() override;

    // The fitted copy in the cache takes the picture's place: its path becomes the source, its
    // size the size, and the name on the stick ends in .jpg. The time stays the picture's.
    void UseFitted(std::u16string_view cachePath, int64_t size);
    bool IsFitted() const { return m_fitted; }

    core::cString m_fileName;
    core::cString m_folder;
    core::cString m_album;

private:
    bool m_fitted = false;
};

// The box photos are fitted into: three times the PSP's screen each way, for zooming in.
inline constexpr uint32_t kPhotoBoxWidth = 1440;
inline constexpr uint32_t kPhotoBoxHeight = 816;
inline constexpr int kPhotoQuality = 90;

// $XDG_CACHE_HOME/corvane/photos: the fitted copies, each named for the picture's path, size and
// time and the fitting's own figures, so that a changed picture or box is fitted anew.
std::u16string PhotoCacheFolder();

// The cache is kept below this: beyond it, the copies a sync did not use are removed after it.
inline constexpr uint64_t kMaxPhotoCacheBytes = uint64_t{2} << 30;

// When the cached copies (the files named as the cache names them; nothing else there is
// touched, and links are never followed) take more than maxBytes, those not named in used go.
void PrunePhotoCache(const std::vector<std::string>& used, uint64_t maxBytes);

// What one FitPhotos call did.
struct cFitCounts {
    int fitted = 0;     // decoded and fitted now
    int fromCache = 0;  // taken from the cache, nothing decoded
    int asIs = 0;       // already small enough, or not to be decoded: copied as they are
};

// Fits the JPEG and PNG pictures among the items (cPhotoFile only; dropbox files are copied as
// they are) on every processor, with progress through the run's sink. The user's pictures are
// only read. False when the run was cancelled (within the picture each worker is on).
bool FitPhotos(syncing::cSyncRun& run, core::cLinkList& items, cFitCounts* counts = nullptr);

// Appends one cPhotosDir per stored folder to an owning list; returns how many were read.
int LoadPhotoFolders(core::cLinkList& list);
// Replaces the stored list with the named folders of the list, in order.
void SavePhotoFolders(core::cLinkList& list);
// True when the extension is a picture type the configured firmware shows (for the pages).
bool IsPhotoFile(const char16_t* fileName);
// True when the extension is a picture type that firmware (FirmwareVersion) shows.
bool IsPhotoFile(const char16_t* fileName, int32_t firmwareVersion);
// Appends one cPhotoFile per picture directly in the folder, for the run's firmware and stick;
// a chosen folder that cannot be read is a failure of the run.
void AddPhotos(syncing::cSyncRun& run, const cPhotosDir& folder, core::cLinkList& items);
// The file name as the stick gets it: the extension lower-cased, jpeg as jpg, tiff as tif.
std::u16string NormalizePhotoName(std::u16string_view name);
// An album name becomes one folder below PSP/PHOTO: it must not be empty, "." or "..", nor
// hold a separator, so that no stored name can lead a copy anywhere else.
bool IsSafeAlbumName(std::u16string_view name);

}  // namespace media
