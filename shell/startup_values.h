// Values fixed at start-up that the rest of the program reads.
#pragma once

#include <cstdint>
#include <string>

namespace shell {

struct StartupValues {
    bool ConfigureOption = false;   // option C: configuration screen first
    bool SnowOption = false;        // option S: snow-free screen writes
    bool ShellOption = false;       // option F: outside programs through the command interpreter
    std::string HomeDir;            // ends with a backslash; tkr.cfg lives here
    bool DevEnvironment = false;    // running under the development environment
    int16_t startAttribute = 0x07;  // attribute of row 4, column 15 at start
    bool ColourDisplay = true;
    float WaitSeconds = 0;
};

}  // namespace shell
