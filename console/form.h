// The form editor: runs a whole form of fields, one field at a time through
// STRINP, moving between fields by the key that ended each one, until F1 to
// F10 or Esc ends the form.
//
// The caller paints the form's frame and labels, writes the initial values if
// it wants them shown, and calls FormEditor; it may call again with the
// returned current field and cursor to go on editing.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "console/helpers.h"

namespace host {
class Machine;
}

namespace console {

// One field of a form. The mask's length is the field's width.
struct FormField {
    std::string value;   // replaced by STRINP's result whenever the field is left
    int16_t row = 0;     // screen row, 1-based
    int16_t column = 0;  // screen column of the first position, 1-based
    std::string mask;
    int16_t option = 0;      // handed to STRINP as its key option
    bool concealed = false;  // drawn concealed (a password)
};

// A field is visited only when its row and column are above 0 and its mask
// has a position that can be edited.
bool IsUsableField(const FormField& field);

// Runs the form. Fields are numbered from 1 (fields[0] is field 1).
// `currentField` is the field to start in (0 or out of range: field 1, or the
// first usable one after it) and on return the field in which the ending key
// was pressed; `cursor` is the position in the first field edited and on
// return the position at exit; `key` is the key text that ended the form.
// Enter goes to the next usable field, Up and Down to the nearest field on
// the rows above or below, PgUp to the leftmost field of the top row, PgDn to
// the rightmost of the bottom row; a field entered anew starts at position 1.
// `display` is read again (MHTBINIT) and gives the cursor shapes; every field
// is drawn in `attribute`. A form without a usable field returns at once with
// an empty key. No field takes a character of `refused` (STRINP buzzes).
void FormEditor(host::Machine& machine, std::span<FormField> fields, int16_t& currentField,
                int16_t& cursor, std::string& key, DisplayParams& display, int16_t attribute,
                std::string_view refused = {});

}  // namespace console
