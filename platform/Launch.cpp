/*
 * Finds the user's settings folder from the environment and starts a detached program. The two
 * functions share no state; a launch first records the child's setup, then one spawn call applies
 * it.
 */
#include "platform/Launch.h"

#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace platform {

std::string LaunchConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative value is passed over: "cfg" falls through to HOME, while "/cfg" is returned as it
    // stands.
    if (xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config";
    if (const passwd* pw = getpwuid(getuid())) return std::string(pw->pw_dir) + "/.config";
    return {};
}

void StartDetached(const std::string& program, const std::string& folder) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0) return;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return;
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // Takes effect in the child before the exec, so a relative program path is looked up from
    // folder, not from the caller's directory.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    // argv wants writable characters, which the const program cannot give.
    std::string name = program;
    char* argv[] = {name.data(), nullptr};
    pid_t pid = -1;
    posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

}  // namespace platform
