// The program's own (English) string table. Texts are kept exactly as the user interface shows
// them; format texts take printf-style arguments ("%s", "%d", "%.1f") or, for the time formats,
// strftime conversions.
#include "resources/StringTable.h"

#include <algorithm>
#include <iterator>

#include "resources/StringIds.h"

namespace resources {
namespace {

// Rows must rise strictly by the numeric value of their id, because FindString searches by
// halving; a new row goes where its number belongs, not at the end by habit. A text with
// conversions is a contract with its caller: the sync-too-large text needs the sync size first and
// the free space second. In the time formats %d is the day of the month, not an integer argument,
// and both kinds may end in _FMT, while some texts with %s don't. A literal percent sign is
// doubled, so 42 in the conversion text shows as "42%". Split literals are joined as they stand,
// so keep the space before each break.
constexpr StringEntry kStrings[] = {
    {IDS_COLUMN_PLAYLIST, "IDS_COLUMN_PLAYLIST", u"Playlist"},
    {IDS_COLUMN_SONGS, "IDS_COLUMN_SONGS", u"Songs"},
    {IDS_SPACE_AVAILABLE_FMT, "IDS_SPACE_AVAILABLE_FMT", u"%s Available"},
    {IDS_MOVIE_SIZE_ESTIMATE_FMT, "IDS_MOVIE_SIZE_ESTIMATE_FMT", u"Approximately %.1f MB/hour"},
    {IDS_COLUMN_PHOTOS, "IDS_COLUMN_PHOTOS", u"Photos"},
    {IDS_COLUMN_FOLDER, "IDS_COLUMN_FOLDER", u"Folder"},
    {IDS_SYNC_SUCCESSFUL, "IDS_SYNC_SUCCESSFUL", u"Sync Successful"},
    {IDS_COLUMN_DESCRIPTION, "IDS_COLUMN_DESCRIPTION", u"Description"},
    {IDS_PREPARING_TO_SYNC, "IDS_PREPARING_TO_SYNC", u"Preparing to Sync..."},
    {IDS_SYNCING_MUSIC, "IDS_SYNCING_MUSIC", u"Syncing Music..."},
    {IDS_CONNECT_PSP_TO_SYNC, "IDS_CONNECT_PSP_TO_SYNC", u"Connect a PSP to perform a sync."},
    {IDS_STARTING_SYNC, "IDS_STARTING_SYNC", u"Starting Sync..."},
    {IDS_CLEANING_UP, "IDS_CLEANING_UP", u"Cleaning Up..."},
    {IDS_COLUMN_DATE, "IDS_COLUMN_DATE", u"Date"},
    {IDS_FREEING_SPACE, "IDS_FREEING_SPACE", u"Freeing Space..."},
    {IDS_SYNCING_PHOTOS, "IDS_SYNCING_PHOTOS", u"Syncing Photos..."},
    {IDS_SYNCING_SAVED_GAMES, "IDS_SYNCING_SAVED_GAMES", u"Syncing Saved Games..."},
    {IDS_ORGANIZE_BY_PLAYLIST, "IDS_ORGANIZE_BY_PLAYLIST", u"Playlist"},
    {IDS_ORGANIZE_BY_ARTIST, "IDS_ORGANIZE_BY_ARTIST", u"Artist"},
    {IDS_ORGANIZE_BY_ALBUM, "IDS_ORGANIZE_BY_ALBUM", u"Album"},
    {IDS_SYNCING_MOVIES, "IDS_SYNCING_MOVIES", u"Syncing Movies..."},
    {IDS_RESOLUTION_320X240, "IDS_RESOLUTION_320X240", u"320x240 (4:3)"},
    {IDS_RESOLUTION_368X208, "IDS_RESOLUTION_368X208", u"368x208 (16:9)"},
    {IDS_WARNING, "IDS_WARNING", u"Warning"},
    {IDS_QUIT_WHILE_CONVERTING, "IDS_QUIT_WHILE_CONVERTING",
     u"Corvane is in the process of converting a movie. Are you sure you want to quit at this time?"},
    {IDS_NO_PSP_CONNECTED, "IDS_NO_PSP_CONNECTED", u"No PSP Connected"},
    {IDS_LAST_SYNC_TIME_FMT, "IDS_LAST_SYNC_TIME_FMT", u"Last Sync: %d-%b-%y %I:%M %p"},
    {IDS_RESTORE_CONFIRM_TITLE, "IDS_RESTORE_CONFIRM_TITLE", u"Restore Game Save?"},
    {IDS_RESTORE_CONFIRM_TEXT, "IDS_RESTORE_CONFIRM_TEXT",
     u"Are you sure you wish to restore the selected game save to the PSP?"},
    {IDS_RESTORE_DONE_TITLE, "IDS_RESTORE_DONE_TITLE", u"Save Game Restored!"},
    {IDS_SUCCESS, "IDS_SUCCESS", u"Success"},
    {IDS_FIRST_SYNC_TITLE, "IDS_FIRST_SYNC_TITLE", u"First Sync Warning"},
    {IDS_FIRST_SYNC_TEXT, "IDS_FIRST_SYNC_TEXT",
     u"The music, photo and video data currently stored on your PSP will be erased and managed "
     u"automatically by Corvane. Proceed?"},
    {IDS_UNFORMATTED_STICK_TEXT, "IDS_UNFORMATTED_STICK_TEXT",
     u"A Memory Stick was found, however it is not formatted for use with a PSP. If you intend to use "
     u"this Memory Stick with the PSP and Corvane, you must first format it from the PSP's main menu."},
    {IDS_UNFORMATTED_STICK_TITLE, "IDS_UNFORMATTED_STICK_TITLE", u"Unformatted Memory Stick found!"},
    {IDS_SORT_BY_TRACK_NUMBER, "IDS_SORT_BY_TRACK_NUMBER", u"Track Number"},
    {IDS_SORT_BY_PLAYLIST_ORDER, "IDS_SORT_BY_PLAYLIST_ORDER", u"Playlist Order"},
    {IDS_SORT_BY_TITLE, "IDS_SORT_BY_TITLE", u"Title"},
    {IDS_PAGE_STATUS, "IDS_PAGE_STATUS", u"Status"},
    {IDS_SYNC_TOO_LARGE_TEXT, "IDS_SYNC_TOO_LARGE_TEXT",
     u"You are attempting to sync %s, however only %s of free space is available on the Memory Stick "
     u"currently in your PSP. Please deselect some media to ensure the sync can be completed."},
    {IDS_SYNC_TOO_LARGE_TITLE, "IDS_SYNC_TOO_LARGE_TITLE", u"Sync too large!"},
    {IDS_SYNC_CANCELLED_TOO_LARGE, "IDS_SYNC_CANCELLED_TOO_LARGE", u"Sync Cancelled"},
    {IDS_PAGE_MUSIC, "IDS_PAGE_MUSIC", u"Music"},
    {IDS_PAGE_PHOTOS, "IDS_PAGE_PHOTOS", u"Photos"},
    {IDS_PAGE_MOVIES, "IDS_PAGE_MOVIES", u"Movies"},
    {IDS_PAGE_BACKUP, "IDS_PAGE_BACKUP", u"Backup"},
    {IDS_PAGE_ADVANCED, "IDS_PAGE_ADVANCED", u"Advanced"},
    {IDS_RESTORE_HEADER_FMT, "IDS_RESTORE_HEADER_FMT", u"Restore \"%s\"?"},
    {IDS_REMOVING_UNNEEDED_FILES, "IDS_REMOVING_UNNEEDED_FILES", u"Corvane is removing unneeded files..."},
    {IDS_GATHERING_INFORMATION, "IDS_GATHERING_INFORMATION",
     u"One moment, Corvane is gathering information..."},
    {IDS_RESTORE_DONE_TEXT, "IDS_RESTORE_DONE_TEXT", u"Back-up was successfully restored to the PSP."},
    {IDS_LAST_SYNC_NEVER, "IDS_LAST_SYNC_NEVER", u"Last Sync: Never"},
    {IDS_KEEP_ALL_BACKUPS, "IDS_KEEP_ALL_BACKUPS", u"All"},
    {IDS_KEEP_LAST_10, "IDS_KEEP_LAST_10", u"Last 10"},
    {IDS_KEEP_LAST_25, "IDS_KEEP_LAST_25", u"Last 25"},
    {IDS_KEEP_LAST_50, "IDS_KEEP_LAST_50", u"Last 50"},
    {IDS_REMOVE_MOVIE_TITLE, "IDS_REMOVE_MOVIE_TITLE", u"Remove movie?"},
    {IDS_REMOVE_MOVIE_TEXT, "IDS_REMOVE_MOVIE_TEXT", u"Are you sure you wish to remove the selected movie?"},
    {IDS_REMOVE_BACKUP_TITLE, "IDS_REMOVE_BACKUP_TITLE", u"Remove game save backup set?"},
    {IDS_REMOVE_BACKUP_TEXT, "IDS_REMOVE_BACKUP_TEXT",
     u"Are you sure you wish to remove the selected game save backup set?"},
    {IDS_CANCELLING_SYNC, "IDS_CANCELLING_SYNC", u"Cancelling Sync..."},
    {IDS_SYNC_CANCELLED, "IDS_SYNC_CANCELLED", u"Sync Cancelled"},
    {IDS_WAIT_FOR_CANCEL, "IDS_WAIT_FOR_CANCEL", u"Please wait while Corvane completes the previous task..."},
    {IDS_MUST_RESYNC, "IDS_MUST_RESYNC", u"You must re-sync to ensure the PSP is up to date."},
    {IDS_UPDATE_AVAILABLE_TITLE, "IDS_UPDATE_AVAILABLE_TITLE", u"Software update available!"},
    {IDS_UPDATE_AVAILABLE_TEXT, "IDS_UPDATE_AVAILABLE_TEXT",
     u"Corvane version %s has become available, would you like to download it now?"},
    {IDS_DOWNLOAD, "IDS_DOWNLOAD", u"Download"},
    {IDS_CANCEL, "IDS_CANCEL", u"Cancel"},
    {IDS_UP_TO_DATE_TITLE, "IDS_UP_TO_DATE_TITLE", u"Your software is up to date."},
    {IDS_UP_TO_DATE_TEXT, "IDS_UP_TO_DATE_TEXT", u"No updates are currently available for Corvane."},
    {IDS_VERSION_FMT, "IDS_VERSION_FMT", u"Version %d.%d.%d (%d)"},
    {IDS_MUSIC_MODE_ITUNES, "IDS_MUSIC_MODE_ITUNES", u"iTunes"},
    {IDS_MUSIC_MODE_AUTOMATIC, "IDS_MUSIC_MODE_AUTOMATIC", u"Automatic"},
    {IDS_MUSIC_MODE_M3U, "IDS_MUSIC_MODE_M3U", u"Playlist (m3u)"},
    {IDS_COLUMN_STAMP, "IDS_COLUMN_STAMP", u"Stamp"},
    {IDS_YES, "IDS_YES", u"Yes"},
    {IDS_NO, "IDS_NO", u"No"},
    {IDS_OK, "IDS_OK", u"OK"},
    {IDS_LAST_BACKUP_TIME_FMT, "IDS_LAST_BACKUP_TIME_FMT", u"Last Backup: %d-%b-%y %I:%M %p"},
    {IDS_BACKUP_DATE_FMT, "IDS_BACKUP_DATE_FMT", u"%d-%b-%y %I:%M %p"},
    {IDS_UNSORTED, "IDS_UNSORTED", u"Unsorted"},
    {IDS_UNTITLED, "IDS_UNTITLED", u"Untitled"},
    {IDS_SYNC_NOW, "IDS_SYNC_NOW", u"Sync Now"},
    {IDS_RESTART_REQUIRED, "IDS_RESTART_REQUIRED",
     u"You must restart Corvane for your changes to take full effect."},
    {IDS_RESTART_WARNING_TITLE, "IDS_RESTART_WARNING_TITLE", u"Warning"},
    {IDS_FIRMWARE_1XX, "IDS_FIRMWARE_1XX", u"Sony PSP 1.xx"},
    {IDS_FIRMWARE_2XX, "IDS_FIRMWARE_2XX", u"Sony PSP 2.xx"},
    {IDS_PAGE_BOOKMARKS, "IDS_PAGE_BOOKMARKS", u"Bookmarks"},
    {IDS_COLUMN_COLLECTION, "IDS_COLUMN_COLLECTION", u"Collection"},
    {IDS_COLUMN_ITEMS, "IDS_COLUMN_ITEMS", u"Items"},
    {IDS_SYNCING_BOOKMARKS, "IDS_SYNCING_BOOKMARKS", u"Syncing Bookmarks..."},
    {IDS_CONVERSION_IN_PROGRESS, "IDS_CONVERSION_IN_PROGRESS", u"Conversion in progress..."},
    {IDS_CONVERSION_FAILED, "IDS_CONVERSION_FAILED", u"Failed"},
    {IDS_MOVIE_SIZE_TILE_FMT, "IDS_MOVIE_SIZE_TILE_FMT", u"Size: %.1fMB"},
    {IDS_MOVIE_LOCATION_FMT, "IDS_MOVIE_LOCATION_FMT", u"Location: %s"},
    {IDS_NO_DESCRIPTION, "IDS_NO_DESCRIPTION", u"No description available"},
    {IDS_RESTORE_CONNECT_PSP, "IDS_RESTORE_CONNECT_PSP", u"Connect a PSP to perform a restore."},
    {IDS_RESTORE_WAIT_FOR_SYNC, "IDS_RESTORE_WAIT_FOR_SYNC", u"Please wait for sync to complete."},
    {IDS_DEFAULT_PHOTO_FOLDER, "IDS_DEFAULT_PHOTO_FOLDER", u"My Pictures"},
    {IDS_NO_STICK_FOUND, "IDS_NO_STICK_FOUND", u"No Memory Stick found."},
    {IDS_SYNC_FINISHED_WITH_ERRORS, "IDS_SYNC_FINISHED_WITH_ERRORS", u"Sync Finished with Errors"},
    {IDS_SOURCE_CHANGED_WHILE_COPIED, "IDS_SOURCE_CHANGED_WHILE_COPIED",
     u"The file changed while it was copied"},
    {IDS_NOT_A_REGULAR_FILE, "IDS_NOT_A_REGULAR_FILE", u"Not a regular file"},
    {IDS_SYNC_ERRORS_TITLE, "IDS_SYNC_ERRORS_TITLE", u"Files Not Synced"},
    {IDS_SYNC_ERRORS_TEXT, "IDS_SYNC_ERRORS_TEXT", u"These files could not be synced:"},
    {IDS_SYNC_ERRORS_MORE_FMT, "IDS_SYNC_ERRORS_MORE_FMT",
     u"... and %d more. The log file (log.txt) lists them all."},
    {IDS_TOO_LARGE_FOR_FAT, "IDS_TOO_LARGE_FOR_FAT",
     u"Too large for the Memory Stick's file system (each file must be under 4 GB)"},
    {IDS_REMOVE_FAILED_TITLE, "IDS_REMOVE_FAILED_TITLE", u"Could Not Remove"},
    {IDS_REMOVE_MOVIE_FAILED_TEXT, "IDS_REMOVE_MOVIE_FAILED_TEXT",
     u"The movie could not be removed from the library. Check that its files are not in use and that you "
     u"may change the library folder."},
    {IDS_REMOVE_BACKUP_FAILED_TEXT, "IDS_REMOVE_BACKUP_FAILED_TEXT",
     u"Some backups of this save could not be removed. Check that their files are not in use and that you "
     u"may change the backup folder."},
    {IDS_RESTORE_FAILED_TITLE, "IDS_RESTORE_FAILED_TITLE", u"Restore Failed"},
    {IDS_RESTORE_FAILED_TEXT, "IDS_RESTORE_FAILED_TEXT",
     u"Nothing could be copied to the PSP. Check that the Memory Stick is connected, not write-protected "
     u"and not full, then try again."},
    {IDS_DOWNLOAD_FAILED_TITLE, "IDS_DOWNLOAD_FAILED_TITLE", u"Download Page Not Opened"},
    {IDS_DOWNLOAD_NOT_WEB_FMT, "IDS_DOWNLOAD_NOT_WEB_FMT",
     u"The update server gave an address that is not a web page, so it was not opened:\n%s"},
    {IDS_DOWNLOAD_NOT_OPENED_FMT, "IDS_DOWNLOAD_NOT_OPENED_FMT",
     u"No web browser could open the download page:\n%s"},
    {IDS_TIP_ADD, "IDS_TIP_ADD", u"Add"},
    {IDS_TIP_REMOVE, "IDS_TIP_REMOVE", u"Remove"},
    {IDS_TIP_DROPBOX, "IDS_TIP_DROPBOX", u"Open the dropbox folder"},
    {IDS_TIP_PLAY, "IDS_TIP_PLAY", u"Play"},
    {IDS_UPDATE_UNREACHABLE_TEXT, "IDS_UPDATE_UNREACHABLE_TEXT",
     u"Corvane got no answer from the update server. Check the connection to the Internet and try again "
     u"later."},
    {IDS_UPDATE_CHECK_TITLE, "IDS_UPDATE_CHECK_TITLE", u"Check For Updates"},
    {IDS_ALREADY_RUNNING, "IDS_ALREADY_RUNNING",
     u"Corvane is already running; its window was brought to the front."},
    {IDS_TRAY_TIP_FMT, "IDS_TRAY_TIP_FMT", u"Corvane - %s"},
    {IDS_CONVERSION_PERCENT_FMT, "IDS_CONVERSION_PERCENT_FMT", u"Conversion in progress... %d%%"},
    {IDS_STICK_KIND_PSP, "IDS_STICK_KIND_PSP", u"Sony PSP"},
    {IDS_STICK_KIND_OTHER_DRIVE, "IDS_STICK_KIND_OTHER_DRIVE", u"USB drive, not a PSP"},
    {IDS_STICK_KIND_FOLDER, "IDS_STICK_KIND_FOLDER", u"Folder"},
    {IDS_STICK_NOT_PSP_FMT, "IDS_STICK_NOT_PSP_FMT",
     u"%s holds MEMSTICK.IND but is not a PSP, so it is left alone. Turn on \"Use other USB drives as a "
     u"Memory Stick\" to sync it."},
    {IDS_EJECT_PSP, "IDS_EJECT_PSP", u"Eject the PSP"},
    {IDS_EJECT_AFTER_SYNC, "IDS_EJECT_AFTER_SYNC", u"Eject the PSP after a successful sync"},
    {IDS_MOUNT_PSP, "IDS_MOUNT_PSP", u"Mount the PSP when it is connected"},
    {IDS_ACCEPT_OTHER_DRIVES, "IDS_ACCEPT_OTHER_DRIVES", u"Use other USB drives as a Memory Stick"},
    {IDS_EJECTED_FMT, "IDS_EJECTED_FMT", u"%s was ejected: the PSP can be unplugged."},
    {IDS_EJECT_NOT_POWERED_OFF_FMT, "IDS_EJECT_NOT_POWERED_OFF_FMT",
     u"%s was unmounted but could not be powered off: leave USB mode on the PSP before unplugging it."},
    {IDS_EJECT_BUSY_FMT, "IDS_EJECT_BUSY_FMT",
     u"%s could not be ejected: files on it are still open. Close them and try again."},
    {IDS_EJECT_NOT_PERMITTED_FMT, "IDS_EJECT_NOT_PERMITTED_FMT",
     u"%s could not be ejected: the system did not allow it."},
    {IDS_EJECT_TIMED_OUT_FMT, "IDS_EJECT_TIMED_OUT_FMT",
     u"%s could not be ejected: the system's volume service did not answer in time."},
    {IDS_EJECT_FAILED_FMT, "IDS_EJECT_FAILED_FMT", u"%s could not be ejected."},
    {IDS_EJECT_NOT_A_VOLUME_FMT, "IDS_EJECT_NOT_A_VOLUME_FMT",
     u"%s is a folder, not a removable drive: there is nothing to eject."},
    {IDS_EJECT_WHILE_SYNCING, "IDS_EJECT_WHILE_SYNCING",
     u"A sync is running: wait for it to end before ejecting the PSP."},
    {IDS_MOUNTED_PSP_FMT, "IDS_MOUNTED_PSP_FMT", u"The PSP was mounted at %s."},
    {IDS_MOUNT_FAILED_FMT, "IDS_MOUNT_FAILED_FMT", u"The PSP %s could not be mounted."},
    {IDS_STICK_SPACE_FMT, "IDS_STICK_SPACE_FMT", u"%s, %s free"},
    {IDS_FOLDER_FULL_FMT, "IDS_FOLDER_FULL_FMT",
     u"The Memory Stick's folder %s cannot hold it (a folder holds at most 65,536 entries, and a long name "
     u"takes one for each 13 characters)"},
    {IDS_STICK_IS_EXFAT, "IDS_STICK_IS_EXFAT",
     u"This Memory Stick uses exFAT, which the PSP cannot read: format it in the PSP"},
    {IDS_COLUMN_SOURCE, "IDS_COLUMN_SOURCE", u"Source"},
    {IDS_SOURCE_ITUNES, "IDS_SOURCE_ITUNES", u"iTunes"},
    {IDS_SOURCE_PLAYLIST_FILES, "IDS_SOURCE_PLAYLIST_FILES", u"Playlist files"},
    {IDS_SOURCE_RHYTHMBOX, "IDS_SOURCE_RHYTHMBOX", u"Rhythmbox"},
    {IDS_SOURCE_STRAWBERRY, "IDS_SOURCE_STRAWBERRY", u"Strawberry"},
    {IDS_SOURCE_CLEMENTINE, "IDS_SOURCE_CLEMENTINE", u"Clementine"},
    {IDS_SOURCE_MUSIC_FOLDER, "IDS_SOURCE_MUSIC_FOLDER", u"Music folder"},
    {IDS_PLAYLIST_UNREADABLE, "IDS_PLAYLIST_UNREADABLE", u"The playlist file could not be read."},
    {IDS_PLAYLIST_NOT_TEXT, "IDS_PLAYLIST_NOT_TEXT", u"The playlist file is not text."},
    {IDS_PLAYLIST_NOT_PLS, "IDS_PLAYLIST_NOT_PLS", u"The playlist file has no [playlist] section."},
    {IDS_PLAYLIST_NOT_XSPF, "IDS_PLAYLIST_NOT_XSPF", u"The playlist file is not valid XSPF."},
    {IDS_SOURCE_NOT_FOUND, "IDS_SOURCE_NOT_FOUND", u"not found"},
    {IDS_SOURCE_UNREADABLE, "IDS_SOURCE_UNREADABLE", u"could not be read"},
    {IDS_NOT_SYNCABLE_FMT, "IDS_NOT_SYNCABLE_FMT", u"Cannot be synced: %s"},
};

// Walks the table once and compares each id with the one before it. Neighbours are enough: if
// every row is greater than its predecessor, it is also greater than all earlier rows. Being
// constexpr, and reading only the constexpr table, it can run inside the static_assert below, so
// the check costs nothing when the program runs.
constexpr bool SortedById() {
    // Starts at 1 because the body looks back at i - 1; starting at 0 would wrap the unsigned
    // index and read outside the array. The bound is taken from the array itself, so added or
    // removed rows need no other edit here.
    for (size_t i = 1; i < std::size(kStrings); ++i) {
        // The test is >= and not >, so equal ids fail as well as falling ones. With ids 10, 20, 20
        // the pair at i = 1 passes (10 < 20), and the pair at i = 2 stops the walk with false (20
        // >= 20). If duplicates were let through, FindString would return the first of the two
        // texts and the second could not be reached by id.
        if (kStrings[i - 1].id >= kStrings[i].id) return false;
    }
    // Reached once no neighbouring pair was out of order. A table of one row gets here without a
    // comparison, which is right, since a single row is sorted.
    return true;
}
// Turns a misplaced or repeated id into a build error, where it would otherwise show up as texts
// that FindString misses for some ids. The numbers come from StringIds.h, so renumbering an id
// there can stop the build here although no row was edited; the cure is to move the row to its new
// place. Keep this next to the table: FindString relies on it and does no order check of its own.
static_assert(SortedById(), "the string table must be ordered by id without duplicates");

}  // namespace

// Gives callers the whole table for walking, where FindString serves a single id. The rows carry
// no end marker, so a caller that wants to loop must ask for the count and stop there. The table
// has static storage: the pointer stays valid for the life of the program and must not be freed,
// and the rows are read-only.
const StringEntry* StringTable(size_t* count) {
    // A null count is allowed and means that the caller wants just the pointer. The number stored
    // is of rows, not bytes, so valid indexes run from 0 to *count - 1.
    if (count) *count = std::size(kStrings);
    // The array decays to a pointer to its first row, the one with the lowest id, and its length
    // is lost in doing so; that is why the count travels separately.
    return kStrings;
}

// Finds a text by binary search, so the work grows with the logarithm of the table's size. An
// unknown id is an ordinary result and gives nullptr, which a caller must test before using the
// text. The pointer leads to a string literal in static storage, so nobody frees it. Format texts
// come back with their conversions still in place; filling them in is left to the caller.
const char16_t* FindString(unsigned id) {
    // Points one past the last row. It marks both the limit of the search and the answer for an id
    // above all others, and it must not be dereferenced.
    const StringEntry* end = std::end(kStrings);
    // Yields the first row whose id is not less than the wanted one, which need not be a match.
    // With ids 10, 20 and 40, looking for 20 lands on 20, looking for 30 lands on 40, and looking
    // for 50 gives end. The comparison takes the row first and the number second, the order in
    // which lower_bound passes them, and it must use the same ascending order that the
    // static_assert proves; otherwise the halving could skip the right row.
    const StringEntry* it =
        std::lower_bound(std::begin(kStrings), end, id,
                         [](const StringEntry& entry, unsigned wanted) { return entry.id < wanted; });
    // Both tests are needed, and in this order. The first catches an id above the last row, where
    // reading it->id would go beyond the array; && then skips the second. The second rejects a
    // near miss, such as 30 landing on the row of 40, which would otherwise show an unrelated
    // text. Strictly rising ids mean that a match here is the only one.
    return it != end && it->id == id ? it->text : nullptr;
}

}  // namespace resources
