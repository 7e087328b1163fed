// DATE: calendar dates as MM-DD-YYYY text and Julian Day Numbers.
//
// A day number makes date arithmetic plain integer arithmetic: step a date
// by days, compare two dates. Nothing is validated: out-of-range fields pass
// through the formulas (February 30 is March 1 or 2).
//
// Two-digit years are read through one century window everywhere in the
// program: 00-49 are 2000-2049, 50-99 are 1950-1999.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace services {

// Day number of a date text: month in positions 1-2, day in 4-5, the year in
// 7-10; positions 3 and 6 are never looked at. A field without digits is 0.
int32_t DayNumber(std::string_view date);

// The date text MM-DD-YYYY of a day number.
std::string DateFromDayNumber(int32_t day);

// The first and last years a two-digit year stands for.
inline constexpr int kFirstCenturyYear = 1950;
inline constexpr int kLastCenturyYear = 2049;

// The four-digit year of a two-digit one, through the century window.
int CenturyYear(int twoDigits);

// Day number of a date with a two-digit year: month in positions 1-2, day
// in 4-5, year in 7-8 ("12 28 99"), read as DayNumber reads its fields.
int32_t ShortDateDayNumber(std::string_view date);

}  // namespace services
