/*
 * Turns dates into day numbers and back, and answers questions about week days, holidays and date
 * text on top of that. The conversion itself is done by services::DayNumber and
 * services::DateFromDayNumber, which exchange MM-DD-YYYY text with this code. Both parsers split
 * their text into digit groups and end in the same check, so an impossible date is refused the
 * same way.
 */
#include "modem/calendar.h"

#include <cstdio>
#include <vector>

#include "services/date.h"

namespace modem {

int32_t DayOf(const Ymd& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day, date.year);
    return services::DayNumber(text);
}

Ymd DateOf(int32_t day) {
    const std::string text = services::DateFromDayNumber(day);  // MM-DD-YYYY
    return {std::stoi(text.substr(6)), std::stoi(text.substr(0, 2)), std::stoi(text.substr(3, 2))};
}

// Julian day 0 is a Monday, so the remainder is the week day: 2451545 (1 January 2000) leaves 5, a
// Saturday. Adding 7 keeps negative days within 0 to 6.
int Weekday(int32_t day) { return static_cast<int>(((day % 7) + 7) % 7); }

bool IsHoliday(int32_t day) {
    // A holiday that falls on a weekend is not moved to a weekday.
    if (Weekday(day) >= 5) return false;
    const Ymd d = DateOf(day);
    return (d.month == 1 && d.day == 1) || (d.month == 7 && d.day == 4) ||
           (d.month == 12 && d.day == 25);
}

bool IsTradingDay(int32_t day) { return Weekday(day) < 5 && !IsHoliday(day); }

namespace {

// Splits at blanks, slashes and hyphens into digit groups; false when any
// other character appears.
bool DigitGroups(std::string_view text, std::vector<std::string>& groups) {
    std::string cur;
    for (char c : text) {
        if (c >= '0' && c <= '9') {
            cur += c;
        } else if (c == ' ' || c == '/' || c == '-' || c == '\t') {
            // A run of separators adds no empty group, so callers can hand each group to
            // std::stoi.
            if (!cur.empty()) groups.push_back(cur);
            cur.clear();
        } else {
            return false;
        }
    }
    if (!cur.empty()) groups.push_back(cur);
    return true;
}

std::optional<int32_t> Checked(const Ymd& d) {
    if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > 31) return std::nullopt;
    const int32_t day = DayOf(d);
    // 02-30 passes the range test above, so the date must also come back unchanged from its day
    // number.
    const Ymd back = DateOf(day);
    if (back.month != d.month || back.day != d.day || back.year != d.year) return std::nullopt;
    return day;
}

}  // namespace

std::optional<int32_t> ParseTypedDate(std::string_view text) {
    std::vector<std::string> g;
    if (!DigitGroups(text, g) || g.size() != 3) return std::nullopt;
    // These length limits also keep std::stoi from overflowing.
    if (g[0].size() > 2 || g[1].size() > 2 || (g[2].size() != 2 && g[2].size() != 4)) {
        return std::nullopt;
    }
    int year = std::stoi(g[2]);
    if (g[2].size() == 2) year = services::CenturyYear(year);
    return Checked({year, std::stoi(g[0]), std::stoi(g[1])});
}

std::optional<int32_t> ParseDateText(std::string_view text) {
    if (text.size() != 10 || text[2] != '-' || text[5] != '-') return std::nullopt;
    std::vector<std::string> g;
    if (!DigitGroups(text, g) || g.size() != 3) return std::nullopt;
    return Checked({std::stoi(g[2]), std::stoi(g[0]), std::stoi(g[1])});
}

std::string TableDate(int32_t day) {
    const Ymd d = DateOf(day);
    char text[32];
    std::snprintf(text, sizeof text, "%d/%02d/%02d", d.month, d.day, d.year % 100);
    return text;
}

}  // namespace modem
