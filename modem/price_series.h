// The price history of the simulated quotes service: a small table of issues
// and, for each, a synthetic series that is the same every time it is asked
// for, for any date range.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace modem {

struct Issue {
    std::string_view symbol;
    std::string_view name;
    std::string_view cusip;
};

// The issue of a symbol (any case), or nullptr when the service has none.
const Issue* FindIssue(std::string_view symbol);

// The symbols of every issue the service has, in its order.
std::vector<std::string_view> IssueSymbols();

enum class Frequency { Daily, Weekly, Monthly };

// "Daily", "Weekly", "Monthly", as the tables name them.
std::string_view FrequencyName(Frequency f);

// One line of a price table. Prices are in eighths of a dollar.
struct PriceRow {
    int32_t day = 0;       // the first trading day of the period within the range
    bool holiday = false;  // daily tables only: a weekday the market was closed
    int64_t volume = 0;
    int32_t high = 0;
    int32_t low = 0;
    int32_t close = 0;
};

// The rows of an issue's table for the days from..to (inclusive): every
// trading day (and weekday holiday) for daily prices; one row per week
// (Monday to Friday) or calendar month for the others, covering the trading
// days of the period that lie in the range.
std::vector<PriceRow> PriceTable(const Issue& issue, int32_t from, int32_t to, Frequency freq);

// A price as the tables print it: whole dollars and a reduced fraction
// ("106 1/8", "107", "58 3/4").
std::string FractionText(int32_t eighths);
// A volume with thousands commas ("1,395,380").
std::string VolumeText(int64_t volume);

// The printed lines of an issue's table: header, column headings, the
// column rule, one line per row and the closing note.
std::vector<std::string> TableLines(const Issue& issue, Frequency freq,
                                    const std::vector<PriceRow>& rows);

// The line of one row, in fixed columns: date 1-9, volume 10-21, high 25-34,
// low 37-46, close 49-58.
std::string RowLine(const PriceRow& row);

}  // namespace modem
