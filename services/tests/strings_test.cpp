/*
 * Checks the string helpers against tables of small inputs. The helpers that edit work on the
 * caller's string in place, while the two searches return a position counted from 1, with 0 for
 * not found. Outputs start at -1, so one that is never written cannot pass for a 0.
 */
#include "services/strings.h"

#include <gtest/gtest.h>

namespace services {
namespace {

TEST(TrimBlanks, MovesTheTextLeftAndLeavesTheTail) {
    const struct {
        std::string in, out;
        int16_t length;
    } cases[] = {
        {" AB CD", "AB CDD", 5},  // the bytes past the length stay as they were
        {"ABC", "ABC", 3},       {"  X  ", "X X  ", 1}, {"ABC   ", "ABC   ", 3},
        {"      ", "      ", 0}, {"", "", 0},
    };
    // Only the trimmed text is moved. For "  X  " one byte goes to the front and the old X stays
    // in third place, so callers must go by the length.
    for (const auto& c : cases) {
        std::string text = c.in;
        int16_t length = -1;
        TrimBlanks(text, length);
        EXPECT_EQ(text, c.out) << '"' << c.in << '"';
        EXPECT_EQ(length, c.length) << '"' << c.in << '"';
    }
}

TEST(RemoveChars, RemovesEveryCharacterOfTheSet) {
    const struct {
        std::string in, set, out;
    } cases[] = {
        {"-S/C", "-/", "SC"}, {"1,234,567", ",", "1234567"}, {"AAA", "A", ""},
        {"ABC", "", "ABC"},   {"A B C", " ", "ABC"},
    };
    // Unlike TrimBlanks, the string itself gets shorter here, so its size and the reported length
    // agree.
    for (const auto& c : cases) {
        std::string text = c.in;
        int16_t length = -1;
        RemoveChars(text, c.set, length);
        EXPECT_EQ(text, c.out);
        EXPECT_EQ(length, static_cast<int16_t>(c.out.size()));
    }
}

TEST(ReplaceChar, ReplacesEveryOccurrence) {
    std::string text = "C:/LOG/A.LOG";
    ReplaceChar(text, '/', '\\');
    EXPECT_EQ(text, "C:\\LOG\\A.LOG");
    // The literal is split because a hex escape takes every hex digit that follows, and the b
    // would become part of it.
    std::string high =
        "a\xB3"
        "b\xB3";
    ReplaceChar(high, 0xB3, '|');
    EXPECT_EQ(high, "a|b|");
    ReplaceChar(high, 'z', 'y');
    EXPECT_EQ(high, "a|b|");
}

struct FindCase {
    std::string_view text, pattern;
    int16_t start, position;
};

// The start counts back from the end: limit = size - start + 1, and 0 sets no limit. Only the
// first character of a match must lie within it, so "AB" at 3 in "ABAB" counts with limit 3 though
// it ends at 4.
TEST(FindLast, LastOccurrenceStartingAtOrBeforeTheLimit) {
    const FindCase cases[] = {
        {"C:\\A\\B.EXE", "\\", 0, 5},
        {"C:\\A\\B.EXE", "\\", 1, 5},
        {"C:\\A\\B.EXE", "\\", 6, 5},  // limit 10 - 6 + 1 = 5
        {"C:\\A\\B.EXE", "\\", 7, 3},  // limit 4
        {"C:\\A\\B.EXE", "\\", 9, 0},  // limit 2
        {"ABAB", "AB", 0, 3},
        {"ABAB", "AB", 2, 3},  // limit 3
        {"ABAB", "AB", 3, 1},  // limit 2
        {"ABC", "X", 0, 0},
        {"AB", "ABC", 0, 0},  // longer than the text
        {"", "A", 0, 0},
        {"ABC", "", 0, 0},
    };
    for (const FindCase& c : cases) {
        int16_t position = -1;
        FindLast(position, c.start, c.text, c.pattern);
        EXPECT_EQ(position, c.position) << c.text << " / " << c.pattern << " from " << c.start;
    }
}

// Here the start counts from the front and is itself included: 3 finds the backslash at 3, 4 goes
// on to the one at 5. A start of 0 acts like 1, and an empty pattern is never found.
TEST(FindFrom, FirstOccurrenceAtOrAfterStart) {
    const FindCase cases[] = {
        {"C:\\A\\B.EXE", "\\", 0, 3}, {"C:\\A\\B.EXE", "\\", 1, 3}, {"C:\\A\\B.EXE", "\\", 3, 3},
        {"C:\\A\\B.EXE", "\\", 4, 5}, {"C:\\A\\B.EXE", "\\", 6, 0}, {"C:\\A\\B.EXE", ".EXE", 2, 7},
        {"ABC", "C", 3, 3},           {"ABC", "C", 4, 0},           {"ABC", "", 1, 0},
    };
    for (const FindCase& c : cases) {
        int16_t position = -1;
        FindFrom(position, c.start, c.text, c.pattern);
        EXPECT_EQ(position, c.position) << c.text << " / " << c.pattern << " from " << c.start;
    }
}

}  // namespace
}  // namespace services
