// The keyboard poll of the BIOS keyboard service.
#pragma once

#include <cstdint>

#include "host/machine.h"

namespace services {

// Scan code reported for Ctrl-Break, which the BIOS keeps as 0000h.
inline constexpr int16_t kCtrlBreakScan = 0x46;

// Looks at the keyboard buffer without waiting and without removing the key
// (the screen is shown first, so the user sees what the program shows while
// it looks). With a key waiting: `character` its character, 0 for extended
// keys and for the E0h of the grey keys; `scan` its scan code. Without one
// both are 0. `shiftState` always gets the BIOS shift flags. The mouse
// outputs are 0: no mouse is set up.
void PollKey(host::Machine& machine, int16_t& buttons, int16_t& leftButton, int16_t& rightButton,
             int16_t& shiftState, int16_t& scan, int16_t& character);

}  // namespace services
