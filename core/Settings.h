// The table of the program's settings: each key once, with its section, its type and its
// default. Code reads and writes a setting through its entry here, and each read passes the
// entry's default to the store, so no two readers of a key can disagree about what an unset
// key means. corvane-cli's config command and the tests walk the table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/Config.h"

namespace core {

enum class eSettingType { kText, kInt, kBool };

// One row of the table. A numbered list (Playlist_0, Playlist_1, ...: one key per entry from 0
// without gaps, read up to the first missing or empty entry) has a single row whose key is the
// prefix that the entry's number follows.
class cSetting {
public:
    constexpr cSetting(const char16_t* key, eConfigSection section, eSettingType type, bool numbered,
                       int32_t defaultNumber, const char16_t* defaultText, std::u16string (*defaultOf)())
        : key(key),
          section(section),
          type(type),
          numbered(numbered),
          defaultNumber(defaultNumber),
          defaultText(defaultText),
          defaultOf(defaultOf) {}

    // The default as the file would hold it: "True" or "False", the decimal number, or the text.
    std::u16string DefaultAsText() const;
    // The default for people to read: a text in quotes, or what a default worked out at run
    // time is; it touches nothing outside the program, so it is safe before main.
    std::u16string DescribeDefault() const;
    // The key of entry index of a numbered list ("Playlist_3"); the key itself otherwise.
    std::u16string KeyAt(int index) const;
    // Whether name is this setting's key, or, for a numbered list, starts with its prefix.
    bool Names(std::u16string_view name) const;

    const char16_t* key;
    eConfigSection section;
    eSettingType type;
    bool numbered;
    int32_t defaultNumber;  // an integer's default; a boolean's as 0 or 1
    // A text's default; with defaultOf, what that default is, in words.
    const char16_t* defaultText;
    // For a text whose default is known only at run time (the user's documents folder).
    std::u16string (*defaultOf)();
};

// The store's type for each value type: bool, int32_t or std::u16string.
template <class T>
constexpr eSettingType kSettingTypeOf = eSettingType::kText;
template <>
inline constexpr eSettingType kSettingTypeOf<bool> = eSettingType::kBool;
template <>
inline constexpr eSettingType kSettingTypeOf<int32_t> = eSettingType::kInt;

// A single key of type T. Get reads through the store's cache with the table's default; Set
// writes through at once (a text that cannot be written stays in the cache, as the store does).
template <class T>
class iSetting : public cSetting {
public:
    constexpr iSetting(const char16_t* key, eConfigSection section,
                       int32_t defaultNumber) requires(!std::is_same_v<T, std::u16string>)
        : cSetting(key, section, kSettingTypeOf<T>, false, defaultNumber, nullptr, nullptr) {}
    constexpr iSetting(const char16_t* key, eConfigSection section,
                       const char16_t* defaultText) requires std::is_same_v<T, std::u16string>
        : cSetting(key, section, eSettingType::kText, false, 0, defaultText, nullptr) {}
    constexpr iSetting(const char16_t* key, eConfigSection section, std::u16string (*defaultOf)(),
                       const char16_t* described) requires std::is_same_v<T, std::u16string>
        : cSetting(key, section, eSettingType::kText, false, 0, described, defaultOf) {}

    T Default() const;
    T Get() const;
    void Set(const T& value) const;
};

// A numbered list of type T; an entry that is not set reads as false or the empty text.
template <class T>
class iSettingList : public cSetting {
public:
    constexpr iSettingList(const char16_t* prefix, eConfigSection section)
        : cSetting(prefix, section, kSettingTypeOf<T>, true, 0, u"", nullptr) {}

    T Get(int index) const;
    void Set(int index, const T& value) const;
};

namespace settings {

// Section Corvane: the installation's own settings, always in the application-data file.
inline constexpr iSetting<std::u16string> kExeLocation{u"ExeLocation", kSectionCorvane, u""};
inline constexpr iSetting<int32_t> kWindowX{u"WindowX", kSectionCorvane, -1};  // -1: never placed
inline constexpr iSetting<int32_t> kWindowY{u"WindowY", kSectionCorvane, -1};
inline constexpr iSetting<bool> kFirstSync{u"FirstSync", kSectionCorvane, true};
inline constexpr iSetting<bool> kUseProfiles{u"UseProfiles", kSectionCorvane, false};
inline constexpr iSetting<bool> kSyncOnMount{u"SyncOnMount", kSectionCorvane, false};
inline constexpr iSetting<bool> kOpenOnMount{u"OpenOnMount", kSectionCorvane, true};
inline constexpr iSetting<bool> kCheckForUpdates{u"CheckForUpdates", kSectionCorvane, true};
// The day of the last answered update check, in days since 1970 (UTC).
inline constexpr iSetting<int32_t> kLastUpdateCheck{u"LastUpdateCheck", kSectionCorvane, 0};
inline constexpr iSetting<bool> kFormatWarning{u"FormatWarning", kSectionCorvane, true};
inline constexpr iSetting<bool> kDebugMode{u"DebugMode", kSectionCorvane, false};
inline constexpr iSetting<bool> kStartOnLogin{u"StartOnLogin", kSectionCorvane, true};
inline constexpr iSetting<std::u16string> kLang{u"Lang", kSectionCorvane, u"English"};
// 0: firmware 1.xx, 1: firmware 2.xx, 2: firmware 3.xx and later (the default since it was
// added; earlier installs keep 1, see kEarlierDefaults).
inline constexpr iSetting<int32_t> kFirmwareVersion{u"FirmwareVersion", kSectionCorvane, 2};
inline constexpr int32_t kFirmware1xx = 0;
inline constexpr int32_t kFirmware2xx = 1;
inline constexpr int32_t kFirmware3xx = 2;
// 3.xx and later: every value other than the two older ones counts as the default.
inline constexpr bool IsFirmware3xxOrLater(int32_t version) {
    return version != kFirmware1xx && version != kFirmware2xx;
}
// The update server; an empty host or a value that is no port number means the built-in one.
inline constexpr iSetting<std::u16string> kUpdateHost{u"UpdateHost", kSectionCorvane, u""};
inline constexpr iSetting<int32_t> kUpdatePort{u"UpdatePort", kSectionCorvane, 80};
// Folders treated as drives (unusual mounts, tests).
inline constexpr iSettingList<std::u16string> kExtraStick{u"ExtraStick_", kSectionCorvane};
// USB drives holding MEMSTICK.IND that are not a PSP are used only when this is on.
inline constexpr iSetting<bool> kAcceptOtherSticks{u"AcceptOtherSticks", kSectionCorvane, false};
// A PSP whose volume is present but not mounted is mounted when it is seen.
inline constexpr iSetting<bool> kMountPsp{u"MountPsp", kSectionCorvane, true};
inline constexpr iSetting<bool> kEjectAfterSync{u"EjectAfterSync", kSectionCorvane, false};
// JPEG and PNG photos larger than the PSP shows well are copied shrunk (a cache keeps them). In
// this section, not the stick's profile: a profile written before the switch existed lacks it as
// well, and must not turn it on for an earlier version's user (kEarlierDefaults).
inline constexpr iSetting<bool> kFitPhotos{u"FitPhotos", kSectionCorvane, true};
// 1 once the settings have been brought up to this version's defaults (KeepEarlierDefaults).
inline constexpr iSetting<int32_t> kSettingsVersion{u"SettingsVersion", kSectionCorvane, 0};
// Megabytes the cache of converted songs may hold before the least recently used go.
inline constexpr iSetting<int32_t> kMusicCacheLimit{u"MusicCacheLimit", kSectionCorvane, 4096};
// More music: folders searched for playlist files (.m3u, .m3u8, .pls, .xspf) beside the music
// folder, and folders each offered as one playlist of every song below it.
inline constexpr iSettingList<std::u16string> kPlaylistFolder{u"PlaylistFolder_", kSectionCorvane};
inline constexpr iSettingList<std::u16string> kMusicFolder{u"MusicFolder_", kSectionCorvane};

// Section Profile: what to sync and how; on the stick while per-stick profiles are on.
std::u16string DocumentsDefault();
inline constexpr iSetting<std::u16string> kCorvDocs{u"CorvDocs", kSectionProfile, &DocumentsDefault,
                                                    u"the user's documents folder"};
inline constexpr iSetting<bool> kSyncMusic{u"SyncMusic", kSectionProfile, true};
inline constexpr iSetting<bool> kSyncPhotos{u"SyncPhotos", kSectionProfile, true};
inline constexpr iSetting<bool> kSyncMovies{u"SyncMovies", kSectionProfile, true};
inline constexpr iSetting<bool> kSyncBackup{u"SyncBackup", kSectionProfile, true};
inline constexpr iSetting<bool> kSyncBookmarks{u"SyncBookmarks", kSectionProfile, true};
inline constexpr iSetting<bool> kSyncDropboxes{u"SyncDropboxes", kSectionProfile, true};
inline constexpr iSetting<bool> kPlaySyncSound{u"PlaySyncSound", kSectionProfile, true};
// Seconds since 1970 (UTC) of the last successful sync; 0: never.
inline constexpr iSetting<int32_t> kLastSync{u"LastSync", kSectionProfile, 0};
inline constexpr iSetting<int32_t> kMusicMode{u"MusicMode", kSectionProfile, 0};
inline constexpr iSetting<int32_t> kOrganizeMusic{u"OrganizeMusic", kSectionProfile, 1};
inline constexpr iSetting<int32_t> kSortMusic{u"SortMusic", kSectionProfile, 1};
// Songs the PSP cannot play: 0-2 AAC at 128, 192, 256 kbit/s, 3-5 MP3 at 128, 192, 320, 6 left out.
inline constexpr iSetting<int32_t> kConvertMusic{u"ConvertMusic", kSectionProfile, 1};
inline constexpr iSetting<int32_t> kVideoResolution{u"VideoResolution", kSectionProfile, 0};
inline constexpr iSetting<int32_t> kVideoQuality{u"VideoQuality", kSectionProfile, 2};
inline constexpr iSetting<int32_t> kAudioQuality{u"AudioQuality", kSectionProfile, 2};
inline constexpr iSetting<int32_t> kBackupsToKeep{u"BackupsToKeep", kSectionProfile, 1};

// The lists of the media sections, each rewritten whole by clearing its section first.
inline constexpr iSettingList<std::u16string> kPlaylist{u"Playlist_", kSectionMusic};
inline constexpr iSettingList<std::u16string> kPhotoName{u"PhotoName_", kSectionPhotos};
inline constexpr iSettingList<bool> kPhotoCheck{u"PhotoCheck_", kSectionPhotos};
inline constexpr iSettingList<std::u16string> kPhotoPath{u"PhotoPath_", kSectionPhotos};
inline constexpr iSettingList<std::u16string> kMovie{u"Movie_", kSectionMovies};
inline constexpr iSettingList<std::u16string> kBookmark{u"Bookmark_", kSectionBookmarks};

// Every setting above, in this order. A new setting is added here too, or the config command
// and the table's test do not know it.
// One row a line, whatever their number, so that a row added is one line.
// clang-format off
inline constexpr const cSetting* kAll[] = {
    &kExeLocation,
    &kWindowX,
    &kWindowY,
    &kFirstSync,
    &kUseProfiles,
    &kSyncOnMount,
    &kOpenOnMount,
    &kCheckForUpdates,
    &kLastUpdateCheck,
    &kFormatWarning,
    &kDebugMode,
    &kStartOnLogin,
    &kLang,
    &kFirmwareVersion,
    &kUpdateHost,
    &kUpdatePort,
    &kExtraStick,
    &kAcceptOtherSticks,
    &kMountPsp,
    &kEjectAfterSync,
    &kFitPhotos,
    &kSettingsVersion,
    &kMusicCacheLimit,
    &kPlaylistFolder,
    &kMusicFolder,
    &kCorvDocs,
    &kSyncMusic,
    &kSyncPhotos,
    &kSyncMovies,
    &kSyncBackup,
    &kSyncBookmarks,
    &kSyncDropboxes,
    &kPlaySyncSound,
    &kLastSync,
    &kMusicMode,
    &kOrganizeMusic,
    &kSortMusic,
    &kConvertMusic,
    &kVideoResolution,
    &kVideoQuality,
    &kAudioQuality,
    &kBackupsToKeep,
    &kPlaylist,
    &kPhotoName,
    &kPhotoCheck,
    &kPhotoPath,
    &kMovie,
    &kBookmark,
};
// clang-format on

// The row that names key (exactly, as the store's cache compares keys), or null.
const cSetting* Find(std::u16string_view key);

// A setting whose default changed: new installs get the new one, and settings written by an
// earlier version, which never stored the key because they used the default of their day, keep
// the value they had.
struct cEarlierDefault {
    const cSetting* setting;
    int32_t value;
};
inline constexpr cEarlierDefault kEarlierDefaults[] = {
    {&kFirmwareVersion, 1},
    {&kFitPhotos, 0},
};
// Run by each program at start, once the store exists. A settings file without SettingsVersion
// was written by an earlier version: each key of kEarlierDefaults it lacks is stored with its
// earlier value, then SettingsVersion. With no settings file yet (a new install) only
// SettingsVersion is stored, so that the new defaults hold from now on.
void KeepEarlierDefaults();

}  // namespace settings

extern template class iSetting<bool>;
extern template class iSetting<int32_t>;
extern template class iSetting<std::u16string>;
extern template class iSettingList<bool>;
extern template class iSettingList<std::u16string>;

}  // namespace core
