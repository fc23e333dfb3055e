// Ids of the program's own string table: the English texts behind them are in StringTable.cpp,
// and a language pack uses the same ids for its translations.
#pragma once

// Gives each text a number, so that code asks for it by a constant while the wording is kept
// elsewhere. The value is what ties a constant to its text, in the table and in a language pack
// alike: a changed or reassigned value shows the wrong translation, while renaming a constant or
// moving its line does not. The compiler accepts two constants with one value, so check a new id
// against the whole list. Values rise from 104 to 491 in blocks, with gaps inside and between
// them.
inline constexpr unsigned IDS_COLUMN_PLAYLIST = 104;
inline constexpr unsigned IDS_COLUMN_SONGS = 105;
inline constexpr unsigned IDS_SPACE_AVAILABLE_FMT = 106;
inline constexpr unsigned IDS_MOVIE_SIZE_ESTIMATE_FMT = 107;
inline constexpr unsigned IDS_COLUMN_PHOTOS = 108;
// The values are not one unbroken run: 109 is skipped here. An id minus 104 is therefore no
// position in the list: 110 - 104 gives 6, but this is entry 5 counting from 0.
inline constexpr unsigned IDS_COLUMN_FOLDER = 110;
inline constexpr unsigned IDS_SYNC_SUCCESSFUL = 113;
inline constexpr unsigned IDS_COLUMN_DESCRIPTION = 114;
inline constexpr unsigned IDS_PREPARING_TO_SYNC = 115;
inline constexpr unsigned IDS_SYNCING_MUSIC = 116;
inline constexpr unsigned IDS_CONNECT_PSP_TO_SYNC = 119;
inline constexpr unsigned IDS_STARTING_SYNC = 120;
inline constexpr unsigned IDS_CLEANING_UP = 121;
inline constexpr unsigned IDS_COLUMN_DATE = 122;
inline constexpr unsigned IDS_FREEING_SPACE = 123;
inline constexpr unsigned IDS_SYNCING_PHOTOS = 125;
inline constexpr unsigned IDS_SYNCING_SAVED_GAMES = 126;
inline constexpr unsigned IDS_ORGANIZE_BY_PLAYLIST = 127;
inline constexpr unsigned IDS_ORGANIZE_BY_ARTIST = 128;
inline constexpr unsigned IDS_ORGANIZE_BY_ALBUM = 129;
inline constexpr unsigned IDS_SYNCING_MOVIES = 130;
inline constexpr unsigned IDS_RESOLUTION_320X240 = 131;
inline constexpr unsigned IDS_RESOLUTION_368X208 = 132;
inline constexpr unsigned IDS_WARNING = 134;
inline constexpr unsigned IDS_QUIT_WHILE_CONVERTING = 135;
inline constexpr unsigned IDS_NO_PSP_CONNECTED = 136;
inline constexpr unsigned IDS_LAST_SYNC_TIME_FMT = 137;
inline constexpr unsigned IDS_RESTORE_CONFIRM_TITLE = 138;
inline constexpr unsigned IDS_RESTORE_CONFIRM_TEXT = 139;
inline constexpr unsigned IDS_RESTORE_DONE_TITLE = 140;
inline constexpr unsigned IDS_SUCCESS = 141;
inline constexpr unsigned IDS_FIRST_SYNC_TITLE = 142;
inline constexpr unsigned IDS_FIRST_SYNC_TEXT = 143;
// Do not compute a text's id from its title's. For the first sync the title is 142 and the text
// 143, but here the text (144) comes before the title (145), and the restore-done title 140 has
// its text at 162.
inline constexpr unsigned IDS_UNFORMATTED_STICK_TEXT = 144;
inline constexpr unsigned IDS_UNFORMATTED_STICK_TITLE = 145;
inline constexpr unsigned IDS_SORT_BY_TRACK_NUMBER = 146;
inline constexpr unsigned IDS_SORT_BY_PLAYLIST_ORDER = 147;
inline constexpr unsigned IDS_SORT_BY_TITLE = 148;
inline constexpr unsigned IDS_PAGE_STATUS = 149;
inline constexpr unsigned IDS_SYNC_TOO_LARGE_TEXT = 150;
inline constexpr unsigned IDS_SYNC_TOO_LARGE_TITLE = 151;
inline constexpr unsigned IDS_SYNC_CANCELLED_TOO_LARGE = 152;
inline constexpr unsigned IDS_PAGE_MUSIC = 153;
inline constexpr unsigned IDS_PAGE_PHOTOS = 154;
inline constexpr unsigned IDS_PAGE_MOVIES = 155;
inline constexpr unsigned IDS_PAGE_BACKUP = 156;
inline constexpr unsigned IDS_PAGE_ADVANCED = 157;
inline constexpr unsigned IDS_RESTORE_HEADER_FMT = 159;
inline constexpr unsigned IDS_REMOVING_UNNEEDED_FILES = 160;
inline constexpr unsigned IDS_GATHERING_INFORMATION = 161;
inline constexpr unsigned IDS_RESTORE_DONE_TEXT = 162;
inline constexpr unsigned IDS_LAST_SYNC_NEVER = 163;
inline constexpr unsigned IDS_KEEP_ALL_BACKUPS = 164;
// The id does not carry the count in its name: 165 stands beside 10, 166 beside 25 and 167 beside
// 50, so the number of backups needs a mapping of its own.
inline constexpr unsigned IDS_KEEP_LAST_10 = 165;
inline constexpr unsigned IDS_KEEP_LAST_25 = 166;
inline constexpr unsigned IDS_KEEP_LAST_50 = 167;
inline constexpr unsigned IDS_REMOVE_MOVIE_TITLE = 168;
inline constexpr unsigned IDS_REMOVE_MOVIE_TEXT = 169;
inline constexpr unsigned IDS_REMOVE_BACKUP_TITLE = 170;
inline constexpr unsigned IDS_REMOVE_BACKUP_TEXT = 171;
inline constexpr unsigned IDS_CANCELLING_SYNC = 173;
inline constexpr unsigned IDS_SYNC_CANCELLED = 174;
inline constexpr unsigned IDS_WAIT_FOR_CANCEL = 175;
inline constexpr unsigned IDS_MUST_RESYNC = 176;
inline constexpr unsigned IDS_UPDATE_AVAILABLE_TITLE = 177;
inline constexpr unsigned IDS_UPDATE_AVAILABLE_TEXT = 178;
inline constexpr unsigned IDS_DOWNLOAD = 179;
inline constexpr unsigned IDS_CANCEL = 180;
inline constexpr unsigned IDS_UP_TO_DATE_TITLE = 185;
inline constexpr unsigned IDS_UP_TO_DATE_TEXT = 186;
inline constexpr unsigned IDS_VERSION_FMT = 187;
inline constexpr unsigned IDS_MUSIC_MODE_ITUNES = 188;
inline constexpr unsigned IDS_MUSIC_MODE_AUTOMATIC = 189;
inline constexpr unsigned IDS_MUSIC_MODE_M3U = 190;
inline constexpr unsigned IDS_COLUMN_STAMP = 191;
inline constexpr unsigned IDS_YES = 192;
inline constexpr unsigned IDS_NO = 193;
inline constexpr unsigned IDS_OK = 194;
inline constexpr unsigned IDS_LAST_BACKUP_TIME_FMT = 195;
inline constexpr unsigned IDS_BACKUP_DATE_FMT = 196;
inline constexpr unsigned IDS_UNSORTED = 197;
inline constexpr unsigned IDS_UNTITLED = 198;
inline constexpr unsigned IDS_SYNC_NOW = 200;
inline constexpr unsigned IDS_RESTART_REQUIRED = 204;
inline constexpr unsigned IDS_RESTART_WARNING_TITLE = 205;
inline constexpr unsigned IDS_FIRMWARE_1XX = 206;
inline constexpr unsigned IDS_FIRMWARE_2XX = 207;
inline constexpr unsigned IDS_PAGE_BOOKMARKS = 208;
inline constexpr unsigned IDS_COLUMN_COLLECTION = 209;
inline constexpr unsigned IDS_COLUMN_ITEMS = 210;
inline constexpr unsigned IDS_SYNCING_BOOKMARKS = 211;

// Texts of the windows and the terminal that have no number of their own in the original table.
inline constexpr unsigned IDS_CONVERSION_IN_PROGRESS = 250;
inline constexpr unsigned IDS_CONVERSION_FAILED = 251;
inline constexpr unsigned IDS_MOVIE_SIZE_TILE_FMT = 252;
inline constexpr unsigned IDS_MOVIE_LOCATION_FMT = 253;
inline constexpr unsigned IDS_NO_DESCRIPTION = 254;
inline constexpr unsigned IDS_RESTORE_CONNECT_PSP = 255;
inline constexpr unsigned IDS_RESTORE_WAIT_FOR_SYNC = 256;
inline constexpr unsigned IDS_DEFAULT_PHOTO_FOLDER = 257;
inline constexpr unsigned IDS_NO_STICK_FOUND = 258;

// How a run ended when not everything could be synced, and why a file was not.
inline constexpr unsigned IDS_SYNC_FINISHED_WITH_ERRORS = 360;
inline constexpr unsigned IDS_SOURCE_CHANGED_WHILE_COPIED = 361;
inline constexpr unsigned IDS_NOT_A_REGULAR_FILE = 362;
inline constexpr unsigned IDS_SYNC_ERRORS_TITLE = 363;
inline constexpr unsigned IDS_SYNC_ERRORS_TEXT = 364;
inline constexpr unsigned IDS_SYNC_ERRORS_MORE_FMT = 365;
// A limit on a single file, separate from free space: FAT32 stores a file's size in 32 bits, so a
// file of 4 GiB or more does not fit however empty the stick is.
inline constexpr unsigned IDS_TOO_LARGE_FOR_FAT = 366;

// What the pages say when an action the user asked for could not be done.
inline constexpr unsigned IDS_REMOVE_FAILED_TITLE = 380;
inline constexpr unsigned IDS_REMOVE_MOVIE_FAILED_TEXT = 381;
// Shares the title 380 with the movie text above, unlike the confirmations, which have a title
// each (168 and 170).
inline constexpr unsigned IDS_REMOVE_BACKUP_FAILED_TEXT = 382;
inline constexpr unsigned IDS_RESTORE_FAILED_TITLE = 383;
inline constexpr unsigned IDS_RESTORE_FAILED_TEXT = 384;
inline constexpr unsigned IDS_DOWNLOAD_FAILED_TITLE = 385;
inline constexpr unsigned IDS_DOWNLOAD_NOT_WEB_FMT = 386;
inline constexpr unsigned IDS_DOWNLOAD_NOT_OPENED_FMT = 387;

// The tray application: tooltips, the update check in the background, the second start.
inline constexpr unsigned IDS_TIP_ADD = 400;
inline constexpr unsigned IDS_TIP_REMOVE = 401;
inline constexpr unsigned IDS_TIP_DROPBOX = 402;
inline constexpr unsigned IDS_TIP_PLAY = 403;
inline constexpr unsigned IDS_UPDATE_UNREACHABLE_TEXT = 404;
inline constexpr unsigned IDS_UPDATE_CHECK_TITLE = 405;
inline constexpr unsigned IDS_ALREADY_RUNNING = 406;
inline constexpr unsigned IDS_TRAY_TIP_FMT = 407;

// The movie queue.
inline constexpr unsigned IDS_CONVERSION_PERCENT_FMT = 420;

// Removable volumes: what a stick is, mounting and ejecting the PSP.
inline constexpr unsigned IDS_STICK_KIND_PSP = 440;
// These ids run opposite to eVolumeKind, where kFolder is 0, kRemovable 1 and kPsp 2. Adding the
// kind to 440 would call a plain folder a PSP, so choose the id by case.
inline constexpr unsigned IDS_STICK_KIND_OTHER_DRIVE = 441;
inline constexpr unsigned IDS_STICK_KIND_FOLDER = 442;
inline constexpr unsigned IDS_STICK_NOT_PSP_FMT = 443;
inline constexpr unsigned IDS_EJECT_PSP = 444;
inline constexpr unsigned IDS_EJECT_AFTER_SYNC = 445;
inline constexpr unsigned IDS_MOUNT_PSP = 446;
inline constexpr unsigned IDS_ACCEPT_OTHER_DRIVES = 447;
// Adding an eVolumeResult to 448 is not a valid shortcut. It fits kBusy (2, giving 450) through
// kFailed (5, giving 453), but kNotAVolume (1) would give 449 instead of 454.
inline constexpr unsigned IDS_EJECTED_FMT = 448;
// EjectVolume reports kDone once the unmount worked, even if the drive then could not be stopped
// or ejected. Only poweredOff tells this case from 448, and the outcome's message may be empty.
inline constexpr unsigned IDS_EJECT_NOT_POWERED_OFF_FMT = 449;
inline constexpr unsigned IDS_EJECT_BUSY_FMT = 450;
// kNotPermitted also covers G_IO_ERROR_NOT_SUPPORTED, not just a refusal by the user or the
// system.
inline constexpr unsigned IDS_EJECT_NOT_PERMITTED_FMT = 451;
// For an eject, kTimedOut means the first step ran out of time. If powering off times out after a
// successful unmount, the result stays kDone with poweredOff false.
inline constexpr unsigned IDS_EJECT_TIMED_OUT_FMT = 452;
inline constexpr unsigned IDS_EJECT_FAILED_FMT = 453;
// EjectVolume returns kNotAVolume before it tries to unmount anything, and with an empty message.
inline constexpr unsigned IDS_EJECT_NOT_A_VOLUME_FMT = 454;
inline constexpr unsigned IDS_EJECT_WHILE_SYNCING = 455;
inline constexpr unsigned IDS_MOUNTED_PSP_FMT = 456;
// The one failure id for mounting, where ejecting has five. MountVolume's result still tells the
// causes apart, but its message is empty for kNotAVolume.
inline constexpr unsigned IDS_MOUNT_FAILED_FMT = 457;
// The connected line for a PSP: the kind of stick (IDS_STICK_KIND_PSP), then its free space.
inline constexpr unsigned IDS_STICK_SPACE_FMT = 458;

// What a FAT or exFAT stick cannot hold.
inline constexpr unsigned IDS_FOLDER_FULL_FMT = 490;
// The highest value in the list: an array indexed directly by id needs at least 492 elements.
inline constexpr unsigned IDS_STICK_IS_EXFAT = 491;

// Music sources beside the iTunes library: each kind of source's name, and why a source or one
// of its playlists was not read. The Music page's Source column is IDS_COLUMN_SOURCE, below.
inline constexpr unsigned IDS_SOURCE_ITUNES = 501;
inline constexpr unsigned IDS_SOURCE_PLAYLIST_FILES = 502;
inline constexpr unsigned IDS_SOURCE_RHYTHMBOX = 503;
inline constexpr unsigned IDS_SOURCE_STRAWBERRY = 504;
inline constexpr unsigned IDS_SOURCE_CLEMENTINE = 505;
inline constexpr unsigned IDS_SOURCE_MUSIC_FOLDER = 506;
inline constexpr unsigned IDS_PLAYLIST_UNREADABLE = 507;
inline constexpr unsigned IDS_PLAYLIST_NOT_TEXT = 508;
inline constexpr unsigned IDS_PLAYLIST_NOT_PLS = 509;
inline constexpr unsigned IDS_PLAYLIST_NOT_XSPF = 510;
inline constexpr unsigned IDS_SOURCE_NOT_FOUND = 511;
// A playlist that cannot be synced, on the Music page: its source, then why.
inline constexpr unsigned IDS_SOURCE_REASON_FMT = 513;
// Why a music player's library was not read, and why one of its playlists cannot be synced.
inline constexpr unsigned IDS_AUTOMATIC_PLAYLIST_NOT_SYNCABLE = 520;
inline constexpr unsigned IDS_SOURCE_DAMAGED = 521;
inline constexpr unsigned IDS_SOURCE_LOCKED = 522;
inline constexpr unsigned IDS_SOURCE_UNREADABLE_FMT = 523;
inline constexpr unsigned IDS_SOURCE_TOO_LARGE = 524;
inline constexpr unsigned IDS_SOURCE_TOO_SLOW = 525;
inline constexpr unsigned IDS_SOURCE_UNKNOWN_FORMAT = 526;
// Firmware 3.xx and later; the preview of a sync: what the first sync deletes, what each part of
// a sync too large takes.
inline constexpr unsigned IDS_FIRMWARE_3XX = 550;
inline constexpr unsigned IDS_RESOLUTION_480X272 = 551;
inline constexpr unsigned IDS_FIRST_SYNC_DELETES_FMT = 552;
inline constexpr unsigned IDS_FIRST_SYNC_DELETES_ONE_FMT = 553;
inline constexpr unsigned IDS_FIRST_SYNC_DELETES_NOTHING = 554;
// Joins the last item of a list to the ones before it: "A, B" and "C".
inline constexpr unsigned IDS_LIST_AND_FMT = 555;
inline constexpr unsigned IDS_FIRST_SYNC_FILES_TITLE = 557;
inline constexpr unsigned IDS_SYNC_TOO_LARGE_PARTS = 558;
// One part of a sync and what it takes: "Music: 1.2 GB".
inline constexpr unsigned IDS_MODULE_SIZE_FMT = 559;
inline constexpr unsigned IDS_COLUMN_FILE = 560;
inline constexpr unsigned IDS_COLUMN_SIZE = 561;
// Bookmark sources beside Favorites: the Bookmarks page's column, the sources and the browsers'
// roots whose loose bookmarks form a collection of their own.
inline constexpr unsigned IDS_COLUMN_SOURCE = 580;
inline constexpr unsigned IDS_SOURCE_FAVORITES = 581;
inline constexpr unsigned IDS_SOURCE_FIREFOX = 582;
inline constexpr unsigned IDS_SOURCE_CHROMIUM = 583;
inline constexpr unsigned IDS_SOURCE_CHROME = 584;
inline constexpr unsigned IDS_ROOT_MENU = 585;
inline constexpr unsigned IDS_ROOT_TOOLBAR = 586;
inline constexpr unsigned IDS_ROOT_OTHER = 587;
inline constexpr unsigned IDS_ROOT_MOBILE = 588;
inline constexpr unsigned IDS_UNTITLED_FOLDER = 589;
// Photos fitted to the PSP's screen.
inline constexpr unsigned IDS_FITTING_PHOTOS = 570;
inline constexpr unsigned IDS_FITTING_PHOTOS_FMT = 571;  // done, of all
inline constexpr unsigned IDS_FIT_PHOTOS = 572;          // the Photos page's switch
// Converting the songs the PSP cannot play.
inline constexpr unsigned IDS_CONVERT_AAC_128 = 530;
inline constexpr unsigned IDS_CONVERT_AAC_192 = 531;
inline constexpr unsigned IDS_CONVERT_AAC_256 = 532;
inline constexpr unsigned IDS_CONVERT_MP3_128 = 533;
inline constexpr unsigned IDS_CONVERT_MP3_192 = 534;
inline constexpr unsigned IDS_CONVERT_MP3_320 = 535;
inline constexpr unsigned IDS_CONVERT_LEAVE_OUT = 536;
inline constexpr unsigned IDS_CONVERTING_SONGS_FMT = 537;
inline constexpr unsigned IDS_CONVERT_FAILED_FMT = 538;
inline constexpr unsigned IDS_FFMPEG_MISSING = 539;
inline constexpr unsigned IDS_MUSIC_CACHE_UNUSABLE_FMT = 540;
