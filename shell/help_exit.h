// F1's menu of the keys and Esc's question whether to end the program.
#pragma once

#include "shell/flow.h"

namespace shell {

struct Program;

// Shows the menu (stored screen 28) and waits for a key, which is left in
// PendingKey. The caller repaints the main screen.
void ShowHelpMenu(Program& p);

// Asks "Exit Program (y/N)". y, Y or Esc end the program (Shutdown); any other
// key gives a fresh start of the main screen.
Step ConfirmExit(Program& p);

}  // namespace shell
