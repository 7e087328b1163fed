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
    // Half up at the hundredths; the divisors are constants, which the
    // compiler turns into multiplications. Beyond 10^7 the value is below
    // half a hundredth.
    uint64_t rounded = 0;
    switch (places - 2) {
        case 1:
            rounded = (mantissa + 5) / 10;
            break;
        case 2:
            rounded = (mantissa + 50) / 100;
            break;
        case 3:
            rounded = (mantissa + 500) / 1000;
            break;
        case 4:
            rounded = (mantissa + 5000) / 10000;
            break;
        case 5:
            rounded = (mantissa + 50000) / 100000;
            break;
        case 6:
            rounded = (mantissa + 500000) / 1000000;
            break;
        case 7:
            rounded = (mantissa + 5000000) / 10000000;
            break;
        default:
            break;
    }
    const char* begin = DigitsBefore(end, rounded);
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

float SingleValue(double value) {
    if (std::isnan(value)) return 0.0f;
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

namespace {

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
    uint64_t mantissa;
    int places;
    if (a < 1e7f) {
        // Exact in double: a float has 24 significant bits and 10^9 needs 21
        // more, so the scaled value and its rounding (ties to even, as the
        // library conversion does) are exact.
        const double d = a;
        // The decimal exponent: 10^exponent <= d < 10^(exponent + 1). No float
        // equals one of the inexact negative powers, so the test is exact.
        static constexpr double kBounds[] = {1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
        int exponent = -3;
        while (exponent < 6 && d >= kBounds[exponent + 3]) ++exponent;
        places = 6 - exponent;
        const double scaled = d * static_cast<double>(kPow10[static_cast<size_t>(places)]);
        // Ties to even, without the cost of switching the rounding mode.
        mantissa = static_cast<uint64_t>(scaled);
        const double fraction = scaled - static_cast<double>(mantissa);
        if (fraction > 0.5 || (fraction == 0.5 && (mantissa & 1) != 0)) ++mantissa;
        if (mantissa >= kSevenDigits) {
            mantissa /= 10;
            --places;
        }
    } else {
        SevenDigitsReference(a, mantissa, places);
    }
    return HundredthsOf(mantissa, places, out);
}

}  // namespace

std::string Hundredths(float value) {
    char digits[48];
    return std::string(digits, HundredthsDigits(value, digits));
}

size_t FormatNumberField(char* out, float value, int integerPlaces) {
    char digits[48];
    size_t n = HundredthsDigits(value, digits);
    if (n < 3) {
        std::memmove(digits + (3 - n), digits, n);
        std::memset(digits, '0', 3 - n);
        n = 3;
    }
    const bool negative = value < 0.0f;
    const size_t width = static_cast<size_t>(integerPlaces) + 3;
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
