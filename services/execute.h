// The execution service: running a child program through the command
// interpreter while the program stays resident, in the calls the launcher
// makes: mhsetdiskfile, SetShellMarker, RunSwapped.
//
// On this host the program's memory needs no swapping: no swap file is
// written (mhsetdiskfile only names it), and the child gets the terminal
// through the child layer of host/ (see host/child.h). The marker cannot be
// written into the child's screen without disturbing it; it becomes the
// terminal's title while the child runs.
//
// The command line the child gets. The tail's text (after the length byte, up
// to the carriage return) starts with "/c"; what follows is run by the host
// interpreter (`interpreter -c line`). DOS paths in it become host paths:
//
//   - a word (blanks separate words) that starts with a drive letter of a
//     mapped drive, a colon and a backslash is replaced by the host path the
//     DOS file layer resolves it to; "C:\PCPLUS\mmm34.asp" becomes
//     "/data/PCPLUS/mmm34.asp" when C: is /data and the file is there in that
//     spelling;
//   - so is the DOS path behind a switch of a slash and one letter:
//     "/fC:\PCPLUS\mmm34.asp" becomes "/f/data/PCPLUS/mmm34.asp";
//   - the first word is the program, found as the command interpreter finds
//     it: the name as given, else with ".COM", ".EXE" or ".BAT" appended, in
//     any case ("C:\WP51\WP" finds wp.exe);
//   - a host path with characters the shell would read otherwise (a blank,
//     a quote, $, ...) is put in single quotes; a DOS path the file layer
//     cannot resolve (a folder on its way missing) is passed quoted as it
//     stands; every other word reaches the interpreter as it stands.
//
// The child runs in the host folder of the current DOS directory of the
// current drive, with the program's environment and the variables of
// host::DriveEnvironment, so a program of this project resolves DOS paths as
// this one does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/dos_fs.h"
#include "host/machine.h"

namespace services {

// The prefix of the variables that hold the quote services' keys.
inline constexpr std::string_view kKeyVariablePrefix = "TALLY_KEY_";

// Results of RunSwapped: 0, or the DOS EXEC error.
namespace exec {
inline constexpr int16_t kFileNotFound = 2;  // the interpreter is missing
inline constexpr int16_t kPathNotFound = 3;  // the current directory is gone
inline constexpr int16_t kAccessDenied = 5;
inline constexpr int16_t kNotEnoughMemory = 8;
inline constexpr int16_t kBadEnvironment = 10;
inline constexpr int16_t kBadFormat = 11;  // also: the program name is empty or too long
inline constexpr size_t kMaxProgramName = 64;
}  // namespace exec

// What the three calls hand on to each other; one per program.
struct ShellState {
    std::string swapFile;  // full DOS path named by mhsetdiskfile; "" none
    std::string markerText;
    int markerRow = 0;  // 0-based
    int markerColumn = 0;
    uint8_t markerAttribute = 0;
    int16_t markerMode = 0;  // 0: characters and attribute; else recolour only
    bool markerActive = false;
    // The next RunSwapped leaves out the quote services' keys (the variables
    // TALLY_KEY_...): a word processor or a spreadsheet has no use for them.
    bool withoutKeys = false;
};

// Names the swap file: the drive is the name's own ("X:") or the current one;
// a name without a backslash lies in that drive's current directory. No file
// is made on this host. Result 0, or the DOS code when the folder it would
// lie in cannot be found.
void mhsetdiskfile(host::DosFs& fs, ShellState& state, std::string_view name, int16_t& result);

// Remembers the marker for the next RunSwapped (row and column 1-based).
void SetShellMarker(ShellState& state, std::string_view text, int16_t row, int16_t column,
                    int16_t attribute, int16_t mode);

// Runs `program` (the command interpreter's name, as COMSPEC holds it; cut at
// a NUL) with the command tail in DOS form (see CommandTail). A name that is
// empty or longer than 64 characters: result 11 and nothing runs. Otherwise
// the interpreter is the host program the name gives, or /bin/sh when it
// names none (see host::CommandInterpreter). `exitCode` gets the child's exit
// code (128 + N when signal N ended it); `result` 0, or the EXEC error when
// the interpreter could not be started. The current drive and directory are
// as before afterwards; the marker and the swap file name are used up.
void RunSwapped(host::Machine& machine, ShellState& state, std::string_view program,
                std::string_view commandTail, int16_t& exitCode, int16_t& result);

// A command tail in DOS form: a byte holding the text's length, the text, a
// carriage return. Text beyond 255 characters is cut.
std::string CommandTail(std::string_view text);

// The command line the host interpreter gets for the text of a tail (see
// above).
std::string HostCommandLine(const host::DosFs& fs, std::string_view tailText);

// The value of COMSPEC the launcher hands RunSwapped: the variable as it is
// set (empty included), else the host's shell.
std::string ComspecValue();

}  // namespace services
