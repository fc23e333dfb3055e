#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

#include "cli/Cli.h"
#include "cli/TerminalSink.h"
#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Language.h"
#include "core/Log.h"
#include "core/Settings.h"
#include "core/TextBuffer.h"
#include "media/Modules.h"
#include "platform/KnownFolders.h"
#include "platform/ProgramFiles.h"
#include "platform/Text.h"
#include "sync/SyncManager.h"

using namespace syncing;
using namespace media;

namespace cli {

namespace {
std::vector<cCommand>& Table() {
    static std::vector<cCommand> table;
    return table;
}
}  // namespace

cRegistrar::cRegistrar(const cCommand& command) {
    Table().push_back(command);
}
const std::vector<cCommand>& Commands() {
    return Table();
}

std::string Utf8(std::u16string_view text) {
    return platform::ToUtf8(text);
}
std::string Utf8(const char16_t* text) {
    return text ? platform::ToUtf8(text) : std::string();
}
std::u16string Wide(std::string_view text) {
    // Arguments and paths come from the system as bytes: a file name that is not UTF-8 keeps
    // its bytes, so the file it names can still be opened.
    return platform::FromNativeName(text);
}

std::string Printable(std::u16string_view text, bool keepLineFeeds) {
    std::u16string shown(text);
    for (size_t i = 0; i < shown.size(); ++i) {
        char16_t& c = shown[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < shown.size() && shown[i + 1] >= 0xDC00 &&
            shown[i + 1] <= 0xDFFF) {
            ++i;  // a pair: one character beyond the first plane
            continue;
        }
        bool control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
        bool lone = c >= 0xD800 && c <= 0xDFFF;
        if ((control && !(keepLineFeeds && c == u'\n')) || lone) c = u'?';
    }
    return Utf8(shown);
}

std::string Text(unsigned id) {
    core::cTextBuffer buffer(1024);
    buffer.LoadString(id);
    return Utf8(buffer.View());
}

int UsageError(const std::string& message, const char* command) {
    std::fprintf(stderr, "corvane-cli: %s\n", message.c_str());
    if (command)
        std::fprintf(stderr, "Try 'corvane-cli %s --help'.\n", command);
    else
        std::fprintf(stderr, "Try 'corvane-cli --help'.\n");
    return kExitUsage;
}

bool Confirm(const cContext& context, std::u16string_view question) {
    std::printf("%s\n", Utf8(question).c_str());
    if (context.yes) {
        std::printf("[y/N] y (--yes)\n");
        return true;
    }
    if (!context.interactive) {
        std::printf("No terminal to answer on; refused (use --yes to accept).\n");
        return false;
    }
    std::printf("[y/N] ");
    std::fflush(stdout);
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
}

std::string ProgramFolder() {
    return Utf8(platform::ProgramFolder());
}

void StartEngine(const cContext& context) {
    static std::once_flag once;
    std::call_once(once, [&context] {
        core::cConfig* config = core::cConfig::Instance();
        cSyncManager* manager = cSyncManager::Instance();
        config->Reload();
        std::string folder = ProgramFolder();
        // An installed program's folder (/usr/bin) is no place for a log, even where it can be written.
        core::ChooseLogPath(platform::RunsInstalled() ? std::u16string() : Wide(folder));
        core::SelectLanguage(Wide(folder));
        RegisterMediaModules();
        manager->SetStatusSink(TerminalSink(context));
        manager->SetLauncherSource(core::JoinPath(
            {platform::ProgramFilesFolder(platform::eProgramFiles::kTools), u"corvane-launcher"}));
        // Tests shorten the run's fixed pauses; the shipped program keeps them.
        if (const char* scale = std::getenv("CORVANE_SYNC_WAIT_SCALE"))
            manager->SetWaitScale(std::atof(scale));
        manager->Rescan();
        // The profile file may now be on the stick: read the settings from there.
        if (config->IsUsingProfiles() && manager->IsConnected()) config->Reload();
        // A reload forgets what is only held in memory: an earlier version's defaults again.
        if (config->WritesHeld()) core::settings::KeepEarlierDefaults();
    });
}

}  // namespace cli
