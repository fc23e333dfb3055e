// The program's version, written once. CMake reads the four numbers from the lines below for
// the project's version and the Debian package's; the About box, the update check and
// corvane-cli --version take them from here.
#pragma once

#define CORVANE_VERSION_MAJOR 2
#define CORVANE_VERSION_MINOR 1
#define CORVANE_VERSION_PATCH 5
#define CORVANE_VERSION_BUILD 296

#define CORVANE_VERSION_TEXT_(n) #n
#define CORVANE_VERSION_TEXT(n) CORVANE_VERSION_TEXT_(n)

// The compared version is major.minor.patch; the full version adds the build number.
inline constexpr int kVersionMajor = CORVANE_VERSION_MAJOR;
inline constexpr int kVersionMinor = CORVANE_VERSION_MINOR;
inline constexpr int kVersionPatch = CORVANE_VERSION_PATCH;
inline constexpr int kVersionBuild = CORVANE_VERSION_BUILD;
inline constexpr const char* kFullVersion =
    CORVANE_VERSION_TEXT(CORVANE_VERSION_MAJOR) "." CORVANE_VERSION_TEXT(
        CORVANE_VERSION_MINOR) "." CORVANE_VERSION_TEXT(CORVANE_VERSION_PATCH) "." CORVANE_VERSION_TEXT(CORVANE_VERSION_BUILD);
