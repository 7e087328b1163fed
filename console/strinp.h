// STRINP: edits one text field in place on the screen under a mask.
//
// One mask character per position says what may be typed there:
//
//   ?  any character             #  digits, "-", ".", blank
//   9  digits                    @  digits, blank
//   A  letters, to upper case    B  letters and blank, to upper case
//   a  letters, to lower case    b  letters and blank, to lower case
//   C  digits, "\", blank and letters (to upper case)
//   blank  fixed text taken from the value, skipped by the cursor
//   any other character: any character
//
// A mask character with bit 7 set is the same class and mandatory: a blank
// or the fill character may not be typed there and the field cannot be left
// while the position is empty.
//
// The field is drawn from the screen cursor's position on entry in the given
// attribute (AttributeOf the current colours, console/ui.h); empty positions
// show the fill character (light shade).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/helpers.h"

namespace host {
class Machine;
}

namespace console {

// Shown in the empty positions of a field.
inline constexpr char kFieldFill = '\xB1';

// The sixteen keys that end a field, in the order they are tested: Enter, Up,
// Down, PgUp, PgDn, F1 .. F10, Esc.
bool IsFieldExitKey(const std::string& key);

// Checks a typed character against one mask character. Returns false when the
// mask refuses it; otherwise `stored` is the character as it goes into the
// field (case converted).
bool AcceptMaskChar(uint8_t maskChar, char typed, char& stored);

// Edits `value` until an exit key ends the field and validation passes; then
// `value` is the tidied text (cut after its last character that is neither a
// blank nor the fill character, remaining fill characters turned to blanks),
// `exitKey` the key text that ended the edit and `cursor` (1-based; out of
// range on entry means 1) the final position. A mask shorter than the value
// is extended with "?". An empty or all-blank mask returns at once with an
// empty value and an empty exit key.
//
// The cursor takes the shapes of `shapes` (normal in overwrite mode, insert
// in insert mode). `keyOption` is handed to MHINKEY, which ignores it. With
// `conceal` the field is drawn with an asterisk for every position up to the
// last one that holds a character; its text never reaches the screen.
// Characters in `refused` are refused in every position, whatever the mask
// says, with the buzz of any refused key.
void STRINP(host::Machine& machine, std::string& value, std::string& mask, int16_t& cursor,
            const DisplayParams& shapes, std::string& exitKey, int16_t keyOption, bool conceal,
            int16_t attribute, std::string_view refused = {});

}  // namespace console
