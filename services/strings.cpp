/*
 * Trims, filters and searches text for callers that keep lengths and 1-based positions in int16
 * variables. Results come back through reference parameters, and a nonzero length or position
 * passes through Length, which caps it at 32767. The functions share no state, so calls need no
 * order.
 */
#include "services/strings.h"

#include <algorithm>
#include <limits>

namespace services {
namespace {

// Lengths are int16 in the services' convention; a longer text reports the
// largest length that fits.
int16_t Length(size_t n) {
    return static_cast<int16_t>(std::min<size_t>(n, std::numeric_limits<int16_t>::max()));
}

}  // namespace

void TrimBlanks(std::string& text, int16_t& length) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        length = 0;
        return;
    }
    const size_t last = text.find_last_not_of(' ');
    const size_t n = last - first + 1;
    // Copying front to back suits the overlap, since the target starts before the source. For "
    // AB " first is 2 and n is 2, which leaves "ABAB " with length 2.
    if (first > 0) std::copy(text.begin() + first, text.begin() + first + n, text.begin());
    length = Length(n);
}

void RemoveChars(std::string& text, std::string_view set, int16_t& length) {
    std::erase_if(text, [set](char c) { return set.find(c) != std::string_view::npos; });
    length = Length(text.size());
}

void ReplaceChar(std::string& text, int16_t from, int16_t to) {
    const char f = static_cast<char>(from & 0xFF);
    const char t = static_cast<char>(to & 0xFF);
    std::replace(text.begin(), text.end(), f, t);
}

void FindLast(int16_t& position, int16_t start, std::string_view text, std::string_view pattern) {
    position = 0;
    if (pattern.empty() || pattern.size() > text.size()) return;
    // The last position (1-based) the pattern may start at.
    long limit = static_cast<long>(text.size()) - std::max<long>(start, 1) + 1;
    // Keeps the whole pattern inside the text. With 10 characters, a pattern of 3 and start 4 the
    // limit is 7; start 1 gives 10, cut here to 8.
    limit = std::min<long>(limit, static_cast<long>(text.size() - pattern.size()) + 1);
    for (long p = limit; p >= 1; --p) {
        if (text.substr(static_cast<size_t>(p - 1), pattern.size()) == pattern) {
            position = Length(static_cast<size_t>(p));
            return;
        }
    }
}

void FindFrom(int16_t& position, int16_t start, std::string_view text, std::string_view pattern) {
    position = 0;
    if (pattern.empty()) return;
    const size_t from = start > 1 ? static_cast<size_t>(start - 1) : 0;
    if (from >= text.size()) return;
    const size_t at = text.find(pattern, from);
    if (at != std::string_view::npos) position = Length(at + 1);
}

}  // namespace services
