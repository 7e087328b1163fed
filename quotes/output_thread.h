// The file work of a run on threads of its own, so that reading and parsing
// go on while the system does the opens, writes, closes, renames and the
// journal.
//
// The thread that reads queues what the file side is to do, in input order,
// with the bytes it needs (lines copied once into large batches); the writer
// threads do it through an IssueOutput each. A batch comes back with what
// the work told (files written, a failure, the beeps, the ends of the
// tables), and that is handed to a ReportTaker on the thread that reads, in
// order, so that the hooks run there. Few batches are in flight, and few
// issues in each: memory stays small, and a run ends soon after Esc.
//
// The writers take the issues in turn. They open and write the files of
// their issues side by side, but an issue is finished, and a failure is
// taken as the run's, only in input order: once every issue before it is
// finished. An issue whose file an earlier issue of the run writes is begun
// only once that one is finished. The files are then at any moment what one
// writer would leave, and a failure is met where one writer would meet it.
//
// A failure stops the work at the failing command; nothing queued after it
// is done, and what a later issue had begun is taken back. Its report
// carries the run's counters as they stood at that command, so that the run
// can be put back to the point where a single thread would have stopped.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "host/prefetch.h"
#include "host/sys_calls.h"
#include "quotes/proclogs.h"

namespace quotes {

// The run's counters at a command.
struct RunMark {
    int64_t issues = 0;
    int64_t quotes = 0;
    uint64_t bytes = 0;
    InputState end = InputState::Running;
};

// What the file work told, in the order it was done.
struct Report {
    enum Kind : uint8_t {
        Restore,      // a failure follows: the counters go back to `mark`
        Written,      // path: an output file is complete
        Failed,       // path, code, action: an output file failed
        OpenFailed,   // path, code: an output file could not be opened
        DriveFailed,  // path, code: the drive of an output file did not respond
        Beep,
        Finished,   // flag: the issue's output was discarded
        Flush,      // the end of a table: the keyboard is flushed
        ReadError,  // code: the input could not be read further
    };
    Kind kind = Restore;
    bool flag = false;
    FileAction action = FileAction::Write;
    int16_t code = 0;
    std::string path;
    RunMark mark;
    uint32_t unit = 0;  // the part of its batch the report belongs to
};

// A price line and its listing line (a null view when it has none), as the
// commit of a piece replays them one run at a time; `polls` looks for Esc
// come before the line. Where a CR LF follows the line or the listing line
// in memory, a line right after it is copied with it in one block.
struct PricedLine {
    std::string_view line, listing;
    uint32_t polls;
    bool lineCrLf, listingCrLf;
};

class ReportTaker {
  public:
    virtual ~ReportTaker() = default;
    virtual void take(const Report& report) = 0;
};

class OutputThread {
  public:
    static constexpr int kMostWriters = 32;
    // Starts `writers` writer threads (1 to kMostWriters), which make
    // their host file calls as the calling thread would (its fault plan and
    // file system).
    OutputThread(Engine& engine, ReportTaker& taker, int writers = 1);
    // Stops the writers: what is queued is dropped, an issue still open is
    // taken back.
    ~OutputThread();
    OutputThread(const OutputThread&) = delete;
    OutputThread& operator=(const OutputThread&) = delete;

    // Before the commands of one call of the reader: a full batch is handed
    // over (the reports of a batch done are taken then).
    void makeRoom() {
        if (cur_->text.size() + cur_->listings.size() >= kBatchBytes ||
            cur_->commands.size() >= kBatchCommands || issues_ >= kBatchIssues) {
            handOver();
        }
    }

    void begin(std::string_view header, const RunMark& mark);
    void firstHeaderLines(std::string_view a, std::string_view b, std::string_view c);
    void headingPair(std::string_view a, std::string_view b);
    void freshStart(const std::array<std::string_view, 6>& before, const RunMark& mark);
    void priceLine(std::string_view line, std::string_view listing, const RunMark& mark);
    // The room of the batch for the text of a run of price lines whose
    // counters start at `first`, counted from before its first line: a line
    // after the first goes into the batch while the lines before it take
    // less, as makeRoom() would have it (0: it takes only the first).
    size_t priceRoom(const RunMark& first) const;
    // `n` price lines, as many priceLine() calls with the quotes counted on
    // from `first` and the rest of the counters as there; the batch takes
    // them all (priceRoom() says how many it may). Lines that lie one after
    // the other with a CR LF between them are copied at once.
    void priceLines(const PricedLine* lines, size_t n, const RunMark& first);
    void finish(bool interrupted, const RunMark& mark);
    void beep();
    void readError(int16_t code);

    // The writer met a failure (its report may not have been taken yet).
    bool failed() const { return failed_.load(std::memory_order_acquire); }
    // The reports go to `taker` from now on: for the next input of the run,
    // once everything queued is drained and nothing failed.
    void reportTo(ReportTaker& taker) { taker_ = &taker; }
    // Hands over what is queued, waits until all of it is done and takes
    // every report.
    void drain();

    static constexpr size_t kBatchBytes = size_t{256} << 10;
    static constexpr size_t kBatchCommands = 8192;
    static constexpr int kBatchIssues = 64;
    static constexpr int kBatches = 8;
    // Each writer beyond the first adds this many.
    static constexpr int kBatchesPerWriter = 2;

  private:
    struct Command {
        enum Kind : uint8_t {
            Begin,
            Text,
            HeaderLines,
            HeadingPair,
            FreshStart,
            // offset: where the batch's prices hold the ends before the
            // first line, length: the lines
            Prices,
            Finish,
            Beep,
            ReadError
        };
        Kind kind;
        bool flag;  // Finish: interrupted
        int16_t code;
        uint32_t offset, length;
        RunMark mark;
    };
    // The commands of one issue in a batch (from its header to the next),
    // or of its part there when it began in an earlier batch; those before
    // the first header have no issue (-1).
    struct Unit {
        uint32_t first, end;  // commands
        int64_t issue;        // the issue's number in the input, from 0
        int64_t after;        // the last issue before it of the same file, or -1
        int writer;
    };
    // Where a price line of a Prices command ends in the batch's text and
    // its listing line in the batch's listings, each with its CR LF (a line
    // without a listing line ends where the one before did); `bytes` is
    // BytesRead at it less the command's.
    struct PriceText {
        uint32_t end, listingEnd, bytes;
    };
    // As Text does, the ends of the price lines are asked for this many ahead.
    static constexpr size_t kPricesAhead = 512;
    // The text of a batch, appended to at every line: a buffer that only
    // grows, with none of a string's upkeep (no terminator, no zeroed room).
    // A writer read it last, so its cache lines are asked for this far
    // ahead of the bytes (host/prefetch.h).
    class Text {
      public:
        static constexpr size_t kWriteAhead = 8192;
        size_t size() const { return size_; }
        size_t capacity() const { return capacity_; }
        void clear() { size_ = 0; }
        void reserve(size_t n) {
            if (n > capacity_) grow(n);
        }
        // Gives the room back, and takes `n` again.
        void reset(size_t n) {
            data_.reset();
            size_ = capacity_ = 0;
            grow(n);
        }
        void append(std::string_view t) {
            if (t.size() > capacity_ - size_) grow(std::max(2 * capacity_, size_ + t.size()));
            writeAhead();
            if (!t.empty()) std::memcpy(data_.get() + size_, t.data(), t.size());
            size_ += t.size();
        }
        // The text and a CR LF.
        void appendLine(std::string_view t) {
            if (t.size() + 2 > capacity_ - size_)
                grow(std::max(2 * capacity_, size_ + t.size() + 2));
            char* to = data_.get() + size_;
            writeAhead();
            if (!t.empty()) std::memcpy(to, t.data(), t.size());
            to[t.size()] = '\r';
            to[t.size() + 1] = '\n';
            size_ += t.size() + 2;
        }
        std::string_view view() const { return {data_.get(), size_}; }

      private:
        void writeAhead() const {
            if (capacity_ - size_ > kWriteAhead)
                host::PrefetchForWriting(data_.get() + size_ + kWriteAhead);
        }
        void grow(size_t n) {
            auto data = std::make_unique_for_overwrite<char[]>(n);
            if (size_ != 0) std::memcpy(data.get(), data_.get(), size_);
            data_ = std::move(data);
            capacity_ = n;
        }
        std::unique_ptr<char[]> data_;
        size_t size_ = 0, capacity_ = 0;
    };
    struct alignas(64) Batch {
        Text text, listings;
        std::vector<PriceText> prices;
        std::vector<Command> commands;
        std::vector<Unit> units;
        std::vector<std::vector<Report>> reports;  // by writer, in unit order
        // Writers that have not gone through it yet; changed under the lock,
        // looked at without it while the thread that reads waits.
        std::atomic<int> pending{0};

        // Back from the writers, its reports taken: to be filled again.
        void empty() {
            text.clear();
            listings.clear();
            prices.clear();
            commands.clear();
            units.clear();
        }
    };
    class Reports;
    class OpenHooks;

    void push(Command::Kind kind, std::string_view text, const RunMark& mark = {},
              bool flag = false, int16_t code = 0);
    // Whether a price line with counters `mark` goes on with the last
    // command's lines; the command they go into.
    bool continuesPrices(const RunMark& mark) const;
    Command& pricesFor(const RunMark& mark);
    void handOver();
    void takeReports(Batch& batch);
    void work(int writer);
    // What one writer does of a batch; false once it has stopped.
    bool run(Batch& batch, int writer, class IssueOutput& out, Reports& reports);
    // Waits until every issue before `issue` is finished: true then; false
    // when an earlier one failed (or the writers stop), and `issue` must
    // not finish.
    bool awaitTurn(int64_t issue);
    // Waits until `earlier` is finished, with the same answer for `issue`.
    bool awaitFinished(int64_t earlier, int64_t issue);
    static constexpr std::chrono::microseconds kTurnSpin{50};
    void finished(int64_t issue);
    void failedAt(int64_t issue);

    Engine& engine_;
    ReportTaker* taker_;
    host::sys::FaultPlan* const plan_;
    host::sys::FileSystem* const fs_;
    const int writers_;

    std::vector<std::unique_ptr<Batch>> batches_;
    Batch* cur_;          // being filled by the thread that reads
    int issues_ = 0;      // headers in cur_
    int64_t issue_ = -1;  // the issue of the commands pushed
    int writer_ = 0;      // and its writer
    int64_t after_ = -1;  // and the last issue before it of the same file
    // The last issue begun of each file whose issue may not have finished.
    std::unordered_map<std::string, int64_t> lastOfFile_;
    size_t filesAfterForgetting_ = 0;
    static constexpr size_t kFilesKept = 1024;
    void forgetFinishedFiles();
    int64_t nextIssue_ = 0;
    bool cut_ = false;  // a failure was taken: what follows it is not

    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::vector<Batch*> free_;   // to be filled, no reports in them
    std::deque<Batch*> handed_;  // handed over, in order, their reports not yet taken
    int64_t handedBase_ = 0;     // the number of handed_.front() in the run's batches
    // Batches ever handed over (handedBase_ + handed_.size()); changed under
    // the lock, also looked at without it while a writer waits.
    std::atomic<int64_t> handedTotal_{0};
    bool stop_ = false;
    // Read by the thread that reads at every line: on a cache line of its
    // own, away from what the writers change at every issue.
    alignas(64) std::atomic<bool> failed_{false};

    // Finishing in input order.
    alignas(64) std::atomic<int64_t> finished_{0};  // issues finished, all before this one
    std::atomic<int64_t> failedIssue_{INT64_MAX};
    std::atomic<bool> stopping_{false};
    std::atomic<int> turnWaiters_{0};
    std::mutex turnMutex_;
    std::condition_variable turn_;

    std::vector<std::thread> threads_;
};

}  // namespace quotes
