#include "imaging/PngResources.h"

namespace imaging {

// Written by the build from PNG_RESOURCES (imaging/EmbedPng.cmake).
extern const cPngResource kPngResources[];
extern const size_t kPngResourceCount;

const cPngResource* FindPngResource(unsigned id) {
    for (size_t i = 0; i < kPngResourceCount; ++i)
        if (kPngResources[i].m_id == id) return &kPngResources[i];
    return nullptr;
}

}  // namespace imaging
