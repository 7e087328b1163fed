// The program object: everything that lives for the whole run, owned in one
// place and passed by reference. Several programs can run side by side in one
// process (the tests do), since nothing here is global.
#pragma once

#include <array>

#include "console/helpers.h"
#include "console/painter.h"
#include "console/ui.h"
#include "procomm/config.h"
#include "quotes/run_hooks.h"
#include "services/execute.h"
#include "services/line_store.h"
#include "shell/commands.h"
#include "shell/startup_values.h"
#include "shell/state.h"

namespace host {
class Machine;
}

namespace shell {

struct Program {
    explicit Program(host::Machine& m) : machine(m), commands(DefaultCommands()) {}
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    host::Machine& machine;
    StartupValues startup;
    procomm::Config config;
    console::Painter painter;
    console::DisplayParams display;  // MHTBINIT's segment and cursor shapes
    // The colours of text written at the cursor (colour numbers).
    console::TextColours colours;
    // The console kit over the machine, the painter and the colours above.
    console::Ui ui{machine, painter, colours};

    std::array<FileList, kPanelKinds> lists{};
    // Receives the names of one directory search; shared by the three searches.
    std::array<std::string, MaxFiles + 1> scanBuffer{};
    MainScreenState mainScreen;
    PickerState picker;
    // The processing run's counters, halt flag and EndState.
    quotes::RunState run;
    // The line stores (the file viewer keeps its lines in store 1).
    services::LineStore lineStore;
    // What the execution service keeps between its calls (swap file, marker).
    services::ShellState shell;
    Commands commands;

    FileList& list(PanelKind kind) { return lists[static_cast<size_t>(kind)]; }
    const FileList& list(PanelKind kind) const { return lists[static_cast<size_t>(kind)]; }
};

}  // namespace shell
