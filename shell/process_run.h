// F10 on the main screen: the processing run with its score card.
//
// The run itself (the checks of the output options, every marked LOG file
// and then every marked TKR file through the capture parser) is the engine's
// (quotes/process_run.h); this is its screen: the refusals and their message
// boxes, the score card and its counters, the look for Esc between the lines
// of a table, the box for a drive that does not respond, and the summary.
#pragma once

#include <cstdint>
#include <string_view>

#include "quotes/run_hooks.h"

namespace shell {

struct Program;

// Processes the marked files. Refuses an impossible choice of output options
// with a message, says so when no file is marked, and after a completed run
// shows the elapsed seconds and waits for a key. Every way out returns to the
// caller, which starts the main screen afresh (RestartMainScreen); a drive
// error answered with A ends the program (host::EndProgram).
// A file error on row 25 ("Error  288 another run is using C:\TKR\"), with
// a beep and the short wait for a key: how a run tells what kept it from a
// file, and how delete and rename tell it too.
void ShowFileError(Program& p, std::string_view dosPath, int16_t code, quotes::FileAction action);

void ProcessMarkedFiles(Program& p);

// The screen's side of the engine's hooks.
class ScoreCardHooks : public quotes::RunHooks {
  public:
    explicit ScoreCardHooks(Program& p) : p_(p) {}

    // Paints the score card and writes FileCount (and the counts of the
    // files before, which the fresh card would otherwise hide).
    void FileStarted(const quotes::RunState& state, std::string_view dosPath) override;
    // Write the count into its cell. Only video memory changes; the screen
    // is shown by the machine's throttled look during long work.
    void IssueCountChanged(const quotes::RunState& state) override;
    void QuoteCountChanged(const quotes::RunState& state) override;
    // Takes one waiting key out of the buffer; true when it was Esc. Costs a
    // comparison on most lines (host::Machine::keyWaitingDuringWork).
    bool EscPressed() override;
    // "Drive not responding." (stored screens 11 and 6): A or a clears the
    // screen and ends the program; any other key halts the run.
    quotes::DriveAnswer DriveNotResponding(std::string_view dosPath, int16_t code) override;
    void Beep() override;
    // Discards the keys that wait, without showing the screen.
    void FlushKeyboard() override;
    // "Error N reading C:\LOG\X.LOG" in the key line, until a key.
    void FileError(std::string_view dosPath, int16_t code, quotes::FileAction action) override;

    // The quote count of the last line, when it is not on the card yet.
    void WriteUnwrittenCount();

  private:
    Program& p_;
    const quotes::RunState* unwritten_ = nullptr;
};

}  // namespace shell
