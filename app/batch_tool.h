// tally-batch: the processing run for scripts and scheduled jobs.
//
//   tally-batch [OPTIONS] FILE|FOLDER...
//
// Everything the user gives and sees is a host path. Underneath, the engine
// sees DOS paths as it does in the program: the output folders sit on drive
// letters of the tool's own DOS file system, and one more letter is moved to
// the folder of each input file in turn, so any number of folders can be read.
#pragma once

#include <csignal>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "host/exit.h"
#include "host/settings.h"

namespace app {

struct BatchEnvironment {
    host::Settings settings;                 // data folder (drive C:) and more drives
    std::filesystem::path currentDirectory;  // for relative names and the default output folder
    bool progressTerminal = false;           // standard error is a terminal: draw a progress bar
    std::function<double()> secondsSinceMidnight;  // local time of day
    std::function<double()> monotonicSeconds;      // for throttling the progress bar
    int terminalColumns = 80;                      // width of the progress bar's line
    // The number of the signal that ends the tool, once one came: the run
    // stops as Esc stops it.
    const volatile std::sig_atomic_t* interrupted = nullptr;
    // Standard input, read by --import-csv - (none: nothing to read).
    std::istream* input = nullptr;
};

// Exit codes.
inline constexpr int kBatchOk = host::kExitOk;
inline constexpr int kBatchFileError = host::kExitFailure;  // a file could not be read or written
inline constexpr int kBatchRefused = host::kExitUsage;      // a refused choice or a usage error
// After signal N: 128 + N.
inline constexpr int BatchSignalExit(int sig) { return host::ExitAfterSignal(sig); }

// The signals that end the tool, the run stopped as after Esc.
inline constexpr int kBatchEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ};

// Runs the tool with its arguments (without the program name). The score
// card (or the --summary=json object) is the last line of `out`; messages
// and the progress bar go to `err`.
int RunBatch(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             const BatchEnvironment& env);

// The text of --help, made from the same definitions the parser uses.
std::string BatchUsage();

}  // namespace app
