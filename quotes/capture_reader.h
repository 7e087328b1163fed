// The reading of one input, issue by issue, as the grammar of a capture
// says: the scan for issue headers, the column-form table and its switch to
// the decimal form. What happens to an issue's lines is the sink's affair:
// IssueWriter writes them into the issue's files at once; PieceRecorder
// keeps them for a later commit, so that pieces of one input can be read in
// parallel (quotes/parallel_capture.h).
//
// Lines come from any CaptureLines (host::LineReader and the line sources of
// quotes/parallel_capture.cpp and quotes/piece_replay.h); one that ran out
// of its piece of the input says so by endedInsidePiece().
// One may also have made the listing line of the line last given, as
// DirectListing makes it for a table of that form, ahead of time:
// madeListing(form, text) gives DirectListing's answer and points `text`
// at the line, or gives kNotMadeAhead.
//
// The sink is a CaptureSink.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "quotes/prn_file.h"
#include "quotes/proclogs.h"
#include "quotes/run_hooks.h"

namespace quotes {

// Lines of the input so far and its state; what a reader hands on when the
// rest of an input is read by another (the line history, the offset).
struct History {
    std::string& slot(int k) {
        const int i = head + k - 1;  // below 2 * kSlots
        return slots[static_cast<size_t>(i < kSlots ? i : i - kSlots)];
    }
    const std::string& slot(int k) const { return const_cast<History*>(this)->slot(k); }
    // Shifting reuses the oldest slot's storage, so reading a line allocates
    // nothing once the slots have grown.
    void shift() {
        head = head == 0 ? kSlots - 1 : head - 1;
        slots[static_cast<size_t>(head)].clear();
    }
    void clear() {
        for (auto& s : slots) s.clear();
        head = 0;
    }

    static constexpr int kSlots = 7;
    std::array<std::string, kSlots> slots;
    int head = 0;
};

inline bool StartsWithDigitAfterBlanks(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    return i < line.size() && line[i] >= '0' && line[i] <= '9';
}

// How the reading of an input ended.
enum class ReadEnd {
    Done,         // the input or the piece was read to its end outside a table, or stopped
    InsideTable,  // the piece ended inside a table: what follows it belongs to the table
};

inline constexpr int kNotMadeAhead = -2;

// A source of the input's lines: next(line) gives the next one (false at
// the end), atEnd() whether the line last given was the input's last, and
// code() the DOS code of a failed read (0: none).
template <typename Lines>
concept CaptureLines = requires(Lines& lines, std::string& line) {
    { lines.next(line) } -> std::convertible_to<bool>;
    { lines.atEnd() } -> std::convertible_to<bool>;
    { lines.code() } -> std::convertible_to<int16_t>;
};

// Where an input's issues go: the run's options and the layout of its
// listings, whether it wants every record built (wantsRecords) and whether
// the run has halted; then, as the reader finds them, an issue's header
// (false: the reading stops), the looks for Esc between table lines, the
// beep at a line that fits no layout, the first header lines, the column
// headings and their rule, the switch to the decimal form with the six
// lines before it (false: the table ends), each price line with its listing
// line (a null view when none was made) and record (false: the table
// ends), the table's end, a read error's code and the bytes read so far.
template <typename Sink>
concept CaptureSink = requires(Sink& sink, std::string_view text, int16_t code, uint64_t count,
                               const std::array<std::string_view, 6>& six,
                               const QuoteRecord& record, TableForm form) {
    { sink.options() } -> std::convertible_to<const RunOptions&>;
    { sink.layout() } -> std::convertible_to<PrnLayout>;
    { sink.wantsRecords() } -> std::convertible_to<bool>;
    { sink.halted() } -> std::convertible_to<bool>;
    { sink.beginIssue(text) } -> std::convertible_to<bool>;
    { sink.escPressed() } -> std::convertible_to<bool>;
    sink.beep();
    sink.firstHeaderLines(text, text, text);
    sink.headingPair(text, text);
    { sink.freshStart(six) } -> std::convertible_to<bool>;
    { sink.priceLine(text, text, record, form) } -> std::convertible_to<bool>;
    sink.finishTable(true);
    sink.readError(code);
    sink.bytesRead(count);
};

template <CaptureLines Lines, CaptureSink Sink>
class CaptureReader {
  public:
    // `end` is the input's EndState; `bytes` counts what was read before the
    // first line the reader gives (line ends as one byte each).
    CaptureReader(Lines& lines, Sink& sink, InputState& end, uint64_t bytes = 0)
        : lines_(lines),
          sink_(sink),
          end_(end),
          bytes_(bytes),
          formats_{&PrnFormat(sink.layout(), TableForm::Column),
                   &PrnFormat(sink.layout(), TableForm::Decimal)},
          direct_(sink.layout()) {}

    // The lines before the first one read (after a cut); empty otherwise.
    History& history() { return history_; }

    ReadEnd run() {
        const RunOptions& o = sink_.options();
        while (true) {
            history_.shift();
            if (!readLine()) break;
            // The last line of a file is never examined for an issue header.
            if (last_) break;
            const std::string& line = history_.slot(1);
            if (line.empty() || !IsIssueHeader(line)) continue;
            if (!sink_.beginIssue(line)) return ReadEnd::Done;
            columnTable();
            if (insideTable_) return ReadEnd::InsideTable;
            if (end_ != InputState::Running || last_ || sink_.halted()) break;
            if (!o.LogMarked && o.TkrMarked) break;
        }
        return ReadEnd::Done;
    }

  private:
    // Reads the next line into slot 1. False when there was none, or the
    // input could not be read further: that is reported, and the issue
    // being read is taken back as Esc takes it (what follows the failure,
    // the rest of its table among it, is unknown). A line the failure cut
    // short is not taken.
    bool readLine() {
        std::string& line = history_.slot(1);
        const bool got = lines_.next(line);
        // Asked first: the look for the end may be what meets the failure
        // (the last read of a file read ahead whole).
        const bool atEnd = got && lines_.atEnd();
        if (lines_.code() != 0 && (!got || atEnd)) {
            sink_.readError(lines_.code());
            readFailed_ = true;
            line.clear();
            last_ = true;
            return false;
        }
        if (!got) {
            last_ = true;
            return false;
        }
        bytes_ += line.size() + 1;
        sink_.bytesRead(bytes_);
        last_ = atEnd;
        return true;
    }

    // Shifts the history, looks for Esc and reads the next line of a table.
    // False when the table is to be finished before a line is read.
    bool nextTableLine() {
        history_.shift();
        if (sink_.escPressed()) end_ = InputState::Interrupted;
        if (end_ != InputState::Running) return false;
        if (!readLine()) {
            if constexpr (requires { lines_.endedInsidePiece(); }) {
                if (lines_.endedInsidePiece()) insideTable_ = true;
            }
            end_ = InputState::EndOfInput;
            return false;
        }
        if (last_) end_ = InputState::EndOfInput;
        return true;
    }

    bool atEndOfInput() const { return end_ == InputState::EndOfInput; }

    void tableStarts() {
        started_ = true;
        sink_.headingPair(history_.slot(3), history_.slot(2));
    }

    void finishTable() { sink_.finishTable(end_ == InputState::Interrupted || readFailed_); }

    void columnTable() {
        started_ = false;
        sink_.firstHeaderLines(history_.slot(3), history_.slot(2), history_.slot(1));
        while (true) {
            if (!nextTableLine()) return finishTable();
            const std::string& line = history_.slot(1);
            if (line.empty()) {
                if (IsColumnRule(history_.slot(2))) tableStarts();
                continue;
            }
            if (IsTableEnd(line)) return finishTable();
            if (IsColumnRule(history_.slot(2))) tableStarts();
            if (!started_) continue;
            if (!StartsWithDigitAfterBlanks(line)) {
                if (atEndOfInput()) return finishTable();
                continue;
            }
            if (HoldsByte(line, '.')) return decimalTable();
            if (!acceptLine(line, TableForm::Column)) return finishTable();
            if (atEndOfInput()) return finishTable();
        }
    }

    void decimalTable() {
        const std::array<std::string_view, 6> before = {history_.slot(7), history_.slot(6),
                                                        history_.slot(5), history_.slot(4),
                                                        history_.slot(3), history_.slot(2)};
        if (!sink_.freshStart(before)) return finishTable();
        if (!decimalLine()) return;
        if (atEndOfInput()) return finishTable();
        while (true) {
            if (!nextTableLine()) return finishTable();
            const std::string& line = history_.slot(1);
            if (!StartsWithDigitAfterBlanks(line)) {
                if (atEndOfInput()) return finishTable();
                continue;
            }
            if (!decimalLine()) return;
            if (atEndOfInput()) return finishTable();
        }
    }

    // One price line of the decimal form. A word count that fits no layout
    // ends the issue without the line. False when the issue has ended.
    bool decimalLine() {
        const std::string& line = history_.slot(1);
        if (!acceptLine(line, TableForm::Decimal)) {
            finishTable();
            return false;
        }
        return true;
    }

    // Builds the record when the listing or the sink needs it (a line left
    // out of the listing needs none) and hands the line on. False when the
    // issue ends: a decimal line that fits no layout (the speaker beeps), or
    // a failed output.
    bool acceptLine(std::string_view line, TableForm form) {
        const RunOptions& o = sink_.options();
        if (o.OutputPrn && !sink_.wantsRecords()) {
            // Most lines: the listing line straight from the text, made
            // here, or ahead of time by the line source.
            const char* made = listingLine_;
            int n = kNotMadeAhead;
            if constexpr (requires { lines_.madeListing(form, made); }) {
                n = lines_.madeListing(form, made);
            }
            if (n == kNotMadeAhead) {
                made = listingLine_;
                n = form == TableForm::Decimal ? direct_.decimal(line, listingLine_)
                                               : direct_.column(line, listingLine_);
            }
            if (n != kNotDirect) {
                const std::string_view listing =
                    n > 0 ? std::string_view(made, static_cast<size_t>(n)) : std::string_view();
                return sink_.priceLine(line, listing, record_, form);
            }
        }
        const bool listed = o.OutputPrn && line.find("HOL") == std::string_view::npos;
        const bool built = listed || sink_.wantsRecords();
        if (form == TableForm::Decimal) {
            const bool fits = built ? DecimalRecord(line, record_) : DecimalLineFits(line);
            if (!fits) {
                sink_.beep();
                return false;
            }
        } else if (built) {
            ColumnRecord(line, record_);
        }
        std::string_view listing;
        // A holiday is not listed already: the listing leaves out the days
        // without trading too.
        if (listed && !NoTrading(record_, form)) {
            const PrnLineFormat& format = *formats_[form == TableForm::Decimal ? 1 : 0];
            listing = std::string_view(listingLine_, FormatPrnLine(listingLine_, format, record_));
        }
        return sink_.priceLine(line, listing, record_, form);
    }

    Lines& lines_;
    Sink& sink_;
    InputState& end_;
    uint64_t bytes_;
    History history_;
    QuoteRecord record_;
    // The sink's layout in the two forms.
    const PrnLineFormat* formats_[2];
    DirectListing direct_;
    char listingLine_[kPrnLineRoom];
    bool last_ = false;
    bool readFailed_ = false;
    bool started_ = false;
    bool insideTable_ = false;
};

}  // namespace quotes
