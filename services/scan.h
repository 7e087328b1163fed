// Small scanning helpers for the hot loops of the price readers.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace services {

// The first character at or after `p` (before `end`) that is not a blank.
// The fixed columns of price lines are padded with runs of blanks; they are
// passed eight at a time: the eight characters are read as one integer, and
// the first byte that differs from a blank is found from its bit position.
inline const char* SkipBlanks(const char* p, const char* end) {
    constexpr uint64_t kEightBlanks = 0x2020202020202020;
    while (end - p >= 8) {
        uint64_t eight;
        std::memcpy(&eight, p, sizeof eight);
        const uint64_t other = eight ^ kEightBlanks;  // zero bytes where the blanks are
        if (other != 0) {
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(other)
                                                                       : std::countl_zero(other);
            return p + bit / 8;
        }
        p += 8;
    }
    while (p != end && *p == ' ') ++p;
    return p;
}

}  // namespace services
