// REPLACE: replaces every occurrence of a text in a line.
#pragma once

#include <string>
#include <string_view>

namespace procomm {

// Replaces every occurrence of `find` in `line` with `replacement`; `count`
// gets the number of replacements. Equal `find` and `replacement`, or an empty
// `find`, leave the line unchanged with count 0.
//
// After a replacement the search goes on one character after the start of the
// occurrence, so it also scans the text just inserted (and the text formed
// where it meets the rest of the line). That rescanning would never end when
// the replacement holds `find` after its first character: it would find
// itself in every pass. In that case, and only then, the search goes on after
// the inserted text instead, so every occurrence of the line as given is
// replaced once and the inserted values stay as they are. Every other case
// gives exactly what the rescanning gives.
void REPLACE(std::string& line, std::string_view find, std::string_view replacement, int& count);

}  // namespace procomm
