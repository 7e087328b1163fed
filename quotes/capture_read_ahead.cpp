#include "quotes/capture_read_ahead.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "quotes/capture_reader.h"
#include "quotes/issue_writer.h"
#include "quotes/parallel_capture.h"
#include "quotes/piece_replay.h"

namespace quotes {

namespace {

using namespace pieces;

// Of several LOG files, one up to this size is read ahead of its turn,
// whole (unless the pieces are set smaller: then up to a piece). A larger
// one would wait for its own reading before it could be written. With
// this many threads to read them and more, files of twice the size are
// read ahead (the sessions of a day's requests run to a megabyte or two);
// with fewer, the committing thread would wait for them longer than it
// takes to read them itself.
constexpr size_t kReadAheadBytes = size_t{1} << 20;
constexpr int kManyReaders = 4;
// One up to this size (four pieces when they are set) is read straight
// through in its turn, on the committing thread: threads of its own would
// take longer to start and settle than they gain.
constexpr size_t kOwnThreadsBytes = size_t{4} << 20;
// The input held by the files read ahead, at most: a piece's worth for
// each thread that reads them, within these bounds.
constexpr size_t kAheadLargestFiles = 2;  // at least room for so many of the largest
constexpr size_t kAheadBytesMax = size_t{8} << 20;
// The pieces done with are kept for the files after them while they hold
// no more than this: taken afresh, a piece's memory is mapped and faulted
// in again; all kept, the room of the largest files stays.
constexpr size_t kSpareBytes = 8 * kReadAheadBytes;

thread_local int lastFilesReadAhead = 0;

}  // namespace

struct CaptureReadAhead::Impl {
    // A file opened before its turn.
    struct Slot {
        host::File file;
        int16_t openCode = 0;
        uint64_t size = 0;
        // Opened, to be read ahead once there is room for it.
        bool waiting = false;
        // Too large to be read ahead; read straight through in its turn.
        bool straight = false;
        // Bytes read from it already (in the piece); whole: all of it, read
        // on a worker. Otherwise the rest is read in its turn, and then
        // `eof` and `readCode` say where the reading ahead stopped.
        bool readAhead = false;
        bool whole = false;
        bool eof = false;
        int16_t readCode = 0;
        // Large (read in its turn on threads of its own, or grown while it
        // was read): nothing after it is read ahead before its turn.
        bool holdsBack = false;
        std::unique_ptr<Piece> piece;
    };

    Impl(Engine& engine, const std::vector<std::string>& paths)
        : e_(engine),
          paths_(paths),
          aheadFileBytes_(AheadFileBytes(engine)),
          ownThreadsBytes_(PieceSetOr(engine.options, kOwnThreadsBytes, 4)),
          writers_(SharedWriters(engine)),
          workers_(std::max(1, engine.options.Jobs - 1 - writers_)),
          maxFiles_(2 * static_cast<size_t>(workers_) + 1),
          maxBytes_(std::clamp(
              static_cast<size_t>(workers_) * PieceSetOr(engine.options, kDefaultPieceBytes),
              kAheadLargestFiles * aheadFileBytes_, kAheadBytesMax)),
          layout_(ChosenLayout(engine.options)) {
        const RunOptions& o = engine.options;
        // As ReadCaptureFile: one job, a run that reads only the first
        // table of a TKR file, and hooks that want every record read each
        // file straight through in its turn.
        enabled_ = o.Jobs > 1 && paths.size() > 1 && !(!o.LogMarked && o.TkrMarked) &&
                   !engine.hooks.WantsRecords();
    }

    ~Impl() { stop(); }

    // Three jobs and more: the files committed in turn are written on writer
    // threads of their own, the same ones from file to file, while the
    // thread that commits goes on with the next file's lines. They share
    // the run's output folders, as the writers of one large file do.
    static int SharedWriters(const Engine& engine) {
        const RunOptions& o = engine.options;
        if (o.Jobs < 3 || engine.folders == nullptr) return 0;
        return WritersFor(o);
    }

    static size_t AheadFileBytes(const Engine& engine) {
        const int readers = std::max(1, engine.options.Jobs - 1 - SharedWriters(engine));
        return PieceSetOr(engine.options,
                          readers >= kManyReaders ? 2 * kReadAheadBytes : kReadAheadBytes);
    }

    // An IssueWriter for a file committed in its turn, on the shared writer
    // threads when there are any, and the threads taken back after it.
    template <typename Work>
    void write(const std::string& path, Work work) {
        IssueWriter writer(e_, path);
        if (writers_ > 0) {
            writer.adoptThread(thread_ ? std::move(thread_)
                                       : std::make_unique<OutputThread>(
                                             e_, static_cast<ReportTaker&>(nullTaker_), writers_));
        }
        work(writer);
        writer.finishInput();
        thread_ = writer.releaseThread();
    }

    void process(size_t index) {
        if (!enabled_) return ProcessCaptureFile(e_, paths_[index]);
        fill();
        std::unique_ptr<Slot> s = std::move(slots_.front());
        slots_.pop_front();
        const std::string& path = paths_[index];
        if (s->openCode != 0) {
            ++e_.state.FileErrors;
            e_.hooks.FileError(path, s->openCode, FileAction::Read);
            return;
        }
        if (s->waiting) readWhole(*s);  // its turn: room or not
        e_.state.BytesRead = 0;
        if (s->whole) {
            waitFor(*s->piece);
            lastStats = {};
            ++lastFilesReadAhead;
            write(path, [&](IssueWriter& writer) { Commit(*s->piece, writer, e_.state, 0); });
        } else if (s->readAhead || s->straight) {
            // Straight through, on from what was read already.
            lastStats = {};
            std::optional<host::LineReader> lines;
            if (s->readAhead) {
                lines.emplace(s->file, s->piece->bytes, s->eof, s->readCode);
            } else {
                lines.emplace(s->file);
            }
            write(path, [&](IssueWriter& writer) {
                CaptureReader<host::LineReader, IssueWriter> reader(*lines, writer,
                                                                    e_.state.EndState);
                reader.run();
            });
        } else {
            ReadCaptureFile(e_, s->file, path);
        }
        if (s->piece) {
            aheadBytes_ -= s->piece->bytes.size();
            // Kept for the files after it, unless one that grew made it
            // large or those kept hold enough: memory stays that of the
            // files in flight.
            const size_t held = Held(*s->piece);
            if (s->piece->bytes.capacity() <= 4 * aheadFileBytes_ &&
                spareHeld_ + held <= kSpareBytes) {
                spareHeld_ += held;
                spare_.push_back(std::move(s->piece));
            }
        }
    }

  private:
    // Opens the files from the one in its turn on, and reads them, as far
    // as the bounds let; in order, so a file that waits for room keeps the
    // ones after it waiting.
    void fill() {
        for (const std::unique_ptr<Slot>& s : slots_) {
            if (!s->waiting) continue;
            if (!fits(s->size)) return;
            readWhole(*s);
        }
        while (nextOpen_ < paths_.size() && slots_.size() < maxFiles_ &&
               (slots_.empty() || (aheadBytes_ < maxBytes_ && !slots_.back()->holdsBack &&
                                   !slots_.back()->waiting))) {
            slots_.push_back(open(paths_[nextOpen_++]));
        }
    }

    bool fits(uint64_t size) const { return aheadBytes_ + size <= maxBytes_; }

    std::unique_ptr<Slot> open(const std::string& path) {
        auto s = std::make_unique<Slot>();
        s->openCode = e_.fs.open(path, host::OpenMode::Read, s->file);
        if (s->openCode != 0) return s;
        if (s->file.size(s->size) != 0 || s->size > ownThreadsBytes_) {
            s->holdsBack = true;
            return s;
        }
        if (s->size == 0) return s;  // nothing to gain
        if (s->size > aheadFileBytes_) {
            s->straight = true;
            return s;
        }
        if (slots_.empty() || fits(s->size)) {
            readWhole(*s);
        } else {
            s->waiting = true;
        }
        return s;
    }

    // Reads the file to its end and gives it to a worker; a file that grew
    // meanwhile is read on in its turn.
    void readWhole(Slot& s) {
        s.waiting = false;
        s.piece = takePiece();
        Bytes& bytes = s.piece->bytes;
        s.readAhead = true;
        const auto size = static_cast<size_t>(s.size);
        while (bytes.size() <= 2 * aheadFileBytes_) {
            const size_t had = bytes.size();
            // All that is there and one more byte, then what it grew by.
            const size_t step = had < size ? size - had + 1 : size_t{4096};
            bytes.resize(had + step);
            int16_t code = 0;
            const long n = s.file.read(bytes.data() + had, step, code);
            bytes.resize(had + static_cast<size_t>(std::max(n, 0L)));
            if (n <= 0) {
                s.eof = true;
                s.readCode = n < 0 ? code : 0;
                s.whole = n == 0;
                break;
            }
        }
        aheadBytes_ += bytes.size();
        if (!s.whole) {
            s.holdsBack = !s.eof;
            return;
        }
        Piece& p = *s.piece;
        p.store.reserve(InSteps(bytes.size() + bytes.size() / 4 + 4096));
        p.events.reserve(InSteps(bytes.size()) / 48 + 64);
        p.last = true;
        submit(p);
    }

    // The memory a piece holds room for.
    static size_t Held(const Piece& p) {
        return p.bytes.capacity() + p.store.capacity() + p.events.capacity() * sizeof(Event);
    }

    std::unique_ptr<Piece> takePiece() {
        std::unique_ptr<Piece> p;
        if (!spare_.empty()) {
            p = std::move(spare_.back());
            spare_.pop_back();
            spareHeld_ -= Held(*p);
            p->bytes.clear();
            p->events.clear();
            p->store.clear();
            p->end = ReadEnd::Done;
            p->endState = InputState::Running;
            p->done = false;
        } else {
            p = std::make_unique<Piece>();
        }
        return p;
    }

    void submit(Piece& p) {
        if (threads_.empty()) {
            for (int i = 0; i < workers_; ++i) threads_.emplace_back([this] { work(); });
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(&p);
        }
        wake_.notify_one();
    }

    void waitFor(Piece& p) {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return p.done; });
    }

    void work() {
        while (true) {
            Piece* p = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
                if (stop_) return;
                p = queue_.front();
                queue_.pop_front();
            }
            ReadPiece(*p, e_.options, layout_);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                p->done = true;
            }
            done_.notify_all();
        }
    }

    // Files not read yet are left; those being read are waited for.
    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
            queue_.clear();
        }
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
    }

    Engine& e_;
    const std::vector<std::string>& paths_;
    const size_t aheadFileBytes_;   // the largest file read ahead
    const size_t ownThreadsBytes_;  // the largest read straight in its turn
    const int writers_;             // shared by the files committed in turn (0: none)
    const int workers_;
    const size_t maxFiles_;
    const size_t maxBytes_;
    const PrnLayout layout_;
    bool enabled_ = false;

    std::deque<std::unique_ptr<Slot>> slots_;  // the files [index, nextOpen_) opened
    size_t nextOpen_ = 0;
    size_t aheadBytes_ = 0;  // of the files read ahead and not committed
    std::vector<std::unique_ptr<Piece>> spare_;
    size_t spareHeld_ = 0;  // by the pieces in spare_

    std::mutex mutex_;
    std::condition_variable wake_, done_;
    std::deque<Piece*> queue_;  // not yet taken by a worker
    bool stop_ = false;
    std::vector<std::thread> threads_;

    // Reports go to the IssueWriter of the file; before that, to none.
    struct NullTaker : ReportTaker {
        void take(const Report&) override {}
    } nullTaker_;
    std::unique_ptr<OutputThread> thread_;  // between files
};

CaptureReadAhead::CaptureReadAhead(Engine& engine, const std::vector<std::string>& paths)
    : impl_(std::make_unique<Impl>(engine, paths)) {
    lastFilesReadAhead = 0;
}

CaptureReadAhead::~CaptureReadAhead() = default;

void CaptureReadAhead::process(size_t index) { impl_->process(index); }

int LastFilesReadAhead() { return lastFilesReadAhead; }

}  // namespace quotes
