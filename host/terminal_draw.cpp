// The terminal backend's drawing: a frame as the cells that changed, the
// pen, the cursor and the notice of a window too small.
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "host/cp437.h"
#include "host/narrow_glyphs.h"
#include "host/terminal.h"

namespace host {

namespace {

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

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
            if (!all && front_[at] == ch && front_[at + 1] == attr) continue;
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
