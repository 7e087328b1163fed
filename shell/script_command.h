// F5 of the main screen: the script request form, whose run question starts
// Procomm with the new script through the launcher.
#pragma once

namespace shell {

struct Program;

// Runs the script request form over the program's configuration; y at its
// run question runs getprocomm with the script's name.
void RequestScript(Program& p);

}  // namespace shell
