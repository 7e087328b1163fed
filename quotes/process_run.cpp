#include "quotes/process_run.h"

#include <cmath>

#include "quotes/parallel_capture.h"
#include "quotes/proclogs.h"
#include "quotes/tkr_journal.h"

namespace quotes {

namespace {

struct RefusalMessage {
    Refusal refusal;
    std::array<std::string_view, 2> text;
};

constexpr RefusalMessage kRefusals[] = {
    {Refusal::NoOutputKind,
     {"You must choose at least one type of", "file to produce (TKR or PRN)."}},
    {Refusal::NoLayout, {"You did not decide which kind of", "PRN file you want to produce."}},
    {Refusal::TkrFromTkr, {"You cannot produce a TKR file", "from another TKR file."}},
};

constexpr int64_t kSecondsPerDay = 24 * 60 * 60;

// Reads one file with `read`; false when the run is to stop.
template <typename Read>
bool ProcessOne(Engine& engine, const std::string& path, Read read) {
    ++engine.state.FileCount;
    engine.hooks.FileStarted(engine.state, path);
    engine.state.EndState = InputState::Running;
    read();
    if (engine.state.EndState == InputState::Interrupted) engine.state.RunHalted = true;
    return !engine.state.RunHalted;
}

void Halt(RunState& state, RunHooks& hooks, std::string_view path, int16_t code,
          FileAction action) {
    state.RunHalted = true;
    ++state.FileErrors;
    hooks.FileError(path, code, action);
}

// Before the first file: the TKR folder locked when TKR files are written,
// and the TKR and PRN folders put back after a run that died (only where no
// other run holds the lock: its journal is its own). False, with the run
// halted and the failure reported, when the run cannot go on.
bool PrepareFolders(host::DosFs& fs, const RunOptions& options, const OutputPaths& paths,
                    host::DosFs::FolderLock& lock, RunState& state, RunHooks& hooks) {
    std::string failed;
    if (options.OutputTkr) {
        if (int16_t code = fs.lockFolder(paths.tkrPath, lock); code != 0) {
            // A folder that is not there is reported when its first file is.
            if (code == host::dos::kSharingViolation) {
                Halt(state, hooks, paths.tkrPath, code, FileAction::Lock);
                return false;
            }
        } else if (int16_t recovered = RecoverFolder(fs, paths.tkrPath, failed); recovered != 0) {
            Halt(state, hooks, failed, recovered, FileAction::Write);
            return false;
        }
    } else {
        RecoverUnlessInUse(fs, paths.tkrPath);
    }
    if (options.OutputPrn && paths.prnPath != paths.tkrPath) {
        RecoverUnlessInUse(fs, paths.prnPath);
    }
    return true;
}

}  // namespace

void RecoverUnlessInUse(host::DosFs& fs, std::string_view folder) {
    host::DosFs::FolderLock lock;
    std::string failed;
    if (fs.lockFolder(folder, lock) == 0) RecoverFolder(fs, folder, failed);
}

Refusal CheckOutputOptions(const RunOptions& options) {
    if (!options.OutputTkr && !options.OutputPrn) return Refusal::NoOutputKind;
    if (options.OutputPrn && !options.LayoutClose && !options.LayoutHighLowClose &&
        !options.LayoutVolumeHighLowClose) {
        return Refusal::NoLayout;
    }
    if (options.OutputTkr && options.TkrMarked) return Refusal::TkrFromTkr;
    return Refusal::None;
}

std::array<std::string_view, 2> RefusalText(Refusal refusal) {
    for (const auto& entry : kRefusals) {
        if (entry.refusal == refusal) return entry.text;
    }
    return {};
}

bool ProcessFiles(host::DosFs& fs, const RunOptions& options, const OutputPaths& paths,
                  const std::vector<std::string>& logFiles,
                  const std::vector<std::string>& tkrFiles, RunState& state, RunHooks& hooks) {
    state.FileCount = 0;
    if (logFiles.empty() && tkrFiles.empty()) return false;
    // One run at a time writes a TKR folder; the lock is held to the end.
    host::DosFs::FolderLock lock;
    if (!PrepareFolders(fs, options, paths, lock, state, hooks)) return true;
    // The output folders held to the end, before the journal that writes
    // through them. One that cannot be held is left to the general way,
    // which reports what keeps it from use at its first file.
    host::OutputFolders folders(fs);
    folders.hold(paths.tkrPath);
    if (options.OutputPrn) folders.hold(paths.prnPath);
    TkrJournal journal;
    bool processed = false;
    Engine logEngine{fs, options, paths, state, hooks, &journal, &folders};
    {
        CaptureReadAhead ahead(logEngine, logFiles);
        for (size_t i = 0; i < logFiles.size(); ++i) {
            processed = true;
            if (!ProcessOne(logEngine, logFiles[i], [&] { ahead.process(i); })) return processed;
        }
    }
    // A TKR file never produces another TKR file.
    RunOptions tkrOptions = options;
    tkrOptions.OutputTkr = false;
    Engine tkrEngine{fs, tkrOptions, paths, state, hooks, &journal, &folders};
    for (const std::string& path : tkrFiles) {
        processed = true;
        if (!ProcessOne(tkrEngine, path, [&] { ProcessCaptureFile(tkrEngine, path); })) {
            return processed;
        }
    }
    return processed;
}

int64_t ElapsedSeconds(double startOfDay, double endOfDay) {
    const auto start = static_cast<int64_t>(std::llround(startOfDay));
    const auto end = static_cast<int64_t>(std::llround(endOfDay));
    int64_t elapsed = end - start;
    if (elapsed < 0) elapsed += kSecondsPerDay;
    return elapsed;
}

std::string ScoreCardLine(const RunState& state, int64_t seconds) {
    return "Issues " + std::to_string(state.IssueCount) + "  Files " +
           std::to_string(state.FileCount) + "  Quotes " + std::to_string(state.QuoteCount) +
           "  Time " + std::to_string(seconds) + " Seconds";
}

}  // namespace quotes
