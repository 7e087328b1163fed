// The chart as a standalone SVG picture: the close as a line over the
// high-low range as a band, the volume as bars below, axes with their
// labels, and a <title> and <desc> for readers that cannot see it. Several
// issues are drawn as lines told apart by colour and by dash pattern.
// Nothing outside the file is referred to.
#pragma once

#include <string>

#include "chart/series.h"

namespace chart {

struct SvgSize {
    int width = 800;
    int height = 600;
};

// Where the price panel lies, in pixels; the colour of the close line.
struct SvgPlotArea {
    double left, top, right, bottom;
};
SvgPlotArea PricePanel(SvgSize size);
inline constexpr const char* kCloseColour = "#1f5fbf";

std::string DrawSvgChart(const ChartData& data, SvgSize size);

}  // namespace chart
