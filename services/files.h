// File and directory services with DOS result codes.
//
// Every service reports through its `result` argument only: 0 success, 1-12 a
// critical-error code of the drive (2: drive not ready), 256 + the DOS error
// code otherwise (258 file not found, 259 path not found, 261 access denied,
// 271 invalid drive, 273 not the same device, 274 no more files). None of them
// prints or ends the program.
//
// Names are DOS paths. A caller may pass them with or without the NUL that DOS
// wants behind a name; the name ends at the first NUL.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

#include "host/dos_fs.h"
#include "host/machine.h"

namespace services {

// DiskInfo's answer for a drive that does not exist.
inline constexpr int16_t kDiskInfoInvalidDrive = 15;
// FindFile's answer for a mode other than 1 or 2.
inline constexpr int16_t kFindBadMode = -1;

// Directory search. Mode 1 starts a search for `pattern` (wildcards * and ?
// in the last component) with `attributeMask`; mode 2 goes on with the last
// search (the file system keeps the search state). On success: `name` gets
// the 13-byte NUL-padded name field in its first 13 bytes; `attributeMask`
// the entry's attribute byte; `size` the file size; `timeText` positions 1-2,
// 4-5 and 7-8 the hours, minutes and seconds, `dateText` the same positions
// month, day and two-digit year (positions 3 and 6 keep the caller's
// separators). 274 ends a listing.
void FindFile(host::DosFs& fs, int16_t& attributeMask, std::string& timeText, std::string& dateText,
              int32_t& size, std::string_view pattern, std::string& name, int16_t mode,
              int16_t& result);

// 0 when anything at all matches the name (mask 3Fh), else the search's code.
void FileExists(host::DosFs& fs, std::string_view name, int16_t& result);

// 0 when the name is a directory, 258 when it names something else, else the
// search's code (274 nothing of that name, 259 path not found). "\" and "X:\"
// ask whether that root holds any entry at all (274 for an empty one).
void DirExists(host::DosFs& fs, std::string_view name, int16_t& result);

// 0, 258, 259, 261 (read-only, a directory or access denied) or another code.
void DeleteFile(host::DosFs& fs, std::string_view name, int16_t& result);

// Renames, also into another directory of the same drive: 0, 258, 259, 261
// (target exists or access denied), 273 (another drive) or another code.
void RenameFile(host::DosFs& fs, std::string_view oldName, std::string_view newName,
                int16_t& result);

// Drive and directory control. Operation 1: the current directory of `drive`
// (0 = current, 1 = A) into `path`, without drive and leading backslash,
// NUL-terminated; 2: select `drive` when non-zero, then change to `path`;
// 3: make the directory `path`; 4: remove it. An empty `path` skips the
// directory call of 2-4 (result 0). Afterwards the low byte of `drive` holds
// the current drive (1 = A).
void mhdir(host::DosFs& fs, int16_t operation, int16_t& drive, std::string& path, int16_t& result);

// The current directory of `drive` (0 = current) as for mhdir operation 1,
// then free and total bytes (at most 2,147,483,647 each); result 15 for a
// drive that does not exist.
void DiskInfo(host::DosFs& fs, int16_t drive, std::string& directory, int32_t& freeBytes,
              int32_t& totalBytes, int16_t& result);

// The full path of the running program: the program directory of the file
// system (C:\ unless the home setting names another) followed by "TALLY.EXE",
// NUL-terminated, then one more NUL and blanks to the end of the buffer;
// `length` its number of characters.
void ProgramPath(host::DosFs& fs, std::string& buffer, int16_t& length);

// The DOS version; only the low byte of each argument is written.
void DosVersion(host::DosFs& fs, int16_t& major, int16_t& minor);

// The check that runs before the program starts: below DOS 3.0 it writes
// "DOS 3.00 or later required", a bell, CR and LF to `out` and returns the
// exit code 1; otherwise it returns 0 and writes nothing.
[[nodiscard]] int16_t CheckDosVersion(int16_t major, int16_t minor, std::ostream& out);
[[nodiscard]] int16_t CheckDosVersion(host::DosFs& fs, std::ostream& out);

// The same services on the machine's file system.
inline void FindFile(host::Machine& m, int16_t& attributeMask, std::string& timeText,
                     std::string& dateText, int32_t& size, std::string_view pattern,
                     std::string& name, int16_t mode, int16_t& result) {
    FindFile(m.fs(), attributeMask, timeText, dateText, size, pattern, name, mode, result);
}
inline void FileExists(host::Machine& m, std::string_view name, int16_t& result) {
    FileExists(m.fs(), name, result);
}
inline void DirExists(host::Machine& m, std::string_view name, int16_t& result) {
    DirExists(m.fs(), name, result);
}
inline void DeleteFile(host::Machine& m, std::string_view name, int16_t& result) {
    DeleteFile(m.fs(), name, result);
}
inline void RenameFile(host::Machine& m, std::string_view oldName, std::string_view newName,
                       int16_t& result) {
    RenameFile(m.fs(), oldName, newName, result);
}
inline void mhdir(host::Machine& m, int16_t operation, int16_t& drive, std::string& path,
                  int16_t& result) {
    mhdir(m.fs(), operation, drive, path, result);
}
inline void DiskInfo(host::Machine& m, int16_t drive, std::string& directory, int32_t& freeBytes,
                     int32_t& totalBytes, int16_t& result) {
    DiskInfo(m.fs(), drive, directory, freeBytes, totalBytes, result);
}
inline void ProgramPath(host::Machine& m, std::string& buffer, int16_t& length) {
    ProgramPath(m.fs(), buffer, length);
}
inline void DosVersion(host::Machine& m, int16_t& major, int16_t& minor) {
    DosVersion(m.fs(), major, minor);
}
[[nodiscard]] inline int16_t CheckDosVersion(host::Machine& m, std::ostream& out) {
    return CheckDosVersion(m.fs(), out);
}

}  // namespace services
