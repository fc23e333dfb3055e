// The music module: the songs of the ticked playlists of every music source and the music
// dropbox, mirrored into PSP/MUSIC on the stick, grouped and numbered as the user chose.
#pragma once

#include "core/LinkList.h"
#include "media/Track.h"
#include "sync/SyncModule.h"

namespace media {

class cSyncMusic : public syncing::iSyncModule {
public:
    void Load(syncing::cSyncRun& run) override;
    bool RemovesNothingFrom(std::u16string_view root) const override;
    // Converts what the PSP cannot play first (ConvertSongs), so that the comparison with the
    // stick and the size check see the converted files. A song that could not be converted is
    // not copied, and a copy an earlier sync left on the stick is kept.
    void Prepare(syncing::cSyncRun& run) override;
    unsigned GetStatusTextId() override;

private:
    // Before the comparison with the stick: the tracks' file times, their places on the stick
    // and the index, worked out on a few threads.
    void LookUpTracks();
};

// The ticked playlists: section Music, Playlist_0, Playlist_1, ... up to the first missing or
// empty one. Appends one cString per name to list and returns how many were read.
unsigned LoadChosenPlaylists(core::cLinkList& list);
// Replaces the whole section with the list's non-empty cString entries, numbered from 0.
void SaveChosenPlaylists(core::cLinkList& list);

}  // namespace media
