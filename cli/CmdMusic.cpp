// corvane-cli music sources: every place music playlists are looked for, what was found there
// and why a source could not be read.
#include <cstdio>
#include <string>

#include "cli/Cli.h"
#include "core/TextBuffer.h"
#include "media/MusicSources.h"
#include "platform/Text.h"
#include "resources/StringIds.h"

using namespace media;

namespace {

// The source list is built anew on each run, so the output shows the state at the time of the
// call. A source that could not be read is still a line of the answer, not an error, and the exit
// code stays 0.
int Sources(cli::cContext&) {
    cMusicSources sources;
    for (const cMusicSource& source : sources.Sources()) {
        std::string state;
        // The reason is tested before the read flag: a source that has one shows it, and the plain
        // not-found text is left for a source that was not read and gives no reason.
        if (!source.read.why.empty()) {
            state = cli::Printable(source.read.why);  // a sentence of its own: why it was not read
        } else if (!source.read.read) {
            state = cli::Text(IDS_SOURCE_NOT_FOUND);
        } else {
            state = std::to_string(source.playlistCount) +
                    (source.playlistCount == 1 ? " playlist" : " playlists");
        }
        // Printable turns control characters into '?', so a tab or line feed in a folder's name
        // cannot add a column or a line to the output.
        std::printf("%s\t%s\t%s\n", cli::Printable(SourceName(source.kind)).c_str(),
                    cli::Printable(platform::FromNativeName(source.read.path)).c_str(), state.c_str());
    }
    return cli::kExitOk;
}

int RunMusic(cli::cContext& context) {
    // The engine starts only once the command is accepted, so a usage error costs no scan for a
    // stick.
    if (context.args.size() == 1 && context.args[0] == "sources") {
        cli::StartEngine(context);
        return Sources(context);
    }
    if (context.args.empty()) return cli::UsageError("music needs a command: sources", "music");
    return cli::UsageError("unknown music command '" + context.args[0] + "'", "music");
}

const cli::cRegistrar reg(
    {"music", "where music playlists are looked for, and what was found",
     "Usage: corvane-cli music sources\n"
     "Lists every music source, one a line, separated by tabs: its kind (iTunes, Playlist\n"
     "files, Rhythmbox, Strawberry, Clementine, Music folder), its file or folder, and its\n"
     "number of playlists, or why it was not read. Playlist files are looked for in the music\n"
     "folder and two levels below it and in every PlaylistFolder_N folder; each MusicFolder_N\n"
     "folder is one playlist of every song below it.\n",
     &RunMusic});

}  // namespace
