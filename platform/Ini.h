// INI profile files with the behaviour of Windows' profile functions: sections and keys found
// without regard to letter case, blanks around keys and values trimmed, the first of
// duplicate keys wins, lines without "=" ignored, CR LF or LF line ends, a missing file or
// section made on the first write, a write that replaces the value in place and keeps every
// other line as it was, a section deleted whole. Files are UTF-8. Only regular files are read
// (a FIFO or a device reads as a missing file, without blocking); a file over 16 MiB is not a
// settings file: it reads as empty and every write to it fails.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The value of key in section, or nothing when the file, the section or the key is missing.
// A value wrapped in a pair of matching quotes loses them, as Windows does.
std::optional<std::u16string> IniRead(const std::string& path, std::u16string_view section,
                                      std::u16string_view key);

std::u16string IniGetString(const std::string& path, std::u16string_view section, std::u16string_view key,
                            std::u16string_view defaultValue);

// Windows' integer reading: the default for a missing or empty value, else the leading signed
// decimal number of the text (0 when it does not start with one).
int IniGetInt(const std::string& path, std::u16string_view section, std::u16string_view key,
              int defaultValue);

// Writes key = value (creating the file, the section or the key as needed). Line breaks in the
// value become blanks, so that no value can add lines of its own to the file; a value with
// blanks at either end, or in a pair of quotes, is written in quotes so that it reads back as
// it was given. The file is replaced whole through a temporary file, so a failed write leaves
// the old one. Writers of one file, in this program or another, take turns: each reads the file
// again under an exclusive lock, so no key another one wrote is lost. A symbolic link under the
// name is written through (its target is replaced, with the target's permissions); the link
// stays. False when the file could not be read or written, or is too large.
bool IniWriteString(const std::string& path, std::u16string_view section, std::u16string_view key,
                    std::u16string_view value);

// Several keys of one section at once, as IniWriteString writes one: the file is written once,
// and not at all when it holds every value already.
struct cIniValue {
    std::u16string_view key;
    std::u16string_view value;
};
bool IniWriteStrings(const std::string& path, std::u16string_view section, std::span<const cIniValue> values);

// Removes one key; true when the file is as wanted afterwards.
bool IniDeleteKey(const std::string& path, std::u16string_view section, std::u16string_view key);

// Removes the section (every section of that name) with all its lines.
bool IniDeleteSection(const std::string& path, std::u16string_view section);

// The names of the file's sections in file order (duplicates included); empty when the file is
// missing, unreadable or too large.
std::vector<std::u16string> IniSectionNames(const std::string& path);

// Letter-case-insensitive equality as the profile functions compare names.
bool IniNamesEqual(std::u16string_view a, std::u16string_view b);

}  // namespace platform
