// corvane-cli playlists: every music source's playlists as the Music page lists them, and the
// choice.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "core/LinkList.h"
#include "core/String.h"
#include "media/Music.h"
#include "media/MusicSources.h"
#include "media/Track.h"

using namespace syncing;
using namespace media;

namespace {

// The default takes in kOrdinary and any kind without a case of its own.
const char* KindName(uint32_t kind) {
    switch (kind) {
        case cPlaylist::kLibrary:
            return "library";
        case cPlaylist::kPodcasts:
            return "podcasts";
        case cPlaylist::kSmart:
            return "smart";
        default:
            return "playlist";
    }
}

int List(cli::cContext&) {
    cMusicSources sources;
    core::cLinkList chosen(true);
    LoadChosenPlaylists(chosen);
    // The names are copied out of the list first, then each is resolved to positions in
    // Playlists().
    std::vector<std::u16string> picked;
    for (auto* s : core::Each<core::cString>(chosen)) picked.emplace_back(s->View());
    // Holds positions in Playlists(), not names. One name may resolve to several playlists and two
    // names to the same one, and the set keeps each position once.
    std::set<size_t> ticked;
    for (const std::u16string& name : picked)
        for (size_t i : sources.Resolve(name)) ticked.insert(i);

    const std::vector<cListedPlaylist>& playlists = sources.Playlists();
    // Finding nothing is a valid answer, so this ends with exit code 0.
    if (playlists.empty()) {
        std::printf("No playlists found (corvane-cli music sources shows where they were looked for).\n");
        return cli::kExitOk;
    }
    // The page's order: the library, podcasts, smart playlists, then ordinary ones, each kind
    // in the order of the sources and of each source's own list.
    for (uint32_t kind :
         {cPlaylist::kLibrary, cPlaylist::kPodcasts, cPlaylist::kSmart, cPlaylist::kOrdinary}) {
        // The whole list is walked once for each kind instead of being sorted, because ticked
        // refers to playlists by their position. Reordering the list would put the [x] marks on
        // the wrong lines.
        for (size_t i = 0; i < playlists.size(); ++i) {
            const cListedPlaylist& p = playlists[i];
            if (p.kind != kind) continue;
            // p.source is a position in Sources(), so both lists have to come from the same
            // cMusicSources object.
            const std::u16string source = SourceName(sources.Sources()[p.source].kind);
            std::printf("[%c] %s\t%s\t%s\t%u song%s", ticked.count(i) ? 'x' : ' ',
                        cli::Printable(p.shown).c_str(), cli::Printable(source).c_str(), KindName(kind),
                        p.count, p.count == 1 ? "" : "s");
            // This fifth column is there only for a playlist that cannot be synced; other lines
            // end after the song count.
            if (!p.syncable) std::printf("\tnot syncable: %s", cli::Printable(p.reason).c_str());
            std::printf("\n");
        }
    }
    return cli::kExitOk;
}

// Prints the refusal and yields kExitRefused.
int Refuse(const std::string& message) {
    std::fprintf(stderr, "corvane-cli: %s; nothing changed\n", message.c_str());
    return cli::kExitRefused;
}

// Checks every NAME before anything is stored: each refusal returns ahead of SaveChosenPlaylists,
// so one bad NAME among ten leaves the earlier choice whole. With no NAME the loop does not run
// and an empty choice is saved.
int Choose(cli::cContext& context) {
    cMusicSources sources;
    // Keyed by the shown name, so a playlist given twice, once as "Mix" and once as "Mix
    // (iTunes)", is stored once when both resolve to it.
    std::set<std::u16string> seen;
    core::cLinkList names(true);
    // Starts at 1 because args[0] is the word "choose" itself.
    for (size_t i = 1; i < context.args.size(); ++i) {
        const std::string& arg = context.args[i];
        std::u16string name = cli::Wide(arg);
        // A name that is in several sources would sync more than was meant: ask which.
        if (sources.IsShared(name)) {
            // Builds the list of names to pick from, such as 'Mix (iTunes)', 'Mix (Rhythmbox)'.
            // The set keeps two playlists with the same shown name from being offered twice.
            std::string forms;
            std::set<std::u16string> listed;
            for (const cListedPlaylist& p : sources.Playlists())
                if (p.name == name && listed.insert(p.shown).second)
                    forms += (forms.empty() ? "'" : ", '") + cli::Printable(p.shown) + "'";
            return Refuse("playlists named '" + cli::Printable(name) + "' are in several sources: choose " +
                          forms);
        }
        std::vector<size_t> found = sources.Resolve(name);
        // A name no source has would be stored and then silently sync nothing.
        if (found.empty()) return Refuse("no playlist named '" + cli::Printable(name) + "'");
        // Every match has to be syncable; a single one that is not refuses the whole command.
        for (size_t index : found) {
            const cListedPlaylist& p = sources.Playlists()[index];
            if (!p.syncable)
                return Refuse("the playlist '" + cli::Printable(p.shown) + "' cannot be synced (" +
                              cli::Printable(p.reason) + ")");
            // Stored as the page shows it, so that the page ticks it.
            if (seen.insert(p.shown).second) names.Add(new core::cString(std::u16string_view(p.shown)));
        }
    }
    // The one place where the choice is written, reached only when all names have passed. It
    // replaces the stored choice and does not add to it.
    SaveChosenPlaylists(names);
    std::printf("%u playlist(s) chosen.\n", names.Count());
    return cli::kExitOk;
}

int RunPlaylists(cli::cContext& context) {
    // Each valid form starts the engine for itself, so an unknown command returns its usage error
    // without loading settings or looking for a stick.
    if (context.args.empty()) {
        cli::StartEngine(context);
        return List(context);
    }
    if (context.args[0] == "choose") {
        cli::StartEngine(context);
        return Choose(context);
    }
    return cli::UsageError("unknown playlists command '" + context.args[0] + "'", "playlists");
}

// Its constructor adds the command to the table behind cli::Commands() before main runs, which is
// how main finds it without naming this function.
const cli::cRegistrar reg(
    {"playlists", "list the playlists of every music source, or choose which to sync",
     "Usage: corvane-cli playlists\n"
     "       corvane-cli playlists choose NAME...\n"
     "Lists the playlists of every music source, one a line: [x] = chosen, the name, its\n"
     "source, its kind and song count, separated by tabs. A name that two sources share is\n"
     "shown as \"Name (Source)\". 'choose' makes exactly the NAMEs the chosen ones (no NAME:\n"
     "none); a NAME is a playlist's name or \"Name (Source)\". A NAME no source has, one that\n"
     "several sources share (say which), or a playlist that cannot be synced refuses the\n"
     "change (exit 1). 'corvane-cli music sources' shows where playlists are looked for.\n",
     &RunPlaylists});

}  // namespace
