// corvane-cli backups: the game saves backed up on this computer, their sets, restoring one
// set to the stick and removing a save's backups.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "core/TextBuffer.h"
#include "media/Backup.h"
#include "media/ParamSfo.h"
#include "resources/StringIds.h"
#include "sync/SyncManager.h"

using namespace syncing;
using namespace media;

namespace {

// The PARAM.SFO kept in a set, read; false when it cannot be.
bool ReadSet(const std::u16string& save, int32_t set, cParamSfo& sfo) {
    return sfo.Read((BackupSetFolder(save.c_str(), set) + u"/PARAM.SFO").c_str());
}

// One line of a detail text: carriage returns as blanks, line feeds as "/".
std::u16string OneLine(std::u16string text) {
    // Keeps a multi-line description on its one output row: "a\r\nb" becomes "a /b". It must run
    // before Printable, which would turn these control characters into "?".
    for (char16_t& c : text) {
        if (c == u'\r') c = u' ';
        if (c == u'\n') c = u'/';
    }
    return text;
}

// Prints a heading for each save from its newest set, then one tab-separated row per set. A set
// whose PARAM.SFO cannot be read still gets its row, with an empty description.
int List() {
    bool any = false;
    for (const std::u16string& save : BackedUpSaves()) {
        std::vector<int32_t> sets = BackupSets(save.c_str());
        // A save without sets is passed over before any is set, so if all are like that the
        // closing message still appears.
        if (sets.empty()) continue;
        any = true;
        cParamSfo newest;
        core::cTextBuffer line(512);
        // The sets are taken as oldest first: back() is the newest here, and the loop below walks
        // backwards to show the newest at the top.
        if (ReadSet(save, sets.back(), newest)) {
            std::printf("%s\n", cli::Printable(newest.GetTitle()).c_str());
            std::u16string_view title = newest.GetSaveTitle();
            std::printf("  %s\n", title.empty() ? "No description available" : cli::Printable(title).c_str());
        } else {
            std::printf("%s\n  (its newest backup has no readable PARAM.SFO)\n",
                        cli::Printable(save).c_str());
        }
        // The set number doubles as the time of the backup, so it is formatted directly.
        line.FormatTime(IDS_LAST_BACKUP_TIME_FMT, sets.back());
        std::printf("  %s\n  Folder: %s\n", cli::Utf8(line.View()).c_str(), cli::Printable(save).c_str());
        for (auto it = sets.rbegin(); it != sets.rend(); ++it) {
            cParamSfo sfo;
            std::u16string description;
            if (ReadSet(save, *it, sfo)) {
                description = sfo.GetSaveDetail();
                // With no detail text the game's title stands in, so a readable set is not left
                // blank when it has one.
                if (description.empty()) description = sfo.GetTitle();
            }
            line.FormatTime(IDS_BACKUP_DATE_FMT, *it);
            std::printf("    %d\t%s\t%s\n", *it, cli::Utf8(line.View()).c_str(),
                        cli::Printable(OneLine(description)).c_str());
        }
    }
    if (!any) std::printf("No game saves backed up.\n");
    return cli::kExitOk;
}

// Accepts plain digits only, so signs and blanks are refused. The limit of ten characters keeps
// stoll from overflowing, and ten is also the length of INT32_MAX, 2147483647. "9999999999" passes
// the length test but fails the range test, and "0" is refused. On failure set is left as it was.
bool ParseSet(const std::string& text, int32_t& set) {
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    long long n = std::stoll(text);
    if (n <= 0 || n > INT32_MAX) return false;
    set = static_cast<int32_t>(n);
    return true;
}

// Goes through the checks from cheapest to most binding: the name, its backups, the set, the
// stick, a running sync. The question comes last, so the user is asked only when the restore can
// be tried. A null setText means the newest set.
int Restore(const cli::cContext& context, const std::string& saveText, const std::string* setText) {
    std::u16string save = cli::Wide(saveText);
    // Checked before the name is handed to BackupSets, which looks up the save's folder by it.
    if (!IsSafeSaveName(save))
        return cli::UsageError("'" + saveText + "' is not a save folder name", "backups");
    std::vector<int32_t> sets = BackupSets(save.c_str());
    if (sets.empty()) {
        std::fprintf(stderr, "corvane-cli: no backups of '%s'\n", saveText.c_str());
        return cli::kExitRefused;
    }
    int32_t set = sets.back();
    if (setText) {
        if (!ParseSet(*setText, set))
            return cli::UsageError("'" + *setText + "' is not a backup set", "backups");
        // A well-formed number is not enough: it must be one of the sets found for this save.
        if (std::find(sets.begin(), sets.end(), set) == sets.end()) {
            std::fprintf(stderr, "corvane-cli: '%s' has no backup set %s\n", saveText.c_str(),
                         setText->c_str());
            return cli::kExitRefused;
        }
    }
    cSyncManager* manager = cSyncManager::Instance();
    if (!manager->IsConnected()) {
        std::printf("Connect a PSP to perform a restore.\n");
        return cli::kExitNoStick;
    }
    if (manager->IsSyncing()) {
        std::printf("Please wait for sync to complete.\n");
        return cli::kExitRefused;
    }
    // Text gives UTF-8 while Confirm takes UTF-16, so the joined question is converted back.
    std::u16string question =
        cli::Wide(cli::Text(IDS_RESTORE_CONFIRM_TITLE) + "\n" + cli::Text(IDS_RESTORE_CONFIRM_TEXT));
    if (!cli::Confirm(context, question)) return cli::kExitRefused;
    cSyncBackup module;
    std::unique_ptr<cSyncRun> run = manager->RunForRestore();
    // RunForRestore may give no run. Restore is then not called, the failure list is empty, and
    // the general message below is printed.
    if (run && module.Restore(*run, save.c_str(), set)) return cli::kExitOk;
    for (const cSyncFailure& failure : module.RestoreFailures())
        std::fprintf(stderr, "corvane-cli: could not restore %s: %s\n", cli::Utf8(failure.path).c_str(),
                     cli::Utf8(failure.reason).c_str());
    // Used only when no file was named above, so a failed restore never ends without a message.
    if (module.RestoreFailures().empty())
        std::fprintf(stderr, "corvane-cli: set %d of '%s' could not be restored\n", set, saveText.c_str());
    return cli::kExitRefused;
}

// Needs neither a stick nor an idle engine, unlike Restore, because only the backups on this
// computer are touched.
int Remove(const cli::cContext& context, const std::string& saveText) {
    std::u16string save = cli::Wide(saveText);
    if (!IsSafeSaveName(save))
        return cli::UsageError("'" + saveText + "' is not a save folder name", "backups");
    std::vector<std::u16string> saves = BackedUpSaves();
    // Looks in the list of saves rather than for sets, so a save that List passes over for having
    // no sets can still be removed.
    if (std::find(saves.begin(), saves.end(), save) == saves.end()) {
        std::fprintf(stderr, "corvane-cli: no backups of '%s'\n", saveText.c_str());
        return cli::kExitRefused;
    }
    std::u16string question =
        cli::Wide(cli::Text(IDS_REMOVE_BACKUP_TITLE) + "\n" + cli::Text(IDS_REMOVE_BACKUP_TEXT));
    if (!cli::Confirm(context, question)) return cli::kExitRefused;
    cSyncBackup module;
    return module.RemoveBackups(save.c_str()) ? cli::kExitOk : cli::kExitRefused;
}

// The engine is started only once the arguments have the right shape, so a usage error costs no
// start-up and touches no settings.
int RunBackups(cli::cContext& context) {
    const auto& a = context.args;
    if (a.empty()) {
        cli::StartEngine(context);
        return List();
    }
    if (a[0] == "restore" && (a.size() == 2 || a.size() == 3)) {
        cli::StartEngine(context);
        // The pointer refers into context.args, which must not change while Restore runs.
        return Restore(context, a[1], a.size() == 3 ? &a[2] : nullptr);
    }
    if (a[0] == "remove" && a.size() == 2) {
        cli::StartEngine(context);
        return Remove(context, a[1]);
    }
    return cli::UsageError("usage: backups | backups restore SAVEDIR [SET] | backups remove SAVEDIR",
                           "backups");
}

const cli::cRegistrar reg(
    {"backups", "list, restore or remove game-save backups",
     "Usage: corvane-cli backups\n"
     "       corvane-cli [--yes] backups restore SAVEDIR [SET]\n"
     "       corvane-cli [--yes] backups remove SAVEDIR\n"
     "Without arguments lists each backed-up save: the game's title, the save's title,\n"
     "its newest backup and folder name, then its sets (newest first) by number, date\n"
     "and description. restore first backs up what changed on the stick, then copies\n"
     "set SET (the newest when left out) back to the connected stick, writing only the\n"
     "files that are missing there. remove deletes every set of the save. Both ask\n"
     "first (--yes accepts). Exit 1 when refused or when a file of the set could not\n"
     "be restored (each such file is named), 3 with no stick.\n",
     &RunBackups});

}  // namespace
