/*
 * Takes the parser's output calls and either runs them at once through output_ or queues them on
 * an OutputThread, chosen by whether thread_ is set. The run's counters and hooks stay with this
 * object in both modes. What the queued work told comes back through take(), so on the threaded
 * path a true result means only that the command was queued. Queued steps that can fail carry a
 * RunMark, which lets a late failure set the counters back. finishInput() drains the queue, and
 * releaseThread() belongs after it.
 */
#include "quotes/issue_writer.h"

#include "host/exit.h"

namespace quotes {

IssueWriter::IssueWriter(Engine& engine, std::string_view inputPath, int writers)
    : e_(engine),
      inputPath_(inputPath),
      layout_(ChosenLayout(engine.options)),
      output_(engine, *this),
      wantsRecords_(engine.hooks.WantsRecords()) {
    if (writers > 0) {
        // ReportTaker is a private base, so the conversion has to be made here; inside make_unique
        // it would not be accessible.
        thread_ = std::make_unique<OutputThread>(engine, static_cast<ReportTaker&>(*this), writers);
    }
}

IssueWriter::~IssueWriter() = default;

// The counters as they stand now. A Restore report writes these same four values back, so whether
// a caller counts before or after taking the mark decides if the failing step stays counted.
RunMark IssueWriter::mark() const {
    return {e_.state.IssueCount, e_.state.QuoteCount, e_.state.BytesRead, e_.state.EndState};
}

// Needs thread_ unless stopped_ is already set.
bool IssueWriter::writerStopped() {
    if (stopped_) return true;
    if (thread_->failed()) {
        thread_->drain();
        return true;
    }
    thread_->makeRoom();
    // Read again, because only take() sets stopped_ and a Restore may have come in since the first
    // test.
    return stopped_;
}

bool IssueWriter::beginIssue(std::string_view header) {
    if (!thread_) {
        if (!output_.begin(header)) return false;
        ++e_.state.IssueCount;
        e_.hooks.IssueCountChanged(e_.state);
        e_.hooks.IssueStarted(output_.name(), output_.fileName());
        return true;
    }
    if (writerStopped()) return false;
    // Marked before the count goes up: with 4 issues counted, a failure here goes back to 4, just
    // as the direct path leaves the count alone when begin() fails.
    thread_->begin(header, mark());
    ++e_.state.IssueCount;
    e_.hooks.IssueCountChanged(e_.state);
    // output_ has not begun this issue on the threaded path, so its names can't be used; they are
    // worked out from the header.
    const std::string name = IssueName(header);
    e_.hooks.IssueStarted(name, IssueFileName(name));
    return true;
}

void IssueWriter::beep() {
    if (!thread_) return e_.hooks.Beep();
    if (!writerStopped()) thread_->beep();
}

void IssueWriter::firstHeaderLines(std::string_view twoBefore, std::string_view before,
                                   std::string_view header) {
    if (!thread_) return output_.firstHeaderLines(twoBefore, before, header);
    if (!writerStopped()) thread_->firstHeaderLines(twoBefore, before, header);
}

void IssueWriter::headingPair(std::string_view headings, std::string_view rule) {
    if (!thread_) return output_.headingPair(headings, rule);
    if (!writerStopped()) thread_->headingPair(headings, rule);
}

bool IssueWriter::freshStart(const std::array<std::string_view, 6>& before) {
    if (!thread_) return output_.freshStart(before);
    if (writerStopped()) return false;
    thread_->freshStart(before, mark());
    return true;
}

bool IssueWriter::priceLine(std::string_view line, std::string_view listing,
                            const QuoteRecord& record, TableForm form) {
    // Tested before counting, so a stopped run keeps the counts that Restore gave it.
    if (thread_ && writerStopped()) return false;
    ++e_.state.QuoteCount;
    e_.hooks.QuoteCountChanged(e_.state);
    if (wantsRecords()) e_.hooks.QuoteAccepted(record, line, form);
    if (!thread_) return output_.priceLine(line, listing);
    // Marked after counting, so a line whose write fails stays counted, as on the direct path.
    thread_->priceLine(line, listing, mark());
    return true;
}

IssueWriter::RunEnd IssueWriter::priceRun(const PricedLine* lines, size_t n) {
    if (!thread_ || wantsRecords()) {
        const QuoteRecord none;
        for (size_t k = 0; k < n; ++k) {
            if (findsEsc(lines[k].polls)) return RunEnd::Esc;
            if (!priceLine(lines[k].line, lines[k].listing, none, TableForm::Column)) {
                return RunEnd::Failed;
            }
        }
        return RunEnd::Done;
    }
    for (size_t k = 0; k < n;) {
        // Line k as priceLine() takes it; the lines after it, as many as
        // the batch takes before it would be handed over, go with it.
        if (findsEsc(lines[k].polls)) return RunEnd::Esc;
        if (writerStopped()) return RunEnd::Failed;
        ++e_.state.QuoteCount;
        e_.hooks.QuoteCountChanged(e_.state);
        const RunMark first = mark();
        const size_t room = thread_->priceRoom(first);
        size_t end = k + 1;
        size_t bytes = 0;
        RunEnd stop = RunEnd::Done;
        for (; end < n; ++end) {
            const PricedLine& before = lines[end - 1];
            bytes += before.line.size() + 2;
            if (before.listing.data() != nullptr) bytes += before.listing.size() + 2;
            // Each line counts its text plus 2 bytes for CR LF. With room 100 and lines of 40
            // bytes without listings, the sums 42 and 84 let two more lines in and 126 stops, so
            // three go together. This test comes before the look for Esc: the line that starts the
            // next batch has its looks at the top of the loop, and would otherwise have them
            // twice.
            if (bytes >= room) break;
            if (findsEsc(lines[end].polls)) {
                stop = RunEnd::Esc;
                break;
            }
            if (thread_->failed()) {
                stop = RunEnd::Failed;
                break;
            }
            ++e_.state.QuoteCount;
            e_.hooks.QuoteCountChanged(e_.state);
        }
        // Lines already counted are handed over even after Esc or a failure; line `end` itself is
        // not among them.
        thread_->priceLines(lines + k, end - k, first);
        // Draining brings in the Restore, which takes back the lines counted past the failing one.
        if (stop == RunEnd::Failed) thread_->drain();
        if (stop != RunEnd::Done) return stop;
        k = end;
    }
    return RunEnd::Done;
}

// A failed write stops the run; it is reported once.
void IssueWriter::outputFailed(std::string_view path, int16_t code, FileAction action) {
    e_.state.RunHalted = true;
    if (outputErrorReported_) return;
    outputErrorReported_ = true;
    ++e_.state.FileErrors;
    e_.hooks.FileError(path, code, action);
}

void IssueWriter::finishTable(bool interrupted) {
    if (!thread_) {
        // The result can be dropped, since a failure has already halted the run through
        // outputFailed().
        output_.finish(interrupted);
        e_.hooks.FlushKeyboard();
        return;
    }
    if (!writerStopped()) thread_->finish(interrupted, mark());
}

void IssueWriter::readError(int16_t code) {
    if (code == 0) return;
    if (thread_) {
        // Queued behind the file work, so it is told in input order; take() then applies the
        // once-only flag.
        if (!writerStopped()) thread_->readError(code);
        return;
    }
    if (readErrorReported_) return;
    readErrorReported_ = true;
    ++e_.state.FileErrors;
    e_.hooks.FileError(inputPath_, code, FileAction::Read);
}

void IssueWriter::finishInput() {
    if (thread_ && !stopped_) thread_->drain();
}

void IssueWriter::adoptThread(std::unique_ptr<OutputThread> thread) {
    thread_ = std::move(thread);
    // The threads still report to their earlier owner until this call.
    if (thread_) thread_->reportTo(*this);
}

std::unique_ptr<OutputThread> IssueWriter::releaseThread() {
    // A thread that met a failure stays owned here and is not passed on to another input.
    if (stopped_ || (thread_ && thread_->failed())) return nullptr;
    return std::move(thread_);
}

void IssueWriter::take(const Report& r) {
    switch (r.kind) {
        case Report::Restore: {
            // Where a single thread would have stopped: at the failing line,
            // the input read no further.
            stopped_ = true;
            RunState& s = e_.state;
            // Compared before the counters are overwritten, so the hooks hear only of counts that
            // really change.
            const bool issuesBack = s.IssueCount != r.mark.issues;
            const bool quotesBack = s.QuoteCount != r.mark.quotes;
            s.IssueCount = r.mark.issues;
            s.QuoteCount = r.mark.quotes;
            s.BytesRead = r.mark.bytes;
            s.EndState = r.mark.end;
            s.RunHalted = true;
            if (issuesBack) e_.hooks.IssueCountChanged(s);
            if (quotesBack) e_.hooks.QuoteCountChanged(s);
            break;
        }
        case Report::Written:
            e_.hooks.FileWritten(r.path);
            break;
        case Report::Failed:
            outputFailed(r.path, r.code, r.action);
            break;
        case Report::OpenFailed:
            e_.state.RunHalted = true;
            ++e_.state.FileErrors;
            e_.hooks.FileError(r.path, r.code, r.action);
            break;
        case Report::DriveFailed:
            e_.state.RunHalted = true;
            if (e_.hooks.DriveNotResponding(r.path, r.code) == DriveAnswer::Abort) {
                // The exception leaves through whichever call was taking in reports. With another
                // answer the run still halts, as RunHalted is set before asking.
                throw host::EndProgram{host::kExitOk, {}};
            }
            break;
        case Report::Beep:
            e_.hooks.Beep();
            break;
        case Report::Finished:
            e_.hooks.IssueFinished(r.flag);
            break;
        case Report::Flush:
            e_.hooks.FlushKeyboard();
            break;
        case Report::ReadError:
            if (!readErrorReported_) {
                readErrorReported_ = true;
                ++e_.state.FileErrors;
                e_.hooks.FileError(inputPath_, r.code, FileAction::Read);
            }
            break;
    }
}

}  // namespace quotes
