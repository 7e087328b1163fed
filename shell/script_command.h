// F5 of the main screen: the script request form, with the way its run
// question starts Procomm.
#pragma once

#include <string>

namespace shell {

struct Program;

// Runs the script request form over the program's configuration.
void RequestScript(Program& p);

// The run question's answer y while the launcher is not part of this build:
// Procomm is not started.
void ProcommLauncherNotWired(Program& p, const std::string& scriptName);

}  // namespace shell
