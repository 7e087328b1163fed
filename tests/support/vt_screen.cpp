/*
 * Emulates a terminal in memory: feed() cuts a byte stream into escape sequences, control bytes
 * and UTF-8 characters and applies them to a grid of cells. CSI sequences go to csi(), which moves
 * the cursor, erases, scrolls or passes colours and attributes on to sgr(); characters go to
 * put(), which stores them with the current pen and character set. Cursor, margins, pen and
 * character set last from one call to the next, as does a sequence cut off at the end of the
 * input, so a stream may arrive in pieces.
 */
#include "tests/support/vt_screen.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace tally_test {

namespace {

// The numbers of a CSI's parameters; an empty one is -1 (its default).
std::vector<int> Numbers(std::string_view params) {
    // There is one entry more than there are semicolons, so "" gives {-1} and "5;" gives {5, -1}.
    // A part that does not start with a number stays -1 too, because from_chars leaves n alone
    // when it fails.
    std::vector<int> out;
    size_t start = 0;
    for (;;) {
        const size_t end = params.find(';', start);
        const std::string_view part = params.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        int n = -1;
        if (!part.empty()) std::from_chars(part.data(), part.data() + part.size(), n);
        out.push_back(n);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return out;
}

// Zero counts as missing, as well as -1 and an index past the end: a cursor move by 0 moves by the
// fallback of 1.
int Arg(const std::vector<int>& n, size_t i, int fallback) {
    return i < n.size() && n[i] > 0 ? n[i] : fallback;
}

std::string Utf8(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

std::string Describe(const VtScreen::Cell& c) {
    std::string out = "'" + Utf8(c.glyph) + "'";
    // A 'q' from the line-drawing set and a plain 'q' have the same glyph, so without this mark
    // the two sides of a difference could read alike.
    if (c.lineSet) out += " (line set)";
    out += " fg " + (c.pen.fg.empty() ? std::string("default") : c.pen.fg);
    out += " bg " + (c.pen.bg.empty() ? std::string("default") : c.pen.bg);
    if (c.pen.bright) out += " bright";
    if (c.pen.underline) out += " underline";
    if (c.pen.blink) out += " blink";
    if (c.pen.reverse) out += " reverse";
    return out;
}

}  // namespace

// The margins start as the full height, so until a DECSTBM arrives scrolling moves the whole
// screen.
VtScreen::VtScreen(int columns, int rows)
    : columns_(columns),
      rows_(rows),
      cells_(static_cast<size_t>(columns * rows)),
      bottom_(rows - 1) {}

const VtScreen::Cell& VtScreen::cell(int row, int col) const {
    return cells_.at(static_cast<size_t>(row * columns_ + col));
}

std::string VtScreen::rowText(int row) const {
    std::string out;
    for (int col = 0; col < columns_; ++col) out += Utf8(cell(row, col).glyph);
    return out;
}

std::string VtScreen::FirstDifference(const VtScreen& a, const VtScreen& b) {
    // Only the area both screens have is compared, row by row; positions in the message count from
    // 1, unlike those of cell().
    for (int row = 0; row < std::min(a.rows_, b.rows_); ++row) {
        for (int col = 0; col < std::min(a.columns_, b.columns_); ++col) {
            if (a.cell(row, col) == b.cell(row, col)) continue;
            return "row " + std::to_string(row + 1) + " col " + std::to_string(col + 1) + ": " +
                   Describe(a.cell(row, col)) + " against " + Describe(b.cell(row, col));
        }
    }
    return "";
}

// Only the background is taken from the pen. Foreground, attributes and character set go back to
// their defaults, which matters because cell comparison includes them.
VtScreen::Cell VtScreen::blank() const {
    Cell c;
    c.pen.bg = pen_.bg;
    return c;
}

void VtScreen::feed(std::string_view bytes) {
    // Bytes held back by the last call go in front, and their sequence is parsed again from its
    // start. The breaks below leave i on the first byte of an incomplete sequence for the same
    // reason.
    const std::string data = pending_ + std::string(bytes);
    pending_.clear();
    const size_t n = data.size();
    size_t i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (c == 0x1b) {
            if (i + 1 >= n) break;
            const char kind = data[i + 1];
            if (kind == '[') {
                size_t end = i + 2;
                while (end < n && !(data[end] >= 0x40 && data[end] <= 0x7E)) ++end;
                if (end >= n) break;
                const std::string_view whole(data.data() + i, end - i + 1);
                csi(std::string_view(data.data() + i + 2, end - i - 2), data[end], whole);
                i = end + 1;
            } else if (kind == ']') {
                const size_t bel = data.find('\a', i);
                const size_t st = data.find("\x1b\\", i + 2);
                // Both ends point at the last byte of the terminator: BEL itself, or the backslash
                // of ESC \. As npos is the largest size_t, min picks whichever was found, the
                // earlier if both were, and gives npos only when neither was.
                const size_t end = std::min(bel, st == std::string::npos ? st : st + 1);
                if (end == std::string::npos) break;
                i = end + 1;
            } else if (kind == '(') {
                if (i + 2 >= n) break;
                if (data[i + 2] == '0' || data[i + 2] == 'B')
                    lineSet_ = data[i + 2] == '0';
                else
                    unknown_.push_back(data.substr(i, 3));
                i += 3;
            } else {
                if (kind == 'D')
                    index();
                else if (kind == 'M')
                    reverseIndex();
                else
                    unknown_.push_back(data.substr(i, 2));
                i += 2;
            }
            continue;
        }
        if (c < 0x20 || c == 0x7f) {
            if (c == '\r')
                col_ = 0;
            else if (c == '\n')
                index();
            else if (c != '\a')
                unknown_.push_back(std::string(1, static_cast<char>(c)));
            ++i;
            continue;
        }
        // A UTF-8 character.
        const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (i + len > n) break;
        // The mask strips the length bits of the lead byte: 0x1F, 0x0F or 0x07 for 2, 3 or 4
        // bytes. E2 94 80 starts as 2, becomes 0x94 and ends as 0x2500.
        char32_t cp = len == 1 ? c : (c & (0xFF >> (len + 1)));
        for (size_t k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(data[i + k]) & 0x3F);
        put(cp);
        i += len;
    }
    pending_ = data.substr(i);
}

void VtScreen::csi(std::string_view params, char final, std::string_view whole) {
    // This must come before the switch: a private "?...r" would otherwise set the margins and send
    // the cursor home.
    if (!params.empty() && (params[0] == '?' || params.back() == ' ')) {
        // Private modes (DECSET, XTSAVE, ...) and cursor shapes: nothing on the cells.
        if (final == 'h' || final == 'l' || final == 's' || final == 'r' || final == 'q') return;
        unknown_.emplace_back(whole);
        return;
    }
    const std::vector<int> n = Numbers(params);
    switch (final) {
        case 'H':
        case 'f':
            row_ = std::clamp(Arg(n, 0, 1) - 1, 0, rows_ - 1);
            col_ = std::clamp(Arg(n, 1, 1) - 1, 0, columns_ - 1);
            return;
        case 'G':
            col_ = std::clamp(Arg(n, 0, 1) - 1, 0, columns_ - 1);
            return;
        case 'C':
            col_ = std::min(col_ + Arg(n, 0, 1), columns_ - 1);
            return;
        case 'J':
            // Only the erase of the whole display is handled, and it leaves the cursor where it
            // is; other forms end up in unknown_.
            if (Arg(n, 0, 0) == 2) {
                std::fill(cells_.begin(), cells_.end(), blank());
                return;
            }
            break;
        case 'm':
            sgr(params);
            return;
        case 'r': {
            const int top = Arg(n, 0, 1) - 1;
            // Parameters count from 1 and the stored margins from 0, both inclusive: "5;10" gives
            // 4 and 9. Without parameters the full height returns. A region of fewer than two rows
            // leaves the margins as they were, but the cursor still goes home.
            const int bottom = std::min(Arg(n, 1, rows_), rows_) - 1;
            if (top < bottom) {
                top_ = top;
                bottom_ = bottom;
            }
            row_ = col_ = 0;
            return;
        }
        case 'S':
            scrollUp(Arg(n, 0, 1));
            return;
        case 'T':
            scrollDown(Arg(n, 0, 1));
            return;
        case 't':  // window operations (the title stack)
            return;
        default:
            break;
    }
    unknown_.emplace_back(whole);
}

void VtScreen::sgr(std::string_view params) {
    const std::vector<int> n = Numbers(params);
    for (size_t i = 0; i < n.size(); ++i) {
        // An empty parameter means 0, so a bare "CSI m" resets the pen.
        const int p = n[i] < 0 ? 0 : n[i];
        if (p == 0) {
            pen_ = Pen{};
        } else if (p == 1 || p == 22) {
            pen_.bright = p == 1;
        } else if (p == 4 || p == 24) {
            pen_.underline = p == 4;
        } else if (p == 5 || p == 25) {
            pen_.blink = p == 5;
        } else if (p == 7 || p == 27) {
            pen_.reverse = p == 7;
        } else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97)) {
            pen_.fg = std::to_string(p);
        } else if (p == 39) {
            pen_.fg.clear();
        } else if ((p >= 40 && p <= 47) || (p >= 100 && p <= 107)) {
            pen_.bg = std::to_string(p);
        } else if (p == 49) {
            pen_.bg.clear();
        } else if ((p == 38 || p == 48) && i + 1 < n.size()) {
            // Counts the parameters that belong to the colour: 5 and an index, or 2 and three
            // components. "38;5;12" is stored whole as the foreground, and i then skips the 5 and
            // 12, which would otherwise be read as attributes, 5 as blink.
            const size_t count = n[i + 1] == 5 ? 2 : n[i + 1] == 2 ? 4 : 0;
            std::string colour = std::to_string(p);
            for (size_t k = 1; k <= count && i + k < n.size(); ++k)
                colour += ";" + std::to_string(n[i + k]);
            (p == 38 ? pen_.fg : pen_.bg) = colour;
            i += count;
        } else {
            unknown_.push_back("SGR " + std::to_string(p));
        }
    }
}

void VtScreen::put(char32_t glyph) {
    at(row_, col_) = Cell{glyph, lineSet_, pen_};
    // The cursor stays on the last column, so the next character overwrites this one instead of
    // wrapping.
    if (col_ < columns_ - 1) ++col_;
}

void VtScreen::scrollUp(int n) {
    // Runs from the top down so that each source row is read before it is overwritten. With
    // margins 4 to 9 and n = 2, row 4 takes row 6, and rows 8 and 9 become blank; an n larger than
    // the region blanks it entirely.
    for (int r = top_; r <= bottom_; ++r) {
        for (int c = 0; c < columns_; ++c) at(r, c) = r + n <= bottom_ ? at(r + n, c) : blank();
    }
}

void VtScreen::scrollDown(int n) {
    // The mirror of scrollUp(), from the bottom up for the same reason.
    for (int r = bottom_; r >= top_; --r) {
        for (int c = 0; c < columns_; ++c) at(r, c) = r - n >= top_ ? at(r - n, c) : blank();
    }
}

void VtScreen::index() {
    // Scrolling happens only on the margin itself. A cursor below the region moves down and stops
    // at the last row without scrolling; the column is kept, also for a line feed.
    if (row_ == bottom_)
        scrollUp(1);
    else if (row_ < rows_ - 1)
        ++row_;
}

void VtScreen::reverseIndex() {
    if (row_ == top_)
        scrollDown(1);
    else if (row_ > 0)
        --row_;
}

}  // namespace tally_test
