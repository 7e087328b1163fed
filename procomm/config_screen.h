// The configuration screen: the form of the nine values of tkr.cfg, in
// setup mode (first run, or start-up option C) and in normal mode (F2 on the
// main screen).
#pragma once

#include <cstdint>
#include <string>

#include "procomm/config.h"

namespace console {
class Ui;
struct DisplayParams;
}  // namespace console

namespace procomm {

struct ConfigScreenContext {
    console::Ui& ui;
    // The cursor shapes of the field editor (read again by the form editor).
    console::DisplayParams& display;
    // Where tkr.cfg lives: the home directory, ending with a backslash.
    std::string homeDir;
    // The attribute the screen had when the program started; setup mode
    // shows the form in it.
    int16_t startAttribute = 0x07;
};

// Runs the screen on `config`; `configureOption` chooses setup mode.
//
// The form is saved by F10 (in normal mode by Esc, F1 and F3 to F9 as well)
// once every configured directory passed its check; a refused directory
// sounds the alert tone and puts the cursor back into its field. Saving
// writes tkr.cfg and only then makes the values `config`.
//
// Normal mode returns after F2 (with `config` as it was) or after a save,
// and after a failed write that was reported (with `config` as it was); a
// drive that does not respond offers the form again with the values that
// were being saved, or with A ends the program. Setup mode returns only after
// tkr.cfg was written: Esc and F2 end the program (exit code 0) without
// writing, a failed write ends it with exit code 1 (host::EndProgram).
void ConfigScreen(ConfigScreenContext& screen, Config& config, bool configureOption);

}  // namespace procomm
