#include "quotes/numbers.h"

#include <array>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace quotes {

namespace {

constexpr std::array<uint64_t, 20> kPow10 = {
    1ull,
    10ull,
    100ull,
    1000ull,
    10000ull,
    100000ull,
    1000000ull,
    10000000ull,
    100000000ull,
    1000000000ull,
    10000000000ull,
    100000000000ull,
    1000000000000ull,
    10000000000000ull,
    100000000000000ull,
    1000000000000000ull,
    10000000000000000ull,
    100000000000000000ull,
    1000000000000000000ull,
    10000000000000000000ull,
};

// Powers of ten that a double holds exactly.
constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

constexpr uint64_t kSevenDigits = 10000000;  // 10^7: one past the largest 7-digit mantissa

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Writes the decimal digits of v at the end of a buffer; returns the start.
char* DigitsBefore(char* end, uint64_t v) {
    do {
        *--end = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    return end;
}

// mantissa * 10^-places (places of 3 or more) rounded half away from zero
// to hundredths. The divisors are constants, which the compiler turns into
// multiplications. Beyond 10^7 the value is below half a hundredth.
uint64_t RoundedHundredths(uint64_t mantissa, int places) {
    switch (places - 2) {
        case 1:
            return (mantissa + 5) / 10;
        case 2:
            return (mantissa + 50) / 100;
        case 3:
            return (mantissa + 500) / 1000;
        case 4:
            return (mantissa + 5000) / 10000;
        case 5:
            return (mantissa + 50000) / 100000;
        case 6:
            return (mantissa + 500000) / 1000000;
        case 7:
            return (mantissa + 5000000) / 10000000;
        default:
            return 0;
    }
}

// The hundredths of a seven-significant-digit mantissa worth
// mantissa * 10^-places, rounded half away from zero, as decimal digits
// written into `out` (room for 48 characters); returns their count.
size_t HundredthsOf(uint64_t mantissa, int places, char* out) {
    char buffer[32];
    char* const end = buffer + sizeof buffer;
    if (places <= 2) {
        const char* begin = DigitsBefore(end, mantissa);
        size_t n = static_cast<size_t>(end - begin);
        std::memcpy(out, begin, n);
        if (mantissa != 0) {
            const size_t zeros = static_cast<size_t>(2 - places);
            std::memset(out + n, '0', zeros);
            n += zeros;
        }
        return n;
    }
    const char* begin = DigitsBefore(end, RoundedHundredths(mantissa, places));
    const size_t n = static_cast<size_t>(end - begin);
    std::memcpy(out, begin, n);
    return n;
}

// Seven significant digits of a positive finite value through the library's
// correctly rounded conversion: value ~ mantissa * 10^-places.
void SevenDigitsReference(float value, uint64_t& mantissa, int& places) {
    char text[64];
    auto res = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 6);
    // d.dddddde[+-]XX
    mantissa = 0;
    const char* p = text;
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (IsDigit(*p)) mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
    }
    int exponent = 0;
    bool negative = false;
    if (p < res.ptr) ++p;  // 'e'
    if (p < res.ptr && (*p == '-' || *p == '+')) negative = *p++ == '-';
    for (; p < res.ptr; ++p) exponent = exponent * 10 + (*p - '0');
    if (negative) exponent = -exponent;
    places = 6 - exponent;
}

}  // namespace

double NumericValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    const size_t start = i;
    bool point = false, digits = false, nonZero = false;
    // The digits as an integer and the count of those after the point, while
    // they fit; most prices do.
    uint64_t mantissa = 0;
    int significant = 0, fractionDigits = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            digits = true;
            if (c != '0' && !point) nonZero = true;
            if (mantissa != 0 || c != '0') ++significant;
            if (significant <= 19) {
                mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
                if (point) ++fractionDigits;
            }
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return 0.0;
    double value = 0.0;
    if (significant <= 15 && fractionDigits <= 22) {
        // Both operands are exact, so the one division is correctly rounded,
        // as the library's conversion is.
        value = static_cast<double>(mantissa) / kExactPow10[fractionDigits];
    } else {
        auto res =
            std::from_chars(text.data() + start, text.data() + i, value, std::chars_format::fixed);
        if (res.ec == std::errc::result_out_of_range) {
            // Too large (an integer part with a digit above zero) or too small.
            value = nonZero ? HUGE_VAL : 0.0;
        } else if (res.ec != std::errc()) {
            value = 0.0;
        }
    }
    return negative ? -value : value;
}

namespace {

// Below this magnitude the hundredths fit an integer (under 10^9).
constexpr float kSmall = 1e7f;

// The hundredths of a magnitude a below 10^4, when the rounding to seven
// digits cannot change them; false when it might. a * 100 is exact in a
// double (24 + 7 bits). Rounding to seven digits moves a by at most half a
// unit in its seventh digit, which is at most 0.05 hundredths below 10^4;
// so unless a * 100 lies within 0.1 of a half, rounding it half up gives the
// same hundredths. An exact half (113 1/8) has at most seven digits below
// 10^4, which the rounding keeps as they are: it rounds up.
bool HundredthsAwayFromHalf(float a, uint64_t& hundredths) {
    if (!(a < 1e4f)) return false;
    const double t = static_cast<double>(a) * 100.0;
    const auto whole = static_cast<uint64_t>(t);
    const double fraction = t - static_cast<double>(whole);
    if (fraction < 0.4 || fraction > 0.6) {
        hundredths = whole + (fraction > 0.5 ? 1 : 0);
        return true;
    }
    if (fraction == 0.5) {
        hundredths = whole + 1;
        return true;
    }
    return false;
}

// The hundredths of a magnitude a, 0.004 <= a < kSmall, by the rule of
// Hundredths, as an integer.
uint64_t SmallHundredths(float a) {
    // Most prices take the short way; the rest are rounded to seven digits
    // first, as the rule says.
    if (uint64_t hundredths; HundredthsAwayFromHalf(a, hundredths)) return hundredths;
    // Exact in double: a float has 24 significant bits and 10^9 needs 21
    // more, so the scaled value and its rounding (ties to even, as the
    // library conversion does) are exact.
    const double d = a;
    // The decimal exponent: 10^exponent <= d < 10^(exponent + 1). No float
    // equals one of the inexact negative powers, so the test is exact.
    static constexpr double kBounds[] = {1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
    int exponent = -3;
    while (exponent < 6 && d >= kBounds[exponent + 3]) ++exponent;
    int places = 6 - exponent;
    const double scaled = d * static_cast<double>(kPow10[static_cast<size_t>(places)]);
    // Seven significant digits, ties to even, without the cost of switching
    // the rounding mode.
    uint64_t mantissa = static_cast<uint64_t>(scaled);
    const double fraction = scaled - static_cast<double>(mantissa);
    if (fraction > 0.5 || (fraction == 0.5 && (mantissa & 1) != 0)) ++mantissa;
    if (mantissa >= kSevenDigits) {
        mantissa /= 10;
        --places;
    }
    if (places <= 2) return mantissa * kPow10[static_cast<size_t>(2 - places)];
    return RoundedHundredths(mantissa, places);
}

// Hundredths(value) into a buffer of 48 characters; returns the count.
size_t HundredthsDigits(float value, char* out) {
    if (std::isnan(value)) value = 0.0f;
    float a = std::fabs(value);
    if (std::isinf(a)) a = FLT_MAX;
    // Below 0.004 even seven-digit rounding cannot reach half a hundredth.
    if (a < 0.004f) {
        out[0] = '0';
        return 1;
    }
    if (a < kSmall) {
        char buffer[24];
        char* const end = buffer + sizeof buffer;
        const char* begin = DigitsBefore(end, SmallHundredths(a));
        const size_t n = static_cast<size_t>(end - begin);
        std::memcpy(out, begin, n);
        return n;
    }
    uint64_t mantissa;
    int places;
    SevenDigitsReference(a, mantissa, places);
    return HundredthsOf(mantissa, places, out);
}

// "00" to "99": two digits per step when writing a number.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324"
    "25262728293031323334353637383940414243444546474849"
    "50515253545556575859606162636465666768697071727374"
    "75767778798081828384858687888990919293949596979899";

// Writes the decimal digits of v backwards, ending just before `end`;
// returns where they begin.
char* PutDigitsBefore(char* end, uint64_t v) {
    for (; v >= 100; v /= 100) {
        const auto pair = static_cast<size_t>(v % 100) * 2;
        *--end = kDigitPairs[pair + 1];
        *--end = kDigitPairs[pair];
    }
    if (v >= 10) {
        *--end = kDigitPairs[v * 2 + 1];
        *--end = kDigitPairs[v * 2];
    } else {
        *--end = static_cast<char>('0' + v);
    }
    return end;
}

}  // namespace

namespace {

constexpr uint64_t Pow10(int n) {
    uint64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// The rule of Hundredths on the exact value scaled * 10^-8, in integers:
// seven significant digits (ties to even, as the library's conversion
// rounds), then half up at the hundredths.
constexpr uint64_t RuleHundredthsOfScaled(uint64_t scaled) {
    if (scaled == 0) return 0;
    int digits = 0;
    for (uint64_t v = scaled; v != 0; v /= 10) ++digits;
    uint64_t mantissa = scaled;
    int places = 8;
    if (digits > 7) {
        const uint64_t p = Pow10(digits - 7);
        uint64_t kept = mantissa / p;
        const uint64_t rest = mantissa % p;
        if (rest > p / 2 || (rest == p / 2 && (kept & 1) != 0)) ++kept;
        mantissa = kept;
        places -= digits - 7;
        if (mantissa >= kSevenDigits) {
            mantissa /= 10;
            --places;
        }
    }
    if (places <= 2) return mantissa * Pow10(2 - places);
    const uint64_t p = Pow10(places - 2);
    return (mantissa + p / 2) / p;
}

// The fraction's share of the hundredths, by the number of digits of the
// whole part (0 for a whole part of 0, then 1 to 4): which digits seven
// significant digits keep after the point depends on that alone. For each
// denominator 2^k (k = 1 to 8) the numerators 0 to 2^k - 1 from offset
// 2^k - 2.
constexpr int kDenominatorExponents = 8;
constexpr size_t kFractionsPerClass = (size_t{2} << kDenominatorExponents) - 2;
constexpr int kWholeClasses = 5;

struct FractionTable {
    uint8_t share[kWholeClasses][kFractionsPerClass];
};

constexpr FractionTable MakeFractionTable() {
    FractionTable table{};
    constexpr uint64_t kScale = 100000000;  // 10^8
    for (int c = 0; c < kWholeClasses; ++c) {
        const uint64_t whole = c == 0 ? 0 : Pow10(c - 1);
        for (int k = 1; k <= kDenominatorExponents; ++k) {
            const uint64_t d = uint64_t{1} << k;
            for (uint64_t n = 0; n < d; ++n) {
                const uint64_t scaled = whole * kScale + n * (kScale / d);
                table.share[c][d - 2 + n] =
                    static_cast<uint8_t>(RuleHundredthsOfScaled(scaled) - whole * 100);
            }
        }
    }
    return table;
}

constexpr FractionTable kFractionTable = MakeFractionTable();

int WholeClass(uint64_t whole) {
    if (whole == 0) return 0;
    if (whole < 10) return 1;
    if (whole < 100) return 2;
    if (whole < 1000) return 3;
    return 4;
}

}  // namespace

int32_t FractionHundredths(uint64_t whole, uint64_t numerator, uint64_t denominator) {
    static_assert(kExactWholeLimit == 10000, "the table has classes up to four digits");
    if (whole >= kExactWholeLimit || numerator >= denominator || denominator < 2 ||
        denominator > (uint64_t{1} << kDenominatorExponents) ||
        (denominator & (denominator - 1)) != 0) {
        return -1;
    }
    const uint8_t share = kFractionTable.share[WholeClass(whole)][denominator - 2 + numerator];
    return static_cast<int32_t>(whole * 100 + share);
}

int32_t DecimalHundredths(uint64_t whole, uint64_t fraction, size_t fractionDigits) {
    if (whole >= kExactWholeLimit || fractionDigits > 3) return -1;
    if (fractionDigits == 3) {
        // Below 10^4 a value of three places has at most seven significant
        // digits, and its single-precision value is nearer to it than half
        // a unit of the seventh: the seven digits are its own. Then half up.
        return static_cast<int32_t>((whole * 1000 + fraction + 5) / 10);
    }
    const uint64_t scale = fractionDigits == 0 ? 100 : fractionDigits == 1 ? 10 : 1;
    return static_cast<int32_t>(whole * 100 + fraction * scale);
}

bool FillBlankHundredthsField(char* out, uint64_t hundredths, int integerPlaces) {
    const uint64_t whole = hundredths / 100;
    if (integerPlaces < 1 ||
        (integerPlaces < 10 && whole >= kPow10[static_cast<size_t>(integerPlaces)])) {
        return false;
    }
    char* const point = out + integerPlaces;
    const auto cents = static_cast<size_t>(hundredths - whole * 100) * 2;
    point[0] = '.';
    point[1] = kDigitPairs[cents];
    point[2] = kDigitPairs[cents + 1];
    if (whole < 10) {
        point[-1] = static_cast<char>('0' + whole);  // the usual prices: no loop
    } else if (whole < 100) {
        point[-2] = kDigitPairs[whole * 2];
        point[-1] = kDigitPairs[whole * 2 + 1];
    } else {
        PutDigitsBefore(point, whole);
    }
    return true;
}

std::string Hundredths(float value) {
    char digits[48];
    return std::string(digits, HundredthsDigits(value, digits));
}

bool FillBlankNumberField(char* out, float value, int integerPlaces) {
    // Prices are far below kSmall: their hundredths are an integer, whose
    // digits are written straight into the field, from its end.
    const float a = std::fabs(value);
    if (!(a < kSmall)) return false;  // and NaN
    const uint64_t hundredths = a < 0.004f ? 0 : SmallHundredths(a);
    const uint64_t whole = hundredths / 100;
    const int sign = value < 0.0f ? 1 : 0;
    // The whole number and the sign must fit the places before the point.
    const int places = integerPlaces - sign;
    if (places < 1 || (places < 10 && whole >= kPow10[static_cast<size_t>(places)])) return false;
    char* const point = out + integerPlaces;
    const auto cents = static_cast<size_t>(hundredths % 100) * 2;
    point[0] = '.';
    point[1] = kDigitPairs[cents];
    point[2] = kDigitPairs[cents + 1];
    char* const first = PutDigitsBefore(point, whole);
    if (sign != 0) first[-1] = '-';
    return true;
}

size_t FormatNumberField(char* out, float value, int integerPlaces) {
    const size_t width = static_cast<size_t>(integerPlaces) + 3;
    if (width <= kNumberFieldRoom) {
        std::memset(out, ' ', width);
        if (FillBlankNumberField(out, value, integerPlaces)) return width;
    }
    // A value that needs more room than the field: its digit text.
    char digits[48];
    size_t n = HundredthsDigits(value, digits);
    if (n < 3) {
        std::memmove(digits + (3 - n), digits, n);
        std::memset(digits, '0', 3 - n);
        n = 3;
    }
    const bool negative = value < 0.0f;
    const size_t length = n + 1 + (negative ? 1 : 0);
    size_t f = 0;
    if (length > width) {
        out[f++] = '%';
    } else {
        std::memset(out, ' ', width - length);
        f = width - length;
    }
    if (negative) out[f++] = '-';
    std::memcpy(out + f, digits, n - 2);
    f += n - 2;
    out[f++] = '.';
    out[f++] = digits[n - 2];
    out[f++] = digits[n - 1];
    return f;
}

void AppendNumberField(std::string& out, float value, int integerPlaces) {
    char field[kNumberFieldRoom];
    out.append(field, FormatNumberField(field, value, integerPlaces));
}

}  // namespace quotes
