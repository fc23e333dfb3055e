// corvane-cli movies: the converted movies in the library, which of them go to the stick, and
// the conversion of new ones.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "cli/Cli.h"
#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/TextBuffer.h"
#include "media/MovieConvert.h"
#include "media/Movies.h"
#include "platform/CurrentFolder.h"
#include "platform/Files.h"
#include "platform/Terminal.h"
#include "resources/StringIds.h"

using namespace syncing;
using namespace media;

namespace {

using namespace std::chrono_literals;

// Lists the converted movies, converts new ones, and changes which go to the stick or deletes one.
// RunMovies starts the engine and passes the words after the verb to one function. Add gives its
// files to the cMovieConvert queue, whose worker converts them while the calling thread polls each
// item in turn and prints its state; a hook brings back the output names under a lock. This flag
// carries Ctrl+C from the signal handler to that polling loop. Choose and Remove check names
// against the library first and then rewrite the stored choice as a whole.
std::atomic<bool> g_interrupted{false};

// Async-signal-safe: two lock-free atomic stores.
void OnInterrupt(int) {
    // The flag is set before the conversion is cancelled, so that when the polling loop sees the
    // item end it already finds the flag and reports cancelled, not dropped. Existing() is used
    // because a signal handler must not build the queue object.
    g_interrupted.store(true);
    if (cMovieConvert* queue = cMovieConvert::Existing()) queue->CancelCurrent();
}

std::set<std::u16string> ChosenNames() {
    core::cLinkList list(true);
    LoadChosenMovies(list);
    std::set<std::u16string> names;
    for (auto* s : core::Each<core::cString>(list)) names.insert(std::u16string(s->View()));
    return names;
}

std::set<std::u16string> LibraryNames() {
    std::set<std::u16string> names;
    for (const cLibraryMovie& m : ListLibraryMovies()) names.insert(m.outputName);
    return names;
}

// Minutes are not carried over into hours: 125 seconds give "2:05" and 3725 seconds give "62:05".
// Fractions of a second are cut off.
std::string Clock(std::chrono::steady_clock::duration d) {
    long s = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(d).count());
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", s / 60, s % 60);
    return text;
}

// Where the log is, as a user can open it from any folder.
std::string LogShown() {
    std::string log = platform::AbsolutePath(core::LogPath());
    return log.empty() ? core::LogPath() : log;
}

int List() {
    std::set<std::u16string> chosen = ChosenNames();
    std::vector<cLibraryMovie> movies = ListLibraryMovies();
    if (movies.empty()) std::printf("No converted movies.\n");
    for (const cLibraryMovie& m : movies)
        std::printf("%s  %-10s  %s%s\n", cli::Utf8(m.outputName).c_str(),
                    cli::Utf8(core::FormatSize(static_cast<int64_t>(m.size))).c_str(),
                    cli::Printable(m.title).c_str(), chosen.count(m.outputName) ? "  [chosen]" : "");
    // The queue belongs to the program that fills it; another one converting shows by the
    // lock it holds while it converts.
    cMovieConvert* queue = cMovieConvert::Instance();
    cMovieItemInfo current;
    std::vector<cMovieItemInfo> queued = queue->Queued(), failed = queue->Failed();
    bool any = queue->Current(current) || !queued.empty() || !failed.empty();
    // IsConverting is asked first, so that a conversion of this process's own queue is not
    // reported as one of another program.
    if (!queue->IsConverting() && cMovieConvert::AnyConversionRunning()) {
        std::printf("Queue: a conversion is running in another Corvane.\n");
        any = true;
    }
    if (!any) std::printf("Queue: empty.\n");
    return cli::kExitOk;
}

// Runs in three stages: check and queue the files, wait for the queued ones in the order given,
// then stop the worker. A file that is refused does not hold up the others, but it leaves the
// result at kExitRefused even when the rest convert.
int Add(const std::vector<std::string>& files) {
    cMovieConvert* queue = cMovieConvert::Instance();
    int result = cli::kExitOk;
    // Set before the first item is queued: the worker reads it.
    std::mutex resultsLock;
    std::map<uint32_t, std::u16string> filedAs;
    // The hook captures resultsLock and filedAs by reference, so each return after this point
    // first has to clear it; otherwise the queue would keep a function that points at dead locals.
    queue->SetFinishedHook([&](uint32_t id, int, const std::u16string& name) {
        std::lock_guard guard(resultsLock);
        filedAs[id] = name;
    });
    struct cAdded {
        uint32_t id;
        std::string title;
    };
    std::vector<cAdded> added;
    for (const std::string& file : files) {
        const std::string path = platform::AbsolutePath(file);
        if (path.empty() || !platform::IsFilePath(path)) {
            std::fprintf(stderr, "corvane-cli: %s: no such file\n", file.c_str());
            result = cli::kExitRefused;
            continue;
        }
        auto item = cMovieConvertItem::Create(cli::Wide(path).c_str());
        if (!item) {
            std::fprintf(stderr,
                         "corvane-cli: %s: refused, ffmpeg finds no movie in it that can be converted\n",
                         file.c_str());
            result = cli::kExitRefused;
            continue;
        }
        // The id and title are copied out here because the next line gives the item away; from
        // then on the queue is asked by id.
        added.push_back({item->GetId(), cli::Printable(item->GetTitle())});
        queue->Enqueue(std::move(item));
    }
    if (added.empty()) {
        queue->SetFinishedHook(nullptr);
        return result;
    }

    // The handlers go in only when there is something to wait for. From here Ctrl+C sets the flag
    // instead of ending the process, so the loop below can stop the worker and say what became of
    // each movie.
    struct sigaction action {};
    action.sa_handler = &OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    const bool live = platform::StandardOutputIsTerminal();
    size_t position = 0;
    for (const cAdded& a : added) {
        ++position;
        auto started = std::chrono::steady_clock::now();
        bool announced = false;
        // An item goes from waiting to current, so waiting is asked first: one that moves between
        // the two calls is still caught by the second. The loop ends when the item is neither,
        // whatever the outcome.
        while (queue->IsQueued(a.id) || queue->IsCurrent(a.id)) {
            if (g_interrupted.load()) {
                // Ctrl+C: the worker takes nothing more and the running script is ended; what
                // still waits stays in the queue, to be told as cancelled below.
                queue->Shutdown();
                queue->RemoveQueued(a.id);
                break;
            }
            if (queue->IsCurrent(a.id)) {
                if (!announced) {
                    std::printf("[%zu/%zu] %s: converting\n", position, added.size(), a.title.c_str());
                    std::fflush(stdout);
                    announced = true;
                    // The clock starts again when the conversion is first seen, so the time shown
                    // leaves out the wait behind earlier movies.
                    started = std::chrono::steady_clock::now();
                }
                if (live) {
                    int percent = queue->CurrentProgressPercent();
                    std::string line = "  " + Clock(std::chrono::steady_clock::now() - started) + " elapsed";
                    if (percent >= 0) line += ", " + std::to_string(percent) + "%";
                    // The carriage return rewrites the same terminal line, and the padding to 60
                    // columns wipes what a longer line left behind, such as a percentage that is
                    // no longer known.
                    std::printf("\r%-60s", line.c_str());
                    std::fflush(stdout);
                }
            }
            std::this_thread::sleep_for(100ms);
        }
        if (g_interrupted.load()) queue->RemoveQueued(a.id);
        if (live && announced) std::printf("\r%-60s\r", "");
        std::u16string name;
        {
            std::lock_guard guard(resultsLock);
            // Indexing adds an empty name when the hook filed none for this id, and an empty name
            // is taken below as not converted.
            name = filedAs[a.id];
        }
        std::string elapsed = Clock(std::chrono::steady_clock::now() - started);
        if (!name.empty()) {
            std::printf("[%zu/%zu] %s: converted as %s (%s)\n", position, added.size(), a.title.c_str(),
                        cli::Utf8(name).c_str(), elapsed.c_str());
            std::fflush(stdout);
            continue;
        }
        result = cli::kExitRefused;
        // Asked before the flag, so a movie in the failed list is told as failed even when Ctrl+C
        // was pressed.
        if (queue->IsFailed(a.id)) {
            std::printf("[%zu/%zu] %s: failed, the movie could not be converted\n", position, added.size(),
                        a.title.c_str());
            queue->RemoveFailed(a.id);
        } else if (g_interrupted.load()) {
            std::printf("[%zu/%zu] %s: cancelled\n", position, added.size(), a.title.c_str());
        } else {
            std::printf("[%zu/%zu] %s: dropped, the conversion did not finish (see %s)\n", position,
                        added.size(), a.title.c_str(), LogShown().c_str());
        }
        std::fflush(stdout);
    }
    // The worker is stopped before the hook is cleared and the locals it uses go out of scope.
    queue->Shutdown();
    queue->SetFinishedHook(nullptr);
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    return result;
}

int Choose(const std::vector<std::string>& names) {
    core::cLinkList list(true);
    // --none counts only as the sole argument; beside other names it is looked up as a movie name
    // like them. With it the loop is skipped and the empty list is saved, which chooses nothing.
    if (!(names.size() == 1 && names[0] == "--none")) {
        std::set<std::u16string> library = LibraryNames(), seen;
        for (const std::string& n : names) {
            std::u16string name = cli::Wide(n);
            if (!library.count(name)) {
                std::fprintf(stderr, "corvane-cli: %s: no such converted movie; nothing changed\n",
                             n.c_str());
                return cli::kExitRefused;
            }
            if (seen.insert(name).second) list.Add(new core::cString(name));
        }
    }
    // Reached only when the library has each name given, so one wrong name leaves the old choice
    // whole. The names M4V00001 M4V00001 M4V00002 are saved as two.
    SaveChosenMovies(list);
    std::printf("%u movie(s) chosen for the stick.\n", list.Count());
    return cli::kExitOk;
}

int Remove(const cli::cContext& context, const std::string& n) {
    std::u16string name = cli::Wide(n);
    if (!LibraryNames().count(name)) {
        std::fprintf(stderr, "corvane-cli: %s: no such converted movie\n", n.c_str());
        return cli::kExitRefused;
    }
    std::u16string question =
        cli::Wide(cli::Text(IDS_REMOVE_MOVIE_TITLE) + " " + n + " (" + cli::Utf8(FindMovieTitle(name)) +
                  "): " + cli::Text(IDS_REMOVE_MOVIE_TEXT));
    if (!cli::Confirm(context, question)) return cli::kExitRefused;
    // The movie is deleted first: when that fails, it stays chosen as it was.
    if (!DeleteMovie(name.c_str())) return cli::kExitRefused;
    // A removed movie is no longer chosen.
    core::cLinkList chosen(true), kept(true);
    LoadChosenMovies(chosen);
    for (auto* s : core::Each<core::cString>(chosen))
        if (s->View() != name) kept.Add(new core::cString(*s));
    SaveChosenMovies(kept);
    std::printf("Removed %s.\n", n.c_str());
    return cli::kExitOk;
}

int RunMovies(cli::cContext& context) {
    cli::StartEngine(context);
    const std::vector<std::string>& args = context.args;
    if (args.empty()) return List();
    const std::string& verb = args[0];
    // args[0] is the verb, so for movies remove M4V00001 one word is left in rest.
    std::vector<std::string> rest(args.begin() + 1, args.end());
    if (verb == "add") {
        if (rest.empty()) return cli::UsageError("movies add needs at least one file", "movies");
        return Add(rest);
    }
    if (verb == "choose") {
        if (rest.empty()) return cli::UsageError("movies choose needs output names, or --none", "movies");
        return Choose(rest);
    }
    if (verb == "remove") {
        if (rest.size() != 1) return cli::UsageError("movies remove takes one output name", "movies");
        return Remove(context, rest[0]);
    }
    return cli::UsageError("unknown movies command '" + verb + "'", "movies");
}

const cli::cRegistrar reg({"movies", "converted movies, their conversion and which go to the stick",
                           "Usage: corvane-cli movies\n"
                           "       corvane-cli movies add FILE...\n"
                           "       corvane-cli movies choose NAME... | --none\n"
                           "       corvane-cli [--yes] movies remove NAME\n"
                           "Without a command, lists the converted movies (output name, size, title, and\n"
                           "whether it is chosen for the stick) and the conversion queue.\n"
                           "add queues the files for conversion and waits for them, one after another,\n"
                           "showing each one's place in the queue and its progress. Ctrl+C cancels the\n"
                           "running conversion and the ones still waiting.\n"
                           "choose makes exactly the named movies (such as M4V00001) the ones the next sync\n"
                           "puts on the stick; --none chooses none.\n"
                           "remove deletes a converted movie from the library after asking (--yes accepts).\n"
                           "Exit 0 on success, 1 when a file was refused, failed or cancelled, or a\n"
                           "removal was refused, 2 on a usage error.\n",
                           &RunMovies});

}  // namespace
