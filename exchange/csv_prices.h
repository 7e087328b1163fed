// Price downloads in CSV, in the shapes the price sites give them: a header
// row naming the columns, then one row per day, oldest first or newest first.
//
// Columns are found by their header names, in any order and any case, with
// their usual variants: the date (Date, Timestamp), the close (Close,
// Close/Last, Last, Price), High, Low, Open (passed over), Adj Close
// (passed over unless the adjusted close is asked for) and the volume
// (Volume, Vol.). A file with a close but no high and low (funds,
// currencies) takes the close for both; a file without a volume has
// volume 0.
//
// Fields are read by libcsv, so quoted fields, CR LF and LF line ends are
// taken as RFC 4180 has them; a UTF-8 byte order mark before the header is
// passed over. The separator is the one of comma, semicolon and tab that
// the header row holds most of. The decimal sign is the comma where the
// prices show it as the last sign before their decimals (113,50 or
// 1.234,50), the full stop where they show that (113.50, 1,234.50), else
// the comma in a file of semicolons and the full stop elsewhere.
//
// Prices may carry a currency sign ($187.15, 187,15 €) and thousands
// separators; volumes thousands separators and a suffix K, M or B
// (82.49M). A row whose prices are null, - or empty is skipped and counted;
// an empty or missing volume is 0.
//
// Dates: ISO (2024-01-02, a time after it passed over), YYYYMMDD,
// DD.MM.YYYY, and slash dates (01/02/2024); the year may have two digits,
// read through the century window (00-49 are 2000-2049, 50-99 1950-1999).
// A slash date whose first field has four digits is year first. Whether
// the others are month first or day first is decided for the whole file by
// a day above 12; without one (or given) the file needs DateOrder.
//
// Prices are kept exactly as written: whole units of the decimals they
// have (see quotes::PriceRow).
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

// The order of the fields of a date that is not ISO: month first, day
// first, or year first. Unset: decided by the file (see above).
enum class DateOrder { Unset, Mdy, Dmy, Ymd };

struct CsvOptions {
    DateOrder order = DateOrder::Unset;
    // Adj Close is the close, and high and low are scaled by the same
    // factor (Adj Close / Close), to hundredths, rounded half up.
    bool adjusted = false;
};

// What a reading found besides its rows.
struct CsvReading {
    std::vector<size_t> withoutPrices;  // lines of rows skipped: null, - or empty prices
    size_t scaled = 0;                  // highs and lows scaled by the adjustment
};

// Reads the rows of a download, sorted by date. Refuses, naming the file and
// the line, a header without a date or a close column (or with a high but
// no low), two columns of one kind, a row with missing or extra fields, a
// date that is none of the forms above (or one whose order the file leaves
// open), a price or volume that is not a number, a negative price, one
// beyond what a price record holds, one with more than quotes::kMostPlaces
// decimals, a volume that is no whole number or has more than nine digits,
// a date outside 1950-2049 (a price line holds two-digit years), and one
// date given twice with different prices. A date given twice with the same
// prices is taken once.
[[nodiscard]] bool ReadCsvPrices(std::string_view content, const std::string& fileName,
                                 const CsvOptions& options, std::vector<CsvPriceRow>& rows,
                                 CsvReading& reading, CsvProblem& problem);
[[nodiscard]] bool ReadCsvPrices(std::string_view content, const std::string& fileName,
                                 std::vector<CsvPriceRow>& rows, CsvProblem& problem);

[[nodiscard]] bool ReadCsvPriceFile(const std::filesystem::path& file,
                                    std::vector<CsvPriceRow>& rows, CsvProblem& problem);

// A decimal number text, exactly: `units` of 10^-places with no trailing
// zero in the decimals ("113.50" is 1135 of 1). The decimal sign is
// `point`; digits before it may be grouped by thousands with the other of
// comma and full stop (or an apostrophe or a blank). False for anything
// else (a sign, an exponent), and for more than 18 digits.
[[nodiscard]] bool ParseDecimal(std::string_view text, char point, int64_t& units, int& places);

// The hundredths of a decimal number text, rounded half up from its digits
// ("113.369" is 11337). False where ParseDecimal is.
[[nodiscard]] bool ParseHundredths(std::string_view text, char point, int64_t& hundredths);

}  // namespace exchange
