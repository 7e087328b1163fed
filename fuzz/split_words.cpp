// libFuzzer target for SplitWords: any line, any maximum.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "quotes/parse.h"

namespace {

bool Inside(std::string_view part, std::string_view whole) {
    if (part.empty()) return true;
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int16_t maximum = static_cast<int16_t>(data[0] % 20);
    std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);
    std::array<std::string_view, 21> words{};
    int16_t count = maximum;
    quotes::SplitWords(line, count, words);
    // Never more words than asked for, every word a piece of the line.
    if (count < 0 || count > maximum) __builtin_trap();
    for (int i = 0; i <= count; ++i) {
        if (!Inside(words[static_cast<size_t>(i)], line)) __builtin_trap();
    }
    // What is left unsplit only exists when the maximum was reached.
    if (!words[0].empty() && count != maximum) __builtin_trap();
    return 0;
}
