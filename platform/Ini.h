// INI profile files with the behaviour of Windows' profile functions: sections and keys found
// without regard to letter case, blanks around keys and values trimmed, the first of
// duplicate keys wins, lines without "=" ignored, CR LF or LF line ends, a missing file or
// section made on the first write, a write that replaces the value in place and keeps every
// other line as it was, a section deleted whole. Files are UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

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
// value become blanks, so that no value can add lines of its own to the file. The file is
// replaced whole through a temporary file, so a failed write leaves the old one.
bool IniWriteString(const std::string& path, std::u16string_view section, std::u16string_view key,
                    std::u16string_view value);

// Removes one key; true when the file is as wanted afterwards.
bool IniDeleteKey(const std::string& path, std::u16string_view section, std::u16string_view key);

// Removes the section (every section of that name) with all its lines.
bool IniDeleteSection(const std::string& path, std::u16string_view section);

// Letter-case-insensitive equality as the profile functions compare names.
bool IniNamesEqual(std::u16string_view a, std::u16string_view b);

}  // namespace platform
