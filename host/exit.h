// Ending the program from deep inside a command: throw EndProgram and let it
// unwind to main, so files are closed and the terminal is restored on every
// way out.
#pragma once

#include <string>

namespace host {

struct EndProgram {
    int exitCode = 0;
    // Shown on standard error once the terminal is restored (the screen that
    // showed it is gone by then).
    std::string message;
};

}  // namespace host
