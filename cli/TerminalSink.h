#pragma once

#include "cli/Cli.h"
#include "sync/StatusSink.h"

namespace cli {

// The status sink of the terminal: every main status line on a line of its own; on a
// terminal, a progress bar with the current item's name; questions asked at the prompt.
syncing::iStatusSink* TerminalSink(const cContext& context);

}  // namespace cli
