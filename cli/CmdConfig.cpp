// corvane-cli config: read and write one setting through the settings store.
#include <cstdio>
#include <string>

#include "cli/Cli.h"
#include "core/Config.h"
#include "core/Settings.h"
#include "platform/Ini.h"
#include "sync/SyncManager.h"

using namespace syncing;

namespace {

// A named section wins; else the settings table's section, and Profile for a key it does not know.
bool SectionFor(const std::u16string& key, const std::string* name, core::eConfigSection& section) {
    // False means the given name is not a section; the callers then report it. Without a name this
    // function cannot fail.
    if (name) return core::ConfigSectionFromName(cli::Wide(*name), section);
    const core::cSetting* setting = core::settings::Find(key);
    section = setting ? setting->section : core::kSectionProfile;
    return true;
}

// The key has a line of its own in the file that holds the section (it may be empty).
bool IsInFile(const std::u16string& key, core::eConfigSection section) {
    // The optional result separates a key that is absent from one that is present with an empty
    // value.
    return platform::IniRead(core::cConfig::Instance()->IniPath(section), core::ConfigSectionName(section),
                             key)
        .has_value();
}

int RunConfig(cli::cContext& context) {
    const auto& a = context.args;
    if (a.empty()) return cli::UsageError("config needs get or set", "config");
    // Has no value until SectionFor succeeds, so it must not be read before that.
    core::eConfigSection section;
    if (a[0] == "get" && (a.size() == 2 || a.size() == 3)) {
        std::u16string key = cli::Wide(a[1]);
        // SectionFor can fail only when a section was named, so a[2] exists in the message. The
        // check comes before the engine is started.
        if (!SectionFor(key, a.size() == 3 ? &a[2] : nullptr, section))
            return cli::UsageError("unknown section '" + a[2] + "'", "config");
        cli::StartEngine(context);
        // An unset key also yields the empty default here, so the value alone cannot decide the
        // outcome; IsInFile does.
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
        // These characters have a meaning in an INI file: "=" ends the key, brackets mark a
        // section, and a line break starts a new entry. A key "a=b" would be read back as key "a"
        // with a value starting with "b".
        if (key.empty() || key.find_first_of(u"=[]\r\n") != std::u16string::npos)
            return cli::UsageError("'" + a[1] + "' is not a key name", "config");
        if (!SectionFor(key, a.size() == 4 ? &a[3] : nullptr, section))
            return cli::UsageError("unknown section '" + a[3] + "'", "config");
        cli::StartEngine(context);
        core::cConfig* config = core::cConfig::Instance();
        if (config->StoreString(key.c_str(), section, cli::Wide(a[2]).c_str())) return cli::kExitOk;
        cSyncManager* manager = cSyncManager::Instance();
        // The store reports only that it failed, so the reason is worked out here. All four
        // conditions must hold for the first message: a per-stick section, profiles on, a stick
        // connected, and no first sync yet. Any other failure gets the message naming the settings
        // file.
        if (section != core::kSectionCorvane && config->IsUsingProfiles() && manager->IsConnected() &&
            manager->FirstSyncNeeded())
            std::fprintf(stderr,
                         "corvane-cli: %s was not written: the stick at %s is not managed by Corvane yet; "
                         "its settings can be set once it has been synced\n",
                         a[1].c_str(), cli::Printable(manager->GetDrive()).c_str());
        else
            std::fprintf(stderr,
                         "corvane-cli: %s was not written to %s (it cannot be read or replaced, or is too "
                         "large to be a settings file); nothing changed\n",
                         a[1].c_str(), config->IniPath(section).c_str());
        return cli::kExitRefused;
    }
    return cli::UsageError("usage: config get KEY [SECTION] | config set KEY VALUE [SECTION]", "config");
}

// The switch has no default, so a compiler can warn when a new setting type is not handled. Text,
// and any value outside the list, falls through to the last return.
const char* TypeName(core::eSettingType type) {
    switch (type) {
        case core::eSettingType::kBool:
            return "boolean";
        case core::eSettingType::kInt:
            return "integer";
        case core::eSettingType::kText:
            break;
    }
    return "text";
}

// Built before main from the table alone (see DescribeDefault), so it lists every key there is.
std::string ConfigHelp() {
    std::string help =
        "Usage: corvane-cli config get KEY [SECTION]\n"
        "       corvane-cli config set KEY VALUE [SECTION]\n"
        "SECTION is one of Corvane, Profile, Music, Photos, Movies, Bookmarks; without it\n"
        "a key below goes to its own section and any other key to Profile. With per-stick\n"
        "profiles on and a stick connected, the sections other than Corvane are the stick's\n"
        "(set only once the stick has been synced). Exit 1 when get finds no such key or set\n"
        "cannot write the settings file. A boolean is True or False (only the exact text\n"
        "True is true); KEY_N is a list, numbered from 0, that ends at its first empty entry.\n\n";
    char line[256];
    // The heading uses the same column widths as the rows below; change both formats together or
    // the table no longer lines up.
    std::snprintf(line, sizeof line, "  %-17s %-10s %-8s %s\n", "KEY", "SECTION", "TYPE", "DEFAULT");
    help += line;
    for (const core::cSetting* setting : core::settings::kAll) {
        // A numbered setting stands for a series of keys, so its name is shown with N in place of
        // the index.
        std::string key = cli::Utf8(setting->key) + (setting->numbered ? "N" : "");
        std::snprintf(line, sizeof line, "  %-17s %-10s %-8s %s\n", key.c_str(),
                      cli::Utf8(core::ConfigSectionName(setting->section)).c_str(), TypeName(setting->type),
                      cli::Utf8(setting->DescribeDefault()).c_str());
        help += line;
    }
    return help;
}

// Must stay above reg: objects in one source file are initialised in order, and reg takes a
// pointer into this string. The command holds only that pointer, so the string has to live as long
// as the table and never change.
const std::string kHelp = ConfigHelp();

const cli::cRegistrar reg({"config", "read or write a setting", kHelp.c_str(), &RunConfig});

}  // namespace
