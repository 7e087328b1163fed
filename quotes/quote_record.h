// One price record, built from one price line of a table.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace quotes {

// The two forms of price table: whole numbers with fractions in fixed
// columns (113 1/2), or prices with a decimal point read word by word (113.50).
enum class TableForm { Column, Decimal };

struct QuoteRecord {
    std::string date;    // as printed
    std::string volume;  // exactly nine characters, right-justified
    float high = 0;
    float low = 0;
    float close = 0;
    // The hundredths each price is listed with, when the reader worked them
    // out from the digits (nearly every price); -1 when only the value
    // above is known.
    int32_t highHundredths = -1;
    int32_t lowHundredths = -1;
    int32_t closeHundredths = -1;
};

inline constexpr size_t kVolumeWidth = 9;

// The nine-character volume: the text right-justified with leading blanks; a
// longer text keeps its first nine characters.
inline void RightJustifyVolume(std::string_view text, char* volume) {
    constexpr char kBlanks[kVolumeWidth] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    const size_t n = text.size() < kVolumeWidth ? text.size() : kVolumeWidth;
    std::memcpy(volume, kBlanks, kVolumeWidth);
    if (n != 0) std::memcpy(volume + (kVolumeWidth - n), text.data(), n);
}
inline void RightJustifyVolume(std::string_view text, std::string& volume) {
    if (volume.size() != kVolumeWidth) volume.resize(kVolumeWidth);  // once per record
    RightJustifyVolume(text, volume.data());
}

}  // namespace quotes
