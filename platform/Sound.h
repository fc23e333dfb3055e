// Playing a sound file through the desktop's sound service, without waiting for it to end.
#pragma once

#include <string>

namespace platform {

// Starts playing the WAVE file (UTF-8 path); when it is missing, the desktop theme's
// "complete" sound. False when nothing could be played (no sound service, say).
bool PlaySoundFile(const std::string& path);

}  // namespace platform
