#include "procomm/replace.h"

namespace procomm {

void REPLACE(std::string& line, std::string_view find, std::string_view replacement, int& count) {
    count = 0;
    if (find.empty() || find == replacement) return;
    // Would the rescanning find the inserted text again in every pass?
    const bool holdsItself =
        replacement.size() > 1 && replacement.find(find, 1) != std::string::npos;
    const size_t resume = holdsItself ? replacement.size() : 1;

    line += ' ';  // the blank the search runs against at the end of the line
    size_t p = 0;
    for (size_t q; (q = line.find(find, p)) != std::string::npos;) {
        line.replace(q, find.size(), replacement);
        ++count;
        p = q + resume;
    }
    line.pop_back();
}

}  // namespace procomm
