// What a chart draws: an issue's daily prices by date, and the scales that
// map them onto a drawing surface. Shared by the terminal and the SVG chart.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quotes/history.h"

namespace chart {

struct Point {
    int32_t day = 0;  // day number
    double high = 0, low = 0, close = 0;
    double volume = 0;
};

struct Series {
    std::string name;
    std::vector<Point> points;  // by date, one per day
};

// The records of an issue that a listing shows (holidays and days without
// trading left out), by date; of a date given more than once, the last.
// Records whose date cannot be read are left out.
Series SeriesOf(const quotes::IssueHistory& issue);

// Keeps the points from `from` to `to` (day numbers, both included).
void Clip(Series& series, std::optional<int32_t> from, std::optional<int32_t> to);

// Several issues are compared on one scale: each price as a percentage of
// the issue's first close (100 is where each starts).
void Normalise(Series& series);

// Round numbers for an axis: ticks from `lo` to `hi`, at most about `most`
// of them, a step of 1, 2 or 5 times a power of ten.
std::vector<double> Ticks(double lo, double hi, int most, double& step);

// A tick's label with as many decimals as the step needs.
std::string TickLabel(double value, double step);

// A volume in few characters: 950, 3.4K, 12K, 112M, 1.2B.
std::string ShortVolume(double volume);

// What is drawn: the series and the ranges both charts use.
struct ChartData {
    std::vector<Series> series;
    bool compared = false;  // several series, normalised
    int32_t firstDay = 0, lastDay = 0;
    double priceLo = 0, priceHi = 0;  // with the high-low range (one series) or the closes
    double volumeHi = 0;

    // "IBM" or "IBM, AAPL", and the dates shown.
    std::string title() const;
    // The one-sentence description of what is shown.
    std::string description() const;
};

// Builds the chart's data; false when there is no point to draw.
[[nodiscard]] bool MakeChartData(std::vector<Series> series, ChartData& data);

}  // namespace chart
