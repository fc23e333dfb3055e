// Language packs: translated string-table texts, dialog control texts and tray menu items,
// loaded from "Lang/<Name>.lang" beside the program for the user's locale. Without a pack
// (or for anything a pack leaves out) the program's own English resources are used.
//
// The pack is UTF-8 text:
//   [Strings]        ID=text             string-table entries
//   [Dialog NNN]     0=caption           the dialog's caption
//                    CONTROLID=text      a control by its id
//                    -1#N=text           the N-th control with id -1, in template order
//   [Menu NNN]       ITEMID=text         a menu item by its command id
// Lines starting with '#' or ';' are comments; blanks around '=' are trimmed; texts may use
// the escapes \n, \t and \\. The first of duplicate keys wins.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace core {

// The language table: name used in file names and the Lang setting, the locale language code
// that picks it, and its primary language id (logged at start-up).
struct cLanguageEntry {
    const char16_t* name;
    const char* code;
    unsigned primaryId;
};
const cLanguageEntry* LanguageTable(size_t* count);

// The table entry for a locale name such as "fr_FR.UTF-8" or "de"; null for English, "C",
// "POSIX" and any language the table does not hold.
const cLanguageEntry* LanguageForLocaleName(std::string_view locale);
// The user's language name from LC_ALL, LC_MESSAGES or LANG (the first that is set and not
// empty), or empty for English and unknown languages.
std::u16string LanguageForLocale();

// Limits that keep a damaged or hostile pack from costing more than a real one could.
inline constexpr size_t kLanguagePackMaxBytes = 4u << 20;
inline constexpr size_t kLanguagePackMaxLine = 64u << 10;

// One parsed pack. Read-only once parsed, so any number of threads may read it.
class cLanguagePack {
public:
    // Parses the bytes of a pack; false when they hold no usable entry (or are too large).
    // Lines that cannot be understood are skipped, never fatal.
    bool Parse(std::string_view bytes);

    const char16_t* String(unsigned id) const;
    const char16_t* DialogText(unsigned dialogId, int controlId, int ordinal) const;
    const char16_t* MenuText(unsigned menuId, unsigned itemId) const;

    size_t StringCount() const { return m_strings.size(); }
    size_t DialogTextCount() const { return m_dialogs.size(); }
    size_t MenuTextCount() const { return m_menus.size(); }

private:
    std::unordered_map<uint32_t, std::u16string> m_strings;
    std::unordered_map<uint64_t, std::u16string> m_dialogs;
    std::unordered_map<uint64_t, std::u16string> m_menus;
};

// Chooses the pack for the user's locale and loads Lang/<Name>.lang from the program folder;
// installs the string hook so that LoadString finds translated texts first. The Lang setting
// is left alone: it holds only a language the user chose. Returns true when a pack loaded. The form
// without a folder uses the current folder, which start-up makes the program's folder.
bool SelectLanguage(const std::u16string& programFolder);
bool SelectLanguage();

// Loads a pack file, replacing any loaded one; false on a missing, unreadable, oversized or
// empty file (the previous pack then stays).
bool LoadLanguagePack(const std::string& nativePath);
void UnloadLanguagePack();
// The interface's language: the name of the loaded pack's file without ".lang" ("French"),
// empty when the program speaks its own English.
std::u16string LanguageName();

// Lookups in the loaded pack; null when no pack is loaded or the pack lacks the text.
// Texts stay valid until the program ends, also across a reload: a replaced pack is kept
// alive, because the sync thread may be holding one of its texts.
const char16_t* LanguageString(unsigned id);
// controlId 0 is the caption; for controlId -1, ordinal is the 1-based position among the
// dialog's id -1 controls in template order (ignored for every other id).
const char16_t* LanguageDialogText(unsigned dialogId, int controlId, int ordinal);
const char16_t* LanguageMenuText(unsigned menuId, unsigned itemId);

}  // namespace core
