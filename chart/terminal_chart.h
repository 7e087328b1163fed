// The chart as lines of terminal text: the close as a line of braille dots
// over the high-low range (thin bars), the volume as block bars below, the
// price axis on the left and the dates under it. Several issues are drawn
// each with its own mark, so the chart reads without colour; colour, when
// asked for, only adds to it. Where the terminal's character set is not
// UTF-8 the chart is drawn in ASCII: the close as a line of `*` over `|`
// bars, the volume as `_`, `=` and `#`, the axes of `|`, `-` and `+`.
#pragma once

#include <string>
#include <vector>

#include "chart/series.h"

namespace chart {

struct TerminalSize {
    int columns = 80;
    int rows = 24;
};

// The characters a chart is drawn with.
enum class ChartGlyphs { Utf8, Ascii };

// The smallest chart drawn; a smaller size gives this one.
inline constexpr TerminalSize kSmallestChart = {40, 12};

// The chart's lines (UTF-8 or ASCII, no line ends), at most size.columns
// cells wide and size.rows lines long.
std::vector<std::string> DrawTerminalChart(const ChartData& data, TerminalSize size, bool colour,
                                           ChartGlyphs glyphs);

}  // namespace chart
