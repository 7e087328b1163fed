/*
 * Checks the helpers that trim blanks, cut text into lines and cut lines into words, mostly by
 * tables of inputs and expected pieces. Trimming and line splitting are also checked for where
 * their results lie or whether they add up to the input again. The blanks and separators are sets
 * of single characters chosen by the caller, so a character not named stays part of the text.
 */
#include "services/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace services {
namespace {

TEST(Trim, TakesTheBlanksOfEachEnd) {
    const struct {
        std::string_view in, blanks, leading, trailing, both;
    } cases[] = {
        {"", " ", "", "", ""},
        {"   ", " ", "", "", ""},
        {"\t \t", " \t", "", "", ""},
        {"AB", " ", "AB", "AB", "AB"},
        {"  A B  ", " ", "A B  ", "  A B", "A B"},
        {" \tA\t ", " ", "\tA\t ", " \tA\t", "\tA\t"},  // a tab is no blank by default
        {" \tA\t ", " \t", "A\t ", " \tA", "A"},
        {"A\r\n", " ", "A\r\n", "A\r\n", "A\r\n"},  // nor is a line end
        {" x", "x", " x", " ", " "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrimLeading(c.in, c.blanks), c.leading) << '"' << c.in << '"';
        EXPECT_EQ(TrimTrailing(c.in, c.blanks), c.trailing) << '"' << c.in << '"';
        EXPECT_EQ(Trim(c.in, c.blanks), c.both) << '"' << c.in << '"';
    }
}

TEST(Trim, GivesAViewIntoTheText) {
    const std::string_view text = "  AB  ";
    // Comparing addresses shows that nothing was copied: the view starts two characters into the
    // original, so it is valid only as long as that text.
    EXPECT_EQ(Trim(text).data(), text.data() + 2);
    EXPECT_EQ(TrimLeading(text).data(), text.data() + 2);
    EXPECT_EQ(TrimTrailing(text).data(), text.data());
    const std::string_view blanks = "   ";
    // With nothing but blanks both results are empty, but the leading trim stops at the end of the
    // text and the trailing trim at its start.
    EXPECT_EQ(TrimLeading(blanks).data(), blanks.data() + blanks.size());
    EXPECT_EQ(TrimTrailing(blanks).data(), blanks.data());
}

TEST(SplitLines, TakesCrLfAndBareLfAndALastLineWithoutItsEnd) {
    using Lines = std::vector<std::pair<std::string_view, std::string_view>>;  // text, whole
    const struct {
        std::string_view in;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"\n", {{"", "\n"}}},
        {"\r\n", {{"", "\r\n"}}},
        {"   ", {{"   ", "   "}}},
        {"A\r\nB\r\n", {{"A", "A\r\n"}, {"B", "B\r\n"}}},
        {"A\nB\n", {{"A", "A\n"}, {"B", "B\n"}}},
        {"A\r\nB\nC", {{"A", "A\r\n"}, {"B", "B\n"}, {"C", "C"}}},
        {"A\n\n\nB", {{"A", "A\n"}, {"", "\n"}, {"", "\n"}, {"B", "B"}}},
        {"A\r", {{"A", "A\r"}}},            // a CR at the very end ends the last line
        {"A\rB\n", {{"A\rB", "A\rB\n"}}},   // a CR inside a line is the line's
        {"A\r\r\n", {{"A\r", "A\r\r\n"}}},  // one CR only belongs to the end
        {" \t \n\t", {{" \t ", " \t \n"}, {"\t", "\t"}}},
    };
    for (const auto& c : cases) {
        Lines got;
        // The text leaves out the line end and whole keeps it, so both are compared.
        for (const TextLine& line : SplitLines(c.in)) got.emplace_back(line.text, line.whole);
        EXPECT_EQ(got, c.lines) << '"' << c.in << '"';
    }
}

TEST(SplitLines, TheWholeLinesMakeTheText) {
    // Mixes the line ends, an empty line and a final CR, so a byte lost or doubled at a cut would
    // show in the joined text.
    const std::string_view text = "A\r\nB\n\nC\r";
    std::string joined;
    for (const TextLine& line : SplitLines(text)) joined += line.whole;
    EXPECT_EQ(joined, text);
}

TEST(SplitAt, CutsOnlyAtTheSeparatorsNamed) {
    // A run of separators makes no empty words: "IBM, MSFT,,T " gives three. The comma cuts only
    // where it is named, so "12345,6789" stays whole.
    const struct {
        std::string_view in, separators;
        std::vector<std::string> words;
    } cases[] = {
        {"", " \t", {}},
        {"   ", " \t", {}},
        {" \t \t", " \t", {}},
        {"\t", " ", {"\t"}},
        {"A", " \t", {"A"}},
        {"  1  tcp\tquotes.example.net\t\t12345,6789  ",
         " \t",
         {"1", "tcp", "quotes.example.net", "12345,6789"}},
        {"A\r\n", " \t", {"A\r\n"}},
        {"IBM, MSFT,,T ", " ,\t", {"IBM", "MSFT", "T"}},
        {",", " ,\t", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitAt(c.in, c.separators), c.words) << '"' << c.in << '"';
}

}  // namespace
}  // namespace services
