// Built into every test program: run by hand, without the test driver's environment, a test
// still finds the programs it starts in the build's own bin folder.
#include <cstdlib>

namespace {
const bool kBinDirKnown = [] {
    setenv("CORVANE_BIN_DIR", CORVANE_DEFAULT_BIN_DIR, 0);
    return true;
}();
}  // namespace
