// Whether the standard streams are a terminal: only then can a question be answered and a
// progress line be drawn over again.
#pragma once

namespace platform {

bool StandardInputIsTerminal();
bool StandardOutputIsTerminal();

}  // namespace platform
