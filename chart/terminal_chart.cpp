#include "chart/terminal_chart.h"

#include <algorithm>
#include <cmath>

#include "quotes/quote_date.h"
#include "services/text.h"

namespace chart {

namespace {

// The colours of the compared issues (SGR codes).
constexpr const char* kColours[] = {"36", "33", "35", "32", "31", "34", "37"};
constexpr size_t kMarkCount = std::size(kColours);

// What the chart is drawn with: the marks of the compared issues, the volume
// bars by eighths of a row, the high-low bars, the axes, and the close line
// (braille dots, or one mark for a cell of dots).
struct GlyphSet {
    const char* marks[kMarkCount];
    const char* blocks[9];
    const char* range;
    const char* axis;       // the price axis
    const char* tick;       // a price on it
    const char* corner;     // where the axes meet
    const char* rule;       // the date axis
    const char* dateTick;   // a date on it
    const char* closeMark;  // nullptr: braille
};
constexpr GlyphSet kUtf8Glyphs = {
    {"•", "+", "x", "o", "*", "#", "="},
    {" ", "▁", "▂", "▃", "▄", "▅", "▆", "▇", "█"},
    "│",
    "│",
    "┤",
    "└",
    "─",
    "┬",
    nullptr,
};
constexpr GlyphSet kAsciiGlyphs = {
    {"@", "&", "x", "o", "*", "#", "="},  // "+" is the axes' tick
    {" ", "_", "_", "_", "=", "=", "=", "#", "#"}, "|", "|", "+", "+", "-", "+", "*",
};

// Dot bits of a braille cell, by column (0-1) and row (0-3) of its dots.
constexpr unsigned kBrailleBit[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};

// The bits are at most 0xFF, so the code point stays in U+2800 to U+28FF and takes exactly three
// UTF-8 bytes. Bits 0x41 give U+2841, written E2 A1 81.
std::string Braille(unsigned bits) {
    const unsigned code = 0x2800 + bits;
    std::string s;
    s += static_cast<char>(0xE0 | (code >> 12));
    s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (code & 0x3F));
    return s;
}

// One character cell: its text and its colour (an SGR code, or none).
struct Cell {
    std::string text = " ";
    const char* colour = nullptr;
};

class Grid {
  public:
    Grid(int columns, int rows) : columns_(columns), cells_(static_cast<size_t>(columns * rows)) {}
    Cell& at(int x, int y) { return cells_[static_cast<size_t>(y * columns_ + x)]; }
    void text(int x, int y, const std::string& s, const char* colour = nullptr) {
        // Only ASCII text is placed this way: one byte, one cell.
        for (size_t i = 0; i < s.size() && x + static_cast<int>(i) < columns_; ++i) {
            if (x + static_cast<int>(i) < 0) continue;
            at(x + static_cast<int>(i), y) = {std::string(1, s[i]), colour};
        }
    }
    std::string line(int y, bool colour) {
        std::string out;
        const char* current = nullptr;
        for (int x = 0; x < columns_; ++x) {
            const Cell& c = at(x, y);
            const char* want = colour ? c.colour : nullptr;
            if (want != current) {
                out += "\033[0m";
                if (want) out += std::string("\033[") + want + "m";
                current = want;
            }
            out += c.text;
        }
        if (current) out += "\033[0m";
        out.resize(services::TrimTrailing(out).size());
        return out;
    }

  private:
    int columns_;
    std::vector<Cell> cells_;
};

// Maps prices to rows of dots (0 at the top) and days to columns of dots.
struct Scale {
    int32_t firstDay;
    int32_t days;  // at least 1
    int dotColumns, dotRows;
    double lo, hi;

    // The first day gives dot 0 and firstDay + days gives dotColumns - 1. There is no clamp here,
    // so days outside that range must not be passed.
    int x(int32_t day) const {
        return static_cast<int>(std::lround(double(day - firstDay) / days * (dotColumns - 1)));
    }
    // Needs hi > lo. With lo 100, hi 140 and 68 dot rows, a price of 110 is a quarter of the way
    // up: 0.75 * 67 = 50.25, dot row 50, cell row 12. Prices outside the range stick to the edge.
    int y(double price) const {
        const double part = (price - lo) / (hi - lo);
        return std::clamp(static_cast<int>(std::lround((1 - part) * (dotRows - 1))), 0,
                          dotRows - 1);
    }
};

}  // namespace

std::vector<std::string> DrawTerminalChart(const ChartData& data, TerminalSize size, bool colour,
                                           ChartGlyphs glyphs) {
    const GlyphSet& g = glyphs == ChartGlyphs::Utf8 ? kUtf8Glyphs : kAsciiGlyphs;
    size.columns = std::max(size.columns, kSmallestChart.columns);
    size.rows = std::max(size.rows, kSmallestChart.rows);
    const bool single = !data.compared;
    const int volumeRows = single && data.volumeHi > 0 ? std::max(2, size.rows / 6) : 0;
    const int priceRows = size.rows - 3 - volumeRows;  // the title, the axis, the dates

    // The price axis: round ticks, their labels right-aligned before the tick.
    double step = 1;
    double lo = data.priceLo, hi = data.priceHi;
    if (!(hi > lo)) {
        lo -= 1;
        hi += 1;
    }
    const std::vector<double> ticks = Ticks(lo, hi, std::max(2, priceRows / 3), step);
    lo = std::min(lo, ticks.front());
    hi = std::max(hi, ticks.back());
    size_t labelWidth = ShortVolume(data.volumeHi).size();
    for (double t : ticks) labelWidth = std::max(labelWidth, TickLabel(t, step).size());
    const int left = static_cast<int>(labelWidth) + 1;
    const int plotColumns = size.columns - left;

    Grid grid(size.columns, size.rows);
    grid.text(0, 0, data.title());
    if (data.compared) {
        // The legend after the title: mark and name of each issue.
        int x = static_cast<int>(data.title().size()) + 3;
        for (size_t i = 0; i < data.series.size() && x < size.columns - 2; ++i) {
            const char* c = kColours[i % std::size(kColours)];
            grid.at(x, 0) = {g.marks[i % kMarkCount], c};
            grid.text(x + 2, 0, data.series[i].name, c);
            x += static_cast<int>(data.series[i].name.size()) + 4;
        }
    }

    const int top = 1;
    const Scale scale{data.firstDay,
                      std::max(1, data.lastDay - data.firstDay),
                      plotColumns * 2,
                      priceRows * 4,
                      lo,
                      hi};
    for (int r = 0; r < priceRows; ++r) grid.at(left - 1, top + r).text = g.axis;
    for (double t : ticks) {
        const int row = top + scale.y(t) / 4;
        const std::string label = TickLabel(t, step);
        grid.text(left - 1 - static_cast<int>(label.size()), row, label);
        grid.at(left - 1, row).text = g.tick;
    }

    if (single) {
        const Series& s = data.series.front();
        // The high-low range of each cell column, as a thin bar.
        std::vector<double> cellHigh(static_cast<size_t>(plotColumns), -1e300);
        std::vector<double> cellLow(static_cast<size_t>(plotColumns), 1e300);
        std::vector<double> cellVolume(static_cast<size_t>(plotColumns), 0);
        for (const Point& p : s.points) {
            const auto c = static_cast<size_t>(scale.x(p.day) / 2);
            if (p.high > 0 && p.low > 0) {
                cellHigh[c] = std::max(cellHigh[c], p.high);
                cellLow[c] = std::min(cellLow[c], p.low);
            }
            cellVolume[c] = std::max(cellVolume[c], p.volume);
        }
        for (int c = 0; c < plotColumns; ++c) {
            const auto i = static_cast<size_t>(c);
            if (cellHigh[i] < cellLow[i]) continue;
            for (int row = scale.y(cellHigh[i]) / 4; row <= scale.y(cellLow[i]) / 4; ++row) {
                grid.at(left + c, top + row) = {g.range, "2"};
            }
        }
        // The close as a line of dots.
        std::vector<unsigned> dots(static_cast<size_t>(plotColumns * priceRows), 0);
        auto dot = [&](int x, int y) {
            dots[static_cast<size_t>((y / 4) * plotColumns + x / 2)] |= kBrailleBit[x % 2][y % 4];
        };
        for (size_t i = 0; i < s.points.size(); ++i) {
            const int x1 = scale.x(s.points[i].day), y1 = scale.y(s.points[i].close);
            if (i == 0) {
                dot(x1, y1);
                continue;
            }
            const int x0 = scale.x(s.points[i - 1].day), y0 = scale.y(s.points[i - 1].close);
            const int n = std::max({std::abs(x1 - x0), std::abs(y1 - y0), 1});
            for (int k = 0; k <= n; ++k) {
                dot(x0 + (x1 - x0) * k / n, y0 + (y1 - y0) * k / n);
            }
        }
        for (int row = 0; row < priceRows; ++row) {
            for (int c = 0; c < plotColumns; ++c) {
                if (unsigned bits = dots[static_cast<size_t>(row * plotColumns + c)]; bits != 0) {
                    grid.at(left + c, top + row) = {g.closeMark ? g.closeMark : Braille(bits),
                                                    "1;36"};
                }
            }
        }
        // Volume bars, in eighths of a row.
        if (volumeRows > 0) {
            const int base = top + priceRows;
            grid.text(left - 1 - static_cast<int>(ShortVolume(data.volumeHi).size()), base,
                      ShortVolume(data.volumeHi));
            for (int r = 0; r < volumeRows; ++r) grid.at(left - 1, base + r).text = g.axis;
            for (int c = 0; c < plotColumns; ++c) {
                const double part = cellVolume[static_cast<size_t>(c)] / data.volumeHi;
                int eighths = static_cast<int>(std::lround(part * volumeRows * 8));
                if (eighths == 0 && part > 0) eighths = 1;
                for (int r = volumeRows - 1; r >= 0 && eighths > 0; --r, eighths -= 8) {
                    grid.at(left + c, base + r) = {g.blocks[std::min(eighths, 8)], "34"};
                }
            }
        }
    } else {
        // Each issue's closes with its own mark, from one day to the next
        // without gaps.
        for (size_t i = 0; i < data.series.size(); ++i) {
            const Cell mark{g.marks[i % kMarkCount], kColours[i % kMarkCount]};
            const std::vector<Point>& points = data.series[i].points;
            for (size_t k = 0; k < points.size(); ++k) {
                const int c1 = scale.x(points[k].day) / 2, r1 = scale.y(points[k].close) / 4;
                const int c0 = k == 0 ? c1 : scale.x(points[k - 1].day) / 2;
                const int r0 = k == 0 ? r1 : scale.y(points[k - 1].close) / 4;
                const int n = std::max({std::abs(c1 - c0), std::abs(r1 - r0), 1});
                for (int j = 0; j <= n; ++j) {
                    grid.at(left + c0 + (c1 - c0) * j / n, top + r0 + (r1 - r0) * j / n) = mark;
                }
            }
        }
    }

    // The date axis: ticks under the dates written below it.
    const int axis = size.rows - 2;
    grid.at(left - 1, axis).text = g.corner;
    for (int c = 0; c < plotColumns; ++c) grid.at(left + c, axis).text = g.rule;
    constexpr int kLabel = 10;  // YYYY-MM-DD
    const int labels = std::max(1, (plotColumns + 2) / (kLabel + 4));
    for (int k = 0; k < labels; ++k) {
        const int c = labels == 1 ? 0 : k * (plotColumns - kLabel) / (labels - 1);
        const int32_t day =
            data.firstDay + static_cast<int32_t>(std::lround(double(c * 2) / (plotColumns * 2 - 1) *
                                                             (data.lastDay - data.firstDay)));
        grid.at(left + c, axis).text = g.dateTick;
        grid.text(left + c, axis + 1, quotes::IsoDate(std::min(day, data.lastDay)));
    }

    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(size.rows));
    for (int y = 0; y < size.rows; ++y) lines.push_back(grid.line(y, colour));
    return lines;
}

}  // namespace chart
