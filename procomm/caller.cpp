#include "procomm/caller.h"

#include "console/ui.h"
#include "host/machine.h"
#include "services/files.h"

namespace procomm {

namespace {

// Where the marker stands while each program runs.
struct MarkerAt {
    int16_t row, column;
};
constexpr MarkerAt kProcommMarker{1, 1};
constexpr MarkerAt kProgramMarker{25, 76};

// What a POSIX shell answers for a command it cannot find (127) or cannot
// run (126).
constexpr int16_t kCommandNotFound = 127;
constexpr int16_t kCommandNotExecutable = 126;

// The DOS error code of a service result (256 + code), a critical error as
// it is.
long ErrorNumber(int16_t result) { return result >= 256 ? result - 256 : result; }

void ChangeDirectory(host::DosFs& fs, int16_t drive, std::string path) {
    int16_t result = 0;
    services::mhdir(fs, 2, drive, path, result);
}

// Procomm's directory without its final backslash (a root keeps it).
void EnterProcommDirectory(host::DosFs& fs, const std::string& procommDir) {
    if (procommDir.empty()) return;
    const char letter = procommDir[0];
    const int16_t drive = static_cast<int16_t>((letter | 0x20) - 'a' + 1);
    std::string dir = procommDir;
    if (dir.size() > 3 && dir.back() == '\\') dir.pop_back();
    ChangeDirectory(fs, drive, dir);
}

void SetSwapFile(CallerContext& c) {
    int16_t result = 0;
    services::mhsetdiskfile(c.ui.machine().fs(), c.shell, kSwapFileName, result);
    if (result != 0) {
        c.ui.Print("Error " + console::ConsoleNumber(ErrorNumber(result)) +
                   " in mhsetdiskfile/caller module.");
    }
}

void ArmMarker(CallerContext& c, MarkerAt at) {
    services::SetShellMarker(c.shell, kMarkerText, at.row, at.column, kMarkerAttribute, 0);
}

// The command interpreter runs "/c" and the line; its result and exit code
// go to the caller.
void RunInterpreter(CallerContext& c, const std::string& line, int16_t& exitCode, int16_t& result) {
    exitCode = 0;
    result = 0;
    services::RunSwapped(c.ui.machine(), c.shell, services::ComspecValue(),
                         services::CommandTail("/c " + line), exitCode, result);
}

// ShellOption: the line straight to the command interpreter.
void Shell(CallerContext& c, const std::string& line) {
    int16_t exitCode = 0, result = 0;
    RunInterpreter(c, line, exitCode, result);
}

// The word processor and the spreadsheet, which differ in the program only.
void RunProgram(CallerContext& c, const std::string& program) {
    c.shell.withoutKeys = true;
    if (c.shellOption) return Shell(c, program);
    SetSwapFile(c);
    ArmMarker(c, kProgramMarker);
    int16_t exitCode = 0, result = 0;
    RunInterpreter(c, program, exitCode, result);
    c.ui.ClearScreen();
    c.resetDefaults();
}

}  // namespace

std::string ProcommCommand(const Config& config, std::string_view scriptName) {
    std::string line = config.procommDir + config.procommProgram;
    if (!scriptName.empty()) line += " /f" + config.procommDir + std::string(scriptName);
    return line;
}

void getprocomm(CallerContext& c, std::string_view scriptName) {
    const std::string line = ProcommCommand(c.config, scriptName);
    if (c.shellOption) return Shell(c, line);
    host::DosFs& fs = c.ui.machine().fs();
    c.ui.Colour(7, 0);
    EnterProcommDirectory(fs, c.config.procommDir);
    SetSwapFile(c);
    ArmMarker(c, kProcommMarker);
    int16_t exitCode = 0, result = 0;
    RunInterpreter(c, line, exitCode, result);
    c.ui.ClearScreen();
    c.ui.FlushKeys();

    // A Procomm the interpreter could not find or run would otherwise pass
    // unnoticed: the interpreter itself started fine.
    if (result == 0 && (exitCode == kCommandNotFound || exitCode == kCommandNotExecutable)) {
        result = exitCode;
    }
    if (result != 0) {
        c.ui.Beep();
        c.ui.Print("Errorcode " + console::ConsoleNumber(result) + " in module getprocomm");
        c.ui.WaitASec(c.waitSeconds, c.pendingKey);
    }
    ChangeDirectory(fs, 3, "\\");
    c.resetDefaults();
}

void getwordprocessor(CallerContext& c) { RunProgram(c, c.config.wordProcessor); }

void getspreadsheet(CallerContext& c) { RunProgram(c, c.config.spreadsheet); }

}  // namespace procomm
