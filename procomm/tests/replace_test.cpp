/*
 * Checks REPLACE, which changes the line in place and puts the number of replacements in count. An
 * empty search text, or one equal to its replacement, leaves the line alone with a count of 0. The
 * tests cover both sides of rescanning: a match that joins inserted text with the rest of the line
 * is replaced, while one lying wholly inside the inserted text is passed over.
 */
#include "procomm/replace.h"

#include <gtest/gtest.h>

namespace procomm {
namespace {

TEST(Replace, CasesOfTheRule) {
    struct Case {
        const char* line;
        const char* find;
        const char* replacement;
        const char* expected;
        int count;
    } cases[] = {
        {"ab ab", "ab", "x", "x x", 2},
        {"ab ab", "ab", "ab", "ab ab", 0},  // find equals replacement
        {"abc", "", "x", "abc", 0},         // nothing to find
        {"no match", "%DATE1", "\"1^M\"", "no match", 0},
        {"DIAL %DIALDIR", "%DIALDIR", "\"1\"", "DIAL \"1\"", 1},
        {"%FREQ", "%FREQ", "", "", 1},
        // The search rescans the inserted text where it meets the rest of the
        // line: "aaa" -> "xaa" -> "xxa".
        {"aaa", "aa", "xa", "xxa", 2},
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        // The value -1 shows that count is set even when nothing is replaced.
        int count = -1;
        REPLACE(line, c.find, c.replacement, count);
        EXPECT_EQ(line, c.expected) << c.line << " / " << c.find;
        EXPECT_EQ(count, c.count) << c.line << " / " << c.find;
    }
}

TEST(Replace, AValueHoldingItsOwnPlaceholderEnds) {
    // In the last case the search ends after the two inserted placeholders, so the count is 1.
    struct Case {
        const char* line;
        const char* replacement;
        const char* expected;
        int count;
    } cases[] = {
        {"TRANSMIT %ISSLIST", "\"IBM %ISSLIST^M\"", "TRANSMIT \"IBM %ISSLIST^M\"", 1},
        {"%ISSLIST %ISSLIST", "\"%ISSLIST\"", "\"%ISSLIST\" \"%ISSLIST\"", 2},
        {"x%ISSLIST", "%ISSLIST%ISSLIST", "x%ISSLIST%ISSLIST", 1},
    };
    for (const Case& c : cases) {
        std::string line = c.line;
        int count = 0;
        REPLACE(line, "%ISSLIST", c.replacement, count);
        EXPECT_EQ(line, c.expected) << c.line;
        EXPECT_EQ(count, c.count) << c.line;
    }
}

}  // namespace
}  // namespace procomm
