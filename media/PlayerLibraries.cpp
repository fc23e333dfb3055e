#include "media/PlayerLibraries.h"

namespace media {

// Not read yet: each reports that it found nothing.
cSourceRead ReadRhythmbox(const std::string&) {
    return {};
}

cSourceRead ReadStrawberry(const std::string&) {
    return {};
}

cSourceRead ReadClementine(const std::string&) {
    return {};
}

}  // namespace media
