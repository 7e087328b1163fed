#include "quotes/parallel_capture.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "quotes/capture_reader.h"
#include "quotes/issue_writer.h"
#include "quotes/piece_cutter.h"
#include "quotes/piece_replay.h"

namespace quotes {

thread_local ParallelStats pieces::lastStats;

namespace {

using namespace pieces;

// The input held in pieces cut and not yet committed, at most (a piece
// takes about as much again for what its reading found).
constexpr size_t kInFlightBytes = size_t{3} << 19;  // 1.5 MB
// The listing lines of a long table are made ahead in stretches of about
// this much; the committing thread, waiting for one, sleeps.
constexpr size_t kStretchBytes = size_t{32} << 10;
constexpr size_t kStretchesAhead = 8;  // at most

// A stretch of the lines of a piece read directly, whose listing lines a
// reading thread makes ahead of the committing thread: a listing line is
// made from its price line alone, whatever came before it. The committing
// thread goes through the table's lines itself and takes the listing lines
// from here, where it finds them made for the line and the table's form.
struct Stretch {
    struct Made {
        uint32_t at;      // the line's start in the piece
        uint32_t offset;  // of its listing line in `text`
        int16_t length;   // DirectListing's answer: the length, 0 or kNotDirect
        TableForm form;   // the form it was made for
    };
    std::string_view bytes;  // the stretch's whole lines
    size_t begin = 0;        // its start in the piece
    std::vector<Made> made;  // for the lines that begin with a digit, in order
    std::string text;
    size_t next = 0;  // the committing thread's place in `made`
    bool taken = false;
    std::atomic<bool> done{false};
};

// Every line that may be a price line gets the listing line of the form its
// text suggests: the decimal form's when it holds a point.
void MakeListings(Stretch& s, DirectListing& direct) {
    s.made.clear();
    s.text.clear();
    PieceLines lines(s.bytes, false);
    std::string line;
    char out[kPrnLineRoom];
    while (lines.next(line)) {
        if (!StartsWithDigitAfterBlanks(line)) continue;
        const TableForm form = HoldsByte(line, '.') ? TableForm::Decimal : TableForm::Column;
        const int n =
            form == TableForm::Decimal ? direct.decimal(line, out) : direct.column(line, out);
        s.made.push_back({static_cast<uint32_t>(s.begin + lines.lastStart()),
                          static_cast<uint32_t>(s.text.size()), static_cast<int16_t>(n), form});
        if (n > 0) s.text.append(out, static_cast<size_t>(n));
    }
}

// The sink of the committing thread reading a piece itself: the IssueWriter,
// and whether a table is under way (for its lines, DirectLines).
class TableWatch {
  public:
    // `counted` is BytesRead before the first line.
    TableWatch(IssueWriter& writer, uint64_t counted) : w_(writer), counted_(counted) {}

    bool inTable() const { return inTable_; }
    // BytesRead after the last line read.
    uint64_t counted() const { return counted_; }

    const RunOptions& options() const { return w_.options(); }
    PrnLayout layout() const { return w_.layout(); }
    bool wantsRecords() const { return w_.wantsRecords(); }
    bool halted() const { return w_.halted(); }
    bool beginIssue(std::string_view header) {
        // The table follows the header at once.
        inTable_ = w_.beginIssue(header);
        return inTable_;
    }
    bool escPressed() { return w_.escPressed(); }
    void beep() { w_.beep(); }
    void firstHeaderLines(std::string_view a, std::string_view b, std::string_view c) {
        w_.firstHeaderLines(a, b, c);
    }
    void headingPair(std::string_view a, std::string_view b) { w_.headingPair(a, b); }
    bool freshStart(const std::array<std::string_view, 6>& before) { return w_.freshStart(before); }
    bool priceLine(std::string_view line, std::string_view listing, const QuoteRecord& record,
                   TableForm form) {
        return w_.priceLine(line, listing, record, form);
    }
    void finishTable(bool interrupted) {
        inTable_ = false;
        w_.finishTable(interrupted);
    }
    void readError(int16_t code) { w_.readError(code); }
    void bytesRead(uint64_t count) {
        counted_ = count;
        w_.bytesRead(count);
    }

  private:
    IssueWriter& w_;
    bool inTable_ = false;
    uint64_t counted_;
};

// The lines of a piece the committing thread reads itself. The piece ends
// there unless a table runs on past it; then the reading goes on over the
// rest of the input, read straight through (`takeOver` stops the parallel
// reading and gives the line source of the rest).
template <typename TakeOver, typename Made>
class DirectLines {
  public:
    DirectLines(const Piece& p, const TableWatch& watch, TakeOver takeOver, Made made)
        : piece_(p.bytes, p.last), last_(p.last), watch_(watch), takeOver_(takeOver), made_(made) {}

    bool next(std::string& line) {
        if (rest_ == nullptr) {
            if (piece_.next(line)) return true;
            if (last_ || !watch_.inTable()) return false;
            rest_ = takeOver_();
        }
        return rest_->next(line);
    }
    bool atEnd() { return rest_ != nullptr ? rest_->atEnd() : piece_.atEnd(); }
    int16_t code() const { return rest_ != nullptr ? rest_->code() : 0; }
    bool tookOver() const { return rest_ != nullptr; }
    // The listing line made ahead for the line last given (none for the
    // lines after the piece).
    int madeListing(TableForm form, const char*& text) {
        return rest_ != nullptr ? kNotMadeAhead : made_(piece_.lastStart(), form, text);
    }

  private:
    PieceLines piece_;
    const bool last_;
    const TableWatch& watch_;
    TakeOver takeOver_;
    Made made_;
    host::LineReader* rest_ = nullptr;
};

class ParallelRead : PieceCutter {
  public:
    // `jobs` threads read the pieces.
    ParallelRead(Engine& engine, IssueWriter& writer, host::File& input, int jobs)
        : PieceCutter(input, PieceSetOr(engine.options, kDefaultPieceBytes)),
          e_(engine),
          writer_(writer),
          jobs_(jobs),
          inFlight_(2 * static_cast<size_t>(jobs) + 1) {
        // The read-ahead holds a piece and the blocks read past it.
        pending_.reserve(InSteps(pieceBytes_ + 2 * kReadBlock));
    }

    ~ParallelRead() { stopWorkers(); }

    void run() {
        for (int i = 0; i < jobs_; ++i) workers_.emplace_back([this] { work(); });
        bool cutting = true;  // pieces are still being cut
        while (true) {
            // A piece read directly holds only its own bytes, and does not
            // keep the pieces after it from being cut and read meanwhile.
            while (cutting &&
                   (pieces_.empty() || (pieces_.size() < inFlight_ &&
                                        inFlightBytes_ - directAtFront() < kInFlightBytes))) {
                std::unique_ptr<Piece> piece = cut();
                if (!piece) {
                    cutting = false;
                    break;
                }
                if (piece->last) cutting = false;
                submit(std::move(piece));
            }
            if (pieces_.empty()) break;
            if (pieces_.front()->direct) {
                ++lastStats.piecesCommitted;
                ++lastStats.piecesReadDirect;
                if (!readDirect(*pieces_.front())) return stopWorkers();
                std::unique_ptr<Piece> p;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    p = std::move(pieces_.front());
                    pieces_.pop_front();
                }
                inFlightBytes_ -= p->bytes.size();
                keep(std::move(p));
                continue;
            }
            Piece& front = waitFor(*pieces_.front());
            if (front.end == ReadEnd::InsideTable) {
                stopWorkers();
                return straightFrom(front);
            }
            std::unique_ptr<Piece> p;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                p = std::move(pieces_.front());
                pieces_.pop_front();
            }
            ++lastStats.piecesCommitted;
            const uint64_t before = counted_;
            // Line ends count one byte each, as the straight reader counts
            // them: BytesRead is the lines read before, not an offset.
            counted_ += p->countedAfter;
            if (Commit(*p, writer_, e_.state, before) == Replay::Stop || e_.state.RunHalted) {
                return stopWorkers();
            }
            inFlightBytes_ -= p->bytes.size();
            keep(std::move(p));
        }
        stopWorkers();
        if (!finished_) straightRest();
    }

  private:
    size_t directAtFront() const {
        return !pieces_.empty() && pieces_.front()->direct ? pieces_.front()->bytes.size() : 0;
    }

    // Reads a piece on this thread straight into the files. False when the
    // run stopped, or a table ran on past the piece and the rest of the
    // input was read straight through after it.
    bool readDirect(Piece& p) {
        TableWatch watch(writer_, counted_);
        auto takeOver = [&] {
            // What the pieces after this one found assumed the table ended
            // before them: the rest is read straight on from here.
            stopWorkers();
            lastStats.fellBack = true;
            rest_ = readAhead(1);
            restLines_.emplace(input_, rest_, eof_, readCode_);
            return &*restLines_;
        };
        auto made = [&](size_t at, TableForm form, const char*& text) {
            return madeListing(at, form, text);
        };
        using Lines = DirectLines<decltype(takeOver), decltype(made)>;
        Lines lines(p, watch, takeOver, made);
        CaptureReader<Lines, TableWatch> reader(lines, watch, e_.state.EndState, counted_);
        SetHistory(reader, p.before);
        startStretches(p);
        reader.run();
        endStretches();
        if (lines.tookOver()) {
            finished_ = true;
            return false;
        }
        counted_ = watch.counted();
        return !e_.state.RunHalted && e_.state.EndState == InputState::Running && !p.last;
    }

    // The listing lines of a piece read directly are made ahead, a stretch
    // at a time, by the threads that read, a few stretches ahead of the
    // committing thread.
    void startStretches(const Piece& p) {
        stretchBytes_ = e_.options.OutputPrn ? std::string_view(p.bytes) : std::string_view();
        stretchedTo_ = 0;
        fillStretches();
    }

    void fillStretches() {
        const size_t window = std::min(2 * static_cast<size_t>(jobs_), kStretchesAhead);
        while (stretches_.size() < window && stretchedTo_ < stretchBytes_.size()) {
            std::unique_ptr<Stretch> s;
            if (!spareStretches_.empty()) {
                s = std::move(spareStretches_.back());
                spareStretches_.pop_back();
            } else {
                s = std::make_unique<Stretch>();
            }
            // Whole lines: up to the line feed at or after a stretch's length.
            const size_t begin = stretchedTo_;
            size_t end = stretchBytes_.size();
            if (end - begin > kStretchBytes) {
                const size_t lf = stretchBytes_.find('\n', begin + kStretchBytes - 1);
                if (lf != std::string_view::npos) end = lf + 1;
            }
            s->bytes = stretchBytes_.substr(begin, end - begin);
            s->begin = begin;
            s->next = 0;
            s->taken = false;
            s->done.store(false, std::memory_order_relaxed);
            stretchedTo_ = end;
            ++lastStats.stretchesMade;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                stretchQueue_.push_back(s.get());
            }
            wake_.notify_one();
            stretches_.push_back(std::move(s));
        }
    }

    // Waits until a stretch given to the threads that read is made.
    void awaitMade(const Stretch& s) {
        if (s.done.load(std::memory_order_acquire)) return;
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return s.done.load(std::memory_order_acquire); });
    }

    // The listing line made for the line that starts at `at` in the piece
    // read directly, for a table of `form`; kNotMadeAhead when there is none.
    int madeListing(size_t at, TableForm form, const char*& text) {
        while (!stretches_.empty() &&
               stretches_.front()->begin + stretches_.front()->bytes.size() <= at) {
            awaitMade(*stretches_.front());
            spareStretches_.push_back(std::move(stretches_.front()));
            stretches_.pop_front();
            fillStretches();
        }
        if (stretches_.empty() || at < stretches_.front()->begin) return kNotMadeAhead;
        Stretch& s = *stretches_.front();
        awaitMade(s);
        while (s.next < s.made.size() && s.made[s.next].at < at) ++s.next;
        if (s.next == s.made.size() || s.made[s.next].at != at || s.made[s.next].form != form) {
            return kNotMadeAhead;
        }
        const Stretch::Made& m = s.made[s.next];
        text = s.text.data() + m.offset;
        return m.length;
    }

    // The piece is done with: the stretches not taken yet are dropped, and
    // those being made are waited for (the piece is used again).
    void endStretches() {
        std::vector<const Stretch*> taken;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stretchQueue_.clear();
            for (const auto& s : stretches_) {
                if (s->taken) taken.push_back(s.get());
            }
        }
        for (const Stretch* s : taken) awaitMade(*s);
        for (auto& s : stretches_) spareStretches_.push_back(std::move(s));
        stretches_.clear();
        stretchBytes_ = {};
    }

    void submit(std::unique_ptr<Piece> piece) {
        inFlightBytes_ += piece->bytes.size();
        std::lock_guard<std::mutex> lock(mutex_);
        if (!piece->direct) queue_.push_back(piece.get());
        pieces_.push_back(std::move(piece));
        wake_.notify_one();
    }

    Piece& waitFor(Piece& p) {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return p.done; });
        return p;
    }

    void work() {
        const PrnLayout layout = writer_.layout();
        DirectListing direct(layout);
        while (true) {
            Piece* p = nullptr;
            Stretch* s = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock,
                           [&] { return stop_ || !queue_.empty() || !stretchQueue_.empty(); });
                if (stop_) return;
                // The committing thread waits for a stretch sooner than for
                // a piece.
                if (!stretchQueue_.empty()) {
                    s = stretchQueue_.front();
                    stretchQueue_.pop_front();
                    s->taken = true;
                } else {
                    p = queue_.front();
                    queue_.pop_front();
                }
            }
            if (s != nullptr) {
                MakeListings(*s, direct);
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    s->done.store(true, std::memory_order_release);
                }
                done_.notify_all();
                continue;
            }
            ReadPiece(*p, e_.options, layout);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                p->done = true;
            }
            done_.notify_all();
        }
    }

    // Pieces not yet taken are left unread; the ones being read are waited for.
    void stopWorkers() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            queue_.clear();
            stretchQueue_.clear();
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
        workers_.clear();
    }

    // The piece could not be committed: the input from its start on is read
    // straight through, with the bytes already read ahead.
    void straightFrom(Piece& p) {
        lastStats.fellBack = true;
        const std::string ahead = readAhead(0);
        const Before before = p.before;
        const uint64_t counted = counted_;
        pieces_.clear();
        read(ahead, before, counted);
    }

    // The input read already from the `first` piece cut and not committed on.
    std::string readAhead(size_t first) const {
        std::string ahead;
        for (size_t i = first; i < pieces_.size(); ++i) ahead.append(pieces_[i]->bytes);
        ahead.append(pending_);
        return ahead;
    }

    // No more cuts: the rest after the last piece is read straight through.
    void straightRest() {
        if (offset_ != 0) lastStats.fellBack = true;
        read(pending_, before_, counted_);
    }

    void read(std::string_view ahead, const Before& before, uint64_t counted) {
        // The rest of the file read straight through, from the bytes read
        // ahead of it on.
        host::LineReader lines(input_, ahead, eof_, readCode_);
        CaptureReader<host::LineReader, IssueWriter> reader(lines, writer_, e_.state.EndState,
                                                            counted);
        SetHistory(reader, before);
        reader.run();
    }

    Engine& e_;
    IssueWriter& writer_;
    const int jobs_;
    const size_t inFlight_;

    uint64_t counted_ = 0;

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<std::unique_ptr<Piece>> pieces_;  // cut and not yet committed, in order
    std::deque<Piece*> queue_;                   // not yet taken by a worker
    std::deque<Stretch*> stretchQueue_;          // the same, of stretches
    // Of the piece read directly: its bytes given to stretches, and the
    // stretches not yet gone through, in order.
    std::string_view stretchBytes_;
    size_t stretchedTo_ = 0;
    std::deque<std::unique_ptr<Stretch>> stretches_;
    std::vector<std::unique_ptr<Stretch>> spareStretches_;
    // The input after a piece read directly whose table ran on past it.
    std::string rest_;
    std::optional<host::LineReader> restLines_;
    size_t inFlightBytes_ = 0;  // of the pieces cut and not committed
    std::vector<std::thread> workers_;
    bool stop_ = false;
};

}  // namespace

int MachineJobs() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

ParallelStats LastParallelStats() { return lastStats; }

int WritersFor(const RunOptions& o) {
    if (o.Jobs <= 2) return 1;
    if (o.Writers > 0) return std::min(o.Writers, o.Jobs - 1);
    // A third of the jobs, and no more than three: they take turns at
    // finishing each issue, and the folders take one call at a time.
    return std::clamp((o.Jobs + 1) / 3, 1, 3);
}

void ReadCaptureFile(Engine& engine, host::File& input, std::string_view dosPath) {
    lastStats = {};
    const RunOptions& o = engine.options;
    const bool oneTable = !o.LogMarked && o.TkrMarked;
    // A file of one piece gains nothing from another thread. Hooks that
    // want every record see the files written in step with the lines.
    uint64_t size = 0;
    const size_t piece = PieceSetOr(o, kDefaultPieceBytes);
    const bool small = o.Jobs <= 1 || input.size(size) != 0 || size <= piece;
    const bool straight = small || oneTable || engine.hooks.WantsRecords();
    // Two jobs: one reads, one writes. More: the pieces are read on all but
    // the writers'. Several writers share the run's output folders, which
    // guard the DOS file system they fall back to; without them, one writer.
    const int writers = straight ? 0 : engine.folders != nullptr ? WritersFor(o) : 1;
    IssueWriter writer(engine, dosPath, writers);
    lastStats.writerThread = !straight;
    lastStats.writers = writers;
    if (straight || o.Jobs == 2) {
        // With two jobs the thread that reads has time to spare: the pages
        // of the listings the writer replaces are freed there, not in the
        // writer's renames (quotes/output_thread.cpp lets them go).
        const bool keep = !straight && engine.folders != nullptr;
        if (keep) engine.folders->keepReplaced(true);
        host::LineReader lines(input);
        CaptureReader<host::LineReader, IssueWriter> reader(lines, writer, engine.state.EndState);
        reader.run();
        writer.finishInput();
        if (keep) engine.folders->keepReplaced(false);
        return;
    }
    ParallelRead(engine, writer, input, std::max(1, o.Jobs - writers)).run();
    writer.finishInput();
}

}  // namespace quotes
