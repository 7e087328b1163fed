#include "shell/sort_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace shell {
namespace {

std::vector<std::string> Sorted(std::vector<std::string> names) {
    names.insert(names.begin(), "unused");  // element 0 is not part of the list
    SortNames(static_cast<int16_t>(names.size() - 1), names.data());
    EXPECT_EQ(names[0], "unused");
    names.erase(names.begin());
    return names;
}

TEST(SortNames, OrdersByCharacterCodesWithPrefixesFirst) {
    struct Case {
        std::vector<std::string> in, out;
    } cases[] = {
        {{}, {}},
        {{"A.LOG"}, {"A.LOG"}},
        {{"B.LOG", "A.LOG"}, {"A.LOG", "B.LOG"}},
        {{"B.LOG", "A.LOG", "AB.LOG"}, {"A.LOG", "AB.LOG", "B.LOG"}},
        {{"AB", "A", "ABC", "A"}, {"A", "A", "AB", "ABC"}},
        // Codes, not letters: digits before letters, "_" (5Fh) after them,
        // codes above 127 last.
        {{"_X.TKR", "Z.TKR", "1.TKR", "\x80.TKR"}, {"1.TKR", "Z.TKR", "_X.TKR", "\x80.TKR"}},
        {{"C", "C", "C", "C", "C"}, {"C", "C", "C", "C", "C"}},
        {{"E", "D", "C", "B", "A"}, {"A", "B", "C", "D", "E"}},
    };
    for (const auto& k : cases) EXPECT_EQ(Sorted(k.in), k.out);
}

// The partition moves names around its middle one while comparing against it;
// every shape of input up to a full panel must still come out in order.
TEST(SortNames, AgreesWithAStandardSortOnManyLists) {
    std::mt19937 rng(20240601);
    const std::string letters = "AB9Z\xE9";
    for (int round = 0; round < 3000; ++round) {
        const int n = static_cast<int>(rng() % 101);
        std::vector<std::string> names(static_cast<size_t>(n));
        for (auto& name : names) {
            const int len = static_cast<int>(rng() % 4);
            for (int k = 0; k < len; ++k) name += letters[rng() % letters.size()];
        }
        if (round % 3 == 1) std::sort(names.begin(), names.end());    // already sorted
        if (round % 3 == 2) std::sort(names.rbegin(), names.rend());  // reversed
        std::vector<std::string> expected = names;
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(Sorted(names), expected) << "round " << round;
    }
}

}  // namespace
}  // namespace shell
