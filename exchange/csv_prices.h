// Price downloads in CSV: a header row naming the columns (Date, Open, High,
// Low, Close, Adj Close, Volume, in any order, any case), then one row per
// day with an ISO date (YYYY-MM-DD).
//
// Fields are read by libcsv, so quoted fields, CR LF and LF line ends are
// taken as RFC 4180 has them; a UTF-8 byte order mark before the header is
// passed over. A header that holds more semicolons than commas makes the
// semicolon the separator, and the comma the decimal sign of the numbers
// (as spreadsheets of many countries write them).
//
// Prices are kept in whole hundredths, rounded half up from their decimal
// digits; the Close column is the price kept (Open and Adj Close are not).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "quotes/tkr_writer.h"

namespace exchange {

struct CsvPriceRow {
    quotes::PriceRow prices;
    size_t line = 0;  // where the row begins, 1 for the header
};

// Where and why a file cannot be used: "FILE:LINE: text" (or "FILE: text").
struct CsvProblem {
    std::string file;
    size_t line = 0;  // 0 when no line is to blame
    std::string text;

    std::string message() const;
};

// Reads the rows of a download, sorted by date (downloads come oldest first
// or newest first). Refuses, naming the file and the line, a missing column
// in the header, a row with missing or extra fields, a date that is not an
// ISO date, a price or volume that is not a number (such as "null"), a
// negative price, one beyond what a price record holds, a volume of more
// than nine digits, a date outside 1950-2049 (a price line holds two-digit
// years), and one date given twice with different prices. A date given
// twice with the same prices is taken once.
bool ReadCsvPrices(std::string_view content, const std::string& fileName,
                   std::vector<CsvPriceRow>& rows, CsvProblem& problem);

bool ReadCsvPriceFile(const std::filesystem::path& file, std::vector<CsvPriceRow>& rows,
                      CsvProblem& problem);

// The hundredths of a decimal number text ("113.369" is 11337); the decimal
// sign is `point`. False for anything but digits with at most one decimal
// sign (blanks around allowed).
bool ParseHundredths(std::string_view text, char point, int64_t& hundredths);

}  // namespace exchange
