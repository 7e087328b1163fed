// What a processing run shares with the outside: its counters and flags, the
// output options it reads, and the hooks through which it reports progress,
// looks for Esc and asks what to do when a drive fails. The engine knows
// nothing of the screen; the main screen's processing run and the batch tool
// each implement the hooks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "quotes/quote_record.h"

namespace quotes {

// State of the input file being read.
enum class InputState {
    Running,      // reading
    Interrupted,  // the user pressed Esc during a table
    EndOfInput,   // the last line of the file has been read during a table
};

// Counters and flags of one processing run.
struct RunState {
    InputState EndState = InputState::Running;
    bool RunHalted = false;  // Esc, a drive error answered with any key but A, or a file error
    int64_t IssueCount = 0;  // issue headers read
    int64_t FileCount = 0;   // files processed in this run
    int64_t QuoteCount = 0;  // price lines read
    int64_t FileErrors = 0;  // files that could not be read or written
    uint64_t BytesRead = 0;  // of the current input file, line ends counted as one byte
};

// The output options chosen for the run, and which kinds of file are marked.
struct RunOptions {
    bool OutputTkr = false;
    bool OutputPrn = false;
    bool LayoutClose = false;
    bool LayoutHighLowClose = false;
    bool LayoutVolumeHighLowClose = false;
    bool LogMarked =
        false;  // a LOG file is marked (only the first issue of a TKR file is read otherwise)
    bool TkrMarked = false;  // a TKR file is marked
    // Threads for a large LOG file (1: read and written straight through on
    // one thread; 2: the files written on a thread of their own; more: read
    // in pieces on Jobs - 1 threads too), and the size a piece is cut at (0:
    // the engine's choice; a file no larger is read straight). The output is
    // the same whatever they are.
    int Jobs = 1;
    size_t PieceBytes = 0;
    // Of the Jobs, the threads that write the files when there are more
    // than two (0: the engine's choice).
    int Writers = 0;
};

// Where the issue files go: DOS directories, upper case, ending with a backslash.
struct OutputPaths {
    std::string tkrPath;
    std::string prnPath;
};

// The answer to "Drive not responding.": A ends the program, any other key
// stops the run.
enum class DriveAnswer { Abort, Halt };

// What failed on a file the engine reports.
enum class FileAction {
    Read,    // the input file could not be opened or read
    Open,    // an output file could not be opened or created
    Write,   // writing an output file failed (a full disk)
    Delete,  // an output file could not be deleted
    Lock,    // the TKR folder is in use by another run (the path is the folder)
};

class RunHooks {
  public:
    virtual ~RunHooks() = default;

    // A file is about to be read; FileCount already counts it.
    virtual void FileStarted(const RunState& state, std::string_view dosPath) {}

    // IssueCount or QuoteCount changed. Called on every header and every
    // price line: the implementation decides how often to draw.
    virtual void IssueCountChanged(const RunState& state) {}
    virtual void QuoteCountChanged(const RunState& state) {}

    // Called once for every line of a price table: takes one waiting key, if
    // any, out of the keyboard and says whether it was Esc (other keys are
    // dropped). Must be cheap: no system call on every line.
    virtual bool EscPressed() { return false; }

    // Opening an issue's files met a drive that is not ready or a disk media
    // error (`code` 1 to 12). All files are closed when this is called.
    // Abort ends the program; Halt stops the run.
    virtual DriveAnswer DriveNotResponding(std::string_view dosPath, int16_t code) {
        return DriveAnswer::Halt;
    }

    // An issue's table is about to be read: its name from the header line and
    // the name of its files (without extension).
    virtual void IssueStarted(std::string_view name, std::string_view fileName) {}

    // A price line was accepted, with the record built from it and the form
    // of the table at that line: the records the PRN writer gets, before its
    // filter. Called on every price line, like QuoteCountChanged, when
    // WantsRecords() says so (it is asked once for each input file); the
    // engine builds no record for a line that needs none otherwise.
    virtual void QuoteAccepted(const QuoteRecord& record, std::string_view line, TableForm form) {}
    virtual bool WantsRecords() const { return false; }

    // The issue's table is finished; `discarded` when its output is thrown
    // away (after Esc, or when one of its files failed).
    virtual void IssueFinished(bool discarded) {}

    // The speaker's beep (a price line that fits no layout, a TKR file that
    // cannot be started afresh).
    virtual void Beep() {}

    // KBCLEAR at the end of every table.
    virtual void FlushKeyboard() {}

    // An issue's output file (a DOS path) is complete: its table was read to
    // the end and the file closed without error.
    virtual void FileWritten(std::string_view dosPath) {}

    // A file could not be read or written; the run stops after an output
    // failure.
    virtual void FileError(std::string_view dosPath, int16_t code, FileAction action) {}
};

}  // namespace quotes
