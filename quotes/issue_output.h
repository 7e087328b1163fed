// The files of one issue at a time: opened at its header, its lines written
// into them, and finished (or taken back) when its table ends. What happens
// to them is told through OutputReports: straight to the run's hooks when
// the files are written on the thread that reads, in order and later when
// they are written on the writer thread (quotes/output_thread.h).
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "quotes/output_file.h"
#include "quotes/proclogs.h"

namespace quotes {

class OutputReports {
  public:
    virtual ~OutputReports() = default;
    virtual void fileWritten(std::string_view path) = 0;
    // A write, close, rename or delete failed; the issue is taken back.
    virtual void outputFailed(std::string_view path, int16_t code, FileAction action) = 0;
    virtual void speakerBeep() = 0;
    virtual void issueFinished(bool discarded) = 0;
};

class IssueOutput {
  public:
    // `engine` opens the files (OpenIssueFiles tells a failed open through
    // its hooks and state).
    IssueOutput(Engine& engine, OutputReports& reports);

    // At an issue header. False when a file could not be opened.
    bool begin(std::string_view header);
    void firstHeaderLines(std::string_view twoBefore, std::string_view before,
                          std::string_view header);
    void headingPair(std::string_view headings, std::string_view rule);
    // False when the new file could not be started afresh (told).
    bool freshStart(const std::array<std::string_view, 6>& before);
    // A price line and its listing line (a null view when it has none).
    // False when an output file failed (told).
    bool priceLine(std::string_view line, std::string_view listing);
    // Price lines laid out one after the other, each with its CR LF:
    // `ends(k)` gives where line k ends in `tkrText` and where its listing
    // line ends in `listings` (where the one before ended, when it has
    // none), for k from 1 to n, and ends(0) where the first begin. The
    // files get the same write calls as from priceLine() line by line, but
    // the lines between two of them go in with one copy. Returns how many
    // went in before a file failed (told), `n` when none did.
    template <typename Ends>
    size_t priceRun(const char* tkrText, const char* listings, size_t n, Ends ends);
    // The files take the issue's lines, or are as before it (interrupted,
    // or a file of the issue failed); after Esc the listing goes, an earlier
    // one too. Tells the files written and issueFinished. False when a file
    // could not be finished (told).
    bool finish(bool interrupted);
    // Ahead of finish(false), on a writer that has to wait its turn for
    // it: the files are written out and closed. A failure is met by
    // finish(), as it would have been there.
    void closeAhead();
    // The files are as they were before the issue, and nothing is told: a
    // writer's issue that an earlier failure of the run never lets finish.
    void abandon();
    // A file of the current issue failed.
    bool issueFailed() const { return issueFailed_; }
    // The issue's name and the name of its files, from its header.
    const std::string& name() const { return files_.name; }
    const std::string& fileName() const { return files_.fileName; }

  private:
    bool tkrWanted() const { return files_.newFile && engine_.options.OutputTkr; }
    bool checkOutput();
    void failed(std::string_view path, int16_t code, FileAction action);

    Engine& engine_;
    OutputReports& reports_;
    IssueFiles files_;
    bool issueFailed_ = false;
};

namespace detail {

// The first k from `from` to `to` whose end(k) reaches `target`; to + 1
// when none does. The ends only grow.
template <typename End>
size_t FirstReaching(size_t from, size_t to, size_t target, End end) {
    size_t lo = from, hi = to + 1;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (end(mid) >= target) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    return lo;
}

}  // namespace detail

template <typename Ends>
size_t IssueOutput::priceRun(const char* tkrText, const char* listings, size_t n, Ends ends) {
    if (n == 0) return 0;
    OutputFile* const t = engine_.options.OutputTkr ? &files_.tkr.lines() : nullptr;
    OutputFile& p = files_.prn.lines();
    auto failed = [&] { return files_.tkr.failure() != 0 || p.failure() != 0; };
    if (failed()) {
        checkOutput();
        return 0;
    }
    auto [tkrAt, prnAt] = ends(0);
    for (size_t k = 1; k <= n;) {
        // The next line after which either file writes out its buffer; the
        // lines before it fit the room, and go in as they are.
        const size_t tkrDue = t != nullptr
                                  ? detail::FirstReaching(k, n, tkrAt + t->roomBeforeWriteOut(),
                                                          [&](size_t j) { return ends(j).first; })
                                  : n + 1;
        const size_t due = std::min(
            tkrDue, detail::FirstReaching(k, std::min(n, tkrDue), prnAt + p.roomBeforeWriteOut(),
                                          [&](size_t j) { return ends(j).second; }));
        const auto [tkrTo, prnTo] = ends(due - 1);
        if (t != nullptr) t->appendWithinRoom(tkrText + tkrAt, tkrTo - tkrAt);
        p.appendWithinRoom(listings + prnAt, prnTo - prnAt);
        if (due > n) break;
        const auto [tkrEnd, prnEnd] = ends(due);
        if (t != nullptr) t->writeLine({tkrText + tkrTo, tkrEnd - tkrTo - 2});
        if (prnEnd != prnTo) p.writeLine({listings + prnTo, prnEnd - prnTo - 2});
        if (failed()) {
            checkOutput();
            return due - 1;
        }
        tkrAt = tkrEnd;
        prnAt = prnEnd;
        k = due + 1;
    }
    return n;
}

}  // namespace quotes
