// The processing run without its screen: the checks of the output options,
// every LOG file and then every TKR file through the capture parser, and the
// figures of the score card. The main screen and the batch tool draw these
// their own way.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_fs.h"
#include "quotes/run_hooks.h"

namespace quotes {

// Why a run is refused before it touches any file; checked in this order.
enum class Refusal {
    None,
    NoOutputKind,  // neither TKR nor PRN output
    NoLayout,      // PRN output without a layout
    TkrFromTkr,    // TKR output while a TKR file is marked
};

Refusal CheckOutputOptions(const RunOptions& options);

// The two text lines of a refusal's message.
std::array<std::string_view, 2> RefusalText(Refusal refusal);

// The message when no file was processed.
inline constexpr std::array<std::string_view, 2> kNothingToProcess = {
    "You did not chose a LOG or TKR", "file to process.  Try again."};

// Reads every LOG file (with the options as given), then every TKR file with
// TKR output off, each a full DOS path, in order. Sets FileCount from 0 and
// EndState before each file; stops at once when the run is halted (Esc sets
// RunHalted). Returns whether any file was processed (or the run was
// halted before the first: the TKR folder in use by another run, reported
// as FileAction::Lock).
//
// With TKR output the TKR folder is locked for the run; the TKR folder (and
// the PRN folder) is put back first when a run before died in it.
bool ProcessFiles(host::DosFs& fs, const RunOptions& options, const OutputPaths& paths,
                  const std::vector<std::string>& logFiles,
                  const std::vector<std::string>& tkrFiles, RunState& state, RunHooks& hooks);

// Puts a folder back after a run that died in it (see RecoverFolder),
// unless another run is using it now. Failures are left for the run that
// writes there to meet.
void RecoverUnlessInUse(host::DosFs& fs, std::string_view folder);

// Elapsed seconds between two times of day in seconds since midnight, each
// rounded to the nearest second before they are subtracted. A run that passes
// midnight counts on into the next day.
int64_t ElapsedSeconds(double startOfDay, double endOfDay);

// "Issues N  Files N  Quotes N  Time N Seconds".
std::string ScoreCardLine(const RunState& state, int64_t seconds);

}  // namespace quotes
