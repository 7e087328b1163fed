// Sorting of the names one directory search delivered.
#pragma once

#include <cstdint>
#include <string>

namespace shell {

// Sorts names[1..n] in place, ascending by character codes (a name that is the
// beginning of a longer one sorts first). A quicksort with an explicit stack
// of exclusive upper bounds, so its depth never touches the call stack.
// `names` must hold at least n + 1 elements (element 0 is not used).
void SortNames(int16_t n, std::string* names);

}  // namespace shell
