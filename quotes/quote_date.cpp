/*
 * Converts between day numbers and two written forms of a date, the slashed one of price lines and
 * the ISO one. Both readers take the text apart with ReadNumber and end in DayOf, which alone
 * decides whether the date exists; both writers start from CalendarOf. The day number itself comes
 * from the date services, reached through MM-DD-YYYY text.
 */
#include "quotes/quote_date.h"

#include <cstdio>

#include "services/date.h"
#include "services/text.h"

namespace quotes {

namespace {

// Digits from `p` to the next character that is not one; false when there
// are none or more than `most`.
bool ReadNumber(std::string_view text, size_t& p, size_t most, int& value, size_t& digits) {
    value = 0;
    digits = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') {
        // Stopping at the first digit too many also keeps value below 10 to the power `most`, so
        // it can't overflow.
        if (++digits > most) return false;
        value = value * 10 + (text[p] - '0');
        ++p;
    }
    return digits != 0;
}

}  // namespace

CalendarDate CalendarOf(int32_t day) {
    const std::string text = services::DateFromDayNumber(day);  // MM-DD-YYYY
    CalendarDate date;
    std::sscanf(text.c_str(), "%d-%d-%d", &date.month, &date.day, &date.year);
    return date;
}

bool DayOf(const CalendarDate& date, int32_t& day) {
    if (date.year < 1000 || date.year > 9999 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > 31) {
        return false;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day, date.year);
    day = services::DayNumber(text);
    // A day beyond the end of its month rolls into the next one.
    const CalendarDate back = CalendarOf(day);
    // 02-30-1991 comes back as 03-02-1991, so the months differ and it is refused; `day` has been
    // overwritten by then.
    return back.month == date.month && back.day == date.day && back.year == date.year;
}

bool QuoteDateDay(std::string_view text, int32_t& day) {
    text = services::Trim(text);
    size_t p = 0, digits = 0;
    CalendarDate date;
    if (!ReadNumber(text, p, 2, date.month, digits)) return false;
    if (p >= text.size() || (text[p] != '/' && text[p] != '-')) return false;
    // The second separator must equal this one: 1/02-91 is refused.
    const char separator = text[p++];
    if (!ReadNumber(text, p, 2, date.day, digits)) return false;
    if (p >= text.size() || text[p++] != separator) return false;
    if (!ReadNumber(text, p, 4, date.year, digits) || p != text.size()) return false;
    // The count of digits decides, not the value: 91 becomes 1991, but 0091 stays 91 and DayOf
    // refuses it.
    if (digits == 2) {
        date.year = services::CenturyYear(date.year);
    } else if (digits != 4) {
        return false;
    }
    return DayOf(date, day);
}

bool QuoteDateText(int32_t day, std::string& text) {
    const CalendarDate date = CalendarOf(day);
    // Without this check 1949 would print as 49 and read back as 2049.
    if (date.year < kFirstWindowYear || date.year > kLastWindowYear) return false;
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d/%02d/%02d", date.month, date.day, date.year % 100);
    text = buffer;
    return true;
}

bool IsoDateDay(std::string_view text, int32_t& day) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    size_t p = 0, digits = 0;
    CalendarDate date;
    if (!ReadNumber(text, p, 4, date.year, digits) || digits != 4) return false;
    // Steps over the hyphen already checked at position 4, where four digits must have ended.
    ++p;
    if (!ReadNumber(text, p, 2, date.month, digits) || digits != 2) return false;
    ++p;
    if (!ReadNumber(text, p, 2, date.day, digits) || digits != 2) return false;
    return DayOf(date, day);
}

std::string IsoDate(int32_t day) {
    const CalendarDate date = CalendarOf(day);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year, date.month, date.day);
    return buffer;
}

}  // namespace quotes
