#include "shell/sort_names.h"

#include <utility>
#include <vector>

namespace shell {

namespace {

// Byte-wise comparison by unsigned character codes.
bool Less(const std::string& a, const std::string& b) { return a.compare(b) < 0; }

}  // namespace

void SortNames(int16_t n, std::string* names) {
    if (n < 2) return;
    // Exclusive upper bounds of the parts still to sort. Every bound pushed
    // after the first is a pivot's final position, so at most n + 1 entries.
    std::vector<int> stack;
    stack.reserve(static_cast<size_t>(n) + 1);
    stack.push_back(n + 1);
    int lo = 1;
    for (;;) {
        int hi = stack.back();
        if (hi - lo >= 3) {
            // Partition lo..hi-1 around the middle name. The pivot is read
            // afresh at each comparison, through its position.
            const int p = (lo + hi - 1) / 2;
            int i = lo - 1;
            for (;;) {
                ++i;
                if (i == hi) break;
                if (!Less(names[p], names[i])) continue;  // name i <= name p
                bool done = false;
                for (;;) {
                    --hi;
                    if (hi == i) {
                        done = true;
                        break;
                    }
                    if (Less(names[hi], names[p])) break;
                }
                if (done) break;
                std::swap(names[i], names[hi]);
            }
            if (p < i) --i;
            if (p != hi) std::swap(names[p], names[i]);
            stack.push_back(i);  // lo..i-1 is sorted next
            continue;
        }
        if (hi - lo == 2 && Less(names[lo + 1], names[lo])) std::swap(names[lo], names[lo + 1]);
        lo = stack.back() + 1;
        stack.pop_back();
        if (stack.empty()) return;
    }
}

}  // namespace shell
