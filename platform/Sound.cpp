/*
 * Plays through one libcanberra context, shared by all callers under g_lock and destroyed by
 * g_release with the program's static objects.
 */
#include "platform/Sound.h"

#include <canberra.h>
#include <sys/stat.h>

#include <mutex>

namespace platform {
namespace {

std::mutex g_lock;
ca_context* g_context = nullptr;  // made on first use, kept for the process

struct cContextRelease {
    ~cContextRelease() {
        if (g_context) ca_context_destroy(g_context);
    }
} g_release;

}  // namespace

bool PlaySoundFile(const std::string& path) {
    std::lock_guard guard(g_lock);
    // A failed creation leaves the pointer null, so the next call tries again.
    if (!g_context && ca_context_create(&g_context) != CA_SUCCESS) {
        g_context = nullptr;
        return false;
    }
    struct stat st;
    int result;
    // Only a regular file is played by name; a folder or a failed stat takes the theme's sound.
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        result = ca_context_play(g_context, 0, CA_PROP_MEDIA_FILENAME, path.c_str(), CA_PROP_MEDIA_ROLE,
                                 "event", nullptr);
    else
        result =
            ca_context_play(g_context, 0, CA_PROP_EVENT_ID, "complete", CA_PROP_MEDIA_ROLE, "event", nullptr);
    return result == CA_SUCCESS;
}

}  // namespace platform
