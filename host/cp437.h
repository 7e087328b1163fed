// Code page 437, the character set of the PC text screen, as UTF-8 for the
// terminal. Codes 0-31 and 127 show their PC glyphs (smileys, arrows, card
// suits), not control characters; 0 and 255 show as blanks.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// The Unicode code point of the glyph a PC shows for the code.
char32_t Cp437ToUnicode(uint8_t code);

// The glyph of the code as UTF-8 (one to three bytes, never empty).
std::string_view Cp437ToUtf8(uint8_t code);

// CP437 text to UTF-8.
std::string Cp437TextToUtf8(std::string_view cp437);

// The CP437 code whose glyph is the code point, or -1 when there is none.
// ASCII maps to itself; the glyphs of 0-31 and 127 map back to those codes.
int UnicodeToCp437(char32_t cp);

}  // namespace host
