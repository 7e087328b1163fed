#include "quotes/piece_cutter.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace quotes::pieces {

namespace {

// No cut found within this much of the input (a table longer than any
// price history, or no header at all): the rest is read straight.
constexpr size_t kMaxPieceBytes = size_t{8} << 20;
// A piece that is this large, and larger than two pieces, holds a long
// table: it is read by the committing thread itself, straight into the
// files, while the threads that read go on with the pieces after it. Read
// apart and then committed, it would be read and committed one after the
// other, with nothing else under way meanwhile.
constexpr size_t kDirectBytes = size_t{64} << 10;

}  // namespace

// Reads more of the input behind what is pending. False at its end or
// at a read failure (kept for the straight reader to report).
bool PieceCutter::readMore() {
    if (eof_) return false;
    const size_t had = pending_.size();
    pending_.resize(had + kReadBlock);
    int16_t code = 0;
    const long n = input_.read(pending_.data() + had, kReadBlock, code);
    pending_.resize(had + static_cast<size_t>(std::max(n, 0L)));
    if (n <= 0) {
        eof_ = true;
        if (n < 0) readCode_ = code;
        return false;
    }
    return true;
}

// A place to cut at or after `from`: the start of an issue header line
// where the reader stands outside a table. 0 when there is none yet. A
// cut inside a table after all is found when the piece before it is
// read, and costs only speed.
size_t PieceCutter::findCut(size_t from) const {
    const std::string_view text(pending_);
    constexpr std::string_view kHeader = "\nCusip";
    while (true) {
        if (from >= text.size()) return 0;
        // memmem, not find: find stops at every line feed to compare.
        const void* at =
            ::memmem(text.data() + from, text.size() - from, kHeader.data(), kHeader.size());
        if (at == nullptr) return 0;
        const auto lf = static_cast<size_t>(static_cast<const char*>(at) - text.data());
        if (TableEndedBefore(text, lf, offset_ == 0) || decimalEndBefore(text, lf)) return lf + 1;
        from = lf + 1;
    }
}

bool TableEndedBefore(std::string_view text, size_t lf, bool startOfInput) {
    // Looked for from `lf` back: the last "Prices A" line usually stands a
    // few lines before the next header, and the header before it a whole
    // table further back. A table has ended when no header stands between
    // that line and `lf`, and a header stands before the line (or the text
    // starts with one, or is the start of the input).
    constexpr std::string_view kEnd = "\nPrices A", kHeader = "\nCusip";
    const size_t end = lf == 0 ? std::string_view::npos : text.rfind(kEnd, lf - 1);
    if (end == std::string_view::npos) {
        // No table has ended before: outside one only before any header.
        if (IsIssueHeader(text)) return false;
        return startOfInput && (lf == 0 || text.rfind(kHeader, lf - 1) == std::string_view::npos);
    }
    if (text.substr(end + 1, lf - end - 1).find(kHeader) != std::string_view::npos) return false;
    if (IsIssueHeader(text) || startOfInput) return true;
    return end != 0 && text.rfind(kHeader, end - 1) != std::string_view::npos;
}

// Whether a line of the decimal form that fits no layout, which ends a
// table of that form, is among the six lines before the header line
// after `lf`.
bool PieceCutter::decimalEndBefore(std::string_view text, size_t lf) {
    size_t end = lf;  // of the line looked at
    for (int k = 0; k < kHistoryLines; ++k) {
        const size_t before = end == 0 ? std::string_view::npos : text.rfind('\n', end - 1);
        const size_t start = before == std::string_view::npos ? 0 : before + 1;
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (StartsWithDigitAfterBlanks(line) && !DecimalLineFits(line)) return true;
        if (start == 0) return false;
        end = before;
    }
    return false;
}

// The next piece, or none: at the end of the input (finished_ then),
// or when no cut can be found or the input could not be read, where the
// rest is read straight through. A piece is at least pieceBytes_ long
// unless it is the last.
std::unique_ptr<Piece> PieceCutter::cut() {
    size_t from = pieceBytes_ - 1;
    while (true) {
        if (pending_.size() > pieceBytes_) {
            size_t at = findCut(from);
            while (at != 0 && !lastLinesShort(at)) at = findCut(at);
            if (at != 0) return make(at);
            // "\nCusip" may be cut off at the end of what was read.
            from = std::max(from, pending_.size() - std::min<size_t>(pending_.size(), 6));
        }
        if (pending_.size() > std::max(kMaxPieceBytes, 2 * pieceBytes_)) return nullptr;
        if (!readMore()) {
            if (readCode_ != 0) return nullptr;
            if (pending_.empty()) {
                finished_ = true;
                return nullptr;
            }
            return make(pending_.size());
        }
    }
}

// Pieces are used again, their buffers with them: the memory of a run
// stays that of the pieces in flight.
std::unique_ptr<Piece> PieceCutter::make(size_t at) {
    std::unique_ptr<Piece> piece;
    const bool large = at > 2 * pieceBytes_;
    if (large && large_) {
        piece = std::move(large_);
    } else if (!large && !spare_.empty()) {
        piece = std::move(spare_.back());
        spare_.pop_back();
    }
    if (!piece) {
        piece = std::make_unique<Piece>();
    } else {
        piece->events.clear();
        piece->store.clear();
        piece->end = ReadEnd::Done;
        piece->endState = InputState::Running;
        piece->done = false;
    }
    // Sizes in steps, so that a piece used again mostly has room already.
    piece->bytes.reserve(InSteps(at));
    piece->bytes.assign(pending_, 0, at);
    piece->direct = large && at >= kDirectBytes;
    // Room for what its reading finds, taken here: left to the threads
    // that read, it would come from their own heaps, each keeping the
    // most it ever held. A piece read directly finds nothing to keep.
    if (!piece->direct) {
        piece->store.reserve(
            InSteps(at + at / 4 + 4096));  // listings run a little longer than lines
        piece->events.reserve(InSteps(at) / 48 + 64);
    }
    piece->before = before_;
    piece->offset = offset_;
    piece->counted = 0;
    piece->last = at == pending_.size() && eof_;
    carryHistory(piece->bytes);
    // The read-ahead keeps the room a long table made it take (never
    // more than the largest piece and a block): taken again for the
    // next long table, it would be faulted in again.
    pending_.erase(0, at);
    offset_ += at;
    if (piece->last) finished_ = true;
    return piece;
}

// A committed piece is kept for a later cut: a piece is made only when
// none is spare, so there are never more than were in flight at once.
// Memory given back and mapped again would be faulted in again; but of
// the pieces a long table made large only the largest is kept, for the
// next long table.
void PieceCutter::keep(std::unique_ptr<Piece> p) {
    if (p->bytes.capacity() <= 2 * pieceBytes_) return spare_.push_back(std::move(p));
    if (!large_ || large_->bytes.capacity() < p->bytes.capacity()) large_ = std::move(p);
}

// The lines before a cut must be whole lines of the reader (shorter than
// its cut length) to be carried as history.
bool PieceCutter::lastLinesShort(size_t at) const {
    size_t end = at - 1;  // the line feed
    for (int k = 0; k < kHistoryLines; ++k) {
        const size_t lf = end == 0 ? std::string::npos : pending_.rfind('\n', end - 1);
        const size_t start = lf == std::string::npos ? 0 : lf + 1;
        if (end - start >= kMaxLine) return false;
        if (start == 0) return true;
        end = lf;
    }
    return true;
}

// before_ becomes the six lines before the end of `bytes`.
void PieceCutter::carryHistory(std::string_view bytes) {
    std::vector<std::string> lines;
    size_t end = bytes.size();
    while (end > 0 && lines.size() < static_cast<size_t>(kHistoryLines)) {
        // bytes[end - 1] ends a line (a line feed), except at the input's end.
        size_t stop = end;
        if (bytes[end - 1] == '\n') --stop;
        const size_t lf = stop == 0 ? std::string_view::npos : bytes.rfind('\n', stop - 1);
        const size_t start = lf == std::string_view::npos ? 0 : lf + 1;
        std::string line;
        SplitLine(bytes.data(), start, end, line);
        lines.push_back(std::move(line));
        end = start;
    }
    Before next;
    const size_t have = lines.size();
    for (size_t k = 0; k < static_cast<size_t>(kHistoryLines); ++k) {
        // Oldest first: the lines found, newest last, after the older ones kept.
        const size_t fromEnd = static_cast<size_t>(kHistoryLines) - 1 - k;  // 0 = newest
        next[k] = fromEnd < have ? lines[fromEnd] : before_[k + have];
    }
    before_ = std::move(next);
}

}  // namespace quotes::pieces
