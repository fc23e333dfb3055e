#include "core/Language.h"

#include <atomic>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <vector>

#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/TextBuffer.h"
#include "platform/Files.h"
#include "platform/ProgramFiles.h"
#include "platform/Text.h"

namespace core {
namespace {

// Searched in this order. Japanese has a pack slot in the file layout but no locale picks it.
constexpr LanguageEntry kLanguages[] = {
    {u"French", "fr", 0x0C},
    {u"German", "de", 0x07},
    {u"Italian", "it", 0x10},
    {u"Spanish", "es", 0x0A},
};

// Ids are decimal, at most 31 bits; anything else (signs, blanks inside, hex) is not an id.
bool ParseId(std::string_view text, uint32_t& out) {
    if (text.empty() || text.size() > 10) return false;
    uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 0x7FFFFFFF) return false;
    out = static_cast<uint32_t>(value);
    return true;
}

std::string_view Trim(std::string_view text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.substr(begin, end - begin);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// \n, \t and \\ stand for themselves; any other backslash is kept as written, so a
// translator's stray backslash shows rather than swallowing the next character.
std::u16string Unescape(std::string_view raw) {
    std::string bytes;
    bytes.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size()) {
            char next = raw[i + 1];
            if (next == 'n' || next == 't' || next == '\\') {
                bytes.push_back(next == 'n' ? '\n' : next == 't' ? '\t' : '\\');
                ++i;
                continue;
            }
        }
        bytes.push_back(raw[i]);
    }
    return platform::FromUtf8(bytes);
}

// Dialog control keys: the dialog id in the high half; the control id, or for id -1 controls
// the top bit with the ordinal, in the low half.
constexpr uint32_t kOrdinalFlag = 0x80000000u;
uint64_t DialogKey(uint32_t dialogId, uint32_t slot) {
    return (static_cast<uint64_t>(dialogId) << 32) | slot;
}

enum class Section { kNone, kStrings, kDialog, kMenu };

// The loaded pack, and every pack loaded before it: texts handed out stay valid until exit.
std::mutex g_loadLock;
std::atomic<const cLanguagePack*> g_current{nullptr};
std::u16string g_currentName;  // guarded by g_loadLock
std::vector<std::unique_ptr<cLanguagePack>>& KeptPacks() {
    static std::vector<std::unique_ptr<cLanguagePack>> packs;
    return packs;
}

bool ReadBounded(const std::string& path, std::string& out) {
    // A pack is read only when it is a regular file of bounded size; a FIFO never blocks.
    return platform::ReadWholeFile(path, out, kLanguagePackMaxBytes) == 0;
}

}  // namespace

const LanguageEntry* LanguageTable(size_t* count) {
    if (count) *count = std::size(kLanguages);
    return kLanguages;
}

const LanguageEntry* LanguageForLocaleName(std::string_view locale) {
    // "language[_territory][.codeset][@modifier]"; only the language part chooses.
    size_t end = locale.find_first_of("_.@");
    std::string_view language = locale.substr(0, end);
    if (language.empty()) return nullptr;
    for (const LanguageEntry& entry : kLanguages) {
        if (EqualsNoCase(language, entry.code)) return &entry;
    }
    return nullptr;
}

std::u16string LanguageForLocale() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (!value || !*value) continue;
        // The first one set decides, also when it names English, "C" or "POSIX".
        const LanguageEntry* entry = LanguageForLocaleName(value);
        return entry ? std::u16string(entry->name) : std::u16string();
    }
    return {};
}

bool cLanguagePack::Parse(std::string_view bytes) {
    m_strings.clear();
    m_dialogs.clear();
    m_menus.clear();
    if (bytes.size() > kLanguagePackMaxBytes) return false;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);

    Section section = Section::kNone;
    uint32_t sectionId = 0;
    while (!bytes.empty()) {
        size_t eol = bytes.find('\n');
        std::string_view line = bytes.substr(0, eol);
        bytes.remove_prefix(eol == std::string_view::npos ? bytes.size() : eol + 1);
        if (line.size() > kLanguagePackMaxLine) continue;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = Trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;

        if (line[0] == '[') {
            section = Section::kNone;
            if (line.back() != ']') continue;
            std::string_view inside = Trim(line.substr(1, line.size() - 2));
            size_t blank = inside.find_first_of(" \t");
            std::string_view name = inside.substr(0, blank);
            std::string_view number =
                blank == std::string_view::npos ? std::string_view() : Trim(inside.substr(blank));
            if (EqualsNoCase(name, "Strings") && number.empty()) {
                section = Section::kStrings;
            } else if (EqualsNoCase(name, "Dialog") && ParseId(number, sectionId)) {
                section = Section::kDialog;
            } else if (EqualsNoCase(name, "Menu") && ParseId(number, sectionId)) {
                section = Section::kMenu;
            }
            continue;
        }
        if (section == Section::kNone) continue;

        size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view key = Trim(line.substr(0, equals));
        std::u16string value = Unescape(Trim(line.substr(equals + 1)));
        // Texts are handed out as terminated strings, so a stray NUL byte ends them there.
        if (size_t nul = value.find(u'\0'); nul != std::u16string::npos) value.resize(nul);
        if (value.empty()) continue;  // an empty translation would hide the English text

        uint32_t id = 0;
        switch (section) {
            case Section::kStrings:
                if (ParseId(key, id) && id != 0) m_strings.emplace(id, std::move(value));
                break;
            case Section::kMenu:
                if (ParseId(key, id) && id != 0) m_menus.emplace(DialogKey(sectionId, id), std::move(value));
                break;
            case Section::kDialog:
                if (key.substr(0, 3) == "-1#") {
                    uint32_t ordinal = 0;
                    if (ParseId(key.substr(3), ordinal) && ordinal != 0)
                        m_dialogs.emplace(DialogKey(sectionId, kOrdinalFlag | ordinal), std::move(value));
                } else if (ParseId(key, id)) {
                    m_dialogs.emplace(DialogKey(sectionId, id), std::move(value));
                }
                break;
            case Section::kNone:
                break;
        }
    }
    return !m_strings.empty() || !m_dialogs.empty() || !m_menus.empty();
}

const char16_t* cLanguagePack::String(unsigned id) const {
    auto it = m_strings.find(id);
    return it != m_strings.end() ? it->second.c_str() : nullptr;
}

const char16_t* cLanguagePack::DialogText(unsigned dialogId, int controlId, int ordinal) const {
    uint32_t slot;
    if (controlId == -1) {
        if (ordinal <= 0) return nullptr;
        slot = kOrdinalFlag | static_cast<uint32_t>(ordinal);
    } else if (controlId >= 0) {
        slot = static_cast<uint32_t>(controlId);
    } else {
        return nullptr;
    }
    auto it = m_dialogs.find(DialogKey(dialogId, slot));
    return it != m_dialogs.end() ? it->second.c_str() : nullptr;
}

const char16_t* cLanguagePack::MenuText(unsigned menuId, unsigned itemId) const {
    auto it = m_menus.find(DialogKey(menuId, itemId));
    return it != m_menus.end() ? it->second.c_str() : nullptr;
}

bool LoadLanguagePack(const std::string& nativePath) {
    std::string bytes;
    if (!ReadBounded(nativePath, bytes)) return false;
    auto pack = std::make_unique<cLanguagePack>();
    if (!pack->Parse(bytes)) return false;
    // The file's name without ".lang" names the language, as SelectLanguage builds it.
    std::string stem = nativePath.substr(nativePath.rfind('/') + 1);
    if (stem.size() > 5 && stem.compare(stem.size() - 5, 5, ".lang") == 0) stem.resize(stem.size() - 5);
    std::lock_guard guard(g_loadLock);
    g_current.store(pack.get());
    g_currentName = platform::FromUtf8(stem);
    KeptPacks().push_back(std::move(pack));
    SetLanguageStrings(&LanguageString);
    return true;
}

void UnloadLanguagePack() {
    std::lock_guard guard(g_loadLock);
    g_current.store(nullptr);
    g_currentName.clear();
}

std::u16string LanguageName() {
    std::lock_guard guard(g_loadLock);
    return g_currentName;
}

const char16_t* LanguageString(unsigned id) {
    const cLanguagePack* pack = g_current.load();
    return pack ? pack->String(id) : nullptr;
}

const char16_t* LanguageDialogText(unsigned dialogId, int controlId, int ordinal) {
    const cLanguagePack* pack = g_current.load();
    return pack ? pack->DialogText(dialogId, controlId, ordinal) : nullptr;
}

const char16_t* LanguageMenuText(unsigned menuId, unsigned itemId) {
    const cLanguagePack* pack = g_current.load();
    return pack ? pack->MenuText(menuId, itemId) : nullptr;
}

bool SelectLanguage(const std::u16string& programFolder) {
    std::u16string name = LanguageForLocale();
    unsigned primaryId = 0;
    for (const LanguageEntry& entry : kLanguages) {
        if (name == entry.name) primaryId = entry.primaryId;
    }
    // The words are spelled so in every log the program has ever written.
    LogF(u"LaguageID: 0x%X", primaryId);
    if (name.empty()) return false;
    LogF(u"Laguage: %s", name);
    // Lang/ beside the program, else the installed packs.
    std::u16string path =
        JoinPath({platform::ProgramFilesFolderFor(programFolder, platform::ProgramFiles::kLanguages),
                  name + u".lang"});
    // Lang is the user's own choice: the locale's language is not stored, so that a run in
    // another locale leaves nothing behind for the next one.
    return LoadLanguagePack(NativePath(path));
}

bool SelectLanguage() {
    char buffer[4096];
    const char* folder = getcwd(buffer, sizeof buffer);
    return SelectLanguage(platform::FromUtf8(folder ? folder : "."));
}

}  // namespace core
