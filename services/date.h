// DATE: calendar dates as MM-DD-YYYY text and Julian Day Numbers.
//
// A day number makes date arithmetic plain integer arithmetic: step a date
// by days, compare two dates. Nothing is validated: out-of-range fields pass
// through the formulas (February 30 is March 1 or 2).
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

}  // namespace services
