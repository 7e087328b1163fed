// A small terminal for tests: it takes what the terminal backend sends and
// keeps the cells a VT100-like terminal (xterm, tmux) would show, so a test
// can tell whether two streams of output leave the same screen.
//
// It knows what the backend sends: UTF-8 text, cursor moves (CUP, CHA, CUF),
// erase in display, SGR, scroll margins (DECSTBM) with index and reverse
// index, scroll up and down (SU, SD), the character sets G0 (ASCII or the
// line-drawing set), and the modes, shapes and titles it ignores. Automatic
// wrap is off, as the backend sets it: text at the right edge overwrites the
// last column. Erased and scrolled-in cells take the current background
// (as xterm's "background colour erase"). Anything else counts as unknown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tally_test {

class VtScreen {
  public:
    // The pen a cell was written with; colours as the SGR parameters that set
    // them ("" the default).
    struct Pen {
        std::string fg, bg;
        bool bright = false, underline = false, blink = false, reverse = false;
        bool operator==(const Pen&) const = default;
    };
    struct Cell {
        char32_t glyph = U' ';
        bool lineSet = false;  // glyph is a character of the line-drawing set
        Pen pen;
        bool operator==(const Cell&) const = default;
    };

    explicit VtScreen(int columns = 80, int rows = 25);

    void feed(std::string_view bytes);

    const Cell& cell(int row, int col) const;  // 0-based
    // The glyphs of a row as UTF-8 (line-drawing characters as their ASCII
    // letters).
    std::string rowText(int row) const;
    int columns() const { return columns_; }
    int rows() const { return rows_; }
    // Sequences it did not know, as they came.
    const std::vector<std::string>& unknown() const { return unknown_; }
    bool operator==(const VtScreen& other) const { return cells_ == other.cells_; }

    // The first cell in which two screens differ, as "row R col C: ...", or
    // "" when they show the same.
    static std::string FirstDifference(const VtScreen& a, const VtScreen& b);

  private:
    void csi(std::string_view params, char final, std::string_view whole);
    void sgr(std::string_view params);
    void put(char32_t glyph);
    void scrollUp(int n);
    void scrollDown(int n);
    void index();
    void reverseIndex();
    Cell blank() const;
    Cell& at(int row, int col) { return cells_[static_cast<size_t>(row * columns_ + col)]; }

    int columns_, rows_;
    std::vector<Cell> cells_;
    int row_ = 0, col_ = 0;
    int top_ = 0, bottom_;
    Pen pen_;
    bool lineSet_ = false;
    std::string pending_;  // an incomplete sequence or UTF-8 character
    std::vector<std::string> unknown_;
};

}  // namespace tally_test
