// The program-wide configuration and its file, tkr.cfg in the home directory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace host {
class Machine;
}

namespace procomm {

// Which script dialect the Procomm program understands.
enum ProcommKind : int16_t {
    KindProcomm = 0,   // Procomm: ".CMD" command files
    KindPlus = 1,      // Procomm Plus: ".ASP" scripts
    KindPlusProc = 2,  // Procomm Plus, ".ASP" wrapped in "proc main" ... "endproc"
};

struct Config {
    std::string logPath;  // directories: upper case, ending with a backslash
    std::string tkrPath;
    std::string prnPath;
    std::string procommDir;      // item 4 up to and including its last backslash
    std::string procommProgram;  // item 4 after its last backslash
    int16_t procommKind = KindProcomm;
    std::string wordProcessor;
    std::string spreadsheet;
    std::string cisAccount;
    std::string cisPassword;
    std::string dialEntry;
};

inline constexpr std::string_view kConfigFileName = "tkr.cfg";

// Parses the text of tkr.cfg by the reader's lenient rules. Returns false when
// the text ends before all ten items were read. `badNumber` is set when item 5
// is not a decimal number that fits 16 bits.
[[nodiscard]] bool ParseConfig(std::string_view text, Config& config, bool& badNumber);

// The one line WriteConfig writes, with its CR LF.
std::string FormatConfig(const Config& config);

// Splits item 4 at its last backslash.
void SplitProcommItem(std::string_view item, Config& config);

}  // namespace procomm

namespace procomm {

// Reads `homeDir` + "tkr.cfg" into `config`. When the file is missing or
// option C was given (`configureOption`), the screen is cleared and
// `firstTimeSetup` runs first with `configureOption` set (it returns only
// once it wrote the file, or ends the program); the option is cleared
// afterwards. A file that cannot be used ends the program with its message
// (host::EndProgram).
void ReadConfig(host::Machine& machine, Config& config, const std::string& homeDir,
                bool& configureOption, const std::function<void()>& firstTimeSetup);

// Writes `config` to HomeDir + "tkr.cfg" (readable by its owner only, replaced
// whole). Returns 0 or the DOS result code.
[[nodiscard]] int16_t WriteConfig(host::Machine& machine, const Config& config,
                                  const std::string& homeDir);

// The line that reports a file the configuration screen or the script form
// could not read or write: "Error", the DOS error code (a result code from
// 256 up less 256, a critical error as it is) in the console number format,
// what was being done and the file's DOS path, as in
// "Error  5  writing C:\tkr.cfg.".
std::string FileErrorText(int16_t code, std::string_view doing, std::string_view path);

}  // namespace procomm
