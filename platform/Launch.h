// What corvane-launcher asks of the operating system. It sits apart from the rest of
// platform/ and out of its library: the launcher is copied onto every stick and links the C
// library alone, so it compiles this one file into itself.
#pragma once

#include <string>

namespace platform {

// Where the user's settings folders live: $XDG_CONFIG_HOME when it is an absolute path, else
// $HOME/.config, else the password database's home folder with /.config. Empty when none is
// known.
std::string LaunchConfigHome();

// Starts program in its own session (no terminal, no tie to the caller) in folder, with no
// arguments beyond its own name, the caller's environment, and standard input, output and
// error on /dev/null. Not waited for; a failure to start is not reported.
void StartDetached(const std::string& program, const std::string& folder);

}  // namespace platform
