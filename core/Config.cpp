/*
 * Keeps settings in a cache of typed entries in front of an ini file. A getter looks in the cache
 * first and, on a miss, reads the file and keeps the result; a setter changes the cache and then
 * writes through. The file is chosen for each access: the computer's own, or the profile on the
 * stick when profiles are on and a stick is connected. Cached values do not follow a change of
 * file, so Reload has to be called when a profile comes into reach. One lock guards cache and
 * paths, and since public methods call each other while holding it, it must allow the same thread
 * to take it again.
 */
#include "core/Config.h"

#include "core/FileSystem.h"
#include "core/Settings.h"
#include "platform/Ini.h"
#include "platform/KnownFolders.h"
#include "platform/Text.h"

namespace core {
namespace {

// Indexed by the value of eConfigSection, so the order must stay that of the enum.
constexpr const char16_t* kSectionNames[kConfigSectionCount] = {u"Corvane", u"Profile", u"Music",
                                                                u"Photos",  u"Movies",  u"Bookmarks"};

// Cuts to kConfigTextMax UTF-16 units; GetString passes what it reads from the file through here.
std::u16string Bounded(std::u16string text) {
    if (text.size() > kConfigTextMax) text.resize(kConfigTextMax);
    return text;
}

}  // namespace

// A value outside the enum yields the name of the first section instead of reading past the table.
const char16_t* ConfigSectionName(eConfigSection section) {
    int i = static_cast<int>(section);
    return i >= 0 && i < kConfigSectionCount ? kSectionNames[i] : u"Corvane";
}

// When no name matches, section is left as the caller had it.
bool ConfigSectionFromName(std::u16string_view name, eConfigSection& section) {
    for (int i = 0; i < kConfigSectionCount; ++i) {
        if (platform::IniNamesEqual(name, kSectionNames[i])) {
            section = static_cast<eConfigSection>(i);
            return true;
        }
    }
    return false;
}

cConfig::cConfig() {
    Reload();
}

cConfig::~cConfig() = default;

// Kept as a bare pointer and not deleted here, so the locator must live as long as it is set. With
// null, settings come from the computer's file.
void cConfig::SetStickLocator(const iStickLocator* locator) {
    std::lock_guard guard(m_lock);
    m_stick = locator;
}

std::string cConfig::IniPath(eConfigSection section) {
    std::lock_guard guard(m_lock);
    return IniPathLocked(section);
}

// Working a path out never creates anything: a read of a missing file gives the defaults, and
// the stick's profile folder is made only by the first-sync acceptance, so that a stick the
// user has not agreed to hand over is never marked as managed by a look at the settings.
std::string cConfig::IniPathLocked(eConfigSection section) {
    if (m_appDataPath.empty())
        m_appDataPath = NativePath(JoinPath({platform::AppDataFolder(), u"Halvorn", u"Corvane.ini"}));
    // This section stays on the computer even while a profile is in use.
    if (section == kSectionCorvane) return m_appDataPath;
    // m_profilesEntry is null while Reload reads the profile switch, so the switch itself is taken
    // from the computer's file.
    if (m_profilesEntry && m_profilesEntry->value && m_stick && m_stick->IsStickConnected()) {
        if (m_profilePath.empty()) {
            std::u16string root = m_stick->StickRoot();
            // Without a root the computer's file serves for now. Nothing is remembered, so the
            // next access asks the locator again.
            if (root.empty()) return m_appDataPath;
            m_profilePath = NativePath(JoinPath({root, u".corvane", u"Corvane.ini"}));
        }
        return m_profilePath;
    }
    // Forgotten once the profile is out of use, so that a stick mounted elsewhere later gets a
    // freshly made path.
    m_profilePath.clear();
    return m_appDataPath;
}

std::string cConfig::WritePathLocked(eConfigSection section) {
    std::string path = IniPathLocked(section);
    // The program's own folder is made on its first write; the stick's is never made here (a
    // write to the profile of a stick that is not managed yet fails, as on a stick gone away).
    if (path == m_appDataPath) CreateFolderChain(platform::FromNativeName(path).c_str());
    return path;
}

// The type is part of the match because callers cast the result without a check: 0 is
// cConfigString, 1 cConfigInt, 2 cConfigBool. The key is compared exactly, case included.
iConfigData* cConfig::Find(const char16_t* key, eConfigSection section, int type) {
    if (!key) return nullptr;
    std::u16string_view wanted(key);
    for (auto* data : Each<iConfigData>(m_cache))
        if (data->GetType() == type && data->section == section && data->key == wanted) return data;
    return nullptr;
}

// The value is kept even when it is only the default, so the first default asked for holds until
// the entry is dropped.
bool cConfig::GetBool(const char16_t* key, eConfigSection section, bool defaultValue) {
    std::lock_guard guard(m_lock);
    if (auto* found = static_cast<cConfigBool*>(Find(key, section, 2))) return found->value;
    if (!key) return defaultValue;
    std::u16string text = platform::IniGetString(IniPathLocked(section), ConfigSectionName(section), key,
                                                 defaultValue ? u"True" : u"False");
    auto* entry = new cConfigBool(key, section);
    // Only the exact text "True" is true; "true" or "1" reads as false.
    entry->value = text == u"True";
    m_cache.Add(entry);
    return entry->value;
}

int32_t cConfig::GetInt(const char16_t* key, eConfigSection section, int32_t defaultValue) {
    std::lock_guard guard(m_lock);
    if (auto* found = static_cast<cConfigInt*>(Find(key, section, 1))) return found->value;
    if (!key) return defaultValue;
    auto* entry = new cConfigInt(key, section);
    // With the key missing, a call with default 3 caches 3, and a later call with default 5 still
    // returns 3.
    entry->value = platform::IniGetInt(IniPathLocked(section), ConfigSectionName(section), key, defaultValue);
    m_cache.Add(entry);
    return entry->value;
}

// The pointer leads into the cached entry, so it holds only until that key is set again, its
// section is cleared or Reload runs. GetStringCopy is for callers who keep the text longer or
// share settings between threads.
const char16_t* cConfig::GetString(const char16_t* key, eConfigSection section,
                                   const char16_t* defaultValue) {
    std::lock_guard guard(m_lock);
    if (auto* found = static_cast<cConfigString*>(Find(key, section, 0))) return found->value.c_str();
    if (!key) return defaultValue;
    auto* entry = new cConfigString(key, section);
    entry->value = Bounded(platform::IniGetString(IniPathLocked(section), ConfigSectionName(section), key,
                                                  defaultValue ? defaultValue : u""));
    m_cache.Add(entry);
    return entry->value.c_str();
}

std::u16string cConfig::GetStringCopy(const char16_t* key, eConfigSection section,
                                      const char16_t* defaultValue) {
    // Held across both steps, so no other thread can change the entry between finding the text and
    // copying it.
    std::lock_guard guard(m_lock);
    const char16_t* text = GetString(key, section, defaultValue);
    return text ? std::u16string(text) : std::u16string();
}

// Returns the value it was given, whether or not the write succeeded.
bool cConfig::SetBool(const char16_t* key, eConfigSection section, bool value) {
    std::lock_guard guard(m_lock);
    if (!key) return value;
    auto* entry = static_cast<cConfigBool*>(Find(key, section, 2));
    if (!entry) {
        entry = new cConfigBool(key, section);
        m_cache.Add(entry);
    }
    // The cache is changed before the write, so after a failed write this run still sees the new
    // value.
    entry->value = value;
    WriteLocked(key, section, value ? u"True" : u"False");
    return value;
}

int32_t cConfig::SetInt(const char16_t* key, eConfigSection section, int32_t value) {
    std::lock_guard guard(m_lock);
    if (!key) return value;
    auto* entry = static_cast<cConfigInt*>(Find(key, section, 1));
    if (!entry) {
        entry = new cConfigInt(key, section);
        m_cache.Add(entry);
    }
    entry->value = value;
    WriteLocked(key, section, platform::FromUtf8(std::to_string(value)));
    return value;
}

const char16_t* cConfig::SetString(const char16_t* key, eConfigSection section, const char16_t* value) {
    std::lock_guard guard(m_lock);
    if (!key) return nullptr;
    StoreString(key, section, value);
    // Find cannot return null here: StoreString has just found or added the entry, and the lock is
    // still held.
    return static_cast<cConfigString*>(Find(key, section, 0))->value.c_str();
}

// The setter to use when the caller must know whether the write worked. A null value is stored as
// empty text.
bool cConfig::StoreString(const char16_t* key, eConfigSection section, const char16_t* value) {
    std::lock_guard guard(m_lock);
    if (!key) return false;
    auto* entry = static_cast<cConfigString*>(Find(key, section, 0));
    if (!entry) {
        entry = new cConfigString(key, section);
        m_cache.Add(entry);
    }
    entry->value = value ? value : u"";
    return WriteLocked(key, section, entry->value);
}

// While held, setters change only the cache and report success. Reload drops such values, which is
// why StartEngine sets the earlier defaults again after it.
void cConfig::HoldWrites(bool hold) {
    m_writesHeld = hold;
}

bool cConfig::WriteLocked(const char16_t* key, eConfigSection section, std::u16string_view text) {
    if (m_writesHeld) return true;
    return platform::IniWriteString(WritePathLocked(section), ConfigSectionName(section), key, text);
}

void cConfig::ClearSection(eConfigSection section) {
    std::lock_guard guard(m_lock);
    // Uses the plain path and not WritePathLocked, as removing a section gives no cause to make a
    // folder.
    if (!m_writesHeld) platform::IniDeleteSection(IniPathLocked(section), ConfigSectionName(section));
    if (m_cache.First()) {
        do {
            auto* data = m_cache.CurrentAs<iConfigData>();
            if (data && data->section == section) {
                // These three point at entries of m_cache, so each is dropped before its entry
                // leaves the list. Once the profile switch is cleared this way, IsUsingProfiles
                // answers false until the next Reload.
                if (data == m_docsEntry) m_docsEntry = nullptr;
                if (data == m_debugEntry) m_debugEntry = nullptr;
                if (data == m_profilesEntry) m_profilesEntry = nullptr;
                m_cache.RemoveCurrent();
            }
        } while (m_cache.Next());
    }
}

void cConfig::Reload() {
    std::lock_guard guard(m_lock);
    // Both paths are worked out again on next need (the app-data one follows HOME).
    m_appDataPath.clear();
    m_profilePath.clear();
    // Set to null before DeleteAll, so that none of them is left pointing at a deleted entry.
    m_docsEntry = nullptr;
    m_debugEntry = nullptr;
    m_profilesEntry = nullptr;
    m_cache.DeleteAll();
    const auto& profiles = settings::kUseProfiles;
    const auto& docs = settings::kCorvDocs;
    const auto& debug = settings::kDebugMode;
    // The profile switch comes first, because once m_profilesEntry is set the next reads may go to
    // the stick's file. Each getter is called for its effect of caching the entry, which Find then
    // hands back.
    GetBool(profiles.key, profiles.section, profiles.Default());
    m_profilesEntry = static_cast<cConfigBool*>(Find(profiles.key, profiles.section, 2));
    GetString(docs.key, docs.section, docs.Default().c_str());
    m_docsEntry = static_cast<cConfigString*>(Find(docs.key, docs.section, 0));
    GetBool(debug.key, debug.section, debug.Default());
    m_debugEntry = static_cast<cConfigBool*>(Find(debug.key, debug.section, 2));
    // The user's BackupsToKeep choice is left as it is: resetting it here would make the
    // option do nothing.
}

// Null once the entry has been cleared; otherwise the pointer is good only until the entry
// changes. DocsFolderCopy gives empty text in place of null.
const char16_t* cConfig::DocsFolder() {
    std::lock_guard guard(m_lock);
    return m_docsEntry ? m_docsEntry->value.c_str() : nullptr;
}

std::u16string cConfig::DocsFolderCopy() {
    std::lock_guard guard(m_lock);
    return m_docsEntry ? m_docsEntry->value : std::u16string();
}

bool cConfig::IsDebugMode() {
    std::lock_guard guard(m_lock);
    return m_debugEntry && m_debugEntry->value;
}

// Tells whether the switch is on, not whether a profile is in use; for that a stick must be
// connected as well.
bool cConfig::IsUsingProfiles() {
    std::lock_guard guard(m_lock);
    return m_profilesEntry && m_profilesEntry->value;
}

}  // namespace core
