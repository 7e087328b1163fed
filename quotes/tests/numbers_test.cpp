#include "quotes/numbers.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace quotes {
namespace {

// The rounding rule written the slow, obvious way: seven significant digits
// of the single-precision value from the library's conversion, then half up
// at the second decimal place, in decimal text.
std::string ReferenceHundredths(float value) {
    char text[64];
    auto res =
        std::to_chars(text, text + sizeof text, std::fabs(value), std::chars_format::scientific, 6);
    *res.ptr = '\0';
    std::string digits;
    const char* p = text;
    for (; *p != 'e'; ++p) {
        if (*p != '.') digits += *p;
    }
    const int exponent = std::atoi(p + 1);
    // value = 0.digits * 10^(exponent + 1); keep digits up to the hundredths.
    const int integerDigits = exponent + 1;
    const int keep = integerDigits + 2;
    if (keep <= 0) {
        if (keep == 0 && digits[0] >= '5') return "1";
        return "0";
    }
    while (static_cast<int>(digits.size()) <= keep) digits += '0';
    std::string kept = digits.substr(0, keep);
    if (digits[keep] >= '5') {
        int i = keep - 1;
        while (i >= 0 && kept[i] == '9') kept[i--] = '0';
        if (i < 0) {
            kept.insert(0, "1");
        } else {
            ++kept[i];
        }
    }
    const size_t first = kept.find_first_not_of('0');
    return first == std::string::npos ? "0" : kept.substr(first);
}

TEST(Hundredths, RoundsTheSinglePrecisionDigitsHalfUp) {
    struct Case {
        float value;
        const char* hundredths;
    };
    const Case cases[] = {
        {113.125f, "11313"},  // 113 1/8
        {113.625f, "11363"},  // 113 5/8
        {112.875f, "11288"},  // 112 7/8
        {113.5f, "11350"},
        {0.0f, "0"},
        {0.004f, "0"},
        {0.005f, "1"},    // the float below 0.005, whose seven digits are 5000000
        {0.145f, "15"},   // 0.14499999... at single precision is 0.1450000
        {1.005f, "101"},  // 1.00499999... reads 1.005000
        {2.675f, "268"},
        {999.995f, "100000"},
        {9999999.0f, "999999900"},
        {12345678.0f, "1234568000"},  // beyond seven digits
        {-113.125f, "11313"},
        {FLT_MAX, "34028230000000000000000000000000000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(Hundredths(c.value), c.hundredths) << c.value;
}

TEST(Hundredths, AgreesWithTheDecimalRuleOnManyValues) {
    // Prices in eighths, sixteenths and cents, and random values across the
    // range the fast path covers and beyond it.
    for (int i = 0; i < 200000; ++i) {
        const float eighths = static_cast<float>(i) / 8.0f;
        ASSERT_EQ(Hundredths(eighths), ReferenceHundredths(eighths)) << eighths;
        const float cents = static_cast<float>(i) / 100.0f;
        ASSERT_EQ(Hundredths(cents), ReferenceHundredths(cents)) << cents;
        const float sixteenths = 100.0f + static_cast<float>(i) / 16.0f;
        ASSERT_EQ(Hundredths(sixteenths), ReferenceHundredths(sixteenths)) << sixteenths;
    }
    std::mt19937 rng(1991);
    std::uniform_int_distribution<uint32_t> bits(0, 0x7F7FFFFF);  // all finite positive floats
    for (int i = 0; i < 500000; ++i) {
        uint32_t b = bits(rng);
        float f;
        std::memcpy(&f, &b, sizeof f);
        ASSERT_EQ(Hundredths(f), ReferenceHundredths(f)) << f;
        const float small = static_cast<float>(b % 100000000) / 1000.0f;
        ASSERT_EQ(Hundredths(small), ReferenceHundredths(small)) << small;
    }
}

TEST(AppendNumberField, WidthsSignsAndOverflow) {
    struct Case {
        float value;
        int places;
        const char* text;
    };
    const Case cases[] = {
        {113.5f, 3, "113.50"},      {112.875f, 3, "112.88"},
        {5.25f, 3, "  5.25"},       {0.5f, 3, "  0.50"},  // a zero before the point
        {0.0f, 3, "  0.00"},        {-1.5f, 3, " -1.50"},
        {-99.5f, 3, "-99.50"},      {-100.0f, 3, "%-100.00"},
        {999.99f, 3, "999.99"},     {999.995f, 3, "%1000.00"},  // overflows once rounded
        {1250.0f, 3, "%1250.00"},   {1250.0f, 4, "1250.00"},
        {112.88f, 4, " 112.88"},    {9999.994f, 4, "9999.99"},
        {10000.0f, 4, "%10000.00"}, {0.005f, 4, "   0.01"},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        AppendNumberField(out, c.value, c.places);
        EXPECT_EQ(out, std::string("x") + c.text) << c.value;
    }
}

// The number field written the obvious way from the reference digits.
std::string ReferenceField(float value, int places) {
    std::string digits = ReferenceHundredths(value);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    std::string number = (value < 0.0f ? "-" : "") + digits.substr(0, digits.size() - 2) + "." +
                         digits.substr(digits.size() - 2);
    const size_t width = static_cast<size_t>(places) + 3;
    if (number.size() > width) return "%" + number;
    return std::string(width - number.size(), ' ') + number;
}

TEST(AppendNumberField, AgreesWithTheDecimalRuleOnManyValues) {
    // Fields are written straight from the integer hundredths below 10^7 and
    // from the digit text above; both must follow the rule.
    std::mt19937 rng(1992);
    std::uniform_int_distribution<uint32_t> bits(0, 0x7F7FFFFF);  // all finite positive floats
    auto field = [](float value, int places) {
        std::string out;
        AppendNumberField(out, value, places);
        return out;
    };
    std::vector<float> values;
    for (int i = 0; i < 100000; ++i) {
        values.clear();
        values.push_back(static_cast<float>(i) / 8.0f);
        values.push_back(-static_cast<float>(i) / 100.0f);
        values.push_back(static_cast<float>(i) / 1000.0f);
        const uint32_t b = bits(rng) | (rng() % 2 == 0 ? 0x80000000u : 0u);  // either sign
        float f;
        std::memcpy(&f, &b, sizeof f);
        values.push_back(f);
        values.push_back(static_cast<float>(b % 1000000000) / 100.0f);
        for (float value : values) {
            for (int places : {3, 4}) {
                ASSERT_EQ(field(value, places), ReferenceField(value, places))
                    << value << " places " << places;
            }
        }
    }
}

TEST(NumericValue, ReadsTheLeadingNumber) {
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"113", 113},     {"  113.50", 113.5}, {"113.", 113}, {".5", 0.5},
        {"-2.25", -2.25}, {"+7", 7},           {"12abc", 12}, {"1.2.3", 1.2},
        {"", 0},          {"abc", 0},          {"-", 0},      {".", 0},
        {"113.-5", 113},  {"1 2", 1},          {"0012", 12},  {"1,234", 1},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(NumericValue(c.text), c.value) << c.text;
}

TEST(NumericValue, AgreesWithTheLibraryConversion) {
    // Short texts take a fast path; it must give the correctly rounded value.
    std::mt19937 rng(34);
    for (int i = 0; i < 300000; ++i) {
        std::string text;
        const int whole = static_cast<int>(rng() % 12), fraction = static_cast<int>(rng() % 12);
        for (int k = 0; k < whole; ++k) text += static_cast<char>('0' + rng() % 10);
        if (fraction > 0 || rng() % 2) text += '.';
        for (int k = 0; k < fraction; ++k) text += static_cast<char>('0' + rng() % 10);
        if (text.find_first_of("0123456789") == std::string::npos) continue;
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected, std::chars_format::fixed);
        ASSERT_EQ(NumericValue(text), expected) << text;
    }
}

TEST(NumericValue, HugeAndTinyTextStayInRange) {
    const std::string huge(400, '9');
    EXPECT_TRUE(std::isinf(NumericValue(huge)));
    EXPECT_EQ(SingleValue(NumericValue(huge)), FLT_MAX);
    EXPECT_EQ(SingleValue(-NumericValue(huge)), -FLT_MAX);
    EXPECT_EQ(SingleValue(1e39), FLT_MAX);
    const std::string tiny = "0." + std::string(400, '0') + "1";
    EXPECT_EQ(NumericValue(tiny), 0.0);
    EXPECT_EQ(SingleValue(std::nan("")), 0.0f);
}

}  // namespace
}  // namespace quotes

namespace quotes {
namespace {

int64_t RuleHundredths(float value) { return std::stoll(Hundredths(value)); }

// Every whole part the integer path covers, every power-of-two denominator
// and every numerator below it: the same hundredths as the rule on the
// single-precision value.
TEST(FractionHundredths, EqualsTheRuleOnEveryValueItCovers) {
    for (uint64_t whole = 0; whole < kExactWholeLimit; ++whole) {
        for (uint64_t d = 2; d <= 256; d *= 2) {
            for (uint64_t n = 0; n < d; ++n) {
                const float value = SingleValue(static_cast<double>(whole) +
                                                static_cast<double>(n) / static_cast<double>(d));
                ASSERT_EQ(FractionHundredths(whole, n, d), RuleHundredths(value))
                    << whole << " " << n << "/" << d;
            }
        }
    }
}

TEST(FractionHundredths, OtherShapesAreLeftToTheGeneralRule) {
    const struct {
        uint64_t whole, numerator, denominator;
    } cases[] = {
        {kExactWholeLimit, 1, 2},
        {3, 1, 3},
        {3, 2, 2},
        {3, 5, 4},
        {3, 1, 512},
        {3, 0, 0},
        {3, 0, 1},
        {3, 1, 6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FractionHundredths(c.whole, c.numerator, c.denominator), -1)
            << c.whole << " " << c.numerator << "/" << c.denominator;
    }
}

// Every decimal text of up to two places with a whole part the integer
// path covers, read as the reader reads it.
TEST(DecimalHundredths, EqualsTheRuleOnEveryValueItCovers) {
    char text[32];
    for (uint64_t whole = 0; whole < kExactWholeLimit; ++whole) {
        for (size_t places = 0; places <= 2; ++places) {
            const uint64_t fractions = places == 0 ? 1 : places == 1 ? 10 : 100;
            for (uint64_t f = 0; f < fractions; ++f) {
                const int n = places == 0 ? std::snprintf(text, sizeof text, "%llu.",
                                                          static_cast<unsigned long long>(whole))
                                          : std::snprintf(text, sizeof text, "%llu.%0*llu",
                                                          static_cast<unsigned long long>(whole),
                                                          static_cast<int>(places),
                                                          static_cast<unsigned long long>(f));
                const float value = SingleValue(NumericValue(std::string_view(text, n)));
                ASSERT_EQ(DecimalHundredths(whole, f, places), RuleHundredths(value)) << text;
            }
        }
    }
    EXPECT_EQ(DecimalHundredths(kExactWholeLimit, 0, 2), -1);
    EXPECT_EQ(DecimalHundredths(kExactWholeLimit, 0, 3), -1);
    EXPECT_EQ(DecimalHundredths(1, 1234, 4), -1);
}

// The same for every text of three places: the value is read from the
// digits as the reader reads it, one exact division.
TEST(DecimalHundredths, EqualsTheRuleOnEveryValueOfThreePlaces) {
    for (uint64_t whole = 0; whole < kExactWholeLimit; ++whole) {
        for (uint64_t f = 0; f < 1000; ++f) {
            const float value = SingleValue(static_cast<double>(whole * 1000 + f) / 1000.0);
            ASSERT_EQ(DecimalHundredths(whole, f, 3), RuleHundredths(value)) << whole << "." << f;
        }
    }
}

// Every hundredths count of the whole parts the integer path covers, in the
// fields of both forms: the "###.##" field written into blanks is the digits
// right-aligned before the point, a zero before it below one; a whole part
// too long for the places does not fit.
TEST(FillBlankHundredthsField, WritesEveryValueItCoversAsTheMaskDoes) {
    for (int places : {3, 4}) {
        const auto width = static_cast<size_t>(places) + 3;
        for (uint64_t h = 0; h < kExactWholeLimit * 100; ++h) {
            char field[16], expected[32];
            std::memset(field, ' ', sizeof field);
            const bool fits = FillBlankHundredthsField(field, h, places);
            const uint64_t whole = h / 100;
            ASSERT_EQ(fits, whole < (places == 3 ? 1000u : 10000u)) << h;
            if (!fits) continue;
            std::snprintf(expected, sizeof expected, "%*llu.%02llu", places,
                          static_cast<unsigned long long>(whole),
                          static_cast<unsigned long long>(h % 100));
            ASSERT_EQ(std::string_view(field, width), std::string_view(expected)) << h;
            ASSERT_EQ(field[width], ' ') << h;  // nothing written past the field
        }
    }
}

}  // namespace
}  // namespace quotes
