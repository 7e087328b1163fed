// Settings of the host: where drives live, the printer, the display.
// They come from environment variables (see the README); tests build them
// directly.
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace host {

struct Settings {
    // Host folder of drive C: TALLY_DATA, else $XDG_DATA_HOME/tally, else
    // ~/.local/share/tally (the current directory only without a home).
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

// The data folder when TALLY_DATA does not name one: $XDG_DATA_HOME/tally,
// else $HOME/.local/share/tally; empty without either.
std::filesystem::path DefaultDataFolder();

// Makes a data folder that is not there, with the LOG, TKR and PRN folders
// the program's default configuration names. A folder that exists is left
// as it is. False, with the reason, when it cannot be made.
[[nodiscard]] bool PrepareDataFolder(const std::filesystem::path& folder, std::string& problem);

}  // namespace host
