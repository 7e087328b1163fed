// SCRIPT, the generator: writes the Procomm script that carries out a
// retrieval, from the built-in command sequence in the dialect of the
// configured Procomm, or from the user's template tkr.dat in the home
// directory with its placeholders filled in.
//
// The script holds the password: it is created readable by its owner only and
// replaced whole through a temporary file in the same folder, so a failure
// never leaves half a script (an existing script then stays as it was).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "procomm/config.h"

namespace host {
class DosFs;
class Machine;
}  // namespace host

namespace console {
struct Painter;
}

namespace procomm {

// The values a script is built from, all as typed into the request form.
struct ScriptParams {
    std::string logFile;    // logPath + name + ".LOG"
    std::string startDate;  // "MM DD YY"
    std::string endDate;    // "MM DD YY", or empty for the latest date on record
    std::string frequency;  // D, W or M
    std::string issues;     // as the service takes them at its "Issue:" prompt
    std::string dialEntry;  // the dialing directory entry
};

// What differs between the Procomm dialects.
struct Dialect {
    std::string_view scriptName;  // without directory
    std::string_view waitSuffix;  // after the closing quote of the long waits
    std::string_view lineEnd;     // caret notation of the carriage return
    bool procedure;               // wrapped in "proc main" ... "endproc"
};

// The dialect of a procommKind; an unknown number is taken as KindProcomm.
const Dialect& DialectOf(int16_t procommKind);

inline constexpr std::string_view kTemplateName = "tkr.dat";
// The stored screen shown while a script is built from the template.
inline constexpr int kTemplateScreen = 20;

// The lines of the built-in script, each ending in CR LF.
std::string BuiltInScriptText(const Config& config, const ScriptParams& params);

// One template line as it goes into the script (without line end), or nullopt
// when the line has nothing but blanks and comment.
std::optional<std::string> ExpandTemplateLine(std::string_view line, const Config& config,
                                              const ScriptParams& params);

// Writes the built-in script to procommDir + script name. 0 or the DOS code.
[[nodiscard]] int16_t WriteBuiltInScript(host::DosFs& fs, const Config& config,
                                         const ScriptParams& params);

// The file a failed generation names: the template it could not read or the
// script it could not write, as a DOS path.
struct FailedFile {
    std::string path;
    bool reading = false;
};

// Writes the script expanded from homeDir + "tkr.dat". 0 or the DOS code of
// the failure to read the template or to write the script; `failed`, when
// given, then names which.
[[nodiscard]] int16_t ExpandTemplate(host::DosFs& fs, const Config& config,
                                     const std::string& homeDir, const ScriptParams& params,
                                     FailedFile* failed = nullptr);

// What the generator uses of the running program.
struct ScriptContext {
    host::Machine& machine;
    console::Painter& painter;
    std::string homeDir;      // HomeDir: where tkr.dat is looked for
    float& waitSeconds;       // WaitSeconds: set to 1 for the template notice
    std::string& pendingKey;  // gets the key that cut the notice short
};

// Writes the script: from the template (after showing stored screen 20 for a
// second, or until a key is pressed) when homeDir holds tkr.dat, else the
// built-in one. `scriptName` gets the script's name without directory, also
// when the write failed. Returns 0 or the DOS code of the failure; `failed`,
// when given, then names the file that failed.
[[nodiscard]] int16_t GenerateScript(ScriptContext& context, const Config& config,
                                     const ScriptParams& params, std::string& scriptName,
                                     FailedFile* failed = nullptr);

}  // namespace procomm
