// What a sync would do, worked out by its own load, clean-up and size check without writing
// anything: per module the files it would copy (new ones and ones that replace a file there)
// and the ones it would delete, and whether the stick has room.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sync/SyncRun.h"

namespace syncing {

// The path is the file's on the stick (for the backups, the save file that is copied).
using cPlannedFile = cListedFile;

struct cModulePlan {
    eModuleKind kind = kModuleMusic;
    std::u16string folder;  // the module's folder, relative to the stick's root ("PSP/MUSIC")
    // False for a module whose files only a sync makes (the bookmarks file): nothing is listed.
    bool previewed = true;
    std::vector<cPlannedFile> copies;    // not on the stick yet
    std::vector<cPlannedFile> replaces;  // there, but not current
    std::vector<cPlannedFile> deletes;   // there, and wanted by no item
    int64_t stickBytes = 0;              // what the copies take on the stick, clusters and all

    static int64_t Bytes(const std::vector<cPlannedFile>& files);
};

struct cSyncPlan {
    std::vector<cModulePlan> modules;
    int64_t neededBytes = 0;    // on the stick, for every copy
    int64_t freeBytes = 0;      // free on the stick now
    int64_t deletedBytes = 0;   // what the deletes give back, clusters and all
    int64_t replacedBytes = 0;  // what the replaced files take now, given back once replaced
    bool tooLarge = false;      // the sync would be refused as too large
    // What the run found it could not do (a folder behind a link, a file too large for FAT).
    std::vector<cSyncFailure> failures;

    // Free once the sync is done: the deleted and replaced files' room back, the copies' taken.
    int64_t FreeAfter() const;
    int DeleteCount() const;
    int64_t DeleteBytes() const;
};

// What the first sync would delete from the stick, for its warning: "This first sync deletes
// 312 files, 1.4 GB in PSP/MUSIC, PSP/PHOTO and MP_ROOT." (or that it deletes nothing).
std::u16string FirstSyncDeletesText(const cSyncPlan& plan);

}  // namespace syncing
