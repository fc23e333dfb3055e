// The photo module: one album folder below PSP/PHOTO per listed, ticked folder of the
// computer, plus the photos dropbox. Also the stored folder list and the picture types.
#pragma once

#include <cstdint>
#include <string>

#include "core/LinkList.h"
#include "core/String.h"
#include "sync/Container.h"
#include "sync/SyncModule.h"

namespace media {

class cSyncPhotos : public syncing::iSyncModule {
public:
    void Load(syncing::cSyncRun& run) override;
    unsigned GetStatusTextId() override;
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

    core::cString m_fileName;
    core::cString m_folder;
    core::cString m_album;
};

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
