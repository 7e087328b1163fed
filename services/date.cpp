#include "services/date.h"

#include <cstdio>

namespace services {

namespace {

// Floor division: every division of the conversion rounds down, negative
// quotients included.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Reads a decimal field the way a numeric conversion does: leading blanks
// skipped, an optional sign, digits up to the first character that cannot
// continue the number; no digits gives 0.
int64_t FieldValue(std::string_view text, size_t from, size_t length) {
    if (from >= text.size()) return 0;
    std::string_view field = text.substr(from, length);
    size_t i = 0;
    while (i < field.size() && field[i] == ' ') ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '-' || field[i] == '+')) {
        negative = field[i] == '-';
        ++i;
    }
    int64_t value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        value = value * 10 + (field[i] - '0');
    }
    return negative ? -value : value;
}

}  // namespace

int32_t DayNumber(std::string_view date) {
    const int64_t m = FieldValue(date, 0, 2);
    const int64_t d = FieldValue(date, 3, 2);
    const int64_t y = FieldValue(date, 6, 4);
    int64_t mm, yy;
    if (m > 2) {
        mm = m - 3;
        yy = y;
    } else {
        mm = m + 9;
        yy = y - 1;
    }
    const int64_t c = FloorDiv(yy, 100);
    const int64_t ya = yy - 100 * c;
    const int64_t j =
        FloorDiv(146097 * c, 4) + d + FloorDiv(1461 * ya, 4) + 1721119 + FloorDiv(153 * mm + 2, 5);
    return static_cast<int32_t>(j);
}

int CenturyYear(int twoDigits) { return twoDigits < 50 ? 2000 + twoDigits : 1900 + twoDigits; }

int32_t ShortDateDayNumber(std::string_view date) {
    const int year = CenturyYear(static_cast<int>(FieldValue(date, 6, 2)));
    char text[32];
    std::snprintf(text, sizeof text, "%.5s %04d", std::string(date.substr(0, 5)).c_str(), year);
    return DayNumber(text);
}

std::string DateFromDayNumber(int32_t day) {
    const int64_t t = 4 * (static_cast<int64_t>(day) - 1721119);
    const int64_t cy = FloorDiv(t - 1, 146097);
    const int64_t r = t - 1 - 146097 * cy;
    const int64_t q = FloorDiv(r, 4);
    const int64_t t2 = 4 * q;
    const int64_t ya = FloorDiv(t2 + 3, 1461);
    int64_t e = t2 + 3 - 1461 * ya;
    e = FloorDiv(e + 4, 4);
    const int64_t t3 = 5 * e;
    int64_t m = FloorDiv(t3 - 3, 153);
    e = t3 - 3 - 153 * m;
    const int64_t d = FloorDiv(e + 5, 5);
    int64_t y = 100 * cy + ya;
    if (m < 10) {
        m += 3;
    } else {
        m -= 9;
        y += 1;
    }
    // The year keeps its last four characters, which is only meaningful for
    // four-digit years.
    char year[24];
    std::snprintf(year, sizeof year, "%lld", static_cast<long long>(y));
    std::string yearText(year);
    if (yearText.size() > 4) yearText.erase(0, yearText.size() - 4);
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-", static_cast<int>(m), static_cast<int>(d));
    return std::string(text) + yearText;
}

}  // namespace services
