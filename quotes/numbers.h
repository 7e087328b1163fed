// Numbers as the price readers and the PRN listings handle them: text read
// the way a numeric conversion reads it, and single-precision values written
// through a "###.##" number field.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>
#include <string_view>

namespace quotes {

// The value of a numeric text: leading blanks skipped, an optional sign, then
// digits with at most one decimal point; reading stops at the first character
// that cannot continue the number, and text without a number gives 0.
double NumericValue(std::string_view text);

// A value stored in single precision. Beyond the single-precision range it is
// held at the largest single-precision value of its sign (a numeric overflow
// would otherwise stop the program); NaN becomes 0.
inline float SingleValue(double value) {
    if (value != value) return 0.0f;  // NaN
    if (value > static_cast<double>(FLT_MAX)) return FLT_MAX;
    if (value < -static_cast<double>(FLT_MAX)) return -FLT_MAX;
    return static_cast<float>(value);
}

// The decimal digits of |value| rounded to two places: the value is taken at
// single precision (seven significant decimal digits) and a 5 in the first
// dropped place rounds the magnitude up. Returns the whole number of
// hundredths ("11350" for 113.5, "0" for 0.001).
std::string Hundredths(float value);

// Appends `value` as a number field of `integerPlaces` places before the
// point and two after it ("###.##" is 3): right-aligned, blanks on the left,
// a minus sign in front of the digits of a negative value, and a zero before
// the point of a value below one. A value that needs more room is written in
// full with "%" in front of it, which makes the field longer.
void AppendNumberField(std::string& out, float value, int integerPlaces);

// The same field written into `out`, which has room for kNumberFieldRoom
// characters; returns its length.
inline constexpr size_t kNumberFieldRoom = 64;
size_t FormatNumberField(char* out, float value, int integerPlaces);

// The same field written into `out` whose integerPlaces + 3 characters are
// blanks already, when the value fits the field without "%" (as a price
// nearly always does): only the sign and digits are written. False, with
// the field in any state, when it does not fit.
[[nodiscard]] bool FillBlankNumberField(char* out, float value, int integerPlaces);

// The hundredths that Hundredths gives for the usual prices, worked out in
// integers. Both cover whole parts below kExactWholeLimit; a test checks
// every value they cover against Hundredths of the single-precision value.
inline constexpr uint64_t kExactWholeLimit = 10000;

// whole + numerator / denominator with a power of two from 2 to 256 as the
// denominator and a smaller numerator (113 1/2, 7 31/32): such a value is
// exact in single precision, and its decimal digits are an integer times
// 10^-8. -1 for any other shape.
int32_t FractionHundredths(uint64_t whole, uint64_t numerator, uint64_t denominator);

// The decimal text whole "." fraction with `fractionDigits` (0 to 3) digits
// after the point: the digits themselves, or of three places rounded half
// up. -1 for any other shape.
int32_t DecimalHundredths(uint64_t whole, uint64_t fraction, size_t fractionDigits);

// FillBlankNumberField for a value of at least 0 given by its hundredths.
[[nodiscard]] bool FillBlankHundredthsField(char* out, uint64_t hundredths, int integerPlaces);

}  // namespace quotes
