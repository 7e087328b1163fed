// The fields of a column-form price line as the general way of reading it
// and the direct listing (quotes/direct_listing.cpp) both read them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "quotes/numbers.h"
#include "quotes/quote_record.h"
#include "services/scan.h"

namespace quotes::fields {

using services::SkipBlanks;

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Columns `from` (1-based) and on, at most `width` of them; what the line holds.
inline std::string_view Columns(std::string_view line, size_t from, size_t width) {
    if (line.size() < from) return {};
    return line.substr(from - 1, width);
}

// The text without the blanks at either end, as TrimBlanks leaves it; the
// fields of a price line are trimmed as views, without copies.
inline std::string_view WithoutBlanksAround(std::string_view text) {
    const char* const end = text.data() + text.size();
    text.remove_prefix(static_cast<size_t>(SkipBlanks(text.data(), end) - text.data()));
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// A run of at most 15 digits (exact in a double) from p, read into `value`;
// returns its end, or nullptr when there is no such run.
inline const char* ReadDigitRun(const char* p, const char* end, uint64_t& value) {
    constexpr ptrdiff_t kExactDigits = 15;
    const char* const start = p;
    value = 0;
    for (; p != end && IsDigit(*p); ++p) value = value * 10 + static_cast<uint64_t>(*p - '0');
    if (p == start || p - start > kExactDigits) return nullptr;
    return p;
}

// The numbers of a column-form price field of the usual shape: blanks, the
// whole number, and perhaps blanks, a numerator, "/" and a denominator,
// then blanks ("    113", "  113 1/2"). Blank and slash are delimiters, so
// SplitWords would give exactly those numbers as the words. False for any
// other field, which goes through SplitWords.
struct UsualField {
    uint64_t whole = 0, numerator = 0, denominator = 0;
    bool fraction = false;
};

inline bool ReadUsualField(std::string_view field, UsualField& f) {
    const char* p = field.data();
    const char* const end = p + field.size();
    p = ReadDigitRun(SkipBlanks(p, end), end, f.whole);
    if (p == nullptr) return false;
    // One blank between the whole number and the fraction, as a rule; a
    // whole number alone is right-aligned in its field.
    while (p != end && *p == ' ') ++p;
    f.fraction = p != end;
    if (!f.fraction) return true;
    p = ReadDigitRun(p, end, f.numerator);
    if (p == nullptr || p == end || *p != '/') return false;
    p = ReadDigitRun(p + 1, end, f.denominator);
    return p != nullptr && SkipBlanks(p, end) == end;
}

// The hundredths the listing gives a usual field; -1 when only its value
// tells them.
inline int32_t UsualHundredths(const UsualField& f) {
    if (!f.fraction) return f.whole < kExactWholeLimit ? static_cast<int32_t>(f.whole * 100) : -1;
    return FractionHundredths(f.whole, f.numerator, f.denominator);
}

// The date of a column-form line: columns 1 to 9 without the blanks around
// them and without a last character that is not a digit.
inline std::string_view ColumnDate(std::string_view line) {
    std::string_view date = WithoutBlanksAround(Columns(line, 1, 9));
    if (!date.empty() && !IsDigit(date.back())) date.remove_suffix(1);
    return date;
}

// The nine-character volume of a column-form line: columns 10 to 21
// without the blanks around them and without their commas, right-justified.
inline void ColumnVolume(std::string_view line, char* volume) {
    const std::string_view grouped = WithoutBlanksAround(Columns(line, 10, 12));
    char digits[12];
    size_t n = 0;
    for (char c : grouped) {
        digits[n] = c;
        n += c != ',' ? 1 : 0;
    }
    n = n < kVolumeWidth ? n : kVolumeWidth;
    std::memset(volume, ' ', kVolumeWidth);
    std::memcpy(volume + (kVolumeWidth - n), digits, n);
}

}  // namespace quotes::fields
