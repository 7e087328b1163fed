// The cutting of one capture file into pieces for quotes/parallel_capture.cpp:
// at issue headers where the reader stands outside a table (a "Prices A"
// line came since the header before, or a decimal line that fits no layout
// among the six lines before), each piece with the six lines before it as
// its history. What is read of the input and not yet cut is kept pending:
// the reading that takes over from the pieces starts there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "host/dos_fs.h"
#include "quotes/piece_replay.h"

namespace quotes::pieces {

// The input is read in blocks of this much.
inline constexpr size_t kReadBlock = size_t{256} << 10;

// Whether a table has ended since the header line before the one after
// `lf` (a line feed in `text` followed by "Cusip"), whatever came between:
// a "Prices A" line ends a table of the column form wherever it stands in
// it, and only a header starts one. With no header before it the reader is
// outside a table only at the start of the input (`startOfInput`); a piece
// starts with a header line, so the one before is in the text from the
// second piece on.
bool TableEndedBefore(std::string_view text, size_t lf, bool startOfInput);

// The reading of pieces stands on the cutter: it takes the pieces cut, gives
// back those it is done with, and reads on from what is pending.
class PieceCutter {
  protected:
    PieceCutter(host::File& input, size_t pieceBytes) : input_(input), pieceBytes_(pieceBytes) {}

    std::unique_ptr<Piece> cut();
    void keep(std::unique_ptr<Piece> p);

    host::File& input_;
    const size_t pieceBytes_;
    // The input read ahead of the pieces cut so far.
    Bytes pending_;
    uint64_t offset_ = 0;  // of pending_ in the input
    Before before_;        // the lines before pending_
    bool eof_ = false;
    bool finished_ = false;  // the last piece has been cut
    int16_t readCode_ = 0;
    std::vector<std::unique_ptr<Piece>> spare_;  // committed, to be used again
    std::unique_ptr<Piece> large_;               // the same for a long table

  private:
    bool readMore();
    size_t findCut(size_t from) const;
    static bool decimalEndBefore(std::string_view text, size_t lf);
    std::unique_ptr<Piece> make(size_t at);
    bool lastLinesShort(size_t at) const;
    void carryHistory(std::string_view bytes);
};

}  // namespace quotes::pieces
