/*
 * Makes up each price from the symbol and the day alone, so no state is kept and overlapping
 * requests agree. PriceTable walks the days, gets a bar for each trading day from BarOf and, for
 * weeks and months, folds it into the row in progress. TableLines then turns the rows into text
 * through RowLine. Prices stay whole eighths of a dollar until FractionText prints them.
 */
#include "modem/price_series.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "modem/calendar.h"

namespace modem {

namespace {

// The issues on record. Names and numbers are made up.
constexpr Issue kIssues[] = {
    {"ACME", "ACME INDUSTRIES", "004573102"},    {"BRP", "BLUE RIVER POWER", "096227107"},
    {"CWID", "CONTINENTAL WIDGET", "211590105"}, {"EVGR", "EVERGREEN FOODS", "300187309"},
    {"HRB", "HARBOR RESOURCES", "404290108"},    {"IBM", "INLAND BOAT MAKERS", "459200101"},
    {"KMT", "KEYSTONE METALS", "487561204"},     {"NWT", "NORTHWEST TELEPHONE", "667230106"},
    {"PGL", "PEARL GLASSWORKS", "705330103"},    {"SUN", "SUNDIAL INSTRUMENTS", "867250107"},
    {"TXR", "TEXAS RAIL", "882610105"},          {"ZEN", "ZENITH OPTICS", "989390109"},
};

// The shifts bring high bits down and the multiplications carry low bits up, so neighbouring days
// give unlike results and BarOf can cut several figures from one of them.
uint64_t Mix(uint64_t x) {  // a 64-bit finaliser: spreads every input bit
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return x;
}

uint64_t SymbolSeed(std::string_view symbol) {
    uint64_t h = 1469598103934665603ULL;  // FNV-1a
    for (char c : symbol) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return h;
}

struct DailyBar {
    int64_t volume;
    int32_t high, low, close;
};

// Bit groups of the seed fix an issue's character: a base of 20 to 169 dollars (160 to 1352
// eighths), a slow wave of 180 to 269 days and a fast one of 23 to 33. Together the waves move the
// level by at most a fifth of the base.
DailyBar BarOf(const Issue& issue, int32_t day) {
    const uint64_t seed = SymbolSeed(issue.symbol);
    const double base = 8.0 * static_cast<double>(20 + seed % 150);
    const double slow = 180.0 + static_cast<double>((seed >> 8) % 90);
    const double fast = 23.0 + static_cast<double>((seed >> 16) % 11);
    const double phase = static_cast<double>((seed >> 24) % 628) / 100.0;
    const double d = static_cast<double>(day);
    const double level = base * (1.0 + 0.15 * std::sin(2 * M_PI * d / slow + phase) +
                                 0.05 * std::sin(2 * M_PI * d / fast));
    const uint64_t r = Mix(seed ^ static_cast<uint64_t>(day));
    DailyBar bar;
    // r % 9 - 4 moves the close by -4 to 4 eighths, and the floor of 8 keeps it at a dollar or
    // more. High and low lie 1 to 6 eighths away on either side, so low < close < high holds in
    // each bar.
    bar.close = std::max<int32_t>(8, static_cast<int32_t>(std::lround(level)) + int32_t(r % 9) - 4);
    bar.high = bar.close + 1 + static_cast<int32_t>((r >> 8) % 6);
    bar.low = std::max<int32_t>(1, bar.close - 1 - static_cast<int32_t>((r >> 16) % 6));
    bar.volume = 20000 + static_cast<int64_t>((r >> 24) % 980000);
    return bar;
}

// The first day of the period a day belongs to, for grouping.
int32_t PeriodStart(int32_t day, Frequency freq) {
    // Monday is weekday 0, so a Thursday (3) goes back three days.
    if (freq == Frequency::Weekly) return day - Weekday(day);
    if (freq == Frequency::Monthly) {
        Ymd d = DateOf(day);
        d.day = 1;
        return DayOf(d);
    }
    return day;
}

std::string Right(std::string_view text, size_t width) {
    // The test keeps the unsigned difference from wrapping; a text wider than its column is kept
    // whole.
    std::string s(width > text.size() ? width - text.size() : 0, ' ');
    return s + std::string(text);
}

}  // namespace

const Issue* FindIssue(std::string_view symbol) {
    std::string upper(symbol);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Issue& issue : kIssues) {
        if (issue.symbol == upper) return &issue;
    }
    return nullptr;
}

std::vector<std::string_view> IssueSymbols() {
    std::vector<std::string_view> symbols;
    for (const Issue& issue : kIssues) symbols.push_back(issue.symbol);
    return symbols;
}

std::string_view FrequencyName(Frequency f) {
    switch (f) {
        case Frequency::Daily:
            return "Daily";
        case Frequency::Weekly:
            return "Weekly";
        case Frequency::Monthly:
            return "Monthly";
    }
    return "";
}

std::vector<PriceRow> PriceTable(const Issue& issue, int32_t from, int32_t to, Frequency freq) {
    std::vector<PriceRow> rows;
    for (int32_t day = from; day <= to; ++day) {
        // Only daily tables show holidays; for weeks and months the next test drops them.
        if (freq == Frequency::Daily && IsHoliday(day)) {
            PriceRow row;
            row.day = day;
            row.holiday = true;
            rows.push_back(row);
            continue;
        }
        if (!IsTradingDay(day)) continue;
        const DailyBar bar = BarOf(issue, day);
        // Days ascend, so only the last row can share the period. Its day may not be the period's
        // first, say a Tuesday after a Monday holiday, hence the comparison through PeriodStart.
        const bool samePeriod = freq != Frequency::Daily && !rows.empty() &&
                                PeriodStart(rows.back().day, freq) == PeriodStart(day, freq);
        if (samePeriod) {
            PriceRow& row = rows.back();
            row.volume += bar.volume;
            row.high = std::max(row.high, bar.high);
            row.low = std::min(row.low, bar.low);
            // Overwritten each time, so the period ends with the close of its last trading day in
            // the range.
            row.close = bar.close;
        } else {
            rows.push_back({day, false, bar.volume, bar.high, bar.low, bar.close});
        }
    }
    return rows;
}

std::string FractionText(int32_t eighths) {
    const int32_t whole = eighths / 8;
    int32_t num = eighths % 8, den = 8;
    // Halving stops at an odd numerator: 470 eighths are 58 and 6/8, printed as "58 3/4". A
    // remainder of 0 prints no fraction.
    while (num != 0 && num % 2 == 0) {
        num /= 2;
        den /= 2;
    }
    std::string text = std::to_string(whole);
    if (num != 0) text += " " + std::to_string(num) + "/" + std::to_string(den);
    return text;
}

std::string VolumeText(int64_t volume) {
    std::string digits = std::to_string(volume);
    // Working from the right keeps the positions still to come valid: "1395380" gets commas at 4
    // and then at 1. Stopping before 0 saves "395380" from a leading comma.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(i, ",");
    return digits;
}

std::string RowLine(const PriceRow& row) {
    std::string line = Right(TableDate(row.day), 9);
    if (row.holiday) return line + "      HOLIDAY";
    line += Right(VolumeText(row.volume), 12);
    line += "   " + Right(FractionText(row.high), 10);
    line += "  " + Right(FractionText(row.low), 10);
    line += "  " + Right(FractionText(row.close), 10);
    return line;
}

std::vector<std::string> TableLines(const Issue& issue, Frequency freq,
                                    const std::vector<PriceRow>& rows) {
    std::vector<std::string> lines = {
        "Cusip: " + std::string(issue.cusip) + "  " + std::string(issue.name) +
            "  Ticker: " + std::string(issue.symbol),
        "Exchange: NYSE     " + std::string(FrequencyName(freq)) + " prices",
        "",
        "                                                    Adjusted",
        "  Date          Volume        High          Low         Close",
        "--------- ------------   ----------  ----------  ----------",
    };
    for (const PriceRow& row : rows) lines.push_back(RowLine(row));
    lines.push_back("");
    lines.push_back("Prices Adjusted for Splits and Stock Dividends");
    return lines;
}

}  // namespace modem
