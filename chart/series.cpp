/*
 * Turns an issue's listed records into points in day order and derives from them what a chart
 * needs: ranges, axis ticks, short labels and descriptive text. Series are built and clipped
 * first, then handed to MakeChartData, which drops the empty ones, rescales several to percentages
 * and only then measures the ranges. description() relies on that, as it reads first and last
 * points without checking for empty.
 */
#include "chart/series.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "exchange/listings.h"
#include "quotes/quote_date.h"

namespace chart {

Series SeriesOf(const quotes::IssueHistory& issue) {
    // The map sorts by day, and the assignment below replaces an earlier row of the same day.
    std::map<int32_t, Point> byDay;
    for (const exchange::ListingRow& row : exchange::ListingRows(issue)) {
        if (!row.dated) continue;
        byDay[row.day] = {row.day, row.high, row.low, row.close,
                          row.counted ? static_cast<double>(row.volume) : 0.0};
    }
    Series series{issue.name, {}};
    for (const auto& [day, point] : byDay) series.points.push_back(point);
    return series;
}

void Clip(Series& series, std::optional<int32_t> from, std::optional<int32_t> to) {
    // An unset bound leaves its side open. Bounds that exclude every point leave an empty series,
    // which MakeChartData drops.
    std::erase_if(series.points,
                  [&](const Point& p) { return (from && p.day < *from) || (to && p.day > *to); });
}

void Normalise(Series& series) {
    if (series.points.empty() || series.points.front().close == 0) return;
    // Taken before the loop, which overwrites the first close. With a first close of 50 the base
    // is 0.5, so a later close of 60 becomes 120.
    const double base = series.points.front().close / 100.0;
    for (Point& p : series.points) {
        p.high /= base;
        p.low /= base;
        p.close /= base;
    }
}

std::vector<double> Ticks(double lo, double hi, int most, double& step) {
    if (most < 1) most = 1;
    if (!(hi > lo)) hi = lo + 1;
    const double rough = (hi - lo) / most;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // Used when 1, 2 and 5 times the power are all too small: 0 to 47 with `most` 6 gives a rough
    // step of 7.83, a power of 1 and so a step of 10.
    step = power * 10;
    for (double m : {1.0, 2.0, 5.0}) {
        if (m * power >= rough) {
            step = m * power;
            break;
        }
    }
    std::vector<double> ticks;
    // The billionth of a step keeps a bound that is itself a tick from being lost to rounding.
    for (double t = std::ceil(lo / step - 1e-9) * step; t <= hi + step * 1e-9; t += step) {
        // Summing steps can miss zero by a hair, which could print as -0.
        ticks.push_back(std::abs(t) < step * 1e-9 ? 0.0 : t);
    }
    return ticks;
}

std::string TickLabel(double value, double step) {
    int decimals = 0;
    // Shifts the step until it is whole: 0.5 takes one shift, so one decimal, and 20 takes none.
    while (decimals < 4 && std::abs(step * std::pow(10.0, decimals) -
                                    std::round(step * std::pow(10.0, decimals))) > 1e-6) {
        ++decimals;
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

std::string ShortVolume(double volume) {
    struct Unit {
        double size;
        const char* suffix;
    };
    constexpr Unit kUnits[] = {{1e9, "B"}, {1e6, "M"}, {1e3, "K"}};
    char buffer[32];
    for (const Unit& u : kUnits) {
        if (volume >= u.size) {
            const double v = volume / u.size;
            std::snprintf(buffer, sizeof buffer, v < 10 ? "%.1f%s" : "%.0f%s", v, u.suffix);
            return buffer;
        }
    }
    std::snprintf(buffer, sizeof buffer, "%.0f", volume);
    return buffer;
}

std::string ChartData::title() const {
    std::string names;
    for (const Series& s : series) names += (names.empty() ? "" : ", ") + s.name;
    return names + "  " + quotes::IsoDate(firstDay) + " to " + quotes::IsoDate(lastDay);
}

std::string ChartData::description() const {
    char buffer[256];
    if (compared) {
        std::string text = "Closing prices of " + std::to_string(series.size()) + " issues from " +
                           quotes::IsoDate(firstDay) + " to " + quotes::IsoDate(lastDay) +
                           ", each as a percentage of its first close:";
        for (const Series& s : series) {
            std::snprintf(buffer, sizeof buffer, " %s ends at %.1f;", s.name.c_str(),
                          s.points.back().close);
            text += buffer;
        }
        text.back() = '.';
        return text;
    }
    const Series& s = series.front();
    std::snprintf(buffer, sizeof buffer,
                  "Daily closing price of %s as a line over its high-low range, volume in bars "
                  "below, from %s to %s: close %.2f at the start and %.2f at the end, prices "
                  "between %.2f and %.2f.",
                  s.name.c_str(), quotes::IsoDate(firstDay).c_str(),
                  quotes::IsoDate(lastDay).c_str(), s.points.front().close, s.points.back().close,
                  priceLo, priceHi);
    return buffer;
}

bool MakeChartData(std::vector<Series> series, ChartData& data) {
    // Done before counting, so that two issues of which one is empty make a single chart in real
    // prices.
    std::erase_if(series, [](const Series& s) { return s.points.empty(); });
    if (series.empty()) return false;
    data = {};
    data.compared = series.size() > 1;
    if (data.compared) {
        // Must come before the scan below, so that the ranges are measured in percentages.
        for (Series& s : series) Normalise(s);
    }
    data.series = std::move(series);
    data.firstDay = data.series.front().points.front().day;
    data.lastDay = data.firstDay;
    // Starts from a real close, since a start of 0 would hold the low end of the range at 0.
    data.priceLo = data.series.front().points.front().close;
    data.priceHi = data.priceLo;
    for (const Series& s : data.series) {
        for (const Point& p : s.points) {
            data.firstDay = std::min(data.firstDay, p.day);
            data.lastDay = std::max(data.lastDay, p.day);
            data.priceLo = std::min(data.priceLo, p.close);
            data.priceHi = std::max(data.priceHi, p.close);
            if (!data.compared) {
                // A range of 0 to 0 is no range (a line of the close-only form).
                if (p.high > 0) data.priceHi = std::max(data.priceHi, p.high);
                if (p.low > 0) data.priceLo = std::min(data.priceLo, p.low);
                data.volumeHi = std::max(data.volumeHi, p.volume);
            }
        }
    }
    return true;
}

}  // namespace chart
