// The command line of tally. Options that begin with "--" (and the argument
// of --data) are taken out first; the arguments left over form the command
// line in which the start-up letters C, S and F are looked for, so the
// letters of a folder name or of "--version" switch nothing on.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

// Exit code of a usage error (as sysexits.h's EX_USAGE); 1 and 2 keep the
// meanings the program gives them.
inline constexpr int kTallyUsageError = 64;

}  // namespace app
