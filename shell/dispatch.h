// The key dispatch: the cursor's cycle through the eight fields of the main
// screen, every key a panel or an option field reacts to, and the commands
// the function keys start.
#pragma once

#include <optional>

#include "shell/flow.h"
#include "shell/picker.h"
#include "shell/state.h"

namespace shell {

struct Program;

// The exit keys of every panel: Enter, Tab, Esc, F1 to F8, F10, Left, Right.
const ExitKeys& PanelExitKeys();

// Carries out one step and says what comes next.
Step Advance(Program& p, Step step);

// The cursor enters a panel: an empty one is skipped (backward while
// MovingBack is set), else the panel's turn with CurrentItem.
Step EnterPanel(Program& p, PanelKind kind);

// An option field's turn: edited, stored by its rules, then the next field.
Step OptionFieldTurn(Program& p, Field f);

// The command of F2 to F8 (scan code 60 to 66); F8 only from a panel, whose
// kind it needs. Returns what comes after it.
Step RunCommand(Program& p, int scan, std::optional<PanelKind> panel);

// F10: the processing run over the marked files.
Step RunProcessing(Program& p);

// Enter in a panel: view the chosen file, then the same panel again.
Step ViewChosenFile(Program& p, PanelKind kind);

}  // namespace shell
