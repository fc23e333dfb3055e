// The one store of the program's settings: INI files read through a cache and written
// through at once. Sections other than "Corvane" go to the stick's own profile file while
// profiles are on and a stick is connected. Nothing is created by a read; a stick that is not
// managed yet (no .corvane folder) has no profile: it reads as defaults and takes no writes.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "core/LinkList.h"
#include "core/Singleton.h"

namespace core {

enum eConfigSection {
    kSectionCorvane = 0,
    kSectionProfile,
    kSectionMusic,
    kSectionPhotos,
    kSectionMovies,
    kSectionBookmarks
};
inline constexpr int kConfigSectionCount = 6;
const char16_t* ConfigSectionName(eConfigSection section);
// The section of that name (letter case ignored); false when there is none.
bool ConfigSectionFromName(std::u16string_view name, eConfigSection& section);

// Tells the store whether a stick is connected and where its root is. The sync manager
// provides it; the store calls it under its own lock, so it must not call back into the store.
class iStickLocator {
public:
    virtual ~iStickLocator() = default;
    virtual bool IsStickConnected() const = 0;
    // The stick's root folder, or empty when none is recorded.
    virtual std::u16string StickRoot() const = 0;
};

class iConfigData : public iLinkable {
public:
    iConfigData(std::u16string key, eConfigSection section) : key(std::move(key)), section(section) {}
    virtual int GetType() const = 0;
    std::u16string key;
    eConfigSection section;
};

class cConfigString : public iConfigData {
public:
    using iConfigData::iConfigData;
    int GetType() const override { return 0; }
    std::u16string value;
};

class cConfigInt : public iConfigData {
public:
    using iConfigData::iConfigData;
    int GetType() const override { return 1; }
    int32_t value = 0;
};

class cConfigBool : public iConfigData {
public:
    using iConfigData::iConfigData;
    int GetType() const override { return 2; }
    bool value = false;
};

class cConfig {
public:
    cConfig();
    virtual ~cConfig();
    cConfig(const cConfig&) = delete;
    cConfig& operator=(const cConfig&) = delete;

    // The program's store, made first by main and ended last (media/ProcessObjects.h).
    static cConfig* Instance() { return iSingleton<cConfig>::Instance(); }
    static cConfig* Existing() { return iSingleton<cConfig>::Existing(); }

    bool GetBool(const char16_t* key, eConfigSection section, bool defaultValue);
    int32_t GetInt(const char16_t* key, eConfigSection section, int32_t defaultValue);
    // The text belongs to the cache: valid until the next SetString of the same key and
    // section, ClearSection of its section, or Reload. Another thread may do any of these, so
    // code that shares the store across threads uses GetStringCopy.
    const char16_t* GetString(const char16_t* key, eConfigSection section, const char16_t* defaultValue);
    std::u16string GetStringCopy(const char16_t* key, eConfigSection section, const char16_t* defaultValue);

    bool SetBool(const char16_t* key, eConfigSection section, bool value);
    int32_t SetInt(const char16_t* key, eConfigSection section, int32_t value);
    const char16_t* SetString(const char16_t* key, eConfigSection section, const char16_t* value);
    // SetString that tells whether the file now holds the value. It does not when the file
    // cannot be written, is too large to be a settings file, or is the profile of a stick that
    // is not managed yet (the cache keeps the value either way).
    bool StoreString(const char16_t* key, eConfigSection section, const char16_t* value);

    void ClearSection(eConfigSection section);
    void Reload();

    const char16_t* DocsFolder();
    std::u16string DocsFolderCopy();
    bool IsDebugMode();
    bool IsUsingProfiles();

    // The file that holds section right now (UTF-8 native path).
    std::string IniPath(eConfigSection section);

    void SetStickLocator(const iStickLocator* locator);
    // While held, a change of a setting is kept in memory only and no settings file is made,
    // written or cleared, and the log takes no lines (a dry run). Reload forgets what was kept.
    void HoldWrites(bool hold);
    bool WritesHeld() const { return m_writesHeld; }

private:
    iConfigData* Find(const char16_t* key, eConfigSection section, int type);
    std::string IniPathLocked(eConfigSection section);
    // IniPathLocked, with the program's settings folder made when it is missing.
    std::string WritePathLocked(eConfigSection section);
    bool WriteLocked(const char16_t* key, eConfigSection section, std::u16string_view text);

    std::recursive_mutex m_lock;
    std::string m_appDataPath;
    std::string m_profilePath;
    cLinkList m_cache{true};
    cConfigString* m_docsEntry = nullptr;
    cConfigBool* m_debugEntry = nullptr;
    cConfigBool* m_profilesEntry = nullptr;
    const iStickLocator* m_stick = nullptr;
    std::atomic<bool> m_writesHeld{false};
};

// The largest text a read yields, in characters.
inline constexpr size_t kConfigTextMax = 1023;

}  // namespace core
