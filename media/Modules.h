#pragma once

namespace media {

// Registers every sync module of the media library with the sync manager.
void RegisterMediaModules();

}  // namespace media
