// corvane-cli playlists: the library's playlists as the Music page lists them, and the choice.
#include <cstdio>
#include <set>

#include "cli/Cli.h"
#include "core/LinkList.h"
#include "core/String.h"
#include "media/ITunesLibrary.h"
#include "media/Music.h"
#include "media/Track.h"

using namespace syncing;
using namespace media;

namespace {

// Shows the iTunes playlists with a mark on the chosen ones, and replaces the choice. RunPlaylists
// sends a call without arguments to List and the word choose to Choose. Both read the library and
// match it with the choice by name alone, since names are what is saved. Choose checks each name
// against LibraryNames and saves once at the end, so a single unknown name changes nothing.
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
    cITunesLibrary library;
    core::cLinkList playlists(true);
    library.GetPlaylists(playlists);
    core::cLinkList chosen(true);
    LoadChosenPlaylists(chosen);
    std::set<std::u16string> picked;
    for (auto* s : core::Each<core::cString>(chosen)) picked.insert(std::u16string(s->View()));
    // Without a library there is nothing to mark, so this message replaces the table; it still
    // counts as success.
    if (!library.IsLoaded()) {
        std::printf(
            "No iTunes library found (looked for iTunes/iTunes Music Library.xml in the music folder).\n");
        return cli::kExitOk;
    }
    // The page's order: the library, podcasts, smart playlists, then ordinary ones, each kind
    // in the library's own order.
    for (uint32_t kind :
         {cPlaylist::kLibrary, cPlaylist::kPodcasts, cPlaylist::kSmart, cPlaylist::kOrdinary}) {
        for (auto* p : core::Each<cPlaylist>(playlists)) {
            // Each pass prints one kind, which gives the order. Playlists without a name are left
            // out, as LibraryNames leaves them out, since Choose could not name them.
            if (p->Kind() != kind || p->Name().Length() == 0) continue;
            // The choice holds names only, so two playlists with the same name are both marked.
            bool isChosen = picked.count(std::u16string(p->Name().View())) > 0;
            std::printf("[%c] %-40s %-9s %u songs\n", isChosen ? 'x' : ' ',
                        cli::Printable(p->Name().View()).c_str(), KindName(kind), p->Count());
        }
    }
    return cli::kExitOk;
}

// The names the Music page offers: every playlist of the library that has one.
std::set<std::u16string> LibraryNames() {
    cITunesLibrary library;
    core::cLinkList playlists(true);
    library.GetPlaylists(playlists);
    std::set<std::u16string> names;
    for (auto* p : core::Each<cPlaylist>(playlists))
        if (p->Name().Length() > 0) names.emplace(p->Name().View());
    return names;
}

int Choose(cli::cContext& context) {
    std::set<std::u16string> library = LibraryNames(), seen;
    core::cLinkList names(true);
    // Index 0 is the word choose, so the names start at 1. For choose Rock Rock Jazz the list gets
    // Rock and Jazz and the count is 2; with no names the loop does not run and an empty choice is
    // saved.
    for (size_t i = 1; i < context.args.size(); ++i) {
        std::u16string name = cli::Wide(context.args[i]);
        // A name the library does not have would be stored and then silently sync nothing.
        if (!library.count(name)) {
            std::fprintf(stderr, "corvane-cli: no playlist named '%s'; nothing changed\n",
                         context.args[i].c_str());
            return cli::kExitRefused;
        }
        if (seen.insert(name).second) names.Add(new core::cString(name));
    }
    SaveChosenPlaylists(names);
    std::printf("%u playlist(s) chosen.\n", names.Count());
    return cli::kExitOk;
}

int RunPlaylists(cli::cContext& context) {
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

const cli::cRegistrar reg(
    {"playlists", "list the iTunes playlists, or choose which to sync",
     "Usage: corvane-cli playlists\n"
     "       corvane-cli playlists choose NAME...\n"
     "Lists the iTunes library's playlists ([x] = chosen) with their kind and song count,\n"
     "or makes exactly the NAMEs the chosen ones (no NAME: none). A NAME that is not a\n"
     "playlist of the library refuses the change (exit 1).\n",
     &RunPlaylists});

}  // namespace
