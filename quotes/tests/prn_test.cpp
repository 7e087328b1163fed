/*
 * Checks the text of listing lines: how a record's date, volume and prices are laid into columns
 * for a layout and table form, and which records a listing omits. Two small helpers build a record
 * and return its line as a fresh string, so a case reduces to one string comparison. Literal lines
 * pin widths, rounding and overflow. A random test then holds FormatPrnLine to
 * FormatPrnLineFieldByField, so a change of format has to reach both.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "quotes/prn_file.h"

namespace quotes {
namespace {

// Gives only the first five members; the hundredths keep their defaults, so these records carry no
// values worked out from digits by a reader.
QuoteRecord Record(const char* date, const char* volume, float high, float low, float close) {
    return QuoteRecord{date, volume, high, low, close};
}

std::string Line(PrnLayout layout, TableForm form, const QuoteRecord& r) {
    std::string out;
    FormatPrnLine(out, layout, form, r);
    return out;
}

TEST(FormatPrnLine, EveryLayoutInBothForms) {
    const QuoteRecord column = Record("1/02/91", "  1234500", 113.5f, 111.75f, 112.875f);
    const QuoteRecord decimal = Record("01/02/91", "     1234", 113.5f, 111.75f, 112.88f);
    struct Case {
        PrnLayout layout;
        TableForm form;
        const QuoteRecord& record;
        const char* line;
    };
    const Case cases[] = {
        {PrnLayout::Close, TableForm::Column, column, "\"1/02/91\"   112.88 "},
        {PrnLayout::Close, TableForm::Decimal, decimal, "\"01/02/91\"   112.88 "},
        {PrnLayout::HighLowClose, TableForm::Column, column,
         "\"1/02/91\"   113.50   111.75   112.88 "},
        {PrnLayout::HighLowClose, TableForm::Decimal, decimal,
         "\"01/02/91\"   113.50    111.75    112.88 "},
        {PrnLayout::VolumeHighLowClose, TableForm::Column, column,
         "\"1/02/91\"     1234500   113.50   111.75   112.88 "},
        {PrnLayout::VolumeHighLowClose, TableForm::Decimal, decimal,
         "\"01/02/91\"       1234    113.50    111.75    112.88 "},
    };
    // Total widths in the order of the cases above, so the two arrays must be reordered together.
    // Column Close is 10 for the date, 2 blanks, 6 for the price and a final blank, 19 in all; the
    // decimal form has one more digit per price, which makes 20.
    const size_t widths[] = {19, 20, 37, 40, 49, 52};
    int i = 0;
    for (const auto& c : cases) {
        const std::string line = Line(c.layout, c.form, c.record);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(line.size(), widths[i++]);
    }
}

TEST(FormatPrnLine, FieldPositionsOfTheVolumeLayout) {
    // Column form: date 1-10, volume 13-21, high 25-30, low 34-39, close 43-48.
    const std::string line = Line(PrnLayout::VolumeHighLowClose, TableForm::Column,
                                  Record("1/02/91", "  1234500", 113.5f, 111.75f, 112.875f));
    EXPECT_EQ(line.substr(0, 10), "\"1/02/91\" ");
    // substr counts from 0, so column 13 is offset 12.
    EXPECT_EQ(line.substr(12, 9), "  1234500");
    EXPECT_EQ(line.substr(24, 6), "113.50");
    EXPECT_EQ(line.substr(33, 6), "111.75");
    EXPECT_EQ(line.substr(42, 6), "112.88");
}

// The quotes share the ten-character date field. Eight characters and two quotes fill it exactly;
// nine would need eleven places, so the closing quote is cut off and the price stays in its
// column.
TEST(FormatPrnLine, LongDatesLoseTheirClosingQuote) {
    EXPECT_EQ(Line(PrnLayout::Close, TableForm::Column, Record("123456789", "", 0, 0, 1)),
              "\"123456789    1.00 ");
    EXPECT_EQ(Line(PrnLayout::Close, TableForm::Column, Record("12345678", "", 0, 0, 1)),
              "\"12345678\"    1.00 ");
    EXPECT_EQ(Line(PrnLayout::Close, TableForm::Column, Record("", "", 0, 0, 1)),
              "\"\"            1.00 ");
}

// A number too wide for its field is written whole behind a percent sign, not cut. %1250.00 takes
// eight places instead of six, so what follows moves right by two. 999.995 overflows only because
// rounding makes it 1000.00. The decimal field has four places before the point and holds 1250.00.
TEST(FormatPrnLine, OverflowShiftsTheRestOfTheLine) {
    EXPECT_EQ(Line(PrnLayout::HighLowClose, TableForm::Column,
                   Record("1/02/91", "", 1250.0f, 999.995f, 12.0f)),
              "\"1/02/91\"   %1250.00   %1000.00    12.00 ");
    EXPECT_EQ(Line(PrnLayout::Close, TableForm::Decimal, Record("01/02/91", "", 0, 0, 1250.0f)),
              "\"01/02/91\"  1250.00 ");
}

// Eighths are exact in a float, so these are true ties: 113.125 gives 113.13, where rounding half
// to even would give 113.12.
TEST(FormatPrnLine, RoundsEighthsHalfUp) {
    EXPECT_EQ(Line(PrnLayout::HighLowClose, TableForm::Column,
                   Record("1/02/91", "", 113.125f, 113.625f, 112.875f)),
              "\"1/02/91\"   113.13   113.63   112.88 ");
}

// Lines whose numbers fit their fields are written into fixed columns; they
// must equal the lines written part by part of the mask, in every layout
// and form, for prices, numbers that overflow, signs, and dates and volumes
// of any length.
TEST(FormatPrnLine, FixedColumnsEqualFieldByField) {
    // The fixed seed makes a failing record come up again on the next run.
    std::mt19937 rng(1050);
    auto text = [&](size_t maxLength) {
        std::string t(rng() % (maxLength + 1), ' ');
        for (char& c : t) c = "0123456789/ ,"[rng() % 13];
        return t;
    };
    auto number = [&]() -> float {
        switch (rng() % 4) {
            case 0:
                return static_cast<float>(rng() % 80000) / 8.0f;  // eighths, some overflowing
            case 1:
                return static_cast<float>(rng() % 2000000) / 100.0f - 1000.0f;  // cents, signs
            case 2:
                return static_cast<float>(rng() % 1000) / 1000.0f;  // below one
            default: {
                // The remainder stays below 0x7F800000, the bit pattern of infinity, so neither
                // infinity nor NaN can arise; the sign bit is added afterwards.
                const uint32_t bits = rng() % 0x7F800000u | (rng() % 2 == 0 ? 0x80000000u : 0u);
                float f;
                std::memcpy(&f, &bits, sizeof f);
                return f;  // any finite value
            }
        }
    };
    const PrnLayout layouts[] = {PrnLayout::Close, PrnLayout::HighLowClose,
                                 PrnLayout::VolumeHighLowClose};
    for (int i = 0; i < 100000; ++i) {
        // Lengths up to 12 and 11 go past what the date and volume fields hold, so cutting is
        // compared as well as padding. Braces evaluate their elements from left to right, which
        // keeps the sequence of random draws fixed.
        const QuoteRecord record{text(12), text(11), number(), number(), number()};
        for (PrnLayout layout : layouts) {
            for (TableForm form : {TableForm::Column, TableForm::Decimal}) {
                std::string expected;
                FormatPrnLineFieldByField(expected, layout, form, record);
                ASSERT_EQ(Line(layout, form, record), expected)
                    << "date [" << record.date << "] volume [" << record.volume << "] "
                    << record.high << " " << record.low << " " << record.close;
            }
        }
    }
}

// HOL in capitals omits a line whatever its numbers. Otherwise the volume must be exactly eight
// blanks and a 0, and one price must be zero: the high in column form, the close in decimal form.
// A decimal line with only a close has high 0, so testing its high would drop a real quote.
TEST(LeftOutOfListing, HolidaysAndDaysWithoutTrading) {
    struct Case {
        QuoteRecord record;
        const char* line;
        TableForm form;
        bool leftOut;
    };
    const Case cases[] = {
        {Record("1/01/91", "        0", 0, 0, 0), " 1/01/91  HOLIDAY", TableForm::Column, true},
        {Record("1/01/91", "     1234", 1, 1, 1), " 1/01/91  1234 HOL", TableForm::Column, true},
        {Record("1/01/91", "     1234", 1, 1, 1), " 1/01/91  1234 hol", TableForm::Column, false},
        {Record("1/02/91", "        0", 0, 0, 5), "x", TableForm::Column,
         true},  // volume 0, high 0
        {Record("1/02/91", "        0", 5, 0, 0), "x", TableForm::Column, false},
        {Record("1/02/91", "       00", 0, 0, 0), "x", TableForm::Column, false},
        {Record("01/02/91", "        0", 0, 0, 0), "x", TableForm::Decimal, true},  // close 0
        {Record("01/02/91", "        0", 0, 0, 112.5f), "x", TableForm::Decimal, false},
        {Record("01/02/91", "        0", 5, 0, 0), "x", TableForm::Decimal, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LeftOutOfListing(c.record, c.line, c.form), c.leftOut)
            << c.line << " " << c.record.volume;
    }
}

TEST(PrnMask, TheMasksAsData) {
    EXPECT_EQ(PrnMask(PrnLayout::Close, TableForm::Column), "\\        \\  ###.## ");
    EXPECT_EQ(PrnMask(PrnLayout::VolumeHighLowClose, TableForm::Decimal),
              "\\        \\  \\       \\   ####.##   ####.##   ####.## ");
}

}  // namespace
}  // namespace quotes
