// Reading key texts in the words of the screens that react to
// them. The codes themselves are defined once, in host/key_codes.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/key_codes.h"

namespace console {

namespace ch = host::ch;
namespace scan = host::scan;

// Whether a key text is an extended key (character 0 and a scan code).
inline bool IsExtended(std::string_view key) { return key.size() >= 2; }
// The character of a key with one (0 for no key or an extended key).
inline char KeyChar(std::string_view key) { return key.size() == 1 ? key[0] : '\0'; }
// The scan code of an extended key (0 for no key or a key with a character).
inline uint8_t KeyScan(std::string_view key) {
    return IsExtended(key) ? static_cast<uint8_t>(key[1]) : 0;
}
// F1 .. F10 by number.
inline constexpr uint8_t FunctionKey(int n) { return static_cast<uint8_t>(scan::kF1 + n - 1); }
inline constexpr bool IsFunctionKey(uint8_t code, int first, int last) {
    return code >= FunctionKey(first) && code <= FunctionKey(last);
}

}  // namespace console
