// The configuration screen over the program's state: F2 on the main screen
// (normal mode) and the first-time setup that reading tkr.cfg asks for (setup
// mode, while ConfigureOption is set).
#pragma once

namespace shell {

struct Program;

// The screen in the mode ConfigureOption chooses. In normal mode the
// dispatch starts the main screen afresh afterwards; in setup mode it returns
// only once tkr.cfg was written.
void RunConfigScreen(Program& program);

}  // namespace shell
