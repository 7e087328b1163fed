// Price lines as records, issue names and the file names made from them.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "quotes/numbers.h"
#include "quotes/prn_file.h"
#include "quotes/proclogs.h"
#include "quotes_fixture.h"
#include "services/parse.h"

namespace quotes {
namespace {

using testing::ColumnLine;

TEST(ColumnRecord, ReadsTheFixedColumns) {
    QuoteRecord r;
    ColumnRecord(ColumnLine(" 1/02/91", "1,234,500", "113 1/2", "111 3/4", "112"), r);
    EXPECT_EQ(r.date, "1/02/91");
    EXPECT_EQ(r.volume, "  1234500");
    EXPECT_FLOAT_EQ(r.high, 113.5f);
    EXPECT_FLOAT_EQ(r.low, 111.75f);
    EXPECT_FLOAT_EQ(r.close, 112.0f);
}

TEST(ColumnRecord, DateLosesATrailingNonDigitAndVolumeItsCommas) {
    QuoteRecord r;
    ColumnRecord(ColumnLine("12/31/91*", "12,345,678,901", "1", "2", "3"), r);
    EXPECT_EQ(r.date, "12/31/91");
    EXPECT_EQ(r.volume, "123456789");  // a longer volume keeps its first nine characters
    ColumnRecord(ColumnLine(" 1/02/91", "0", "0", "0", "0"), r);
    EXPECT_EQ(r.volume, "        0");
}

// The volume rule said plainly: columns 10 to 21 without the blanks around
// them and without their commas; right-justified in nine characters, or the
// first nine of a longer text.
std::string VolumeByTheRule(const std::string& line) {
    std::string field = line.size() >= 10 ? line.substr(9, 12) : std::string();
    const size_t first = field.find_first_not_of(' ');
    field = first == std::string::npos ? std::string() : field.substr(first);
    while (!field.empty() && field.back() == ' ') field.pop_back();
    std::string digits;
    for (char c : field) {
        if (c != ',') digits += c;
    }
    if (digits.size() >= 9) return digits.substr(0, 9);
    return std::string(9 - digits.size(), ' ') + digits;
}

// Every text of up to six characters of a digit, a comma and a blank, at
// every place of the volume's columns, and longer ones.
TEST(ColumnRecord, VolumesByTheRule) {
    std::vector<std::string> texts = {"123456789012",
                                      "12345678901,",
                                      ",,,,,,,,,,,,",
                                      "1,2,3,4,5,6",
                                      "1,234,567,89",
                                      " ,1234567890",
                                      "x"};
    testing::AddEveryText(texts, "7, ", 6);
    QuoteRecord r;
    for (const std::string& text : texts) {
        for (size_t at = 0; at + text.size() <= 12; ++at) {
            std::string line = " 1/02/91 " + std::string(at, ' ') + text;
            for (const bool full : {false, true}) {
                if (full) {
                    line.resize(21, ' ');
                    line += "            1           2           3";
                }
                ColumnRecord(line, r);
                ASSERT_EQ(r.volume, VolumeByTheRule(line)) << '"' << line << '"';
            }
        }
    }
}

TEST(ColumnRecord, ShortLinesGiveEmptyFields) {
    QuoteRecord r;
    r.high = r.low = r.close = 5;
    ColumnRecord(" 1/02/91", r);
    EXPECT_EQ(r.date, "1/02/91");
    EXPECT_EQ(r.volume, "         ");
    EXPECT_EQ(r.high, 0.0f);
    EXPECT_EQ(r.low, 0.0f);
    EXPECT_EQ(r.close, 0.0f);
}

TEST(ColumnPrice, Shapes) {
    struct Case {
        const char* field;
        float value;
    };
    const Case cases[] = {
        {"113 1/2", 113.5f},
        {"  111 3/4  ", 111.75f},
        {"112", 112.0f},
        {"113 1/8", 113.125f},
        {"", 0.0f},
        {"3/4", 0.0f},
        {"1 2 3 4", 0.0f},
        {"7 1/0", 7.0f},
        {"0 0/0", 0.0f},
        {"12.5", 0.0f},  // the decimal form is not read by columns: two words
        // Other delimiters and brackets split as the word splitter does.
        {"113,1/2", 113.5f},
        {"113\t1/2", 113.5f},
        {"(1 1/2)", 1.0f},
        {"1 2 3 4 5 6 7", 0.0f},
        {"0000000000000001 1/2", 1.5f},
        {"/", 0.0f},
        {"7", 7.0f},
        {"-3", -3.0f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(ColumnPrice(c.field), c.value) << c.field;
}

// Every field the direct reading covers with an exact fraction (a whole
// part below the integer limit, a power-of-two denominator up to 256 and
// every numerator below it), and the whole numbers: the value of the word
// splitter and the numeric conversion, bit for bit.
TEST(ColumnPrice, DirectReadingEqualsTheGeneralOne) {
    char field[32];
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (uint64_t whole = 0; whole < kExactWholeLimit; ++whole) {
        const auto w = static_cast<unsigned long long>(whole);
        std::snprintf(field, sizeof field, "%10llu", w);
        ASSERT_TRUE(same(ColumnPrice(field), ColumnPriceGeneral(field))) << field;
        for (unsigned d = 2; d <= 256; d *= 2) {
            for (unsigned n = 0; n < d; ++n) {
                std::snprintf(field, sizeof field, "%llu %u/%u", w, n, d);
                ASSERT_TRUE(same(ColumnPrice(field), ColumnPriceGeneral(field))) << field;
            }
        }
    }
    // Beyond the limit, and denominators that are not powers of two.
    for (const char* f : {"10000 1/2", "123456789 255/256", "3 1/3", "7 5/6", "1 1/512", "2 3/1000",
                          "999999999999999 1/7", "0 1/0"}) {
        EXPECT_TRUE(same(ColumnPrice(f), ColumnPriceGeneral(f))) << f;
    }
}

// Every decimal close of up to two places with a whole part below the
// integer limit: the value of the numeric conversion of its text and the
// hundredths of the rule on it.
TEST(DecimalRecord, UsualPricesEqualTheGeneralConversion) {
    char line[64];
    QuoteRecord r;
    for (unsigned whole = 0; whole < kExactWholeLimit; ++whole) {
        for (int places = 0; places <= 2; ++places) {
            const unsigned fractions = places == 0 ? 1 : places == 1 ? 10 : 100;
            for (unsigned f = 0; f < fractions; ++f) {
                char price[16];
                if (places == 0) {
                    std::snprintf(price, sizeof price, "%u.", whole);
                } else {
                    std::snprintf(price, sizeof price, "%u.%0*u", whole, places, f);
                }
                std::snprintf(line, sizeof line, "01/02/91  %s", price);
                ASSERT_TRUE(DecimalRecord(line, r)) << line;
                const float expected = SingleValue(NumericValue(price));
                ASSERT_EQ(std::memcmp(&r.close, &expected, sizeof expected), 0) << line;
                ASSERT_EQ(std::to_string(r.closeHundredths), Hundredths(expected)) << line;
            }
        }
    }
    // Leading zeros, more places or digits than the integer path takes.
    for (const char* price : {"0113.5", "113.125", "12345.5", "1.999", "00000.01"}) {
        std::snprintf(line, sizeof line, "01/02/91  %s", price);
        ASSERT_TRUE(DecimalRecord(line, r)) << line;
        EXPECT_EQ(r.close, SingleValue(NumericValue(price))) << line;
        if (r.closeHundredths >= 0) {
            EXPECT_EQ(std::to_string(r.closeHundredths), Hundredths(r.close)) << line;
        }
    }
}

TEST(DecimalRecord, TenWordsGiveTheFullRecord) {
    QuoteRecord r;
    ASSERT_TRUE(DecimalRecord("01/02/91     1234    113.50   111.75   112.88", r));
    EXPECT_EQ(r.date, "01/02/91");
    EXPECT_EQ(r.volume, "     1234");
    EXPECT_FLOAT_EQ(r.high, 113.5f);
    EXPECT_FLOAT_EQ(r.low, 111.75f);
    EXPECT_FLOAT_EQ(r.close, 112.88f);
    // Signs and leading zeros read as in the joined text.
    ASSERT_TRUE(DecimalRecord("01/02/91 1234 -113.50 0111.750 112.x", r));
    EXPECT_FLOAT_EQ(r.high, -113.5f);
    EXPECT_FLOAT_EQ(r.low, 111.75f);
    EXPECT_FLOAT_EQ(r.close, 112.0f);
    // An eleventh word is ignored.
    ASSERT_TRUE(DecimalRecord("01/02/91 1234 113.50 111.75 112.88 X", r));
    EXPECT_FLOAT_EQ(r.close, 112.88f);
}

TEST(DecimalRecord, FourToSixWordsGiveTheCloseOnly) {
    QuoteRecord r;
    r.high = r.low = 9;
    ASSERT_TRUE(DecimalRecord("01/02/91   112.5", r));
    EXPECT_EQ(r.date, "01/02/91");
    EXPECT_EQ(r.volume, "        0");
    EXPECT_EQ(r.high, 0.0f);
    EXPECT_EQ(r.low, 0.0f);
    EXPECT_FLOAT_EQ(r.close, 112.5f);
    ASSERT_TRUE(DecimalRecord("01/02/91 112", r));  // four words: the fifth counts as empty
    EXPECT_FLOAT_EQ(r.close, 112.0f);
    ASSERT_TRUE(DecimalRecord("01/02/91 112.25 x", r));
    EXPECT_FLOAT_EQ(r.close, 112.25f);
}

// Whether a line fits, against the word count of the splitter's general
// way: lines of every length up to past 64 characters made of digits,
// letters, every delimiter and bracket, NUL and a byte above 127.
TEST(DecimalLineFits, AsTheWordCountSays) {
    std::mt19937 rng(16);
    static constexpr char kCharacters[] = "0123456789  x/\\.,\t\"[{()]}\0\xe9";
    constexpr std::string_view kAlphabet(kCharacters, sizeof kCharacters - 1);
    for (int i = 0; i < 200000; ++i) {
        std::string line(static_cast<size_t>(rng() % 72), ' ');
        // Mostly words and blanks, now and then anything.
        for (char& c : line)
            c = rng() % 4 != 0 ? "7  "[rng() % 3] : kAlphabet[rng() % kAlphabet.size()];
        std::array<std::string_view, 16> words;
        int16_t count = 15;
        services::SplitWordsGeneral(line, count, words);
        const bool fits = (count >= 4 && count <= 6) || count == 10 || count == 11;
        ASSERT_EQ(DecimalLineFits(line), fits) << '"' << line << '"';
    }
}

TEST(DecimalRecord, OtherWordCountsAreRejected) {
    QuoteRecord r;
    for (const char* line :
         {"01/02/91", "01/02/91 1 2 3 4", "01/02/91 1,234,567 113.50 111.75 112.88",
          "01/02/91 1 2 3 4 5 6 7 8 9 10 11 12 13"}) {
        EXPECT_FALSE(DecimalRecord(line, r)) << line;
    }
    // Thousands commas that happen to make ten words are taken.
    EXPECT_TRUE(DecimalRecord("01/02/91 1,234 113.50 111.75 112", r));
}

TEST(IssueName, TextAfterTheLastColonWithoutBlanks) {
    EXPECT_EQ(IssueName("Cusip: 459200101  Intl Bus Mach: I B M "), "IBM");
    EXPECT_EQ(IssueName("Cusip 459200101 IBM"), "Cusip459200101IBM");
    EXPECT_EQ(IssueName("Cusip:"), "");
}

TEST(IssueName, LongHeaderLines) {
    std::string header = "Cusip " + std::string(70000, 'x') + ": TAIL";
    EXPECT_EQ(IssueName(header), "TAIL");
}

TEST(IssueFileName, StaysInsideItsDirectory) {
    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {
        {"IBM", "IBM"},
        {"MICROSOFTCORP", "MICROSOF"},
        {"msft", "MSFT"},
        {"../../ETC", "______ET"},
        {"..", "__"},
        {"A\\B/C:D", "A_B_C_D"},
        {"X*?<>|\"+", "X_______"},
        {"=;,[]", "_____"},
        {"", "_"},
        {"A.B", "A_B"},
    };
    for (const auto& c : cases) EXPECT_EQ(IssueFileName(c.name), c.file) << c.name;
    EXPECT_EQ(IssueFileName(std::string("A\0B\x1f\x7f", 5)), "A_B__");
    EXPECT_EQ(IssueFileName("\x80\xe9Z"), "\x80\xe9Z");  // code page letters are allowed
}

TEST(LineKinds, RecognisedByTheirBeginnings) {
    EXPECT_TRUE(IsIssueHeader("Cusip: 1"));
    EXPECT_FALSE(IsIssueHeader("CUSIP: 1"));
    EXPECT_FALSE(IsIssueHeader(" Cusip"));
    EXPECT_TRUE(IsColumnRule("--------- ------"));
    EXPECT_FALSE(IsColumnRule("---------"));
    EXPECT_FALSE(IsColumnRule("----------"));
    EXPECT_TRUE(IsTableEnd("Prices Adjusted"));
    EXPECT_FALSE(IsTableEnd("Prices a"));
    EXPECT_FALSE(IsTableEnd("P"));
    for (auto kind : {IsIssueHeader, IsColumnRule, IsTableEnd}) EXPECT_FALSE(kind(""));
}

// The hundredths the reader works out from the digits are those of the rule
// on the record's value, and the listing line written with them is the one
// the general writer gives from the values: random fields of every shape a
// price takes (fractions of any denominator, large and empty parts).
TEST(Records, HundredthsFromTheDigitsAgreeWithTheValues) {
    std::mt19937 rng(2024);
    auto digits = [&](int most) {
        std::string s;
        for (int i = 1 + static_cast<int>(rng() % most); i > 0; --i) s += char('0' + rng() % 10);
        return s;
    };
    auto columnField = [&] {
        switch (rng() % 4) {
            case 0:
                return digits(6);
            case 1:
                return digits(5) + " " + std::to_string(rng() % 300) + "/" +
                       std::to_string(1u << (rng() % 10));
            case 2:
                return digits(4) + " " + digits(3) + "/" + digits(3);
            default:
                return std::string(rng() % 2 == 0 ? "" : "3/4");
        }
    };
    auto decimalPrice = [&] { return digits(6) + "." + digits(3); };
    auto check = [&](const QuoteRecord& r, const std::string& line, TableForm form) {
        const std::pair<float, int32_t> prices[] = {
            {r.high, r.highHundredths}, {r.low, r.lowHundredths}, {r.close, r.closeHundredths}};
        for (const auto& [value, hundredths] : prices) {
            if (hundredths >= 0) {
                ASSERT_EQ(Hundredths(value), std::to_string(hundredths)) << line;
            }
        }
        QuoteRecord general = r;
        general.highHundredths = general.lowHundredths = general.closeHundredths = -1;
        std::string fast, expected;
        FormatPrnLine(fast, PrnLayout::VolumeHighLowClose, form, r);
        FormatPrnLineFieldByField(expected, PrnLayout::VolumeHighLowClose, form, general);
        ASSERT_EQ(fast, expected) << line;
    };
    int known = 0;
    for (int i = 0; i < 50000; ++i) {
        QuoteRecord record;
        const std::string column =
            ColumnLine("1/02/91", "1,234", columnField(), columnField(), columnField());
        ColumnRecord(column, record);
        check(record, column, TableForm::Column);
        known += record.highHundredths >= 0;
        const std::string decimal =
            "01/02/91  1234  " + decimalPrice() + "  " + decimalPrice() + "  " + decimalPrice();
        ASSERT_TRUE(DecimalRecord(decimal, record)) << decimal;
        check(record, decimal, TableForm::Decimal);
        known += record.closeHundredths >= 0;
    }
    EXPECT_GT(known, 20000);  // the integer path was taken
}

}  // namespace
}  // namespace quotes
