// libFuzzer target for SplitWords: any line, any maximum. The fast path
// must give exactly what the general splitter gives, element for element
// (the same pieces of the line, elements above the count untouched).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "services/parse.h"

namespace {

bool Inside(std::string_view part, std::string_view whole) {
    if (part.empty()) return true;
    return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

bool Same(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.empty() || a.data() == b.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int16_t maximum = static_cast<int16_t>(data[0] % 20);
    std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);
    // Elements start as a text that is no piece of the line, so that a
    // write above the count shows.
    static constexpr std::string_view kUntouched = "untouched";
    std::array<std::string_view, 21> words, general;
    words.fill(kUntouched);
    general.fill(kUntouched);
    int16_t count = maximum, generalCount = maximum;
    services::SplitWords(line, count, words);
    services::SplitWordsGeneral(line, generalCount, general);
    if (count != generalCount) __builtin_trap();
    for (size_t i = 0; i < words.size(); ++i) {
        if (!Same(words[i], general[i])) __builtin_trap();
    }
    // Never more words than asked for, every word a piece of the line.
    if (count < 0 || count > maximum) __builtin_trap();
    for (int i = 0; i <= count; ++i) {
        if (!Inside(words[static_cast<size_t>(i)], line)) __builtin_trap();
    }
    for (size_t i = static_cast<size_t>(count) + 1; i < words.size(); ++i) {
        if (words[i].data() != kUntouched.data()) __builtin_trap();
    }
    // What is left unsplit only exists when the maximum was reached.
    if (!words[0].empty() && count != maximum) __builtin_trap();
    return 0;
}
