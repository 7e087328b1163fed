// PARSE: splits a line into words.
//
// Delimiters are the blank, "/", "\", ".", "," and the tab, so a date 01/02/91
// gives 01, 02 and 91 and a price 113.50 gives 113 and 50. Text enclosed in
// double quotes, square brackets, braces or parentheses is one word, delimiters
// inside it included; brackets do not nest.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace services {

// Splits `line`. On entry `count` is the most words to store and `words` must
// have elements 0 to that maximum; on return `count` is the number of words
// stored in elements 1 to count, and element 0 holds what was left unsplit
// because the maximum was reached (else it is empty). Elements above the count
// are left as they were. The words are views into `line`.
//
// Words without brackets (almost every price line) take a fast path that
// gives exactly what SplitWordsGeneral gives.
void SplitWords(std::string_view line, int16_t& count, std::span<std::string_view> words);

// The same splitting, every step as the algorithm states it, with no fast
// path: the reference the fast path is checked against.
void SplitWordsGeneral(std::string_view line, int16_t& count, std::span<std::string_view> words);

// True for the characters that separate words.
constexpr bool IsDelimiter(char c) {
    return c == ' ' || c == '/' || c == '\\' || c == '.' || c == ',' || c == '\t';
}

}  // namespace services
