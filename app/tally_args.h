// The command line of tally. Options that begin with "--" (and the argument
// of --data), and -h and -V as arguments of their own, are taken out first;
// the arguments left over form the command line in which the start-up
// letters C, S and F are looked for, so the letters of a folder name or of
// "--version" switch nothing on.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/exit.h"

namespace app {

struct TallyArgs {
    bool help = false;
    bool version = false;
    std::optional<std::filesystem::path> dataFolder;  // --data DIR or --data=DIR
    std::vector<std::string> letters;                 // everything else, in order
    std::string error;                                // a usage error; empty when none
};

// Reads the arguments (without the program name). After a lone "--" every
// argument belongs to the start-up letters.
TallyArgs ParseTallyArgs(const std::vector<std::string>& args);

// The text of --help.
std::string TallyUsage();

// Exit code of a usage error, as in the other programs. (2 is also the code
// of a program that cannot be brought back after a child program, which
// cannot happen here: nothing is swapped out.)
inline constexpr int kTallyUsageError = host::kExitUsage;

}  // namespace app
