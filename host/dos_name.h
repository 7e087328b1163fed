// DOS file names: the one rule for which characters a name may hold, and the
// short name made from text that is not a file name (an issue name from a
// LOG file).
#pragma once

#include <string>
#include <string_view>

namespace host {

// Characters DOS accepts in a short name: letters of either case, digits,
// ! # $ % & ' ( ) - @ ^ _ ` { } ~, and bytes above 127 (passed through as DOS
// does). Blanks, control bytes, the full stop, wildcards, path separators,
// the drive colon and the other marks DOS refuses are not.
bool IsShortNameChar(unsigned char c);

// Whether a name is a valid DOS 8.3 name once upper-cased: 1-8 characters, an
// optional dot and 1-3 more, only characters DOS allows in names.
bool IsShortName(std::string_view name);

// A base name (without extension) made from any text: its first eight
// characters, every character not allowed in a short name replaced by "_",
// ASCII letters in upper case; "_" for empty text. The result is always a
// valid base name and can never reach outside its directory.
std::string ShortNameFrom(std::string_view text);

}  // namespace host
