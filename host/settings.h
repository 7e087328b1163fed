// Settings of the host: where drives live, the printer, the display.
// They come from environment variables (see the README); tests build them
// directly.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace host {

struct Settings {
    // Host folder of drive C: (TALLY_DATA, else the current directory).
    std::filesystem::path dataFolder;
    // More drives: TALLY_DRIVE_D=/some/folder and so on.
    std::map<char, std::filesystem::path> drives;
    // TALLY_PRINTER: a file path, or "|command".
    std::string printer;
    // Monochrome display: TALLY_MONO=1, NO_COLOR set, or a terminal without colours.
    bool mono = false;
    // TALLY_HOME: the home directory as a DOS path (default "C:\").
    std::string homeDir;

    static Settings FromEnvironment();
};

}  // namespace host
