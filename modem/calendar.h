// Calendar questions of the simulated quotes service: two-digit years, week
// days, the market's holidays, and the date texts it reads and prints.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace modem {

struct Ymd {
    int year = 0;
    int month = 0;
    int day = 0;
};

// Day numbers (Julian Day Numbers, as the program's date code counts them).
int32_t DayOf(const Ymd& date);
Ymd DateOf(int32_t day);

// 0 = Monday ... 6 = Sunday.
int Weekday(int32_t day);
// New Year's Day, Independence Day and Christmas Day on a weekday.
bool IsHoliday(int32_t day);
// A weekday that is not a holiday.
bool IsTradingDay(int32_t day);

// A date as typed at the service's prompts: month, day and year separated by
// blanks, slashes or hyphens ("01 02 91", "1/2/91", "01-02-1991"). Two-digit
// years go through the program's century window (services::CenturyYear).
// nullopt for anything else, an impossible date included.
std::optional<int32_t> ParseTypedDate(std::string_view text);

// "M/DD/YY" as the price tables print a date ("1/02/91", "12/17/90").
std::string TableDate(int32_t day);

// A date from "MM-DD-YYYY" (the program's date text), nullopt when malformed.
std::optional<int32_t> ParseDateText(std::string_view text);

}  // namespace modem
