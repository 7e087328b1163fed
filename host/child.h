// Running a child program: a command line through the command interpreter,
// with the terminal handed to the child and taken back afterwards.
//
// The interpreter is the program COMSPEC names when that is an existing,
// executable host file, else /bin/sh; it is run as `interpreter -c line`, so
// it should understand a POSIX shell's command line. COMSPEC set but empty
// names no interpreter: the child cannot be started.
//
// While the child runs, the display backend is suspended (the terminal leaves
// raw mode and the alternate screen and shows its cursor; a title may show
// meanwhile) and resumed after it (raw mode and the alternate screen again,
// everything redrawn). The program ignores SIGINT and SIGQUIT meanwhile, so
// Ctrl-C at the terminal ends the child only; the child starts with the
// default handling of every signal. The program's own handlers come back
// when the child has ended.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/spawn.h"

namespace host {

class Backend;
class DosFs;

inline constexpr char kDefaultShell[] = "/bin/sh";

// The interpreter for a COMSPEC value (nullptr: the variable is not set).
// Empty when the value is set but empty: there is no interpreter then.
// `fallback` is for tests.
std::filesystem::path CommandInterpreter(const char* comspec,
                                         const std::filesystem::path& fallback = kDefaultShell);

struct ChildRun {
    std::string commandLine;  // handed to the interpreter after -c
    // nullopt: CommandInterpreter of the program's COMSPEC.
    std::optional<std::filesystem::path> interpreter;
    std::filesystem::path directory;  // the child's current directory; empty: the program's
    std::vector<EnvVar> environment;  // changes to the program's environment for the child
    std::string title;                // shown by the display while the child runs, if it can
    bool clearedScreen = false;       // the child starts on a cleared screen
};

struct ChildResult {
    bool started = false;  // false: the interpreter could not be started
    int exitCode = 0;      // the child's exit code, or 128 + N after signal N
    int error = 0;         // errno of why it was not started
};

// Runs the command line and waits for it. The backend is suspended only when
// there is an interpreter to start.
ChildResult RunChild(Backend& backend, const ChildRun& run);

// The variables that give a program of this project the drive table of `fs`
// (see Settings): the data folder as TALLY_DATA, every other mapped drive as
// TALLY_DRIVE_<letter>, the letters that are not mapped removed, and the home
// directory as TALLY_HOME; each is set even where it came from a default.
std::vector<EnvVar> DriveEnvironment(const DosFs& fs);

}  // namespace host
