// The iTunes library reader over arbitrary bytes: parse, list the playlists, take the tracks of
// each and work out where each would go on the stick.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/LinkList.h"
#include "media/ITunesLibrary.h"
#include "media/Music.h"
#include "media/ProcessObjects.h"

namespace {
std::unique_ptr<cProcessObjects> g_objects;
}  // namespace

// A track's place on the stick follows the settings: the objects are made once, before the
// first input, and end with the process.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_objects = std::make_unique<cProcessObjects>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    cITunesLibrary library(data, size);
    core::cLinkList playlists(true);
    library.GetPlaylists(playlists);
    core::cLinkList tracks(true);
    if (playlists.First()) {
        do {
            if (auto* playlist = playlists.CurrentAs<cPlaylist>())
                library.GetPlaylistTracks(playlist->Name(), tracks);
        } while (playlists.Next());
    }
    if (tracks.First()) {
        do {
            if (auto* track = tracks.CurrentAs<cTrack>()) {
                track->GetSource();
                track->GetDestination();
                track->GetName();
            }
        } while (tracks.Next());
    }
    library.FindTrack("1");
    return 0;
}
