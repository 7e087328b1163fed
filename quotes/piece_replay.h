// The pieces of one capture file read on other threads: what a piece
// holds, how it is read into a record of what its reading found (the sink
// PieceRecorder keeps what IssueWriter would have written), and the replay
// of that record through the IssueWriter, in input order, on the
// committing thread (quotes/parallel_capture.h).
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_fs.h"
#include "quotes/capture_reader.h"
#include "quotes/parallel_capture.h"
#include "quotes/proclogs.h"

namespace quotes {

class IssueWriter;

namespace pieces {

// Lines are cut at this length, as host::LineReader cuts them.
constexpr size_t kMaxLine = host::kLongestLine;
constexpr size_t kDefaultPieceBytes = size_t{256} << 10;

constexpr int kHistoryLines = 6;

// What the last ReadCaptureFile on this thread did (LastParallelStats).
extern thread_local ParallelStats lastStats;

// The allocator of the buffers that hold pieces and what their reading
// found. A long table makes a piece of megabytes; such a buffer taken from
// the heap and given back would teach the heap to keep that much spare for
// good (it raises the size from which it maps memory of its own, and the
// free memory it keeps at its top with it). So buffers this large are
// mapped and unmapped here, and leave the heap's settings alone.
template <typename T>
struct BlockAllocator {
    using value_type = T;
    static constexpr size_t kMappedBytes = size_t{128} << 10;

    BlockAllocator() = default;
    template <typename U>
    BlockAllocator(const BlockAllocator<U>&) {}

    T* allocate(size_t n) {
        const size_t bytes = n * sizeof(T);
        if (bytes < kMappedBytes) return std::allocator<T>().allocate(n);
        void* block =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) throw std::bad_alloc();
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t n) {
        const size_t bytes = n * sizeof(T);
        if (bytes < kMappedBytes) return std::allocator<T>().deallocate(block, n);
        ::munmap(block, bytes);
    }
    template <typename U>
    bool operator==(const BlockAllocator<U>&) const {
        return true;
    }
};

using Bytes = std::basic_string<char, std::char_traits<char>, BlockAllocator<char>>;

inline size_t InSteps(size_t n) {
    constexpr size_t kStep = size_t{64} << 10;
    return (n + kStep - 1) / kStep * kStep;
}

using Before = std::array<std::string, kHistoryLines>;  // oldest first

// The piece size the options set (for tests), times `times`, or else `usual`.
inline size_t PieceSetOr(const RunOptions& o, size_t usual, size_t times = 1) {
    return o.PieceBytes != 0 ? times * o.PieceBytes : usual;
}

// The next line of bytes[pos, end) into `line`, split as host::LineReader
// splits a file: at a line feed, with one carriage return before it dropped;
// a line of kMaxLine characters is cut there, a CR LF right at the cut
// belonging to it. Returns the position after the line.
inline size_t SplitLine(const char* data, size_t pos, size_t end, std::string& line) {
    // The usual line: its line feed within the cap, taken in one step.
    if (pos != end) {
        const char* const start = data + pos;
        const void* lf = std::memchr(start, '\n', std::min(kMaxLine, end - pos));
        if (lf != nullptr) {
            size_t n = static_cast<size_t>(static_cast<const char*>(lf) - start);
            pos += n + 1;
            if (n != 0 && start[n - 1] == '\r') --n;
            line.assign(start, n);
            return pos;
        }
    }
    line.clear();
    while (pos != end) {
        const char c = data[pos];
        if (c == '\n') {
            ++pos;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            break;
        }
        if (line.size() >= kMaxLine) {
            if (c == '\r' && pos + 1 < end && data[pos + 1] == '\n') pos += 2;
            break;
        }
        size_t take = std::min(kMaxLine - line.size(), end - pos);
        const void* lf = std::memchr(data + pos, '\n', take);
        if (lf != nullptr) take = static_cast<size_t>(static_cast<const char*>(lf) - (data + pos));
        line.append(data + pos, take);
        pos += take;
    }
    return pos;
}

// The lines of one piece held in memory. Only the last piece of a file ends
// with the file's last line; the others just run out.
class PieceLines {
  public:
    PieceLines(std::string_view bytes, bool last) : bytes_(bytes), last_(last) {}
    bool next(std::string& line) {
        if (pos_ == bytes_.size()) return false;
        lastStart_ = pos_;
        pos_ = SplitLine(bytes_.data(), pos_, bytes_.size(), line);
        return true;
    }
    // Where the line last read begins in the piece: its text is there too.
    size_t lastStart() const { return lastStart_; }
    // Whether the line last read ended with a CR LF, right after its text.
    bool lastEndedCrLf(size_t length) const { return pos_ - lastStart_ == length + 2; }
    bool atEnd() const { return last_ && pos_ == bytes_.size(); }
    bool endedInsidePiece() const { return !last_; }
    [[nodiscard]] int16_t code() const { return 0; }

  private:
    std::string_view bytes_;
    size_t pos_ = 0;
    size_t lastStart_ = 0;
    bool last_;
};

// What a piece's reading found, to be replayed through the IssueWriter.
struct Event {
    enum Kind : uint8_t {
        Begin,    // an issue header: text
        HeaderA,  // the first header lines, in three events
        HeaderB,
        HeaderC,
        HeadingA,  // the column headings and the rule, in two events
        HeadingB,
        Polls,        // `length` looks for Esc between table lines
        PolledPrice,  // one look for Esc, then a price line and its listing
        Price,        // a price line and its listing
        FreshA,       // the switch to the decimal form: the six lines before
        FreshB,       // its first line, in six events
        FreshC,
        FreshD,
        FreshE,
        FreshF,
        Beep,
        Finish,
    };
    uint32_t offset;  // of the text in the piece's store, or in its bytes
    uint32_t length;
    uint32_t listingOffset;  // in the store
    uint16_t listingLength;
    Kind kind;
    bool listed : 1;
    bool inBytes : 1;  // the text is the piece's own line
    bool crLf : 1;     // and a CR LF follows it there
};

struct Piece {
    Bytes bytes;           // whole lines of the input
    Before before;         // the lines before them
    uint64_t offset = 0;   // in the input
    uint64_t counted = 0;  // BytesRead at its start: 0, the commit adds what came before
    bool last = false;     // holds the end of the input
    bool direct = false;   // read by the committing thread (a long table)
    // What reading it gave.
    std::vector<Event, BlockAllocator<Event>> events;
    Bytes store;  // the texts of the events
    ReadEnd end = ReadEnd::Done;
    InputState endState = InputState::Running;
    uint64_t countedAfter = 0;
    bool done = false;
};

template <typename Reader>
void SetHistory(Reader& reader, const Before& before) {
    // The reader shifts before its first line: slot 1 becomes slot 2.
    for (int k = 0; k < kHistoryLines; ++k) {
        reader.history().slot(kHistoryLines - k) = before[static_cast<size_t>(k)];
    }
}

// Reads a piece on the calling thread into its events, with the options
// of the run and the layout of its listings.
void ReadPiece(Piece& p, const RunOptions& shared, PrnLayout layout);

// How the replay of a piece ended.
enum class Replay { Go, Stop };

// Replays what reading the piece found through the writer. `before` is
// BytesRead at the piece's start.
Replay Commit(const Piece& p, IssueWriter& writer, RunState& state, uint64_t before);

}  // namespace pieces

}  // namespace quotes
