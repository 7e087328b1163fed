#include "quotes/process_run.h"

#include <cmath>

#include "quotes/parallel_capture.h"
#include "quotes/proclogs.h"
#include "quotes/store_gate.h"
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

// Before the first file: each folder the run writes taken through the
// store's gate (locked, and put back after a run that died in it); the TKR
// folder of a run that only reads it put back unless another run holds it
// (its journal is that run's own). False, with the run halted and the
// failure reported, when the run cannot go on.
bool PrepareFolders(StoreGate& gate, host::DosFs& fs, const RunOptions& options,
                    const OutputPaths& paths, RunState& state, RunHooks& hooks) {
    auto take = [&](const std::string& folder) {
        std::string failed;
        bool recovering = false;
        const int16_t code = gate.take(folder, failed, recovering);
        if (code == 0) return true;
        if (code == host::dos::kSharingViolation) {
            Halt(state, hooks, folder, code, FileAction::Lock);
            return false;
        }
        if (recovering) {
            Halt(state, hooks, failed, code, FileAction::Write);
            return false;
        }
        // A folder that is not there is reported when its first file is.
        return true;
    };
    if (options.OutputTkr) {
        if (!take(paths.tkrPath)) return false;
    } else {
        RecoverUnlessInUse(fs, paths.tkrPath);
    }
    return !options.OutputPrn || take(paths.prnPath);
}

// After the last file: what the run wrote made durable, then the journal's
// entries released and the journal removed. A failure is the run's.
void CommitFolders(StoreGate& gate, TkrJournal& journal, RunState& state, RunHooks& hooks) {
    std::string failed;
    if (int16_t code = gate.sync(failed); code != 0) {
        ++state.FileErrors;
        hooks.FileError(failed, code, FileAction::Write);
        // The journal keeps its entries, for the next run to take the issues
        // back, unless its own sync succeeds when it is closed.
        return;
    }
    const std::string journalPath = journal.path();
    if (int16_t code = journal.close(); code != 0) {
        ++state.FileErrors;
        hooks.FileError(journalPath, code, FileAction::Write);
    }
}

// Every LOG file, then every TKR file; false when none was processed.
bool ReadAll(host::DosFs& fs, const RunOptions& options, const OutputPaths& paths,
             const std::vector<std::string>& logFiles, const std::vector<std::string>& tkrFiles,
             RunState& state, RunHooks& hooks, TkrJournal& journal, host::OutputFolders& folders) {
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

}  // namespace

void RecoverUnlessInUse(host::DosFs& fs, std::string_view folder) {
    host::DosFs::FolderLock lock;
    std::string failed;
    if (fs.lockFolder(folder, lock) == 0) (void)RecoverFolder(fs, folder, failed);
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
    // One run at a time writes a folder; the locks are held to the end.
    StoreGate gate(fs);
    if (!PrepareFolders(gate, fs, options, paths, state, hooks)) return true;
    // The output folders held to the end, before the journal that writes
    // through them. One that cannot be held is left to the general way,
    // which reports what keeps it from use at its first file.
    host::OutputFolders folders(fs);
    (void)folders.hold(paths.tkrPath);
    if (options.OutputPrn) (void)folders.hold(paths.prnPath);
    TkrJournal journal;
    const bool processed =
        ReadAll(fs, options, paths, logFiles, tkrFiles, state, hooks, journal, folders);
    CommitFolders(gate, journal, state, hooks);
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
