#include "services/parse.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace services {
namespace {

struct SplitCase {
    std::string line;
    int16_t maximum;
    std::vector<std::string> words;  // elements 1 to count
    std::string rest;                // element 0
};

TEST(SplitWords, Cases) {
    const SplitCase cases[] = {
        {"AB CD", 5, {"AB", "CD"}, ""},
        {"113 1/2", 5, {"113", "1", "2"}, ""},
        {"01/02/91    1234      113.50   ", 15, {"01", "02", "91", "1234", "113", "50"}, ""},
        {"GO \"ab cd\" x", 5, {"GO", "ab cd", "x"}, ""},
        {"x(ab cd)y z", 5, {"x", "ab cd", "y", "z"}, ""},
        {"ab[cd]", 5, {"ab", "cd"}, ""},
        {"[abc", 5, {"abc"}, ""},
        {"abc(", 5, {"abc("}, ""},  // the last character is never examined
        {"a b c d e f g", 3, {"a", "b", "c"}, "d e f g"},
        {"x y(ab)", 2, {"x", "y"}, "(ab)"},
        {",", 5, {","}, ""},  // one character is a word whatever it is
        {" ", 5, {" "}, ""},
        {",,", 5, {}, ""},
        {" / . ", 5, {}, ""},
        {"", 5, {}, ""},
        {"12,345", 5, {"12", "345"}, ""},
        {"  a\t\tb  ", 5, {"a", "b"}, ""},  // runs of delimiters act as one
        {"a\\b.c,d/e", 9, {"a", "b", "c", "d", "e"}, ""},
        {"{x y}z", 5, {"x y", "z"}, ""},
        {"(a]b) c", 5, {"a]b", "c"}, ""},    // only the matching bracket closes
        {"\"a(b\" c", 5, {"a(b", "c"}, ""},  // brackets do not nest
        {"()", 5, {""}, ""},                 // an empty bracketed word
        {"a b", 1, {"a"}, "b"},
        {"a (b c) d", 1, {"a"}, "(b c) d"},
        {"ab", 0, {}, "ab"},
    };
    // Both the fast path and the general splitter.
    for (auto split : {SplitWords, SplitWordsGeneral}) {
        for (const auto& c : cases) {
            std::array<std::string_view, 16> words{};
            int16_t count = c.maximum;
            split(c.line, count, words);
            std::vector<std::string> got;
            for (int i = 1; i <= count; ++i) got.emplace_back(words[i]);
            EXPECT_EQ(got, c.words) << "line [" << c.line << "]";
            EXPECT_EQ(std::string(words[0]), c.rest) << "line [" << c.line << "]";
        }
    }
}

// The fast path against the general splitter on many made-up lines: the same
// count and, element for element, the same pieces of the line (elements above
// the count untouched by both).
TEST(SplitWords, FastPathEqualsTheGeneralSplitter) {
    std::mt19937 rng(2604);
    // Price lines of both forms, and lines mixing every character class.
    const std::string priceChars = "0123456789 /.,";
    const std::string allChars = "09aZ /\\.,\t\"[{(\"]})-:%";
    auto randomLine = [&](const std::string& alphabet, size_t maxLength) {
        std::string line(rng() % (maxLength + 1), ' ');
        for (char& c : line) c = alphabet[rng() % alphabet.size()];
        return line;
    };
    const std::string_view untouched = "untouched";
    for (int i = 0; i < 400000; ++i) {
        const std::string line =
            i % 3 == 0 ? randomLine(priceChars, 70) : randomLine(allChars, i % 3 == 1 ? 6 : 40);
        const auto maximum = static_cast<int16_t>(static_cast<int>(rng() % 20) - 2);
        std::array<std::string_view, 18> fast, general;
        fast.fill(untouched);
        general.fill(untouched);
        int16_t fastCount = maximum, generalCount = maximum;
        SplitWords(line, fastCount, fast);
        SplitWordsGeneral(line, generalCount, general);
        ASSERT_EQ(fastCount, generalCount) << "line [" << line << "] maximum " << maximum;
        for (size_t k = 0; k < fast.size(); ++k) {
            // The same piece: the same place in the line (or both empty).
            const bool same = fast[k].size() == general[k].size() &&
                              (fast[k].empty() || fast[k].data() == general[k].data());
            ASSERT_TRUE(same) << "line [" << line << "] maximum " << maximum << " element " << k
                              << ": [" << fast[k] << "] against [" << general[k] << "]";
        }
    }
}

TEST(SplitWords, LeavesElementsAboveTheCountAlone) {
    std::array<std::string_view, 6> words{};
    words[3] = "old";
    words[0] = "stale";
    int16_t count = 5;
    SplitWords("x y", count, words);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(words[0], "");
    EXPECT_EQ(words[3], "old");
}

TEST(SplitWords, NeverWritesBeyondTheArray) {
    // A maximum larger than the array is held to the array.
    std::array<std::string_view, 3> words{};
    int16_t count = 15;
    SplitWords("a b c d e", count, words);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(words[0], "c d e");
}

TEST(SplitWords, LongLinesStopAtTheMaximum) {
    std::string line;
    for (int i = 0; i < 200000; ++i) line += "12 ";
    std::array<std::string_view, 16> words{};
    int16_t count = 15;
    SplitWords(line, count, words);
    EXPECT_EQ(count, 15);
    EXPECT_EQ(words[0].size(), line.size() - 15 * 3 - 1);  // trailing blank removed
}

}  // namespace
}  // namespace services
