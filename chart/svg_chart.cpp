/*
 * Builds the picture as one string, appended in painting order, so that later shapes cover earlier
 * ones: background, grid, high-low band, volume bars, close lines, legend, axes. The value range
 * is settled first, because the two lambdas that turn days and values into pixels hold it by
 * reference and serve every shape after that. The data must come from a MakeChartData call that
 * returned true, as the first series and its points are read unchecked.
 */
#include "chart/svg_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "quotes/quote_date.h"

namespace chart {

namespace {

// Indexed in step with kDashes, and both have six entries, so a seventh issue repeats the first
// one's colour and dash together. The first entry also draws the line of a single issue.
constexpr const char* kSeriesColours[] = {kCloseColour, "#d9480f", "#2b8a3e",
                                          "#862e9c",    "#495057", "#c92a2a"};
// The empty pattern means a solid line: the dash attribute is then left out.
constexpr const char* kDashes[] = {"", "8 4", "2 3", "10 3 2 3", "4 4", "1 2"};

// Works one character at a time, so the ampersands it writes are not escaped again. Other bytes
// pass through unchanged, which keeps UTF-8 names whole.
std::string Escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string Number(double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", v);
    return buffer;
}

}  // namespace

// The margins hold the title above and the price labels on the left; the space below is for volume
// and dates. At 800 by 600 the panel runs from 80 to 776 across and from 50 to 420 down.
SvgPlotArea PricePanel(SvgSize size) { return {80.0, 50.0, size.width - 24.0, size.height * 0.70}; }

std::string DrawSvgChart(const ChartData& data, SvgSize size) {
    const SvgPlotArea price = PricePanel(size);
    const bool single = !data.compared;
    // At a height of 600 the volume panel runs from 434 to 544, and the 56 pixels under it take
    // the date labels and the axis name.
    const double volumeTop = price.bottom + 14, volumeBottom = size.height - 56.0;
    // At least 1, so that a chart of one day does not divide by zero, and a double, so that x()
    // divides without truncating.
    const double days = std::max(1, data.lastDay - data.firstDay);
    double step = 1, lo = data.priceLo, hi = data.priceHi;
    // A flat price gets a range of 2 around it, which puts its line at mid-height and keeps y()
    // from dividing by zero.
    if (!(hi > lo)) {
        lo -= 1;
        hi += 1;
    }
    // With six asked for, a step is less than 2.5 sixths of the range, so at least two ticks come
    // back and front() and back() are valid.
    const std::vector<double> ticks = Ticks(lo, hi, 6, step);
    lo = std::min(lo, ticks.front());
    hi = std::max(hi, ticks.back());
    auto x = [&](int32_t day) {
        return price.left + (day - data.firstDay) / days * (price.right - price.left);
    };
    // SVG counts y downwards, so `lo` lands on the panel's bottom and `hi` on its top.
    auto y = [&](double v) {
        return price.bottom - (v - lo) / (hi - lo) * (price.bottom - price.top);
    };

    std::string svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    // The ids in aria-labelledby must match those of the title and desc elements below.
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(size.width) +
           "\" height=\"" + std::to_string(size.height) + "\" viewBox=\"0 0 " +
           std::to_string(size.width) + " " + std::to_string(size.height) +
           "\" role=\"img\" aria-labelledby=\"title desc\" font-family=\"sans-serif\" "
           "font-size=\"12\">\n";
    svg += "<title id=\"title\">" + Escaped(data.title()) + "</title>\n";
    svg += "<desc id=\"desc\">" + Escaped(data.description()) + "</desc>\n";
    svg += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    svg += "<text x=\"" + Number(price.left) +
           "\" y=\"28\" font-size=\"16\" font-weight=\"bold\">" + Escaped(data.title()) +
           "</text>\n";

    // The price axis with its grid.
    svg += "<g stroke=\"#dee2e6\" stroke-width=\"1\">\n";
    for (double t : ticks) {
        svg += "<line x1=\"" + Number(price.left) + "\" x2=\"" + Number(price.right) + "\" y1=\"" +
               Number(y(t)) + "\" y2=\"" + Number(y(t)) + "\"/>\n";
    }
    svg += "</g>\n<g text-anchor=\"end\" fill=\"#212529\">\n";
    for (double t : ticks) {
        // Text is placed by its baseline; 4 pixels lower centres the digits on the grid line.
        svg += "<text x=\"" + Number(price.left - 6) + "\" y=\"" + Number(y(t) + 4) + "\">" +
               TickLabel(t, step) + "</text>\n";
    }
    svg += "</g>\n";
    const std::string priceLabel = data.compared ? "Close, % of first close" : "Price";
    svg += "<text transform=\"translate(18 " + Number((price.top + price.bottom) / 2) +
           ") rotate(-90)\" text-anchor=\"middle\">" + priceLabel + "</text>\n";

    if (single) {
        const Series& s = data.series.front();
        // The high-low range as a band: the highs forward, the lows back.
        std::string band;
        // Both passes skip the same points, those without a range, so the upper and lower edges
        // cover the same days and the band runs straight across the gap.
        for (const Point& p : s.points) {
            if (p.high <= 0 || p.low <= 0) continue;
            band += (band.empty() ? "M" : " L") + Number(x(p.day)) + " " + Number(y(p.high));
        }
        for (auto p = s.points.rbegin(); p != s.points.rend(); ++p) {
            if (p->high <= 0 || p->low <= 0) continue;
            band += " L" + Number(x(p->day)) + " " + Number(y(p->low));
        }
        if (!band.empty()) {
            svg += "<path d=\"" + band +
                   " Z\" fill=\"#c5d3ea\" stroke=\"none\">"
                   "<title>High-low range</title></path>\n";
        }
        // Volume bars.
        if (data.volumeHi > 0) {
            // A bar takes 80% of its share of the width, but at least a pixel: 100 points on 696
            // pixels give 5.6 each.
            const double width = std::max(
                1.0, (price.right - price.left) / std::max<size_t>(1, s.points.size()) * 0.8);
            svg += "<g fill=\"#868e96\">\n";
            for (const Point& p : s.points) {
                // The largest volume fills the panel. A rect is placed by its top edge, hence the
                // height taken from the bottom below.
                const double h = p.volume / data.volumeHi * (volumeBottom - volumeTop);
                svg += "<rect x=\"" + Number(x(p.day) - width / 2) + "\" y=\"" +
                       Number(volumeBottom - h) + "\" width=\"" + Number(width) + "\" height=\"" +
                       Number(h) + "\"/>\n";
            }
            svg += "</g>\n";
            svg += "<text x=\"" + Number(price.left - 6) + "\" y=\"" + Number(volumeTop + 8) +
                   "\" text-anchor=\"end\">" + ShortVolume(data.volumeHi) + "</text>\n";
            svg += "<text transform=\"translate(18 " + Number((volumeTop + volumeBottom) / 2) +
                   ") rotate(-90)\" text-anchor=\"middle\">Volume</text>\n";
        }
    }
    // Serves both forms: a single issue is index 0, solid and in kCloseColour.
    for (size_t i = 0; i < data.series.size(); ++i) {
        std::string points;
        for (const Point& p : data.series[i].points) {
            points += Number(x(p.day)) + "," + Number(y(p.close)) + " ";
        }
        const char* dash = kDashes[i % std::size(kDashes)];
        svg += "<polyline fill=\"none\" stroke=\"" +
               std::string(kSeriesColours[i % std::size(kSeriesColours)]) +
               "\" stroke-width=\"2\" stroke-linejoin=\"round\"" +
               (*dash ? std::string(" stroke-dasharray=\"") + dash + "\"" : "") + " points=\"" +
               points + "\"><title>" + Escaped(data.series[i].name) + " close</title></polyline>\n";
    }
    if (data.compared) {
        double lx = price.left + 10;
        for (size_t i = 0; i < data.series.size(); ++i) {
            const char* dash = kDashes[i % std::size(kDashes)];
            svg += "<line x1=\"" + Number(lx) + "\" x2=\"" + Number(lx + 24) + "\" y1=\"" +
                   Number(price.top + 12) + "\" y2=\"" + Number(price.top + 12) + "\" stroke=\"" +
                   kSeriesColours[i % std::size(kSeriesColours)] + "\" stroke-width=\"2\"" +
                   (*dash ? std::string(" stroke-dasharray=\"") + dash + "\"" : "") + "/>\n";
            svg += "<text x=\"" + Number(lx + 30) + "\" y=\"" + Number(price.top + 16) + "\">" +
                   Escaped(data.series[i].name) + "</text>\n";
            // The name starts 30 pixels in, so this allows about 8 pixels a character and a gap of
            // 20: a four-letter name advances by 82.
            lx += 50 + 8 * data.series[i].name.size();
        }
    }

    // The axes and the date labels.
    const double axis = single && data.volumeHi > 0 ? volumeBottom : price.bottom;
    svg += "<g stroke=\"#212529\" stroke-width=\"1\">\n";
    // Reaches down to the date axis, so with volume bars it spans both panels.
    svg += "<line x1=\"" + Number(price.left) + "\" x2=\"" + Number(price.left) + "\" y1=\"" +
           Number(price.top) + "\" y2=\"" + Number(axis) + "\"/>\n";
    svg += "<line x1=\"" + Number(price.left) + "\" x2=\"" + Number(price.right) + "\" y1=\"" +
           Number(axis) + "\" y2=\"" + Number(axis) + "\"/>\n";
    constexpr int kDateLabels = 5;
    // Five labels make four equal intervals, rounded to whole days: a span of 90 days gives
    // offsets 0, 23, 45, 68 and 90.
    for (int k = 0; k < kDateLabels; ++k) {
        const int32_t day =
            data.firstDay + static_cast<int32_t>(std::lround(days * k / (kDateLabels - 1)));
        svg += "<line x1=\"" + Number(x(day)) + "\" x2=\"" + Number(x(day)) + "\" y1=\"" +
               Number(axis) + "\" y2=\"" + Number(axis + 5) + "\"/>\n";
    }
    svg += "</g>\n<g fill=\"#212529\">\n";
    for (int k = 0; k < kDateLabels; ++k) {
        // Must stay the same formula as for the tick marks above, or the dates drift from their
        // marks.
        const int32_t day =
            data.firstDay + static_cast<int32_t>(std::lround(days * k / (kDateLabels - 1)));
        // The first and the last label stay inside the picture.
        const char* anchor = k == 0 ? "start" : k == kDateLabels - 1 ? "end" : "middle";
        svg += "<text x=\"" + Number(x(day)) + "\" y=\"" + Number(axis + 20) + "\" text-anchor=\"" +
               anchor + "\">" + quotes::IsoDate(day) + "</text>\n";
    }
    svg += "</g>\n";
    svg += "<text x=\"" + Number((price.left + price.right) / 2) + "\" y=\"" +
           Number(size.height - 12.0) + "\" text-anchor=\"middle\">Date</text>\n";
    svg += "</svg>\n";
    return svg;
}

}  // namespace chart
