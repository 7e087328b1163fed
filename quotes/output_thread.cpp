#include "quotes/output_thread.h"

#include "quotes/issue_output.h"

namespace quotes {

// What the writer's IssueOutput tells goes into the batch being done.
class OutputThread::Reports : public OutputReports {
  public:
    std::vector<Report>* to = nullptr;

    void add(Report::Kind kind, std::string_view path = {}, int16_t code = 0,
             FileAction action = FileAction::Write, bool flag = false) {
        Report& r = to->emplace_back();
        r.kind = kind;
        r.path.assign(path);
        r.code = code;
        r.action = action;
        r.flag = flag;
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

OutputThread::OutputThread(Engine& engine, ReportTaker& taker)
    : engine_(engine),
      taker_(taker),
      plan_(host::sys::CurrentFaultPlan()),
      fs_(host::sys::CurrentFileSystem()) {
    for (int i = 0; i < kBatches; ++i) {
        auto batch = std::make_unique<Batch>();
        batch->text.reserve(kBatchBytes + 4096);
        batch->commands.reserve(1024);
        if (i != 0) returned_.push_back(batch.get());
        batches_.push_back(std::move(batch));
    }
    cur_ = batches_.front().get();
    thread_ = std::thread([this] { work(); });
}

OutputThread::~OutputThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    work_.notify_all();
    thread_.join();
}

void OutputThread::push(Command::Kind kind, std::string_view text, const RunMark& mark,
                        bool flag, int16_t code) {
    Command& c = cur_->commands.emplace_back();
    c.kind = kind;
    c.flag = flag;
    c.code = code;
    c.offset = static_cast<uint32_t>(cur_->text.size());
    c.length = static_cast<uint32_t>(text.size());
    c.listingOffset = c.listingLength = 0;
    c.mark = mark;
    cur_->text.append(text);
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

void OutputThread::freshStart(const std::array<std::string_view, 6>& before,
                              const RunMark& mark) {
    for (size_t i = 0; i + 1 < before.size(); ++i) push(Command::Text, before[i]);
    push(Command::FreshStart, before[5], mark);
}

void OutputThread::priceLine(std::string_view line, std::string_view listing,
                             const RunMark& mark) {
    const bool listed = listing.data() != nullptr;
    push(Command::Price, line, mark, listed);
    if (listed) {
        Command& c = cur_->commands.back();
        c.listingOffset = static_cast<uint32_t>(cur_->text.size());
        c.listingLength = static_cast<uint32_t>(listing.size());
        cur_->text.append(listing);
    }
}

void OutputThread::finish(bool interrupted, const RunMark& mark) {
    push(Command::Finish, {}, mark, interrupted);
}

void OutputThread::beep() { push(Command::Beep, {}); }

void OutputThread::readError(int16_t code) { push(Command::ReadError, {}, {}, false, code); }

void OutputThread::handOver() {
    Batch* next = nullptr;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        queue_.push_back(cur_);
        ++busy_;
        work_.notify_one();
        done_.wait(lock, [&] { return !returned_.empty(); });
        next = returned_.front();
        returned_.pop_front();
    }
    cur_ = next;
    issues_ = 0;
    takeReports(*cur_);
    cur_->text.clear();
    cur_->commands.clear();
    // What a very long line made a batch grow to goes back.
    if (cur_->text.capacity() > 4 * kBatchBytes) {
        cur_->text.shrink_to_fit();
        cur_->text.reserve(kBatchBytes + 4096);
    }
}

void OutputThread::takeReports(Batch& batch) {
    // Taken out first: a report taken may end the program (a drive that did
    // not respond, answered with A), and the batch is used again.
    std::vector<Report> reports;
    reports.swap(batch.reports);
    for (const Report& r : reports) taker_.take(r);
    reports.clear();
    batch.reports.swap(reports);
}

void OutputThread::drain() {
    std::deque<Batch*> done;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!cur_->commands.empty()) {
            queue_.push_back(cur_);
            ++busy_;
            work_.notify_one();
            cur_ = nullptr;
        }
        done_.wait(lock, [&] { return busy_ == 0; });
        done.swap(returned_);
    }
    // Every batch is back now: the writer waits for more.
    for (Batch* b : done) {
        b->text.clear();
        b->commands.clear();
    }
    std::deque<Batch*> pending = done;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        returned_ = std::move(done);
        if (cur_ == nullptr) {
            cur_ = returned_.back();
            returned_.pop_back();
        }
    }
    issues_ = 0;
    for (Batch* b : pending) takeReports(*b);
}

void OutputThread::work() {
    host::sys::SetFaultPlan(plan_);
    host::sys::SetFileSystem(fs_);
    {
        Reports reports;
        OpenHooks hooks(reports);
        RunState state;
        // The run's journal and output folders are this thread's until the
        // end of the input.
        Engine engine{engine_.fs,     engine_.options, engine_.paths, state, hooks,
                      engine_.journal, engine_.folders};
        IssueOutput out(engine, reports);
        while (true) {
            Batch* batch = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                work_.wait(lock, [&] { return stop_ || !queue_.empty(); });
                if (stop_) break;
                batch = queue_.front();
                queue_.pop_front();
            }
            if (!failed_.load(std::memory_order_relaxed)) run(*batch, out, reports);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                returned_.push_back(batch);
                --busy_;
            }
            done_.notify_all();
        }
        // An issue still open is taken back as `out` goes.
    }
    host::sys::SetFaultPlan(nullptr);
    host::sys::SetFileSystem(nullptr);
}

void OutputThread::run(Batch& batch, IssueOutput& out, Reports& reports) {
    reports.to = &batch.reports;
    auto text = [&](uint32_t offset, uint32_t length) {
        return std::string_view(batch.text).substr(offset, length);
    };
    std::array<std::string_view, 6> stash;
    size_t stashed = 0;
    for (const Command& c : batch.commands) {
        const size_t reportsBefore = batch.reports.size();
        bool ok = true;
        bool tableEnds = false;  // a failure within a table ends it
        switch (c.kind) {
            case Command::Begin:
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
            case Command::Price:
                ok = out.priceLine(text(c.offset, c.length),
                                   c.flag ? text(c.listingOffset, c.listingLength)
                                          : std::string_view());
                tableEnds = !ok;
                break;
            case Command::Finish:
                ok = out.finish(c.flag);
                reports.add(Report::Flush);
                break;
            case Command::Beep:
                reports.add(Report::Beep);
                break;
            case Command::ReadError:
                reports.add(Report::ReadError, {}, c.code);
                break;
        }
        if (ok) continue;
        if (tableEnds) {
            out.finish(false);
            reports.add(Report::Flush);
        }
        Report restore;
        restore.kind = Report::Restore;
        restore.mark = c.mark;
        batch.reports.insert(batch.reports.begin() + static_cast<ptrdiff_t>(reportsBefore),
                             std::move(restore));
        failed_.store(true, std::memory_order_release);
        return;
    }
}

}  // namespace quotes
