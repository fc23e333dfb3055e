// The movie module: the converted movies the user chose, each as its .MP4 and .THM pair, and
// the movies dropbox, mirrored into MP_ROOT on the stick.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/LinkList.h"
#include "core/String.h"
#include "sync/Container.h"
#include "sync/SyncModule.h"

namespace media {

// One file of a converted movie, found in the library by its output name.
class cMovieFile : public syncing::iContainer {
public:
    cMovieFile(const char16_t* outputName, const char16_t* extension);
    ~cMovieFile() override = default;

    // The title folder's name once the source was formed, else the default.
    const char16_t* GetName() override;
    // {library}/{output name}/{first folder in it}/{output name}{extension}; the empty text
    // when the output-name folder holds no folder. Formed once, in the library below the
    // documents folder of the run given by SetRun (MovieLibraryFolder() without one).
    const char16_t* GetSource() override;
    // {stick}/MP_ROOT/100MNV01/{output name}{extension}, formed once (the stick of the run given
    // by SetRun).
    const char16_t* GetDestination() override;
    // The library file's size, looked up while it is still 0.
    int64_t GetSize() override;

    const core::cString& Title() const { return m_title; }
    const core::cString& OutputName() const { return m_outputName; }
    const core::cString& Extension() const { return m_extension; }

private:
    core::cString m_title;
    core::cString m_outputName;
    core::cString m_extension;
};

class cSyncMovies : public syncing::iSyncModule {
public:
    void Load(syncing::cSyncRun& run) override;
    bool RemovesNothingFrom(std::u16string_view root) const override;
    unsigned GetStatusTextId() override;
};

// The chosen movies: section Movies, Movie_0, Movie_1, ... up to the first missing or empty
// one. Appends one cString per output name to list and returns how many were read.
unsigned LoadChosenMovies(core::cLinkList& list);
// Replaces the whole section with the list's non-empty cString entries, numbered from 0.
void SaveChosenMovies(core::cLinkList& list);

// True for the names the library gives: "M4V" and at least five digits.
bool IsMovieOutputName(std::u16string_view name);
// The first folder inside the output name's library folder (the title folder), or empty; in
// MovieLibraryFolder() unless another library folder is given.
std::u16string FindMovieTitle(std::u16string_view outputName, std::u16string_view library = {});

// Deletes the converted movie's two files from the library, then every empty folder below the
// library. False (and nothing deleted) for a name that is not an output name or a movie the
// library does not hold; false too when a file of it could not be removed.
bool DeleteMovie(const char16_t* outputName);

// A converted movie as the library holds it.
struct cLibraryMovie {
    std::u16string outputName;
    std::u16string title;
    uint64_t size = 0;  // all plain files in the title folder
};
// Every output-name folder of the library that has a title folder, sorted by output name.
std::vector<cLibraryMovie> ListLibraryMovies();

}  // namespace media
