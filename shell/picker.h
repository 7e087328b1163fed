// The list picker that runs a file panel while the cursor is in it.
#pragma once

#include <bitset>
#include <cstdint>

#include "shell/main_screen.h"
#include "shell/state.h"

namespace shell {

struct Program;

// The keys that end the picker: ordinary keys by character code (letters in
// upper case), function and cursor keys by scan code.
struct ExitKeys {
    std::bitset<256> ascii;
    std::bitset<256> scan;
};

// How the picker ended: the scan code of a function or cursor key (0 for an
// ordinary key) and the character code of an ordinary key (0 otherwise).
struct PickResult {
    int16_t scan = 0;
    int16_t ascii = 0;
};

// Runs the panel until an exit key, or returns at once on a pending key. The
// file count is taken from list.marks[0]; marks are changed in `list`. On an
// exit key p.picker.chosenIndex and chosenName name the current file.
void PickList(Program& p, const PanelGeometry& box, const PanelAttributes& attrs, int16_t& current,
              const ExitKeys& exits, FileList& list, PickResult& out);

}  // namespace shell
