// Dates of price lines as day numbers: the dates the quotes service prints
// (1/02/91, with a two-digit year) and ISO dates (1991-01-02) as downloads
// and spreadsheets write them.
//
// Two-digit years are read through the program's century window
// (services::CenturyYear): 00-49 are 2000-2049, 50-99 are 1950-1999. A date
// written with a two-digit year must therefore lie in 1950-2049.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "services/date.h"

namespace quotes {

// The first and last years a two-digit year stands for.
inline constexpr int kFirstWindowYear = services::kFirstCenturyYear;
inline constexpr int kLastWindowYear = services::kLastCenturyYear;

struct CalendarDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

// The calendar date of a day number.
CalendarDate CalendarOf(int32_t day);

// The day number of a valid calendar date; false when the month or the day
// does not exist (February 30, month 13).
[[nodiscard]] bool DayOf(const CalendarDate& date, int32_t& day);

// The date of a price line: month, day and year separated by "/" (or "-"),
// the year with two digits (through the window) or four. Blanks around it
// are allowed. False for anything else.
[[nodiscard]] bool QuoteDateDay(std::string_view text, int32_t& day);

// The date as a price line prints it: M/DD/YY ("1/02/91"). False when the
// year lies outside the window, where two digits cannot tell it.
[[nodiscard]] bool QuoteDateText(int32_t day, std::string& text);

// YYYY-MM-DD.
[[nodiscard]] bool IsoDateDay(std::string_view text, int32_t& day);
std::string IsoDate(int32_t day);

// The spreadsheet serial number of a day (1900 date system): the day count
// from 1899-12-30, right for every date from 1900-03-01 on.
inline int32_t SpreadsheetSerial(int32_t day) { return day - 2415019; }

}  // namespace quotes
