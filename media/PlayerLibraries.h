// The saved playlists of the music players Linux users run: Rhythmbox (its XML files),
// Strawberry and Clementine (their SQLite databases, read without disturbing a running player).
#pragma once

#include <string>

#include "media/SourcePlaylist.h"

namespace media {

// {folder}/playlists.xml with the tags from {folder}/rhythmdb.xml; folder is
// $XDG_DATA_HOME/rhythmbox.
cSourceRead ReadRhythmbox(const std::string& folder);
// $XDG_DATA_HOME/strawberry/strawberry/strawberry.db
cSourceRead ReadStrawberry(const std::string& databasePath);
// $XDG_CONFIG_HOME/Clementine/clementine.db
cSourceRead ReadClementine(const std::string& databasePath);

}  // namespace media
