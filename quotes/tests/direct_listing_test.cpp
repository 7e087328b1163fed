// Listing lines written straight from the price lines, against the record
// and FormatPrnLine: the same line, or the same decision to leave it out.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quotes/prn_file.h"
#include "quotes/proclogs.h"
#include "quotes_fixture.h"

namespace quotes {
namespace {

using testing::ColumnLine;

constexpr PrnLayout kLayouts[] = {PrnLayout::Close, PrnLayout::HighLowClose,
                                  PrnLayout::VolumeHighLowClose};

// What the general way makes of a line that goes into the listing: its
// line, or nothing for a line left out. For a decimal line that fits no
// layout, "fits" is false.
struct General {
    bool fits = true;
    std::optional<std::string> listing;
};

General GeneralListing(std::string_view line, PrnLayout layout, TableForm form) {
    QuoteRecord record;
    General general;
    if (form == TableForm::Decimal) {
        general.fits = DecimalRecord(line, record);
        if (!general.fits) return general;
    } else {
        ColumnRecord(line, record);
    }
    if (LeftOutOfListing(record, line, form)) return general;
    std::string text;
    FormatPrnLine(text, layout, form, record);
    general.listing = text;
    return general;
}

// Compares the direct listing of a line with the general one. Returns
// whether the direct way took the line.
bool SameAsGeneral(DirectListing& direct, std::string_view line, PrnLayout layout, TableForm form) {
    char out[kPrnLineRoom];
    const int n = form == TableForm::Decimal ? direct.decimal(line, out) : direct.column(line, out);
    if (n == kNotDirect) return false;
    const General general = GeneralListing(line, layout, form);
    EXPECT_TRUE(general.fits) << line;
    if (!general.listing) {
        EXPECT_EQ(n, 0) << line;
    } else {
        EXPECT_EQ(std::string(out, static_cast<size_t>(n > 0 ? n : 0)), *general.listing) << line;
    }
    return true;
}

// The line with the text of each price field moved to the field's start
// and the trailing blanks dropped, as a line may come that was printed with
// its prices to the left of their columns: the same fields, a shorter line.
std::string LeftAligned(std::string line) {
    for (size_t from : {size_t{24}, size_t{36}, size_t{48}}) {
        if (line.size() <= from) break;
        const size_t width = std::min<size_t>(10, line.size() - from);
        std::string field = line.substr(from, width);
        const size_t text = field.find_first_not_of(' ');
        field = text == std::string::npos ? std::string(width, ' ') : field.substr(text);
        field.resize(width, ' ');
        line.replace(from, width, field);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// The line, and the line with its prices to the left and no trailing
// blanks: whether the direct way took it, the same for both.
bool SameAsGeneralAnyLength(DirectListing& direct, const std::string& line, PrnLayout layout) {
    const bool took = SameAsGeneral(direct, line, layout, TableForm::Column);
    const std::string shorter = LeftAligned(line);
    EXPECT_EQ(SameAsGeneral(direct, shorter, layout, TableForm::Column), took) << shorter;
    return took;
}

TEST(DirectListing, ColumnLinesOfEveryShape) {
    struct Case {
        std::string line;
        bool direct;  // taken by the direct way
    };
    const Case cases[] = {
        {ColumnLine(" 1/02/91", "1,234,500", "113 1/2", "111 3/4", "112"), true},
        {ColumnLine("12/31/91", "999", "0 1/256", "7 255/256", "99 1/8"), true},
        {ColumnLine(" 1/02/91", "0", "0", "1 1/2", "1"), true},         // left out: no trading
        {ColumnLine(" 1/02/91", "0", "0 0/2", "0", "0"), true},         // likewise
        {ColumnLine(" 1/02/91", "0", "0 1/256", "0", "0"), true},       // a high above 0: listed
        {ColumnLine(" 1/02/91", ",0", "0", "0", "0"), true},            // the volume is 0 too
        {ColumnLine(" 1/02/91", "1", "0", "0", "0"), true},             // some volume: listed
        {ColumnLine(" 1/02/91", "123456789012", "1", "2", "3"), true},  // first nine digits
        {ColumnLine("12/31/91*", "1 2", "1", "2", "3"), true},          // a date's last non-digit
        {ColumnLine("123456789", "5", "1", "2", "3"), true},            // a date filling its field
        {ColumnLine("", "", "1", "2", "3"), true},
        {ColumnLine(" 1/02/91", "5", "  1", "2 1/2  ", "003"), true},
        {ColumnLine(" 2/12/91", "HOLIDAY", "", "", ""), true},  // a holiday is left out
        {ColumnLine(" 1/02/91", "5", "1", "2", "3") + "   HOL", true},
        {ColumnLine(" 1/02/91", "5", "1", "2", "3") + " trailing text", true},
        {ColumnLine(" 1/02/91", "5", "999 63/64", "999", "0"), true},
        // Lines that end before column 58, their trailing blanks dropped.
        {" 12/17/90     575,683      106 1/8     105 5/8     106", true},
        {" 12/17/90     575,683      106 1/8     105 5/8     1", true},
        {" 12/17/90     575,683    106 1/8     105 5/8     106 1/8", true},
        {" 12/17/90     575,683      106 1/8     105 5/8     106 1/", false},  // a cut fraction
        {" 12/17/90     575,683      106 1/8     105 5/8", false},             // no close
        {" 12/17/90     575,683      106 1/8", false},
        {"  1/01/91      HOLIDAY", true},  // as the service prints it: left out
        {" 12/25/90      HOL", true},
        // Left to the general way: a number too wide for its field, a
        // fraction of another kind, other words, an empty field.
        {ColumnLine(" 1/02/91", "5", "1000", "2", "3"), false},
        {ColumnLine(" 1/02/91", "5", "1", "2 1/3", "3"), false},
        {ColumnLine(" 1/02/91", "5", "1", "2", "3 1/0"), false},
        {ColumnLine(" 1/02/91", "5", "1", "2", "3 1/512"), false},
        {ColumnLine(" 1/02/91", "5", "", "2", "3"), false},
        {ColumnLine(" 1/02/91", "5", "1/2", "2", "3"), false},
        {ColumnLine(" 1/02/91", "5", "1 2 3 4", "2", "3"), false},
        {ColumnLine(" 1/02/91", "5", "(1 1/2)", "2", "3"), false},
        {ColumnLine(" 1/02/91", "5", "1\t1/2", "2", "3"), false},
        {ColumnLine(" 1/02/91", "5", "-3", "2", "3"), false},
        {ColumnLine(" 1/02/91", "5", "1", "2", "3").substr(0, 57), false},
        {" 1/02/91", false},
    };
    for (PrnLayout layout : kLayouts) {
        DirectListing direct(layout);
        for (const Case& c : cases) {
            EXPECT_EQ(SameAsGeneralAnyLength(direct, c.line, layout), c.direct) << c.line;
        }
    }
}

// Every volume text of up to seven characters of a digit, a zero, a comma
// and a blank, at every place of its columns, with a high of 0 and of 1,
// and longer texts; in lines of full length and in lines that end after
// their last price.
TEST(DirectListing, ColumnVolumesAsTheGeneralWay) {
    std::vector<std::string> texts = {"123456789012", "12345678901,", ",,,,,,,,,,,,", "1,2,3,4,5,6",
                                      "1,234,567,89", ",123,456,789", " ,1234567890", "999,999,999",
                                      "1,000,000",    "0,000",        "x,yz"};
    testing::AddEveryText(texts, "70, ", 7);
    for (PrnLayout layout : {PrnLayout::VolumeHighLowClose, PrnLayout::Close}) {
        DirectListing direct(layout);
        for (const std::string& text : texts) {
            for (size_t at = 0; at + text.size() <= 12; ++at) {
                for (const char* high : {"0", "1"}) {
                    std::string line = " 1/02/91 " + std::string(at, ' ') + text;
                    line.resize(21, ' ');
                    line += "   " + std::string(9, ' ') + high + "           2           3";
                    ASSERT_TRUE(SameAsGeneralAnyLength(direct, line, layout)) << line;
                    if (::testing::Test::HasFailure()) return;
                }
            }
        }
    }
}

// Every usual column-form price field that fits its ten columns and the
// listing's field: every whole number below 1000 alone and with every
// fraction of a power of two up to 256, each in every place of the line,
// three different fields to a line (so that fields of one line meet in the
// memo of fields read); each field right-aligned in its columns, and at their
// start in a line that ends after the close.
TEST(DirectListing, EveryUsualColumnPriceAsTheGeneralWay) {
    std::vector<std::string> fields;
    char text[32];
    for (unsigned whole = 0; whole < 1000; ++whole) {
        std::snprintf(text, sizeof text, "%u", whole);
        fields.emplace_back(text);
        for (unsigned d = 2; d <= 256; d *= 2) {
            for (unsigned n = 0; n < d; ++n) {
                const int length = std::snprintf(text, sizeof text, "%u %u/%u", whole, n, d);
                if (length <= 10) fields.emplace_back(text);
            }
        }
    }
    // The memo of the usual size, and one of two fields, where nearly
    // every field takes the place of another.
    for (const auto& [layout, memo] : {std::pair{PrnLayout::HighLowClose, size_t{1024}},
                                       std::pair{PrnLayout::Close, size_t{1024}},
                                       std::pair{PrnLayout::VolumeHighLowClose, size_t{2}}}) {
        DirectListing direct(layout, memo);
        for (size_t i = 0; i < fields.size(); ++i) {
            const std::string line =
                ColumnLine(" 1/02/91", i % 7 == 0 ? "0" : "1,234", fields[i],
                           fields[(i + 1) % fields.size()], fields[(i + 7919) % fields.size()]);
            ASSERT_TRUE(SameAsGeneralAnyLength(direct, line, layout)) << line;
            if (::testing::Test::HasFailure()) return;
        }
    }
}

TEST(DirectListing, DecimalLinesOfEveryShape) {
    struct Case {
        const char* line;
        bool direct;
    };
    const Case cases[] = {
        {"01/02/91     1234    113.50   111.75   112.88", true},
        {"01/02/91     1234    113.5   111.7   9999.99", true},
        {" 1/2/1991 1234 0.00 0.0 0.01", true},
        {"01/02/91 0 1.50 1.25 0.00", true},   // left out: no trading
        {"01/02/91 0 1.50 1.25 0.0", true},    // likewise
        {"01/02/91 0 1.50 1.25 0.01", true},   // a close above 0: listed
        {"01/02/91 00 0.00 0.00 0.00", true},  // a volume of "00" is some volume
        {"01/02/91 1234567890123 1.50 1.25 1.00", true},
        {"01 02 91 1234 1.50 1.25 1.00", true},       // date words apart: joined with slashes
        {"01,02.91 1,234 1.50 1.25 1.00", true},      // eleven words: volume 1, the prices shifted
        {"1234567/02/91 1234 1.50 1.25 1.00", true},  // a date longer than its field
        {"01/02/91\t1234\t1.50\t1.25\t1.00", true},
        {"01/02/91 1234 1.50 1.25 1.00     ", true},
        {"01/02/91 1234 0113.50 01.25 00.00", true},    // leading zeros
        {"01/02/91 1234 113.125 1.255 1.994", true},    // three places
        {"01/02/91 0 1.50 1.25 0.004", true},           // a close above 0, listed as 0.00
        {"01/02/91 0 1.50 1.25 00.000", true},          // left out
        {"01/02/91 1234 113.50 1.25 1.00 7", true},     // an eleventh word, left out
        {"01/02/91 1234 113.50 1.25 1.00 0.5", false},  // a twelfth
        // The close alone: volume, high and low 0.
        {"01/02/91   112.5", true},
        {"01/02/91   112.50", true},
        {"01/02/91   112", true},       // no places
        {"01/02/91   112.5  7", true},  // a sixth word, left out
        {"01/02/91   0112.125", true},  // a leading zero, three places
        {"01/02/91   0.00", true},      // left out: no trading
        {"01/02/91   0", true},
        {"01/02/91   0.001", true},  // a close above 0, listed as 0.00
        {"01 02 91   9999.99", true},
        {"01/02/91   112.5  7 8", false},  // seven words
        {"01/02/91   112.5.7.8.9", false},
        {"01/02/91   10000.5", false},  // five whole digits
        {"01/02/91   112.5 X", false},
        // Left to the general way.
        {"01/02/91 1234 10000.50 1.25 1.00", false},  // five whole digits
        {"01/02/91 1234 1.25 1.00 9999.995", false},  // too wide for the field
        {"01/02/91 1234 113.1250 1.25 1.00", false},  // four places
        {"01/02/91 1234 -113.50 1.25 1.00", false},
        {"01/02/91 1234 113.50 1.25 1.00 X", false},  // an eleventh word not of digits
        {"01/02/91 1234 113.50 1.25 1.", false},      // nine words
        {"01/02/91 (1234) 113.50 1.25 1.00", false},
        {"01/02/91 1234 113.50 1.25 1.00 HOL", false},
        {"", false},
        // Lines longer than 64 characters: the same words, a character at a time.
        {"01/02/91                    1234                     113.50  1.25  1.00", true},
        {"01/02/91 1234 113.50 1.25 1.00                                        ", true},
        {"01 02 91      1234       113.50        1.25        1.00        \t    ", true},
        {"1234567890123456789012345678901234567890 123456789012345678901234567890 91"
         " 1234 1.50 1.25 1.00",
         true},  // a date longer than the room kept for one
        {"01/02/91                    1234                     113.50  1.25  1.00 7", true},
        {"01/02/91                                                             112.5", true},
        {"01/02/91                    1234                     113.50  1.25  1.00 7 8", false},
        {"01/02/91                    1234                     113.50  1.25  1.", false},
        {"01/02/91                    1234                     113.50  1.25  1.00 HOL", false},
        {"01/02/91                    1234                     10000.50  1.25  1.00", false},
    };
    for (PrnLayout layout : kLayouts) {
        DirectListing direct(layout);
        for (const Case& c : cases) {
            EXPECT_EQ(SameAsGeneral(direct, c.line, layout, TableForm::Decimal), c.direct)
                << c.line;
        }
    }
}

// Every decimal price of one or two places with up to four whole digits
// (without leading zeros) in each place of the line, in a line of the usual
// width, in one wider than 64 characters and in one with an eleventh word,
// and as the close alone; then those of three places of many whole numbers,
// and of leading zeros, in the full layout and as the close alone.
TEST(DirectListing, EveryUsualDecimalPriceAsTheGeneralWay) {
    DirectListing direct(PrnLayout::VolumeHighLowClose);
    DirectListing closeOnly(PrnLayout::Close);
    char price[16], line[96];
    // The close alone, in the listing of the close and in the widest.
    const auto takesTheClose = [&](const char* text) {
        std::snprintf(line, sizeof line, "01/02/91   %s", text);
        return SameAsGeneral(closeOnly, line, PrnLayout::Close, TableForm::Decimal) &&
               SameAsGeneral(direct, line, PrnLayout::VolumeHighLowClose, TableForm::Decimal);
    };
    for (unsigned whole = 0; whole < 10000; ++whole) {
        std::snprintf(price, sizeof price, "%u", whole);
        ASSERT_TRUE(takesTheClose(price)) << line;
        for (int places = 1; places <= 2; ++places) {
            for (unsigned f = 0; f < (places == 1 ? 10u : 100u); ++f) {
                std::snprintf(price, sizeof price, "%u.%0*u", whole, places, f);
                const unsigned volume = (whole + f) % 5;
                const int at = static_cast<int>((whole + f) % 3);
                for (const char* shape :
                     {"01/02/91 %8u %9s %9s %9s", "01/02/91 %20u %15s %15s %15s   ",
                      "01/02/91 %8u %9s %9s %9s 7"}) {
                    std::snprintf(line, sizeof line, shape, volume, at == 0 ? price : "1.25",
                                  at == 1 ? price : "0.5", at == 2 ? price : "12.00");
                    ASSERT_TRUE(SameAsGeneral(direct, line, PrnLayout::VolumeHighLowClose,
                                              TableForm::Decimal))
                        << line;
                }
                ASSERT_TRUE(takesTheClose(price)) << line;
                if (::testing::Test::HasFailure()) return;
            }
        }
    }
    for (unsigned whole = 0; whole < 10000; whole += whole < 100 ? 1 : 37) {
        for (unsigned f = 0; f < 1000; ++f) {
            const int at = static_cast<int>((whole + f) % 3);
            std::snprintf(price, sizeof price, f % 10 == 3 && whole < 1000 ? "0%u.%03u" : "%u.%03u",
                          whole, f);
            std::snprintf(line, sizeof line, "01/02/91 %8u %9s %9s %9s", f % 2,
                          at == 0 ? price : "1.25", at == 1 ? price : "0.5",
                          at == 2 ? price : "12.00");
            ASSERT_TRUE(
                SameAsGeneral(direct, line, PrnLayout::VolumeHighLowClose, TableForm::Decimal) ||
                whole * 1000 + f >= 9999995)
                << line;
            ASSERT_TRUE(takesTheClose(price) || whole * 1000 + f >= 9999995) << line;
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
}  // namespace quotes
