// The command line of tally-procomm. Procomm's own "/fSCRIPT" (the script
// glued to /f, or after it) is kept: any argument that begins with /f, /F,
// -f or -F names the script; a script may also stand alone.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "modem/runner.h"

namespace app {

// Reads the arguments (without the program name) into `options`. Nothing
// when the runner goes on; else the exit code, after the help or the
// version went to `out` or a usage error to `err`.
std::optional<int> ParseProcommArgs(const std::vector<std::string>& args,
                                    modem::RunnerOptions& options, std::ostream& out,
                                    std::ostream& err);

// The text of --help.
std::string ProcommUsage();

}  // namespace app
