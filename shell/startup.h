// Start-up and shutdown of the program.
#pragma once

#include <string>
#include <string_view>

#include "shell/startup_values.h"

namespace host {
class Machine;
}

namespace shell {

struct Program;

// The command line as DOS hands it over: the arguments joined by blanks,
// leading blanks skipped, letters in upper case.
std::string CommandLineFromArgs(int argc, const char* const* argv);

// Sets ConfigureOption (C) and ShellOption (F); returns the S option in `snow`.
void ParseCommandLine(StartupValues& startup, std::string_view commandLine, bool& snow);

// Sets HomeDir and DevEnvironment from the running program's full DOS path.
void FindHomeDirectory(StartupValues& startup, std::string_view programPath);
// The same, asking the system for the program's path.
void FindHomeDirectory(host::Machine& machine, StartupValues& startup);

// The attribute of row 4, column 15 as the program found the screen; 07h where
// the screen cannot be read back.
[[nodiscard]] int16_t StartAttribute(host::Machine& machine);

// Clears the screen in startAttribute, puts a visible cursor top left and ends
// the program with exit code 0. Does not return.
[[noreturn]] void Shutdown(Program& program);
[[noreturn]] void Shutdown(host::Machine& machine, int16_t startAttribute);

// The whole program from its first step: start-up, then the main screen until
// the program ends (by host::EndProgram).
[[noreturn]] void RunTally(Program& program, std::string_view commandLine);

}  // namespace shell
