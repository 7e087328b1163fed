// Ending the program from deep inside a command: throw EndProgram and let it
// unwind to main, so files are closed and the terminal is restored on every
// way out.
#pragma once

#include <string>

namespace host {

// The exit codes the programs share; each program's manual gives its own
// further codes, never a new meaning for these.
inline constexpr int kExitOk = 0;
// A file, a folder or the configuration failed (a message names it).
inline constexpr int kExitFailure = 1;
// A usage error or a refused choice.
inline constexpr int kExitUsage = 2;
// The terminal cannot be used (the full-screen program).
inline constexpr int kExitNoTerminal = 3;
// Stopped by signal `sig`.
inline constexpr int ExitAfterSignal(int sig) { return 128 + sig; }

struct EndProgram {
    int exitCode = 0;
    // Shown on standard error once the terminal is restored (the screen that
    // showed it is gone by then).
    std::string message;
};

}  // namespace host
