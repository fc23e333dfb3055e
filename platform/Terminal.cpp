/*
 * Asks isatty about the descriptors of standard input and standard output.
 */
#include "platform/Terminal.h"

#include <unistd.h>

namespace platform {

bool StandardInputIsTerminal() {
    return ::isatty(STDIN_FILENO) != 0;
}

bool StandardOutputIsTerminal() {
    return ::isatty(STDOUT_FILENO) != 0;
}

}  // namespace platform
