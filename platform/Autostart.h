// The freedesktop autostart entry that starts Corvane in the tray when the user logs in:
// $XDG_CONFIG_HOME/autostart/corvane.desktop (~/.config when unset).
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::u16string AutostartEntryPath();
// The entry's Exec value for the program at programPath: the path as one quoted argument, then
// "nowindow", escaped as a desktop entry's string value must be.
std::u16string AutostartExec(std::u16string_view programPath);
// A regular file (or a link to one) is there.
bool AutostartEntryExists();
// Writes (replacing) or removes the entry; false when it could not be done, and then an entry
// that was there is left as it was. A program path that is empty or holds bytes that are not
// UTF-8 cannot be named in an entry and is refused.
bool WriteAutostartEntry(std::u16string_view programPath);
bool RemoveAutostartEntry();

}  // namespace platform
