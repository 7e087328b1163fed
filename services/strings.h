// In-place string helpers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace services {

// Moves the text left over its leading blanks and returns (in `length`) the
// length without leading and trailing blanks; bytes beyond it are left as they
// were, and the string keeps its size.
void TrimBlanks(std::string& text, int16_t& length);

// Removes every character of `set` from the text (the string shrinks);
// `length` receives the new length.
void RemoveChars(std::string& text, std::string_view set, int16_t& length);

// Replaces every `from` by `to`.
void ReplaceChar(std::string& text, int16_t from, int16_t to);

// 1-based position of the last occurrence of `pattern` whose first character
// lies at or before length - start + 1 (start 0 or 1: anywhere); 0 if none.
void FindLast(int16_t& position, int16_t start, std::string_view text, std::string_view pattern);

// 1-based position of the first occurrence at or after `start` (0, 1: the
// beginning); 0 if none.
void FindFrom(int16_t& position, int16_t start, std::string_view text, std::string_view pattern);

}  // namespace services
