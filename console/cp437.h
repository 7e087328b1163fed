// UTF-8 text to code page 437, the character set of the PC text screen (the
// other direction, and the glyph table, are host/cp437.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace console {

// UTF-8 text to CP437 bytes. Returns false on malformed UTF-8 or a character
// CP437 does not have; `bad` then gives its byte offset in the input.
bool Utf8ToCp437(std::string_view utf8, std::string& out, size_t& bad);

}  // namespace console
