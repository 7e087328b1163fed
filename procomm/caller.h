// CALLER: starting the three outside programs of the configuration, Procomm,
// the word processor and the spreadsheet, through the execution service
// (services/execute.h): the command interpreter COMSPEC names runs
// "/c" and the program's DOS path, the terminal goes to the child and comes
// back, and "TALLY" is the marker (the terminal's title meanwhile).
//
// Afterwards the screen is cleared and the main-screen state reset (the
// `resetDefaults` of the context, which also makes HomeDir current again);
// the caller then starts the main screen afresh.
//
// With start-up option F (`ShellOption`) the same three calls hand the
// command line to the command interpreter directly instead: no marker, no
// change of directory, nothing cleared or reset, and no result looked at.
// The callers' own steps (clearing the screen before, flushing the keyboard
// and the fresh main screen after) are the same either way.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "procomm/config.h"
#include "services/execute.h"

namespace console {
class Ui;
}

namespace procomm {

// What the launcher uses of the running program.
struct CallerContext {
    console::Ui& ui;
    const Config& config;
    services::ShellState& shell;          // the execution service's state, owned by the program
    bool shellOption = false;             // ShellOption: start-up option F
    float& waitSeconds;                   // WaitSeconds, for the wait after Procomm's error line
    std::string& pendingKey;              // PendingKey: gets the key that ends that wait
    std::function<void()> resetDefaults;  // ResetDefaults of the main screen
};

// The swap file's name, placed in the current directory.
inline constexpr std::string_view kSwapFileName = "tkrtmp.$$$";
inline constexpr std::string_view kMarkerText = "TALLY";
inline constexpr int16_t kMarkerAttribute = 0x7C;  // light red on light grey

// Procomm's command line: procommDir + procommProgram, and with a script
// " /f" + procommDir + script name (C:\PCPLUS\PCPLUS /fC:\PCPLUS\mmm34.asp).
std::string ProcommCommand(const Config& config, std::string_view scriptName);

// Procomm, with the script `scriptName` (empty: none). It runs in Procomm's
// directory. When the command interpreter cannot be started, or when it
// cannot find or start Procomm itself (its exit code 126 or 127), the line
// "Errorcode N in module getprocomm" is shown until a key is pressed.
void getprocomm(CallerContext& context, std::string_view scriptName);

// The word processor and the spreadsheet, in the current directory (HomeDir
// when the main screen calls them). Whether they could be started or how
// they ended is not looked at.
void getwordprocessor(CallerContext& context);
void getspreadsheet(CallerContext& context);

}  // namespace procomm
