// Mounts a test makes stay its own: the first call moves the process into a mount namespace of
// its own, so a tmpfs it mounts never shows in the mount table of other tests running at the
// same time (a device monitor there would take it for a stick arriving).
#pragma once

#include <sched.h>
#include <sys/mount.h>

namespace testsupport {

// True when the process's mounts are private now; false where the machine does not allow it
// (mounts then go to the shared table, as without this call).
inline bool PrivateMounts() {
    static const bool done =
        unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return done;
}

}  // namespace testsupport
