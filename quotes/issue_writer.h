// The file side of the capture parser: an issue's TKR file and listing
// opened at its header, its lines written into them, and the files finished
// (or taken back) when its table ends. The counters and hooks of the run
// are kept here too. Reading an input straight through writes through it
// line by line; the commit of a piece read on another thread replays what
// the piece found through it, in input order.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "quotes/proclogs.h"

namespace quotes {

class IssueWriter {
  public:
    IssueWriter(Engine& engine, std::string_view inputPath);

    const RunOptions& options() const { return e_.options; }
    PrnLayout layout() const { return layout_; }
    bool wantsRecords() const { return e_.hooks.WantsRecords(); }
    bool halted() const { return e_.state.RunHalted; }

    // At an issue header: its files opened and IssueCount counted. False
    // when a file could not be opened (the run is halted then).
    bool beginIssue(std::string_view header);
    bool escPressed() { return e_.hooks.EscPressed(); }
    void beep() { e_.hooks.Beep(); }

    // Header lines; they go only into a TKR file that is new.
    void firstHeaderLines(std::string_view twoBefore, std::string_view before,
                          std::string_view header);
    void headingPair(std::string_view headings, std::string_view rule);
    // The switch to the decimal form: a new TKR file that has no price line
    // yet starts afresh with the six lines. False when that failed; the
    // issue ends then and the run is halted.
    bool freshStart(const std::array<std::string_view, 6>& before);

    // One price line, its listing line (a null view when it has none), and
    // the record it gave (only meaningful when it was built). False when an
    // output file failed (the run is halted then).
    bool priceLine(std::string_view line, std::string_view listing, const QuoteRecord& record,
                   TableForm form);

    // Finishes the issue's files: they take the issue's lines when it
    // finished, and are as they were before it when it did not (Esc, a
    // failure). After Esc the issue's listing is gone, an earlier one too.
    // Then the keyboard is flushed.
    void finishTable(bool interrupted);

    void readError(int16_t code);
    void bytesRead(uint64_t count) { e_.state.BytesRead = count; }

  private:
    bool tkrWanted() const { return files_.newFile && e_.options.OutputTkr; }
    bool checkOutput();
    void outputFailed(std::string_view path, int16_t code, FileAction action);

    Engine& e_;
    std::string_view inputPath_;
    PrnLayout layout_;
    IssueFiles files_;
    bool readErrorReported_ = false;
    bool outputErrorReported_ = false;
    bool issueFailed_ = false;  // an output file of the issue failed
};

}  // namespace quotes
