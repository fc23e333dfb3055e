// Ending the program on SIGTERM and SIGINT (a logout, kill, Ctrl+C) the way the user's Quit
// does. The handler only writes a byte into a pipe; the program's event loop watches the
// pipe's other end and quits from there, where anything may be done.
#pragma once

namespace platform {

// Installs the handlers and returns the pipe's reading end (non-blocking), or -1. Each handler
// gives the signal its default meaning back once it has fired, so a second one ends a program
// that hangs on its way out.
int WatchTerminationSignals();
// The default handling returns and the pipe is closed.
void StopWatchingTerminationSignals();
// Empties the pipe; true when a signal had arrived.
bool TakeTerminationSignal(int fd);

}  // namespace platform
