// Price lines and header lines for TKR files that no LOG brought: prices
// from elsewhere (a download) written in the shapes the capture parser reads,
// so that such a file reads back exactly as a captured one does and can take
// captured tables after it.
//
// A table is read in the column form until its first price line holding a
// full stop and in the decimal form from there on, never back. So a file
// whose table is still in the column form takes column-form lines (prices as
// fractions: 113 37/100); once its table has switched, it takes decimal-form
// lines (the ten-word layout: date, volume, high, low, close).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "quotes/quote_record.h"

namespace quotes {

// One day's prices, each a whole number of units of 10^-places: hundredths
// as a rule (11350 is 113.50), thousandths and finer for the prices that
// downloads give with more decimals (104375 with places 3 is 104.375).
struct PriceRow {
    int32_t day = 0;      // day number
    uint64_t volume = 0;  // at most nine digits
    int64_t high = 0;     // units, never negative
    int64_t low = 0;
    int64_t close = 0;
    int places = 2;  // 0 to kMostPlaces
};

// The most decimals a row's prices are given with.
inline constexpr int kMostPlaces = 12;

// The most a volume may be: nine digits, the width of a record's volume.
inline constexpr uint64_t kLargestVolume = 999'999'999;
// The largest price in hundredths: a record holds prices in single
// precision, which keeps hundredths to seven significant digits.
inline constexpr int64_t kLargestPrice = 9'999'999;

// The header lines of a new file, as a column-form capture leaves them: two
// empty lines, the issue header (beginning with "Cusip", the symbol after its
// last colon, so the symbol names the issue and its files), an empty line,
// the column headings and the column rule. `fullName` may be empty.
std::vector<std::string> NewTkrHeaderLines(std::string_view symbol, std::string_view fullName);

// Why a symbol or a full name cannot name an issue (a blank or a colon in
// the symbol, a colon in the name, ...); empty when they can.
std::string IssueNamingProblem(std::string_view symbol, std::string_view fullName);

// A price in the column form's ten columns: the whole number and the
// hundredths as a fraction in lowest terms (113, 113 1/2, 113 37/100). False
// when it needs more than ten characters.
[[nodiscard]] bool ColumnPriceText(int64_t hundredths, std::string& text);
// The same for a price of `units` of 10^-places (104375 of 3 is 104 3/8,
// 110371 of 5 is 1 10371/100000, which does not fit).
[[nodiscard]] bool ColumnPriceText(int64_t units, int places, std::string& text);

// Whether a price of `units` of 10^-places goes into a price line of a
// table in `form` as it is, without rounding.
bool PriceHeldExactly(int64_t units, int places, TableForm form);

// The row's prices in whole hundredths when they are (110 of 3 decimals is
// 11 hundredths); false when a price has a digit beyond them.
[[nodiscard]] bool HundredthsOf(const PriceRow& row, PriceRow& hundredths);

// The row as a column-form price line: date in columns 1-9, the volume with
// thousands commas in 10-21, high, low and close in 25-34, 37-46 and 49-58.
// False when a price does not fit its columns, a price is negative or above
// kLargestPrice, the volume has more than nine digits or the date lies outside the two-digit years'
// window.
[[nodiscard]] bool ColumnPriceLine(const PriceRow& row, std::string& line);

// The row as a decimal-form price line of ten words (1/02/91 1234500 113.50
// 111.75 112.88). A price with a third decimal keeps it (117.125): the
// parser reads three decimals of a price below 10000 exactly. False when a
// price is out of range or needs more, the volume has more than nine digits
// or the date lies outside the window.
[[nodiscard]] bool DecimalPriceLine(const PriceRow& row, std::string& line);

// The row's line in a table now in `form`: a column-form table keeps the
// column form while the row fits it and switches (`form` becomes Decimal)
// at the first row that does not. False when the row fits neither (a price
// with a digit beyond the hundredths that no fraction of ten columns holds
// fits no decimal-form line either).
[[nodiscard]] bool PriceLineFor(const PriceRow& row, TableForm& form, std::string& line);

}  // namespace quotes
