// The file side of the capture parser as the reader sees it: an issue's TKR
// file and listing opened at its header, its lines written into them, and
// the files finished (or taken back) when its table ends. The counters and
// hooks of the run are kept here too, on the thread that reads. Reading an
// input straight through writes through it line by line; the commit of a
// piece read on another thread replays what the piece found through it, in
// input order.
//
// The file work itself is done by an IssueOutput, on this thread or, for a
// large input read with more than one job, on a writer thread
// (quotes/output_thread.h); what it tells comes back here in order. When
// the writer fails, the counters go back to where the failing line left
// them and the run stops as a single thread would have stopped there.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "quotes/issue_output.h"
#include "quotes/output_thread.h"
#include "quotes/proclogs.h"

namespace quotes {

class IssueWriter : private OutputReports, private ReportTaker {
  public:
    // With `writers`, the files are written on that many threads of their
    // own.
    IssueWriter(Engine& engine, std::string_view inputPath, int writers = 0);
    ~IssueWriter() override;

    const RunOptions& options() const { return e_.options; }
    PrnLayout layout() const { return layout_; }
    // Asked of the hooks once for the input (they say so for a whole run).
    bool wantsRecords() const { return wantsRecords_; }
    bool halted() const { return e_.state.RunHalted; }

    // At an issue header: its files opened and IssueCount counted. False
    // when a file could not be opened (the run is halted then).
    bool beginIssue(std::string_view header);
    bool escPressed() { return e_.hooks.EscPressed(); }
    void beep();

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

    // How a run of price lines ended: all taken, at Esc before a line (the
    // lines before it taken), or at a failure (the run is halted then).
    enum class RunEnd { Done, Esc, Failed };
    // The price lines of a table, each after its looks for Esc, with the
    // hooks told as priceLine() and escPressed() tell them; the records are
    // not built.
    RunEnd priceRun(const PricedLine* lines, size_t n);

    // Finishes the issue's files: they take the issue's lines when it
    // finished, and are as they were before it when it did not (Esc, a
    // failure). After Esc the issue's listing is gone, an earlier one too.
    // Then the keyboard is flushed.
    void finishTable(bool interrupted);

    void readError(int16_t code);
    void bytesRead(uint64_t count) {
        if (!stopped_) e_.state.BytesRead = count;
    }

    // The end of the input: the file work queued is done, and what it told
    // reported.
    void finishInput();

    // The writer threads of an earlier input of the run, taken over before
    // the first line (starting threads for every small file would cost more
    // than its reading), and given back after finishInput() unless the
    // writing stopped at a failure (null then).
    void adoptThread(std::unique_ptr<OutputThread> thread);
    std::unique_ptr<OutputThread> releaseThread();

  private:
    // OutputReports, for the files written on this thread.
    void fileWritten(std::string_view path) override { e_.hooks.FileWritten(path); }
    void outputFailed(std::string_view path, int16_t code, FileAction action) override;
    void speakerBeep() override { e_.hooks.Beep(); }
    void issueFinished(bool discarded) override { e_.hooks.IssueFinished(discarded); }
    // ReportTaker, for those written on the writer thread.
    void take(const Report& report) override;

    RunMark mark() const;
    // Whether the run has stopped at a failure of the writer thread; a
    // failure it has met is taken in first. Makes room for the next
    // commands otherwise.
    bool writerStopped();
    // Whether one of `polls` looks finds Esc.
    bool findsEsc(uint32_t polls) {
        for (uint32_t i = 0; i < polls; ++i) {
            if (escPressed()) return true;
        }
        return false;
    }

    Engine& e_;
    std::string_view inputPath_;
    PrnLayout layout_;
    IssueOutput output_;
    std::unique_ptr<OutputThread> thread_;
    bool readErrorReported_ = false;
    bool outputErrorReported_ = false;
    bool stopped_ = false;  // a failure of the writer thread was taken
    const bool wantsRecords_;
};

}  // namespace quotes
