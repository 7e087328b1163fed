// The terminal backend's drawing: a frame as the cells that changed, the
// pen, the cursor and the notice of a window too small.
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "host/cp437.h"
#include "host/narrow_glyphs.h"
#include "host/terminal.h"

namespace host {

namespace {

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

constexpr size_t kRowBytes = static_cast<size_t>(kColumns) * 2;

// Cells of two rows that differ.
int ChangedCells(const uint8_t* a, const uint8_t* b) {
    int n = 0;
    for (size_t i = 0; i < kRowBytes; i += 2) n += (a[i] != b[i] || a[i + 1] != b[i + 1]);
    return n;
}

// What a scroll costs beside the rows it uncovers, counted as cells: the
// margins set and set back, the move to the margin, one index a line.
constexpr int kScrollCost = 16;

}  // namespace

// ---------------------------------------------------------------------------
// Drawing

void TerminalBackend::forgetTerminalState() {
    pen_ = Pen{};
    curRow_ = curCol_ = -1;
    cursorVisible_ = 0;  // the enter sequence hid it
    cursorBlock_ = -1;
    lineSet_ = -1;
}

void TerminalBackend::present(const TextScreen& screen) {
    if (suspended_) return;
    if (wakePipe_[0] >= 0) wakeDrain();
    if (tooSmall()) drawNotice();
    const uint8_t* page = screen.bytes() + screen.activePage() * kPageBytes;
    const Cursor& cursor = screen.cursor();
    if (tooSmall()) {
        // Kept for when the terminal is large enough again.
        std::memcpy(front_.data(), page, front_.size());
        shownCursor_ = cursor;
        haveFrame_ = true;
        return;
    }
    const bool cellsSame = showsFront_ && std::memcmp(page, front_.data(), front_.size()) == 0;
    const bool cursorSame = cursor.row == shownCursor_.row && cursor.col == shownCursor_.col &&
                            cursor.visible == shownCursor_.visible &&
                            cursor.startLine == shownCursor_.startLine &&
                            cursor.endLine == shownCursor_.endLine;
    if (cellsSame && cursorSame && cursorVisible_ >= 0) return;
    if (!cellsSame) drawCells(page, !showsFront_);
    placeCursor(cursor);
    flush();
}

void TerminalBackend::drawCells(const uint8_t* page, bool all) {
    // Hide the cursor while it runs over the screen.
    if (cursorVisible_ != 0) {
        out_ += "\x1b[?25l";
        cursorVisible_ = 0;
    }
    // Rows the terminal uncovered by scrolling: drawn whole.
    std::array<bool, kRows> uncovered{};
    Scroll scroll;
    if (!all && findScroll(page, scroll)) {
        scrollRows(scroll);
        const int n = scroll.lines > 0 ? scroll.lines : -scroll.lines;
        const int from = scroll.lines > 0 ? scroll.bottom - n + 1 : scroll.top;
        for (int r = from; r < from + n; ++r) uncovered[static_cast<size_t>(r)] = true;
    }
    if (all) {
        out_ += "\x1b[0m\x1b[H\x1b[2J";
        pen_ = Pen{};  // default colours, which are no PC colour; all modes off
        pen_.blink = pen_.bright = pen_.underline = pen_.reverse = 0;
        curRow_ = curCol_ = 0;
    }
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kColumns; ++col) {
            const size_t at = (static_cast<size_t>(row) * kColumns + col) * 2;
            const uint8_t ch = page[at];
            const uint8_t attr = page[at + 1];
            if (!all && !uncovered[static_cast<size_t>(row)] && front_[at] == ch &&
                front_[at + 1] == attr)
                continue;
            moveTo(row, col);
            setPen(attr);
            const bool hidden = options_.mono && !MonoLookOf(attr).visible;
            putGlyph(hidden ? ' ' : ch);
            front_[at] = ch;
            front_[at + 1] = attr;
            // At the right edge the terminal's cursor stays put (no wrap), and
            // where exactly differs among terminals.
            if (col + 1 < kColumns)
                curCol_ = col + 1;
            else
                curRow_ = curCol_ = -1;
        }
    }
    haveFrame_ = showsFront_ = true;
    noticeShown_ = false;
}

// The block of rows that moved up or down on the page and saves the most:
// for each distance, each run of rows that shows what the terminal shows the
// distance below (or above), weighed by the cells it spares against the rows
// it uncovers, which are drawn whole.
bool TerminalBackend::findScroll(const uint8_t* page, Scroll& best) const {
    if (!options_.scrollRegions) return false;
    auto shown = [&](int row) { return front_.data() + static_cast<size_t>(row) * kRowBytes; };
    auto wanted = [&](int row) { return page + static_cast<size_t>(row) * kRowBytes; };
    std::array<int, kRows> changed{};
    for (int r = 0; r < kRows; ++r)
        changed[static_cast<size_t>(r)] = ChangedCells(wanted(r), shown(r));
    auto cellsOf = [&](int from, int to) {
        int sum = 0;
        for (int r = from; r <= to; ++r) sum += changed[static_cast<size_t>(r)];
        return sum;
    };
    int bestSaving = 0;
    for (int n = 1; n < kRows; ++n) {
        for (const int dir : {1, -1}) {
            // Row r is to show what row r + dir * n shows now.
            const int first = dir > 0 ? 0 : n;
            const int last = dir > 0 ? kRows - 1 - n : kRows - 1;
            auto moved = [&](int r) {
                return std::memcmp(wanted(r), shown(r + dir * n), kRowBytes) == 0;
            };
            for (int a = first; a <= last; ++a) {
                if (!moved(a)) continue;
                int b = a;
                while (b < last && moved(b + 1)) ++b;
                const int newFrom = dir > 0 ? b + 1 : a - n;
                const int newTo = newFrom + n - 1;
                const int saving =
                    cellsOf(a, b) - (n * kColumns - cellsOf(newFrom, newTo)) - kScrollCost - 2 * n;
                if (saving > bestSaving) {
                    bestSaving = saving;
                    best = dir > 0 ? Scroll{a, b + n, n} : Scroll{a - n, b, -n};
                }
                a = b;
            }
        }
    }
    return bestSaving > 0;
}

// The rows scroll within margins set around them (the terminal puts its
// cursor at the top left then, and again when they are set back); index at
// the bottom margin moves them up a line, reverse index at the top one down.
void TerminalBackend::scrollRows(const Scroll& scroll) {
    out_ += "\x1b[";
    AppendNumber(out_, scroll.top + 1);
    out_ += ';';
    AppendNumber(out_, scroll.bottom + 1);
    out_ += 'r';
    curRow_ = curCol_ = -1;
    const int n = scroll.lines > 0 ? scroll.lines : -scroll.lines;
    moveTo(scroll.lines > 0 ? scroll.bottom : scroll.top, 0);
    for (int i = 0; i < n; ++i) out_ += scroll.lines > 0 ? "\033D" : "\033M";
    out_ += "\x1b[r";
    curRow_ = curCol_ = -1;
    // What the terminal shows moves with it.
    const size_t rows = static_cast<size_t>(scroll.bottom - scroll.top + 1 - n);
    uint8_t* top = front_.data() + static_cast<size_t>(scroll.top) * kRowBytes;
    const size_t shift = static_cast<size_t>(n) * kRowBytes;
    if (scroll.lines > 0)
        std::memmove(top, top + shift, rows * kRowBytes);
    else
        std::memmove(top + shift, top, rows * kRowBytes);
}

void TerminalBackend::putGlyph(uint8_t ch) {
    if (options_.charset == Charset::Utf8) {
        out_ += Cp437ToUtf8(ch);
        return;
    }
    const NarrowGlyph g = Cp437ToNarrow(ch, options_.charset == Charset::LineDrawing);
    selectLineSet(g.lineDrawing);
    out_ += g.ch;
}

void TerminalBackend::selectLineSet(bool on) {
    if (lineSet_ == (on ? 1 : 0)) return;
    out_ += on ? "\x1b(0" : "\x1b(B";
    lineSet_ = on ? 1 : 0;
}

// The shortest of: nothing, forward on the row, to a column of the row, to
// row and column.
void TerminalBackend::moveTo(int row, int col) {
    if (row == curRow_ && col == curCol_) return;
    std::string best = "\x1b[";
    AppendNumber(best, row + 1);
    best += ';';
    AppendNumber(best, col + 1);
    best += 'H';
    if (row == curRow_ && curCol_ >= 0) {
        std::string alt = "\x1b[";
        if (col > curCol_) {
            if (col - curCol_ > 1) AppendNumber(alt, col - curCol_);
            alt += 'C';
        } else {
            AppendNumber(alt, col + 1);
            alt += 'G';
        }
        if (alt.size() < best.size()) best = alt;
    }
    out_ += best;
    curRow_ = row;
    curCol_ = col;
}

void TerminalBackend::setPen(uint8_t attr) {
    if (options_.mono)
        setMonoPen(attr);
    else
        setColourPen(attr);
}

namespace {
// Adds one SGR parameter when the state differs; -1 means unknown.
void Param(std::string& params, int& state, int want, int on, int off) {
    if (state == want) return;
    if (!params.empty()) params += ';';
    AppendNumber(params, want ? on : off);
    state = want;
}
}  // namespace

// The SGR parameters of PC colour c as the foreground (38) or background (48).
void TerminalBackend::appendColour(std::string& params, int c, bool background) const {
    if (!params.empty()) params += ';';
    const uint32_t rgb = kVgaPalette[static_cast<size_t>(c)];
    switch (options_.colours) {
        case ColourDepth::Direct:
            params += background ? "48;2;" : "38;2;";
            AppendNumber(params, static_cast<int>((rgb >> 16) & 0xFF));
            params += ';';
            AppendNumber(params, static_cast<int>((rgb >> 8) & 0xFF));
            params += ';';
            AppendNumber(params, static_cast<int>(rgb & 0xFF));
            return;
        case ColourDepth::Cube256:
            params += background ? "48;5;" : "38;5;";
            AppendNumber(params, NearestCubeColour(rgb));
            return;
        case ColourDepth::Ansi16:
            break;
    }
    const int base = background ? 40 : (c < 8 ? 30 : 90);
    AppendNumber(params, base + kAnsiOfPc[static_cast<size_t>(c & 7)]);
}

void TerminalBackend::setColourPen(uint8_t attr) {
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    const int blink = (attr & 0x80) ? 1 : 0;
    std::string params;
    if (pen_.fg != fg) {
        appendColour(params, fg, false);
        pen_.fg = fg;
    }
    if (pen_.bg != bg) {
        appendColour(params, bg, true);
        pen_.bg = bg;
    }
    Param(params, pen_.blink, blink, 5, 25);
    if (!params.empty()) out_ += "\x1b[" + params + "m";
}

void TerminalBackend::setMonoPen(uint8_t attr) {
    MonoLook look = MonoLookOf(attr);
    if (!look.visible) look = MonoLook{};  // shown as a blank in normal video
    std::string params;
    Param(params, pen_.bright, look.bright, 1, 22);
    Param(params, pen_.underline, look.underline, 4, 24);
    Param(params, pen_.reverse, look.reverse, 7, 27);
    Param(params, pen_.blink, look.blink, 5, 25);
    if (!params.empty()) out_ += "\x1b[" + params + "m";
}

// Cursor shape: a tall cursor (the insert cursor of the field editors) is a
// block, a short one an underline.
void TerminalBackend::placeCursor(const Cursor& cursor) {
    const bool onScreen =
        cursor.row >= 0 && cursor.row < kRows && cursor.col >= 0 && cursor.col < kColumns;
    const bool visible = cursor.visible && onScreen;
    if (visible) {
        moveTo(cursor.row, cursor.col);
        const int block = (cursor.endLine - cursor.startLine >= 3) ? 1 : 0;
        if (options_.cursorShapes && cursorBlock_ != block) {
            out_ += block ? "\x1b[1 q" : "\x1b[3 q";  // blinking, as a PC's
            cursorBlock_ = block;
        }
        if (cursorVisible_ != 1) out_ += "\x1b[?25h";
    } else if (cursorVisible_ != 0) {
        out_ += "\x1b[?25l";
    }
    cursorVisible_ = visible ? 1 : 0;
    shownCursor_ = cursor;
}

void TerminalBackend::drawNotice() {
    if (noticeShown_) return;
    out_ += "\x1b(B\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
    const std::string size =
        "This is " + std::to_string(columns_) + " x " + std::to_string(rows_) + ".";
    const std::string_view lines[] = {kTooSmallNotice, size, kTooSmallHint};
    int row = 1;
    for (std::string_view line : lines) {
        if (row > rows_) break;
        out_ += "\x1b[" + std::to_string(row++) + ";1H";
        out_ += line.substr(0, static_cast<size_t>(std::max(columns_, 0)));
    }
    forgetTerminalState();
    showsFront_ = false;  // the next frame after the notice draws everything
    noticeShown_ = true;
    flush();
}

void TerminalBackend::flush() {
    size_t done = 0;
    while (done < out_.size() && !outputBroken_) {
        const ssize_t n = ::write(options_.outFd, out_.data() + done, out_.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{options_.outFd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            outputBroken_ = true;  // the terminal is gone
        }
    }
    out_.clear();
}

}  // namespace host
