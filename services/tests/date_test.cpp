/*
 * Checks the conversions between month-day-year text and a running day number in both directions,
 * and the short form with a two-digit year. Literal day numbers anchor DayNumber at known dates.
 * Other tests build on it, taking expected values from DayNumber or feeding its results back
 * through DateFromDayNumber.
 */
#include "services/date.h"

#include <gtest/gtest.h>

#include <utility>

namespace services {
namespace {

struct DateCase {
    const char* text;
    int32_t day;
};

TEST(DayNumber, KnownDates) {
    const DateCase cases[] = {
        {"01-01-2000", 2451545},
        {"12-31-1991", 2448622},
        {"01-01-1992", 2448623},
        {"02-29-2000", 2451604},
        {"03-01-2000", 2451605},
        {"02-29-1900", 2415080},  // 1900 is no leap year: the same day as March 1
        {"03-01-1900", 2415080},
        {"02-30-1991", 2448318},  // rolls into March
        {"03-02-1991", 2448318},
        {"01/01/2000", 2451545},  // separators are never looked at
        {"01 01 2000", 2451545},
        {" 1- 1-2000", 2451545},  // leading blanks of a field are skipped
        {"12-31-0001", 1721790},
    };
    for (const auto& c : cases) EXPECT_EQ(DayNumber(c.text), c.day) << c.text;
}

TEST(DayNumber, FieldsWithoutDigitsCountAsZero) {
    // Month 0 counts as the twelfth month of the year before.
    EXPECT_EQ(DayNumber("xx-01-2000"), DayNumber("12-01-1999"));
    // Day 0 is the day before the first, so this is December 31, 1999.
    EXPECT_EQ(DayNumber("01-xx-2000"), 2451545 - 1);
    // Month 0 and day 0 of year 0 lie 31 + 1 days before January 1 of that year: 1721060 - 32 =
    // 1721028.
    EXPECT_EQ(DayNumber(""), 1721028);
    EXPECT_EQ(DayNumber("00-00-0000"), 1721028);
    EXPECT_EQ(DayNumber("01-01"), DayNumber("01-01-0000"));  // short text: missing year is 0
}

// The last row counts back from March 1, 1991, which is 2448317: three days earlier is February
// 26.
TEST(DateFromDayNumber, KnownDays) {
    const DateCase cases[] = {
        {"01-01-2000", 2451545}, {"03-01-1900", 2415080},     {"02-29-2000", 2451604},
        {"12-31-1991", 2448622}, {"02-26-1991", 2448317 - 3},
    };
    for (const auto& c : cases) EXPECT_EQ(DateFromDayNumber(c.day), c.text) << c.day;
}

TEST(DateFromDayNumber, RoundTripsEveryDayOfFourCenturies) {
    // These 400 years hold 146,097 days and take in 1800, 1900 and 2100, which are no leap years,
    // and 2000, which is one.
    const int32_t first = DayNumber("01-01-1800");
    const int32_t last = DayNumber("12-31-2199");
    int32_t expectedNext = first;
    for (int32_t day = first; day <= last; ++day) {
        const std::string text = DateFromDayNumber(day);
        ASSERT_EQ(text.size(), 10u);
        ASSERT_EQ(text[2], '-');
        ASSERT_EQ(text[5], '-');
        ASSERT_EQ(DayNumber(text), expectedNext) << text;
        ++expectedNext;
    }
}

TEST(DateFromDayNumber, StepsBackOverMonthEnds) {
    EXPECT_EQ(DateFromDayNumber(DayNumber("03-01-1991") - 1), "02-28-1991");
    EXPECT_EQ(DateFromDayNumber(DayNumber("03-01-1992") - 1), "02-29-1992");
    EXPECT_EQ(DateFromDayNumber(DayNumber("01-01-2000") - 1), "12-31-1999");
}

TEST(DateFromDayNumber, FiveDigitYearsKeepTheirLastFourCharacters) {
    // The year 10000 is a leap year and its February 29 lies in between, so 366 days lead to the
    // same date; "10000" is then cut to "0000".
    const int32_t day = DayNumber("06-15-9999") + 366;
    EXPECT_EQ(DateFromDayNumber(day), "06-15-0000");
}

TEST(CenturyWindow, TwoDigitYears) {
    const std::pair<int, int> cases[] = {{0, 2000}, {49, 2049}, {50, 1950}, {91, 1991}, {99, 1999}};
    for (const auto& [twoDigits, year] : cases)
        EXPECT_EQ(CenturyYear(twoDigits), year) << twoDigits;
}

TEST(ShortDateDayNumber, ReadsTheYearThroughTheWindow) {
    const DateCase cases[] = {
        {"12 18 91", DayNumber("12-18-1991")},
        {"12 31 99", 2451544},
        {"01 01 00", 2451545},
        {"12 31 49", DayNumber("12-31-2049")},
        {"01 01 50", DayNumber("01-01-1950")},
        {"01/01/00", 2451545},
        {"02 30 91", DayNumber("03-02-1991")},  // rolls over as DayNumber does
        {" 1  1  0", 2451545},                  // blanks before a field's digits
        {"01 01", 2451545},                     // no year digits: year 0 of the window
    };
    for (const auto& c : cases) EXPECT_EQ(ShortDateDayNumber(c.text), c.day) << c.text;
    // The day numbers are 2451541 and 2451549, so dates keep their order over the turn of the
    // century.
    EXPECT_LT(ShortDateDayNumber("12 28 99"), ShortDateDayNumber("01 05 00"));
}

}  // namespace
}  // namespace services
