#include "quotes/output_thread.h"

#include <algorithm>
#include <cstdint>

#include "host/spin.h"
#include "quotes/issue_output.h"

namespace quotes {

// What the writer's IssueOutput tells goes into the batch being done.
class OutputThread::Reports : public OutputReports {
  public:
    std::vector<Report>* to = nullptr;
    uint32_t unit = 0;

    void add(Report::Kind kind, std::string_view path = {}, int16_t code = 0,
             FileAction action = FileAction::Write, bool flag = false) {
        Report& r = to->emplace_back();
        r.kind = kind;
        r.path.assign(path);
        r.code = code;
        r.action = action;
        r.flag = flag;
        r.unit = unit;
    }
    void fileWritten(std::string_view path) override { add(Report::Written, path); }
    void outputFailed(std::string_view path, int16_t code, FileAction action) override {
        add(Report::Failed, path, code, action);
    }
    void speakerBeep() override { add(Report::Beep); }
    void issueFinished(bool discarded) override {
        add(Report::Finished, {}, 0, FileAction::Write, discarded);
    }
};

// The hooks OpenIssueFiles tells a failed open through, on the writer
// thread: the failure goes into the reports. The answer to a drive that did
// not respond is asked for when the report is taken; the files are closed
// already either way.
class OutputThread::OpenHooks : public RunHooks {
  public:
    explicit OpenHooks(Reports& reports) : reports_(reports) {}
    DriveAnswer DriveNotResponding(std::string_view dosPath, int16_t code) override {
        reports_.add(Report::DriveFailed, dosPath, code);
        return DriveAnswer::Halt;
    }
    void FileError(std::string_view dosPath, int16_t code, FileAction action) override {
        reports_.add(Report::OpenFailed, dosPath, code, action);
    }

  private:
    Reports& reports_;
};

OutputThread::OutputThread(Engine& engine, ReportTaker& taker, int writers)
    : engine_(engine),
      taker_(&taker),
      plan_(host::sys::CurrentFaultPlan()),
      fs_(host::sys::CurrentFileSystem()),
      writers_(std::clamp(writers, 1, kMostWriters)) {
    const int batches = kBatches + (writers_ - 1) * kBatchesPerWriter;
    for (int i = 0; i < batches; ++i) {
        auto batch = std::make_unique<Batch>();
        batch->text.reserve(kBatchBytes / 2 + 4096);
        batch->listings.reserve(kBatchBytes / 2 + 4096);
        batch->commands.reserve(1024);
        batch->reports.resize(static_cast<size_t>(writers_));
        if (i != 0) free_.push_back(batch.get());
        batches_.push_back(std::move(batch));
    }
    cur_ = batches_.front().get();
    for (int w = 0; w < writers_; ++w) threads_.emplace_back([this, w] { work(w); });
}

OutputThread::~OutputThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    {
        std::lock_guard<std::mutex> lock(turnMutex_);
        stopping_.store(true);
    }
    turn_.notify_all();
    for (std::thread& t : threads_) t.join();
}

void OutputThread::push(Command::Kind kind, std::string_view text, const RunMark& mark, bool flag,
                        int16_t code) {
    std::vector<Unit>& units = cur_->units;
    const auto at = static_cast<uint32_t>(cur_->commands.size());
    if (kind == Command::Begin) {
        issue_ = nextIssue_++;
        // The writers take the issues in turn; an issue whose file an
        // earlier one of the run writes waits for that one to finish.
        writer_ = static_cast<int>(issue_ % writers_);
        after_ = -1;
        if (writers_ > 1) {
            const auto [it, first] =
                lastOfFile_.try_emplace(IssueFileName(IssueName(text)), issue_);
            if (!first) {
                after_ = it->second;
                it->second = issue_;
            }
        }
        units.push_back({at, at, issue_, after_, writer_});
    } else if (units.empty()) {
        units.push_back({at, at, issue_, after_, writer_});
    }
    Command& c = cur_->commands.emplace_back();
    c.kind = kind;
    c.flag = flag;
    c.code = code;
    c.offset = static_cast<uint32_t>(cur_->text.size());
    c.length = static_cast<uint32_t>(text.size());
    c.mark = mark;
    cur_->text.append(text);
    units.back().end = at + 1;
}

void OutputThread::begin(std::string_view header, const RunMark& mark) {
    ++issues_;
    push(Command::Begin, header, mark);
}

void OutputThread::firstHeaderLines(std::string_view a, std::string_view b, std::string_view c) {
    push(Command::Text, a);
    push(Command::Text, b);
    push(Command::HeaderLines, c);
}

void OutputThread::headingPair(std::string_view a, std::string_view b) {
    push(Command::Text, a);
    push(Command::HeadingPair, b);
}

void OutputThread::freshStart(const std::array<std::string_view, 6>& before, const RunMark& mark) {
    for (size_t i = 0; i + 1 < before.size(); ++i) push(Command::Text, before[i]);
    push(Command::FreshStart, before[5], mark);
}

bool OutputThread::continuesPrices(const RunMark& mark) const {
    if (cur_->commands.empty()) return false;
    const Command& run = cur_->commands.back();
    return run.kind == Command::Prices && mark.issues == run.mark.issues &&
           mark.end == run.mark.end && mark.quotes == run.mark.quotes + run.length + 1 &&
           mark.bytes >= run.mark.bytes && mark.bytes - run.mark.bytes <= UINT32_MAX;
}

OutputThread::Command& OutputThread::pricesFor(const RunMark& mark) {
    // The lines of a table go into one command, as long as nothing else
    // comes between them: each line's counters are the first one's but
    // for the quotes and the bytes read. The lines lie one after the other
    // as the files take them, with their CR LFs, the listing lines apart.
    if (continuesPrices(mark)) return cur_->commands.back();
    RunMark before = mark;
    --before.quotes;
    push(Command::Prices, {}, before);
    Command& run = cur_->commands.back();
    run.offset = static_cast<uint32_t>(cur_->prices.size());
    run.length = 0;
    cur_->prices.push_back({static_cast<uint32_t>(cur_->text.size()),
                            static_cast<uint32_t>(cur_->listings.size()), 0});
    return run;
}

void OutputThread::priceLine(std::string_view line, std::string_view listing, const RunMark& mark) {
    Command& run = pricesFor(mark);
    if (cur_->prices.capacity() - cur_->prices.size() > kPricesAhead) {
        host::PrefetchForWriting(cur_->prices.data() + cur_->prices.size() + kPricesAhead);
    }
    cur_->text.appendLine(line);
    if (listing.data() != nullptr) cur_->listings.appendLine(listing);
    cur_->prices.push_back({static_cast<uint32_t>(cur_->text.size()),
                            static_cast<uint32_t>(cur_->listings.size()),
                            static_cast<uint32_t>(mark.bytes - run.mark.bytes)});
    ++run.length;
}

size_t OutputThread::priceRoom(const RunMark& first) const {
    // The commands as makeRoom() sees them after the first line.
    const size_t commands = cur_->commands.size() + (continuesPrices(first) ? 0 : 1);
    const size_t bytes = cur_->text.size() + cur_->listings.size();
    if (commands >= kBatchCommands || issues_ >= kBatchIssues || bytes >= kBatchBytes) return 0;
    return kBatchBytes - bytes;
}

namespace {

// Whether `next` begins right after `line` and the CR LF that follows it.
bool FollowsWithCrLf(std::string_view line, bool crLf, std::string_view next) {
    const auto end = reinterpret_cast<uintptr_t>(line.data()) + line.size();
    return crLf && reinterpret_cast<uintptr_t>(next.data()) == end + 2;
}

}  // namespace

void OutputThread::priceLines(const PricedLine* lines, size_t n, const RunMark& first) {
    if (n == 0) return;
    Command& run = pricesFor(first);
    const auto bytes = static_cast<uint32_t>(first.bytes - run.mark.bytes);
    // Where each line ends in the text and the listings, as the lines are
    // appended one by one.
    std::vector<PriceText>& prices = cur_->prices;
    if (prices.capacity() - prices.size() < n) {
        prices.reserve(std::max(2 * prices.capacity(), prices.size() + n));
    }
    size_t textEnd = cur_->text.size();
    size_t listingEnd = cur_->listings.size();
    for (size_t k = 0; k < n; ++k) {
        textEnd += lines[k].line.size() + 2;
        if (lines[k].listing.data() != nullptr) listingEnd += lines[k].listing.size() + 2;
        prices.push_back(
            {static_cast<uint32_t>(textEnd), static_cast<uint32_t>(listingEnd), bytes});
    }
    run.length += static_cast<uint32_t>(n);
    // The lines, in blocks of those that lie one after the other.
    for (size_t k = 0; k < n;) {
        const std::string_view from = lines[k].line;
        size_t last = k;
        while (last + 1 < n &&
               FollowsWithCrLf(lines[last].line, lines[last].lineCrLf, lines[last + 1].line))
            ++last;
        const std::string_view to = lines[last].line;
        cur_->text.appendLine(
            {from.data(), static_cast<size_t>(to.data() + to.size() - from.data())});
        k = last + 1;
    }
    // The listing lines likewise, those lines without one left out.
    for (size_t k = 0; k < n;) {
        if (lines[k].listing.data() == nullptr) {
            ++k;
            continue;
        }
        const std::string_view from = lines[k].listing;
        size_t last = k, next = k + 1;
        while (next < n) {
            if (lines[next].listing.data() == nullptr) {
                ++next;
                continue;
            }
            if (!FollowsWithCrLf(lines[last].listing, lines[last].listingCrLf, lines[next].listing))
                break;
            last = next++;
        }
        const std::string_view to = lines[last].listing;
        cur_->listings.appendLine(
            {from.data(), static_cast<size_t>(to.data() + to.size() - from.data())});
        k = next;
    }
}

void OutputThread::finish(bool interrupted, const RunMark& mark) {
    push(Command::Finish, {}, mark, interrupted);
}

void OutputThread::beep() { push(Command::Beep, {}); }

void OutputThread::readError(int16_t code) { push(Command::ReadError, {}, {}, false, code); }

void OutputThread::forgetFinishedFiles() {
    // An issue waits only for one not yet finished: the files of those
    // finished need no entry, and the map stays as large as the issues in
    // flight rather than the run's files. Looked through once it has doubled.
    if (lastOfFile_.size() < std::max<size_t>(kFilesKept, 2 * filesAfterForgetting_)) return;
    const int64_t finished = finished_.load();
    std::erase_if(lastOfFile_, [&](const auto& entry) { return entry.second < finished; });
    filesAfterForgetting_ = lastOfFile_.size();
}

void OutputThread::handOver() {
    forgetFinishedFiles();
    // The files the writers replaced since the last batch, kept open, go
    // here (host/output_folder.h).
    if (engine_.folders != nullptr) engine_.folders->letGoReplaced();
    Batch* next = nullptr;
    bool used = false;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        cur_->pending = writers_;
        handed_.push_back(cur_);
        handedTotal_.fetch_add(1);
        work_.notify_all();
        if (!free_.empty()) {
            next = free_.back();
            free_.pop_back();
        } else {
            // Waits for the oldest batch; asleep, not spinning, so that the
            // writers have the processors to themselves meanwhile.
            done_.wait(lock, [&] { return handed_.front()->pending == 0; });
            next = handed_.front();
            handed_.pop_front();
            ++handedBase_;
            used = true;
        }
    }
    cur_ = next;
    issues_ = 0;
    if (used) takeReports(*cur_);
    cur_->empty();
    // What a very long line made a batch grow to goes back.
    for (Text* t : {&cur_->text, &cur_->listings}) {
        if (t->capacity() > 4 * kBatchBytes) t->reset(kBatchBytes / 2 + 4096);
    }
}

void OutputThread::takeReports(Batch& batch) {
    // Taken out first: a report taken may end the program (a drive that did
    // not respond, answered with A), and the batch is used again.
    std::vector<std::vector<Report>> reports(static_cast<size_t>(writers_));
    reports.swap(batch.reports);
    std::vector<size_t> at(reports.size(), 0);
    for (uint32_t u = 0; u < batch.units.size() && !cut_; ++u) {
        const auto w = static_cast<size_t>(batch.units[u].writer);
        std::vector<Report>& from = reports[w];
        // What the failing issue told is taken whole; nothing after it.
        bool failure = false;
        for (; at[w] < from.size() && from[at[w]].unit == u; ++at[w]) {
            failure = failure || from[at[w]].kind == Report::Restore;
            taker_->take(from[at[w]]);
        }
        cut_ = failure;
    }
    for (auto& r : reports) r.clear();
    batch.reports.swap(reports);
}

void OutputThread::drain() {
    std::deque<Batch*> done;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!cur_->commands.empty()) {
            cur_->pending = writers_;
            handed_.push_back(cur_);
            handedTotal_.fetch_add(1);
            work_.notify_all();
            cur_ = nullptr;
        }
        done_.wait(lock, [&] {
            return std::all_of(handed_.begin(), handed_.end(),
                               [](const Batch* b) { return b->pending == 0; });
        });
        done.swap(handed_);
        handedBase_ += static_cast<int64_t>(done.size());
    }
    // Every batch is back now: the writers wait for more.
    for (Batch* b : done) takeReports(*b);
    std::lock_guard<std::mutex> lock(mutex_);
    for (Batch* b : done) {
        b->empty();
        if (cur_ == nullptr) {
            cur_ = b;
        } else {
            free_.push_back(b);
        }
    }
    if (cur_ == nullptr) {
        cur_ = free_.back();
        free_.pop_back();
    }
    issues_ = 0;
}

bool OutputThread::awaitTurn(int64_t issue) {
    if (issue < 0) return !stopping_.load();  // before the first issue
    return awaitFinished(issue - 1, issue);
}

bool OutputThread::awaitFinished(int64_t earlier, int64_t issue) {
    auto ready = [&] {
        return finished_.load() > earlier || failedIssue_.load() < issue || stopping_.load();
    };
    // The issue waited for is usually about to finish (its renames and its
    // journal entry): a short spin saves the sleep and the wake. Turns come
    // at every issue; a writer waiting for a batch sleeps instead.
    if (!host::SpinFor(ready, kTurnSpin)) {
        std::unique_lock<std::mutex> lock(turnMutex_);
        ++turnWaiters_;
        turn_.wait(lock, ready);
        --turnWaiters_;
    }
    return finished_.load() > earlier && failedIssue_.load() > issue && !stopping_.load();
}

void OutputThread::finished(int64_t issue) {
    finished_.store(issue + 1);
    if (turnWaiters_.load() > 0) {
        { std::lock_guard<std::mutex> lock(turnMutex_); }
        turn_.notify_all();
    }
}

void OutputThread::failedAt(int64_t issue) {
    {
        std::lock_guard<std::mutex> lock(turnMutex_);
        int64_t was = failedIssue_.load();
        while (issue < was && !failedIssue_.compare_exchange_weak(was, issue)) {
        }
    }
    turn_.notify_all();
    failed_.store(true, std::memory_order_release);
}

void OutputThread::work(int writer) {
    host::sys::SetFaultPlan(plan_);
    host::sys::SetFileSystem(fs_);
    {
        Reports reports;
        OpenHooks hooks(reports);
        RunState state;
        // The run's journal and output folders are the writers' until the
        // end of the input; each appends through journal entries of its own.
        // The options are read at every line: a copy of this thread's own,
        // not the reading thread's, whose neighbours it keeps changing.
        const RunOptions options = engine_.options;
        Engine engine{engine_.fs, options,         engine_.paths,  state,
                      hooks,      engine_.journal, engine_.folders};
        IssueOutput out(engine, reports);
        bool going = true;
        int64_t next = 0;
        while (true) {
            Batch* batch = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                work_.wait(lock, [&] { return stop_ || handedTotal_.load() > next; });
                if (stop_) break;
                batch = handed_[static_cast<size_t>(next - handedBase_)];
            }
            ++next;
            if (going) going = run(*batch, writer, out, reports);
            bool last = false;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                last = --batch->pending == 0;
            }
            if (last) done_.notify_all();
        }
        // An issue still open is taken back as `out` goes.
    }
    host::sys::SetFaultPlan(nullptr);
    host::sys::SetFileSystem(nullptr);
}

bool OutputThread::run(Batch& batch, int writer, IssueOutput& out, Reports& reports) {
    std::vector<Report>& told = batch.reports[static_cast<size_t>(writer)];
    reports.to = &told;
    auto text = [&](uint32_t offset, uint32_t length) {
        return batch.text.view().substr(offset, length);
    };
    std::array<std::string_view, 6> stash;
    size_t stashed = 0;
    for (uint32_t u = 0; u < batch.units.size(); ++u) {
        const Unit& unit = batch.units[u];
        if (unit.writer != writer) continue;
        if (unit.issue > failedIssue_.load()) {
            // An earlier issue failed: this one never began for the run.
            out.abandon();
            return false;
        }
        reports.unit = u;
        bool turn = false;  // every issue before this one is finished
        for (uint32_t i = unit.first; i < unit.end; ++i) {
            const Command& c = batch.commands[i];
            const size_t reportsBefore = told.size();
            RunMark mark = c.mark;  // the counters at the command that failed
            bool ok = true;
            bool tableEnds = false;  // a failure within a table ends it
            switch (c.kind) {
                case Command::Begin:
                    if (unit.after >= 0 && !awaitFinished(unit.after, unit.issue)) {
                        out.abandon();
                        return false;
                    }
                    ok = out.begin(text(c.offset, c.length));
                    break;
                case Command::Text:
                    stash[stashed++] = text(c.offset, c.length);
                    break;
                case Command::HeaderLines:
                    out.firstHeaderLines(stash[0], stash[1], text(c.offset, c.length));
                    stashed = 0;
                    break;
                case Command::HeadingPair:
                    out.headingPair(stash[0], text(c.offset, c.length));
                    stashed = 0;
                    break;
                case Command::FreshStart:
                    stash[5] = text(c.offset, c.length);
                    stashed = 0;
                    ok = out.freshStart(stash);
                    tableEnds = !ok;
                    break;
                case Command::Prices: {
                    // prices[0]: where the first line begins.
                    const PriceText* const prices = batch.prices.data() + c.offset;
                    const char* const lines = batch.text.view().data();
                    const char* const listings = batch.listings.view().data();
                    const size_t written = out.priceRun(lines, listings, c.length, [&](size_t k) {
                        return std::pair<size_t, size_t>(prices[k].end, prices[k].listingEnd);
                    });
                    ok = written == c.length;
                    if (!ok) {
                        mark.quotes += written + 1;
                        mark.bytes += prices[written + 1].bytes;
                    }
                    tableEnds = !ok;
                    break;
                }
                case Command::Finish:
                    // The writing goes on beside the other writers; the
                    // finishing waits for the issues before.
                    if (writers_ > 1 && !c.flag) out.closeAhead();
                    if (!awaitTurn(unit.issue)) {
                        out.abandon();
                        return false;
                    }
                    turn = true;
                    ok = out.finish(c.flag);
                    reports.add(Report::Flush);
                    if (ok) finished(unit.issue);
                    break;
                case Command::Beep:
                    reports.add(Report::Beep);
                    break;
                case Command::ReadError:
                    reports.add(Report::ReadError, {}, c.code);
                    break;
            }
            if (ok) continue;
            // A failure is the run's only once every issue before it is
            // finished; one of them may fail first.
            if (!turn && !awaitTurn(unit.issue)) {
                out.abandon();
                return false;
            }
            if (tableEnds) {
                out.finish(false);
                reports.add(Report::Flush);
            }
            Report restore;
            restore.kind = Report::Restore;
            restore.mark = mark;
            restore.unit = u;
            told.insert(told.begin() + static_cast<ptrdiff_t>(reportsBefore), std::move(restore));
            failedAt(unit.issue);
            return false;
        }
    }
    return true;
}

}  // namespace quotes
