// The five output option fields on the right of the main screen and the rules
// that tie them together. (The alert tone for refused input is in the console
// kit: console::AlertTone, Program::ui.AlertTone().)
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "shell/flow.h"
#include "shell/main_screen.h"
#include "shell/state.h"

namespace shell {

struct Program;

struct OptionField {
    Field field;
    bool MainScreenState::*value;
    CellPos cell;  // the check cell
};

// TKR output, PRN output and the three layouts, in the order of the cycle.
const std::array<OptionField, 5>& OptionFields();
const OptionField& OptionFieldOf(Field f);

// Edits one check cell in place. Returns nothing when the user left the field
// (Tab, Right, Left with MovingBack set, F10 with ProcessRequested set), or
// the step that comes next when a command or the exit question took over;
// those never come back to the field.
std::optional<Step> EditToggle(Program& p, int16_t row, int16_t col, bool& value);

// Writes the look of a field that is not being edited at the cursor.
void ShowToggle(Program& p, bool value);

// Stores a field's new value by the rules that tie the options together.
// Returns false when a layout was refused: the field is edited again.
bool StoreOption(Program& p, Field f, bool value);

}  // namespace shell
