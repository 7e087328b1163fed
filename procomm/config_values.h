// The nine values of the configuration screen: the texts its fields start
// from, what a saved form makes of them (cleaned values, the Procomm kind),
// and the check that every configured directory exists.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "procomm/config.h"

namespace host {
class DosFs;
}

namespace procomm {

// The fields in screen order: LOG, TKR and PRN files, Procomm, word
// processor, spreadsheet, CIS account, password, dialing directory entry.
inline constexpr int kConfigFieldCount = 9;
using ConfigFieldTexts = std::array<std::string, kConfigFieldCount>;

// Field numbers (1-based, as the form editor counts them).
inline constexpr int16_t kFieldLog = 1;
inline constexpr int16_t kFieldProcomm = 4;
inline constexpr int16_t kFieldSpreadsheet = 6;
inline constexpr int16_t kFieldAccount = 7;
inline constexpr int16_t kFieldPassword = 8;
inline constexpr int16_t kFieldDialEntry = 9;

// The width of the path and password fields.
inline constexpr size_t kPathWidth = 20;

// The account field before anything was typed: five blanks, a comma, four blanks.
inline constexpr std::string_view kEmptyAccount = "     ,    ";

// First-time setup: every path "C:\", the empty account, no password, entry " 1".
ConfigFieldTexts SetupFieldTexts();
// Reconfiguring: the current values, paths and password cut or padded to 20
// characters, an empty account as in setup, the entry without its leading
// blanks ("3 " when empty).
ConfigFieldTexts NormalFieldTexts(const Config& config);
// After a refused directory: the cleaned values as they go back into the
// fields, the programs with their full paths, account and entry as edited.
ConfigFieldTexts RefusedFieldTexts(const Config& cleaned);

// The cleaned values of a form: blanks out of fields 1-5, trailing blanks off
// field 6, capitals, a backslash behind each data directory, the Procomm path
// split at its last backslash, the password in capitals and padded to 20.
// procommKind is left at KindProcomm (ProcommKindOf decides it).
Config CleanFieldTexts(const ConfigFieldTexts& fields);

// KindPlus for the program PCPLUS or PCPLUS.EXE, KindPlusProc when its
// program file (with ".EXE" when the name has none; then the bare name, as
// programs on this host have no extension) holds at least 200000 bytes;
// KindProcomm for any other program.
inline constexpr int32_t kPlusProcBytes = 200000;
[[nodiscard]] int16_t ProcommKindOf(host::DosFs& fs, const std::string& procommDir,
                                    const std::string& procommProgram);

// The path up to and including its last backslash ("" without one).
std::string DirectoryPart(const std::string& path);

// Whether a directory counts as existing, by the directory-exists service:
// refused when there is no such folder, a folder on the way is missing or
// the drive's host folder is not there. A drive's root counts when the drive
// answers.
[[nodiscard]] bool CheckDirectory(host::DosFs& fs, std::string directory);

// The first of fields 1 to 6 whose directory is refused, or 0 when all pass.
[[nodiscard]] int16_t FirstRefusedDirectory(host::DosFs& fs, const Config& cleaned);

}  // namespace procomm
