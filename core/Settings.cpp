/*
 * Turns the rows of the settings table into reads and writes on the cConfig store. Each typed Get
 * or Set picks the store call for its value type at compile time, and a single setting's Get hands
 * over the row's default with the request. List entries go the same way under a key built from
 * prefix and index. KeepEarlierDefaults works on the same rows at start-up, but also looks into
 * the settings file itself.
 */
#include "core/Settings.h"

#include <type_traits>

#include "platform/Files.h"
#include "platform/Ini.h"
#include "platform/KnownFolders.h"
#include "platform/Text.h"

namespace core {

std::u16string cSetting::DefaultAsText() const {
    switch (type) {
        case eSettingType::kBool:
            return defaultNumber ? u"True" : u"False";
        case eSettingType::kInt:
            return platform::FromUtf8(std::to_string(defaultNumber));
        case eSettingType::kText:
            break;
    }
    // defaultOf comes first because a row that has it uses defaultText only as a description,
    // which must not end up as a value.
    if (defaultOf) return defaultOf();
    return defaultText ? defaultText : u"";
}

std::u16string cSetting::DescribeDefault() const {
    if (type != eSettingType::kText) return DefaultAsText();
    if (defaultOf) return defaultText ? defaultText : u"";
    return u"\"" + DefaultAsText() + u"\"";
}

std::u16string cSetting::KeyAt(int index) const {
    std::u16string name = key;
    if (numbered) name += platform::FromUtf8(std::to_string(index));
    return name;
}

// For a numbered list only the prefix is compared, so "Playlist_3" matches the row "Playlist_",
// and so does the bare prefix or one followed by something other than a number.
bool cSetting::Names(std::u16string_view name) const {
    const std::u16string_view own(key);
    return numbered ? name.substr(0, own.size()) == own : name == own;
}

template <class T>
T iSetting<T>::Default() const {
    if constexpr (std::is_same_v<T, std::u16string>)
        return DefaultAsText();
    else
        return static_cast<T>(defaultNumber);
}

template <class T>
T iSetting<T>::Get() const {
    cConfig* config = cConfig::Instance();
    if constexpr (std::is_same_v<T, bool>)
        return config->GetBool(key, section, Default());
    else if constexpr (std::is_same_v<T, int32_t>)
        return config->GetInt(key, section, Default());
    else
        return config->GetStringCopy(key, section, Default().c_str());
}

template <class T>
void iSetting<T>::Set(const T& value) const {
    cConfig* config = cConfig::Instance();
    if constexpr (std::is_same_v<T, bool>)
        config->SetBool(key, section, value);
    else if constexpr (std::is_same_v<T, int32_t>)
        config->SetInt(key, section, value);
    else
        config->StoreString(key, section, value.c_str());
}

template <class T>
T iSettingList<T>::Get(int index) const {
    cConfig* config = cConfig::Instance();
    if constexpr (std::is_same_v<T, bool>)
        return config->GetBool(KeyAt(index).c_str(), section, false);
    else
        return config->GetStringCopy(KeyAt(index).c_str(), section, u"");
}

template <class T>
void iSettingList<T>::Set(int index, const T& value) const {
    cConfig* config = cConfig::Instance();
    if constexpr (std::is_same_v<T, bool>)
        config->SetBool(KeyAt(index).c_str(), section, value);
    else
        config->StoreString(KeyAt(index).c_str(), section, value.c_str());
}

// The member templates are defined only here and the header declares these instances extern, so a
// further value type needs a line in both places.
template class iSetting<bool>;
template class iSetting<int32_t>;
template class iSetting<std::u16string>;
template class iSettingList<bool>;
template class iSettingList<std::u16string>;

namespace settings {

std::u16string DocumentsDefault() {
    return platform::DocumentsFolder();
}

const cSetting* Find(std::u16string_view key) {
    for (const cSetting* setting : kAll)
        if (setting->Names(key)) return setting;
    return nullptr;
}

}  // namespace settings
namespace settings {

void KeepEarlierDefaults() {
    if (kSettingsVersion.Get() >= 1) return;
    cConfig* config = cConfig::Instance();
    platform::cFileStat stat;
    // Checked before anything is stored, since a write could create the file and make a new
    // install look like an earlier one.
    const bool earlierFile = platform::RealFiles().Stat(config->IniPath(kSectionCorvane), stat, true) == 0;
    if (earlierFile) {
        for (const cEarlierDefault& earlier : kEarlierDefaults) {
            const cSetting& row = *earlier.setting;
            // Asked of the file itself, past the store's cache, which cannot tell an absent key.
            if (platform::IniRead(config->IniPath(row.section), ConfigSectionName(row.section), row.key))
                continue;
            // For example, a file with neither key gets FirmwareVersion 1 and FitPhotos off; a key
            // already there keeps its value.
            if (row.type == eSettingType::kBool)
                config->SetBool(row.key, row.section, earlier.value != 0);
            else
                config->SetInt(row.key, row.section, earlier.value);
        }
    }
    // Stored last: if a run is cut short before this, the next one repeats the loop and passes
    // over the keys already written.
    kSettingsVersion.Set(1);
}

}  // namespace settings

}  // namespace core
