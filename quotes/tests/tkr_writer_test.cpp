// Dates of price lines, and price lines written for the capture parser: what
// is written reads back as the same values.
#include "quotes/tkr_writer.h"

#include <gtest/gtest.h>

#include "quotes/numbers.h"
#include "quotes/proclogs.h"
#include "quotes/quote_date.h"

namespace quotes {
namespace {

// Turns a calendar date into the day number used by the rows and expectations below. It uses
// EXPECT_TRUE because gtest's fatal ASSERT macros compile only in functions returning void, so a
// bad date is reported and the test goes on.
int32_t Day(int y, int m, int d) {
    int32_t day = 0;
    EXPECT_TRUE(DayOf({y, m, d}, day)) << y << "-" << m << "-" << d;
    return day;
}

TEST(QuoteDate, ReadsPrintedDatesThroughTheCenturyWindow) {
    struct Case {
        std::string_view text;
        bool ok;
        int year, month, day;
    };
    // Two-digit years 50 to 99 read as 19xx and 00 to 49 as 20xx, hence 49 gives 2049 and 50 gives
    // 1950. Blanks around the date are accepted; a three-digit year, mixed separators and 2/29/01
    // (2001 is no leap year) are refused.
    const Case cases[] = {
        {"1/02/91", true, 1991, 1, 2},    {" 12/31/49 ", true, 2049, 12, 31},
        {"01/01/50", true, 1950, 1, 1},   {"3/04/00", true, 2000, 3, 4},
        {"2/29/2000", true, 2000, 2, 29}, {"02-28-24", true, 2024, 2, 28},
        {"2/29/01", false, 0, 0, 0},      {"13/01/91", false, 0, 0, 0},
        {"1/02", false, 0, 0, 0},         {"1/02/991", false, 0, 0, 0},
        {"1/02-91", false, 0, 0, 0},      {"HOLIDAY", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t day = 0;
        ASSERT_EQ(QuoteDateDay(c.text, day), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(day, Day(c.year, c.month, c.day)) << c.text;
        }
    }
}

TEST(QuoteDate, WritesTwoDigitYearsOnlyInsideTheWindow) {
    std::string text;
    ASSERT_TRUE(QuoteDateText(Day(1991, 1, 2), text));
    EXPECT_EQ(text, "1/02/91");
    ASSERT_TRUE(QuoteDateText(Day(2049, 12, 31), text));
    EXPECT_EQ(text, "12/31/49");
    ASSERT_TRUE(QuoteDateText(Day(1950, 1, 1), text));
    EXPECT_EQ(text, "1/01/50");
    // One day outside the window on either side is refused: written as "12/31/49", the last day of
    // 1949 would read back as 2049.
    EXPECT_FALSE(QuoteDateText(Day(1949, 12, 31), text));
    EXPECT_FALSE(QuoteDateText(Day(2050, 1, 1), text));
}

TEST(QuoteDate, IsoDatesAndSpreadsheetSerials) {
    int32_t day = 0;
    ASSERT_TRUE(IsoDateDay("1991-01-02", day));
    EXPECT_EQ(IsoDate(day), "1991-01-02");
    // From 1970-01-01 (25569) to this day are 21 years of 365 days, 5 leap days and 1 day: 7671,
    // which gives 33240.
    EXPECT_EQ(SpreadsheetSerial(day), 33240);
    ASSERT_TRUE(IsoDateDay("1970-01-01", day));
    EXPECT_EQ(SpreadsheetSerial(day), 25569);
    for (std::string_view bad :
         {"1991-1-02", "1991/01/02", "1991-02-30", "91-01-02", "", "1991-01-02T00:00"}) {
        EXPECT_FALSE(IsoDateDay(bad, day)) << bad;
    }
}

TEST(TkrWriter, ColumnPricesAreFractionsInLowestTerms) {
    struct Case {
        int64_t hundredths;
        std::string_view text;  // empty: does not fit
    };
    // The limit is on the text's width, not on the price: "1234 37/100" would take 11 characters,
    // one more than "999 99/100", while the larger 1234 1/2 reduces to 8 and fits.
    const Case cases[] = {
        {11337, "113 37/100"}, {11350, "113 1/2"},   {11325, "113 1/4"}, {11310, "113 1/10"},
        {11300, "113"},        {5, "0 1/20"},        {0, "0"},           {99999, "999 99/100"},
        {123437, ""},          {123450, "1234 1/2"}, {9999900, "99999"}};
    for (const Case& c : cases) {
        std::string text;
        const bool fits = ColumnPriceText(c.hundredths, text);
        EXPECT_EQ(fits, !c.text.empty()) << c.hundredths;
        if (fits) {
            EXPECT_EQ(text, c.text);
            // The parser reads it back as the same hundredths.
            EXPECT_EQ(Hundredths(ColumnPrice(text)), std::to_string(c.hundredths)) << text;
        }
    }
}

TEST(TkrWriter, LinesReadBackAsTheirRowInEitherForm) {
    // The rows cover the extremes: a volume filling all nine digits, then a zero volume with
    // prices of a few hundredths.
    const PriceRow rows[] = {
        {Day(1991, 1, 2), 1234500, 11350, 11175, 11288},
        {Day(2024, 3, 15), 999999999, 17237, 17001, 17113},
        {Day(2001, 12, 31), 0, 5, 1, 3},
    };
    for (const PriceRow& row : rows) {
        std::string column, decimal;
        ASSERT_TRUE(ColumnPriceLine(row, column));
        ASSERT_TRUE(DecimalPriceLine(row, decimal));
        EXPECT_EQ(column.find('.'), std::string::npos) << column;
        QuoteRecord a, b;
        // Nothing is asserted on this call itself, so a misread column shows only in the field
        // comparisons below.
        ColumnRecord(column, a);
        ASSERT_TRUE(DecimalRecord(decimal, b)) << decimal;
        std::string date;
        ASSERT_TRUE(QuoteDateText(row.day, date));
        for (const QuoteRecord* r : {&a, &b}) {
            EXPECT_EQ(r->date, date);
            // Volumes are right-aligned in nine characters: 1234500 gets two blanks before it, 0
            // gets eight. A row added here must keep to nine digits, or the unsigned subtraction
            // wraps around.
            EXPECT_EQ(r->volume, std::string(9 - std::to_string(row.volume).size(), ' ') +
                                     std::to_string(row.volume));
            EXPECT_EQ(Hundredths(r->high), std::to_string(row.high));
            EXPECT_EQ(Hundredths(r->low), std::to_string(row.low));
            EXPECT_EQ(Hundredths(r->close), std::to_string(row.close));
        }
    }
}

TEST(TkrWriter, ColumnTableSwitchesOnceAtTheFirstRowThatDoesNotFit) {
    // The form is carried from call to call as the table's state, so the order of the calls below
    // matters.
    TableForm form = TableForm::Column;
    std::string line;
    ASSERT_TRUE(PriceLineFor({Day(1999, 1, 4), 10, 99900, 99800, 99850}, form, line));
    EXPECT_EQ(form, TableForm::Column);
    // 1000 37/100 needs 11 characters, so this call changes the form and writes the same row as a
    // decimal line.
    ASSERT_TRUE(PriceLineFor({Day(1999, 1, 5), 10, 100037, 99800, 99850}, form, line));
    EXPECT_EQ(form, TableForm::Decimal);
    EXPECT_NE(line.find("1000.37"), std::string::npos) << line;
    // A row that would fit the column form stays in the decimal form now.
    ASSERT_TRUE(PriceLineFor({Day(1999, 1, 6), 10, 100, 100, 100}, form, line));
    EXPECT_NE(line.find("1.00"), std::string::npos) << line;
    // Limits that hold in the decimal form too: volume, date window, largest price and no negative
    // price.
    EXPECT_FALSE(PriceLineFor({Day(1999, 1, 6), kLargestVolume + 1, 1, 1, 1}, form, line));
    EXPECT_FALSE(PriceLineFor({Day(2050, 1, 3), 1, 1, 1, 1}, form, line));
    EXPECT_FALSE(PriceLineFor({Day(2001, 1, 3), 1, kLargestPrice + 1, 1, 1}, form, line));
    EXPECT_FALSE(PriceLineFor({Day(2001, 1, 3), 1, 1, -1, 1}, form, line));
}

TEST(TkrWriter, HeaderNamesTheIssueBySymbol) {
    const auto lines = NewTkrHeaderLines("BRK.B", "Berkshire Hathaway Inc. Class B");
    // Fatal on a mismatch, because the checks below index up to lines[5].
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_TRUE(IsIssueHeader(lines[2]));
    EXPECT_EQ(IssueName(lines[2]), "BRK.B");
    // The symbol's dot becomes an underscore in the file name only; the header keeps it.
    EXPECT_EQ(IssueFileName(IssueName(lines[2])), "BRK_B");
    EXPECT_TRUE(IsColumnRule(lines[5]));
    // An empty result means the naming is acceptable, and the company name may be left empty while
    // the symbol may not.
    EXPECT_EQ(IssueNamingProblem("IBM", ""), "");
    EXPECT_NE(IssueNamingProblem("", ""), "");
    EXPECT_NE(IssueNamingProblem("I BM", ""), "");
    EXPECT_NE(IssueNamingProblem("IBM", "Intl: Business"), "");
}

}  // namespace
}  // namespace quotes
