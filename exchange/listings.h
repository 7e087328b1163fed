// Listings for today's spreadsheets, made from the records the PRN writer
// gets (holidays and days without trading left out as there): a workbook
// (.xlsx) with one sheet of Date, Volume, High, Low and Close, and an
// RFC 4180 CSV file with ISO dates.
//
// Dates are read through the two-digit years' century window. A date that
// cannot be read as one stays as its text (a text cell, the text in the
// CSV); so does a volume that is not a number.
//
// Prices are the values the price lines hold, not the PRN listing's
// hundredths: 104 3/8 is 104.375 (at least two decimals, more as the value
// needs them).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "quotes/history.h"

namespace exchange {

struct ListingRow {
    bool dated = false;
    int32_t day = 0;
    std::string dateText;  // as printed
    bool counted = false;  // the volume is a number
    uint64_t volume = 0;
    std::string volumeText;
    float high = 0, low = 0, close = 0;
    // The values as decimal text, as many decimals as they need ("104.375",
    // "113.5").
    std::string highValue, lowValue, closeValue;
};

std::vector<ListingRow> ListingRows(const quotes::IssueHistory& issue);

// A price as the PRN listing writes it, to two decimals ("113.50").
std::string PriceText(float price);

// The value a price of a price line holds as decimal text: of a column-form
// field "104 3/8" 104.375 exactly (any fraction whose denominator has no
// factor but 2 and 5), else the shortest text that reads back as the
// record's single-precision value.
std::string PriceValueText(std::string_view columnField, float value);

// A value text with at least two decimals ("113.5" is "113.50").
std::string WithTwoDecimals(std::string text);

// The CSV listing: "Date,Volume,High,Low,Close" and one row per record,
// CR LF after every row.
std::string CsvListing(const std::vector<ListingRow>& rows);

// The listing file of an issue in `folder`, named by its file name and
// `extension` (IBM.xlsx, IBM.csv).
std::filesystem::path ListingFile(const quotes::IssueHistory& issue,
                                  const std::filesystem::path& folder, std::string_view extension);

// The listing files of an issue, named as ListingFile has them, each
// replaced whole. False with a message.
[[nodiscard]] bool WriteCsvListing(const quotes::IssueHistory& issue,
                                   const std::filesystem::path& folder, std::string& error);
[[nodiscard]] bool WriteWorkbook(const quotes::IssueHistory& issue,
                                 const std::filesystem::path& folder, std::string& error);

}  // namespace exchange
