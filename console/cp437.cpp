/*
 * Converts UTF-8 to code page 437 one code point at a time, stopping at the first that is
 * malformed or has no CP437 character.
 */
#include "console/cp437.h"

#include <cstdint>

#include "host/cp437.h"

namespace console {
namespace {

// Decodes one UTF-8 sequence at text[pos]; advances pos. False when malformed.
bool NextCodePoint(std::string_view text, size_t& pos, char32_t& cp) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t b0 = byte(pos);
    size_t extra;
    char32_t min;
    if (b0 < 0x80) {
        cp = b0;
        ++pos;
        return true;
    } else if ((b0 & 0xE0) == 0xC0) {
        cp = b0 & 0x1F, extra = 1, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        cp = b0 & 0x0F, extra = 2, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        cp = b0 & 0x07, extra = 3, min = 0x10000;
    } else {
        return false;
    }
    // pos + extra is the index of the sequence's last byte, so a sequence cut off by the end of
    // the text is refused before reading.
    if (pos + extra >= text.size()) return false;
    for (size_t i = 1; i <= extra; ++i) {
        const uint8_t b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits: C3 A9 gives 3, then 0xE9.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses overlong forms (below min), surrogates and values beyond Unicode.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    pos += extra + 1;
    return true;
}

}  // namespace

bool Utf8ToCp437(std::string_view utf8, std::string& out, size_t& bad) {
    out.clear();
    size_t pos = 0;
    while (pos < utf8.size()) {
        const size_t at = pos;
        char32_t cp;
        const int code = NextCodePoint(utf8, pos, cp) ? host::UnicodeToCp437(cp) : -1;
        if (code < 0) {
            // The start of the offending sequence; out keeps what was converted before it.
            bad = at;
            return false;
        }
        out += static_cast<char>(code);
    }
    bad = 0;
    return true;
}

}  // namespace console
