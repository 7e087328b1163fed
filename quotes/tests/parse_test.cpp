#include "quotes/parse.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace quotes {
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
    for (const auto& c : cases) {
        std::array<std::string_view, 16> words{};
        int16_t count = c.maximum;
        SplitWords(c.line, count, words);
        std::vector<std::string> got;
        for (int i = 1; i <= count; ++i) got.emplace_back(words[i]);
        EXPECT_EQ(got, c.words) << "line [" << c.line << "]";
        EXPECT_EQ(std::string(words[0]), c.rest) << "line [" << c.line << "]";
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
}  // namespace quotes
