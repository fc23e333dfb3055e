// corvane-cli config: read and write one setting through the settings store.
#include <cstdio>
#include <string>

#include "cli/Cli.h"
#include "core/Config.h"
#include "core/FileSystem.h"
#include "platform/Ini.h"
#include "platform/Text.h"

namespace {

// Keys of the program-wide section; every other key lives in Profile unless a section is named.
constexpr const char16_t* kCorvaneKeys[] = {
    u"ExeLocation", u"WindowX",         u"WindowY",         u"FirstSync",     u"UseProfiles", u"SyncOnMount",
    u"OpenOnMount", u"CheckForUpdates", u"LastUpdateCheck", u"FormatWarning", u"DebugMode",   u"StartOnLogin",
    u"Lang",        u"FirmwareVersion", u"UpdateHost",      u"UpdatePort",
};

bool SectionFor(const std::u16string& key, const std::string* name, core::ConfigSection& section) {
    if (name) return core::ConfigSectionFromName(cli::Wide(*name), section);
    section = core::kSectionProfile;
    for (const char16_t* k : kCorvaneKeys)
        if (key == k) section = core::kSectionCorvane;
    if (key.rfind(u"ExtraStick_", 0) == 0) section = core::kSectionCorvane;
    return true;
}

// The key has a line of its own in the file that holds the section (it may be empty).
bool IsInFile(const std::u16string& key, core::ConfigSection section) {
    return platform::IniRead(core::cConfig::Instance()->IniPath(section), core::ConfigSectionName(section),
                             key)
        .has_value();
}

// Which file stands under the settings file's name. A write replaces the file whole through a
// temporary one, and a failed write leaves the old file, so a written value shows as another
// file under the name; the value itself may read back changed (trimmed, unquoted, its line
// breaks as blanks) and cannot tell.
struct FileState {
    bool exists = false;
    uint64_t device = 0, inode = 0;
};
FileState StateOf(core::ConfigSection section) {
    core::cPathInfo info;
    FileState state;
    if (core::GetPathInfo(platform::FromNativeName(core::cConfig::Instance()->IniPath(section)), info,
                          false) &&
        info.Exists())
        state = {true, info.device, info.inode};
    return state;
}
bool Replaced(const FileState& before, const FileState& after) {
    return after.exists && (!before.exists || after.device != before.device || after.inode != before.inode);
}

int RunConfig(cli::cContext& context) {
    const auto& a = context.args;
    if (a.empty()) return cli::UsageError("config needs get or set", "config");
    core::ConfigSection section;
    if (a[0] == "get" && (a.size() == 2 || a.size() == 3)) {
        std::u16string key = cli::Wide(a[1]);
        if (!SectionFor(key, a.size() == 3 ? &a[2] : nullptr, section))
            return cli::UsageError("unknown section '" + a[2] + "'", "config");
        cli::StartEngine(context);
        std::u16string value = core::cConfig::Instance()->GetStringCopy(key.c_str(), section, u"");
        // An empty line would not tell a missing key from an empty value.
        if (!IsInFile(key, section)) {
            std::fprintf(stderr, "corvane-cli: %s is not set in section %s\n", a[1].c_str(),
                         cli::Utf8(core::ConfigSectionName(section)).c_str());
            return cli::kExitRefused;
        }
        std::printf("%s\n", cli::Utf8(value).c_str());
        return cli::kExitOk;
    }
    if (a[0] == "set" && (a.size() == 3 || a.size() == 4)) {
        std::u16string key = cli::Wide(a[1]);
        if (key.empty() || key.find_first_of(u"=[]\r\n") != std::u16string::npos)
            return cli::UsageError("'" + a[1] + "' is not a key name", "config");
        if (!SectionFor(key, a.size() == 4 ? &a[3] : nullptr, section))
            return cli::UsageError("unknown section '" + a[3] + "'", "config");
        cli::StartEngine(context);
        const FileState before = StateOf(section);
        core::cConfig::Instance()->SetString(key.c_str(), section, cli::Wide(a[2]).c_str());
        if (!Replaced(before, StateOf(section))) {
            std::fprintf(stderr, "corvane-cli: %s was not written to %s\n", a[1].c_str(),
                         core::cConfig::Instance()->IniPath(section).c_str());
            return cli::kExitRefused;
        }
        return cli::kExitOk;
    }
    return cli::UsageError("usage: config get KEY [SECTION] | config set KEY VALUE [SECTION]", "config");
}

const cli::cRegistrar reg(
    {"config", "read or write a setting",
     "Usage: corvane-cli config get KEY [SECTION]\n"
     "       corvane-cli config set KEY VALUE [SECTION]\n"
     "SECTION is one of Corvane, Profile, Music, Photos, Movies, Bookmarks; without it\n"
     "the program-wide keys go to Corvane and the rest to Profile. With per-stick\n"
     "profiles on and a stick connected, the sections other than Corvane are the stick's.\n"
     "Exit 1 when get finds no such key or set cannot write the settings file.\n",
     &RunConfig});

}  // namespace
