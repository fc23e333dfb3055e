/*
 * Turns the chosen output names into pairs of files to sync, and reads, saves, lists and deletes
 * the movies in the library. Load makes two cMovieFile items per name and asks each for its size,
 * which makes GetSource search the library for the title folder and keep the resulting path.
 * Settings and library folders both pass through IsMovieOutputName, so a path is built only from a
 * name of the expected form. The chosen names live in numbered settings that are read up to the
 * first empty one, so saving has to leave no gaps.
 */
#include "media/Movies.h"

#include <algorithm>

#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Settings.h"
#include "core/TextBuffer.h"
#include "media/MovieConvert.h"
#include "resources/StringIds.h"
#include "sync/SyncRun.h"

using namespace core;
using namespace syncing;

namespace media {

namespace {

// Where the movies go on the stick, relative to its root.
constexpr const char16_t* kFolder = u"MP_ROOT";

// The library of a run: MovieLibraryFolder() as it is for the run's documents folder.
std::u16string LibraryOf(const cSyncRun* run) {
    return run ? JoinPath({run->Settings().docsFolder, u"Corvane", u"Movies"}) : MovieLibraryFolder();
}

// A plain file's size (a link to one counts), or 0 when there is none.
uint64_t PlainFileSize(const std::u16string& path) {
    cPathInfo info;
    // A missing file and an empty one both give 0, so callers treat an empty file as absent.
    return GetPathInfo(path, info, true) && info.IsFile() ? info.size : 0;
}

}  // namespace

bool IsMovieOutputName(std::u16string_view name) {
    // Eight is the three letters plus five digits: "M4V01234" passes and "M4V1234" does not. There
    // is no upper limit on the digits. Since only digits may follow, no separator or dot gets
    // through.
    if (name.size() < 8 || name.substr(0, 3) != u"M4V") return false;
    return std::all_of(name.begin() + 3, name.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

std::u16string FindMovieTitle(std::u16string_view outputName, std::u16string_view library) {
    std::u16string folder =
        JoinPath({library.empty() ? MovieLibraryFolder() : std::u16string(library), outputName});
    cFileSearch search;
    if (!search.First(folder.c_str(), FindFolders, true)) return {};
    do {
        if (!search.IsDotEntry()) return search.GetFileName();
    } while (search.NextFolder());
    return {};
}

// A null argument becomes empty text, and GetSource then forms no path.
cMovieFile::cMovieFile(const char16_t* outputName, const char16_t* extension) {
    m_outputName.Set(outputName ? outputName : u"");
    m_extension.Set(extension ? extension : u"");
}

const char16_t* cMovieFile::GetName() {
    if (m_title.Length() > 0) return m_title.Text();
    return iContainer::GetName();
}

const char16_t* cMovieFile::GetSource() {
    // A null text means not looked up yet. A failed search stores the empty text instead, so it is
    // not repeated. The run must therefore be set before the first call: a path formed without it
    // stays.
    if (!m_source.Text() && m_outputName.Length() > 0 && m_extension.Length() > 0) {
        const std::u16string library = LibraryOf(m_run);
        std::u16string title = FindMovieTitle(m_outputName.View(), library);
        if (title.empty()) {
            m_source.Set(u"");
        } else {
            // GetName returns this title from here on.
            m_title.Set(title);
            std::u16string file = std::u16string(m_outputName.View()) + std::u16string(m_extension.View());
            m_source.Set(JoinPath({library, m_outputName.View(), title, file}));
        }
    }
    return m_source.Text();
}

const char16_t* cMovieFile::GetDestination() {
    if (!m_destination.Text()) {
        std::u16string root = m_run ? m_run->GetDrive() : std::u16string();
        std::u16string file = std::u16string(m_outputName.View()) + std::u16string(m_extension.View());
        m_destination.Set(JoinPath({root, u"MP_ROOT", u"100MNV01", file}));
    }
    return m_destination.Text();
}

int64_t cMovieFile::GetSize() {
    // Zero also stands for not known yet, so a file that was missing is looked at again on the
    // next call.
    if (m_size == 0) {
        const char16_t* source = GetSource();
        if (source && *source) SetSize(static_cast<int64_t>(PlainFileSize(source)));
    }
    return m_size;
}

bool cSyncMovies::RemovesNothingFrom(std::u16string_view root) const {
    return HoldsNothing(root, kFolder);
}

void cSyncMovies::Load(cSyncRun& run) {
    SetBasePath(run, kFolder);
    AddManagedFolder(u"MP_ROOT/100MNV01");
    AddManagedFolder(u"MP_ROOT/101MNV01");
    m_items.DeleteAll();
    if (run.Settings().syncDropboxes) AddDropbox(run, u"Movies", u"101MNV01", 0);
    for (const std::u16string& name : run.Settings().movies) {
        // Only library names: a hand-edited entry such as "../x" must not reach outside it.
        if (!IsMovieOutputName(name)) continue;
        // Both files stay in unique_ptrs until each has a size, so leaving the loop early frees
        // them and no half pair enters m_items.
        auto movie = std::make_unique<cMovieFile>(name.c_str(), u".MP4");
        movie->SetRun(&run);
        if (movie->GetSize() == 0) continue;
        auto thumbnail = std::make_unique<cMovieFile>(name.c_str(), u".THM");
        thumbnail->SetRun(&run);
        if (thumbnail->GetSize() == 0) continue;  // only a complete pair is synced
        m_items.Add(movie.release());
        m_items.Add(thumbnail.release());
    }
}

unsigned cSyncMovies::GetStatusTextId() {
    return IDS_SYNCING_MOVIES;
}

unsigned LoadChosenMovies(cLinkList& list) {
    unsigned count = 0;
    // A gap ends the reading: with Movie_0, Movie_1 and Movie_3 set, two names are returned.
    for (int i = 0;; ++i) {
        std::u16string value = settings::kMovie.Get(i);
        if (value.empty()) break;
        list.Add(new cString(value));
        ++count;
    }
    return count;
}

void SaveChosenMovies(cLinkList& list) {
    cConfig* config = cConfig::Instance();
    // Without this, saving three names over five would leave Movie_3 and Movie_4 to be read back.
    config->ClearSection(kSectionMovies);
    int n = 0;
    for (auto* name : Each<cString>(list)) {
        // The number advances only for a written name, as an empty entry would hide those after
        // it.
        if (name->Length() == 0) continue;
        settings::kMovie.Set(n++, std::u16string(name->View()));
    }
}

bool DeleteMovie(const char16_t* outputName) {
    if (!outputName || !IsMovieOutputName(outputName)) return false;
    std::u16string title = FindMovieTitle(outputName);
    if (title.empty()) return false;
    const std::u16string library = MovieLibraryFolder();
    const std::u16string name(outputName);
    // The movie is gone only when both of its files are: a file that cannot be removed keeps
    // the movie in the library, and the caller hears of it.
    bool removed = true;
    // RemoveFile stands left of the &&, so the .THM is tried even when the .MP4 could not be
    // removed.
    for (const char16_t* extension : {u".MP4", u".THM"})
        removed = RemoveFile(JoinPath({library, name, title, name + extension})) && removed;
    // Runs after a failure too; a title folder that still holds a file is not empty and stays.
    RemoveEmptyFolders(library.c_str(), true);
    return removed;
}

std::vector<cLibraryMovie> ListLibraryMovies() {
    std::vector<cLibraryMovie> movies;
    const std::u16string library = MovieLibraryFolder();
    cFileSearch search;
    if (!search.First(library.c_str(), FindFolders, true)) return movies;
    do {
        if (search.IsDotEntry()) continue;
        std::u16string name = search.GetFileName();
        if (!IsMovieOutputName(name)) continue;  // the Cache folder and anything put there by hand
        std::u16string title = FindMovieTitle(name);
        if (title.empty()) continue;
        cLibraryMovie movie{name, title, 0};
        // A literal listing: a "*" or "?" in a title is that character.
        cFileSearch files;
        std::u16string folder = JoinPath({library, name, title});
        if (files.First(folder.c_str(), FindFiles, true)) {
            do {
                if (files.IsRegularFile()) movie.size += files.GetFileSize64();
            } while (files.NextFile());
        }
        movies.push_back(std::move(movie));
    } while (search.NextFolder());
    // The order is by text, not by number: "M4V100000" comes before "M4V99999".
    std::sort(movies.begin(), movies.end(),
              [](const cLibraryMovie& a, const cLibraryMovie& b) { return a.outputName < b.outputName; });
    return movies;
}

}  // namespace media
