// Reading one capture file, straight through or in pieces on several
// threads.
//
// With two jobs a large file is read straight through and its files are
// written on a writer thread (quotes/output_thread.h). With more, the file
// is also cut into pieces, read on all jobs but the writer's, at issue
// headers where the reader stands outside a table: a "Prices A" line came
// since the header before, however many lines ago (or a decimal line that
// fits no layout, among the six lines before). The six lines before the cut
// are carried into the piece as its history. The pieces are read
// in parallel, each as if the reader stood outside a table at its start,
// and what they found is committed in input order on the calling thread:
// the files opened (so whether its TKR file is new is settled then,
// after every earlier issue: the writer opens them in that order), its
// lines written, the counters and hooks
// called, Esc looked for between the lines of a table. A piece that holds a
// long table (no place to cut in it) is read by the committing thread
// itself, straight into the files, while the other threads read the pieces
// after it and make its listing lines a stretch ahead of it (a listing line
// is its price line's alone). A piece whose table ran on past its end, or
// that switched to the decimal form (which runs to the end of its file),
// ends the parallel part: the rest of the file is read straight through,
// from that piece's start (from its end, when the committing thread was
// reading it). So the files get exactly what one reader gives.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_fs.h"
#include "quotes/capture_read_ahead.h"
#include "quotes/proclogs.h"

namespace quotes {

// Reads the open input as ProcessCaptureFile describes, with
// engine.options.Jobs threads. One job, a run that reads only the first
// table of a TKR file, and hooks that want every record read straight
// through.
void ReadCaptureFile(Engine& engine, host::File& input, std::string_view dosPath);

// The jobs the machine offers this process (the processors it may run on).
int MachineJobs();

// The writer threads a large input read with the options' jobs has, when
// the run holds its output folders (one otherwise).
int WritersFor(const RunOptions& options);

// What the last ReadCaptureFile on this thread did, for tests: the pieces
// committed (and of them, those the committing thread read itself, with the
// stretches of listing lines made ahead for them), whether
// straight reading took over part of the file after pieces had been cut,
// and whether the files were written on the writer thread.
struct ParallelStats {
    int piecesCommitted = 0;
    int piecesReadDirect = 0;
    int stretchesMade = 0;  // of listing lines made ahead for the pieces read directly
    bool fellBack = false;
    bool writerThread = false;
    int writers = 0;  // threads that wrote the files
};
ParallelStats LastParallelStats();

}  // namespace quotes
