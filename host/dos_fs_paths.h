// Private to the DOS file system (dos_fs*.cpp): DOS paths taken apart, names
// in the 11-character form a search compares, and search entries.
#pragma once

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "host/dos_fs.h"

namespace host::dosfs {

bool IsSeparator(char c);

// DOS reads a name up to its NUL.
std::string_view CutAtNul(std::string_view s);

struct ParsedPath {
    int drive = 0;  // 1 = A
    bool absolute = false;
    std::vector<std::string> parts;
    bool trailingSeparator = false;
};

// Drive, components and separators of a DOS path. Returns 0 or a DOS code.
[[nodiscard]] int16_t ParseDosPath(std::string_view path, int currentDrive, ParsedPath& out);

// Applies "." and ".." to components that start at the drive's root.
[[nodiscard]] int16_t Normalize(std::vector<std::string>& parts);

// DOS ignores a final dot of a name ("README." names README).
void DropFinalDot(std::string& name);

// A file without the owner's write permission is read-only to DOS.
bool IsReadOnly(const struct stat& st);

void PackDosDateTime(time_t t, uint16_t& dosDate, uint16_t& dosTime);
DirEntry EntryFromStat(std::string name, const struct stat& st);

// A name (or a pattern with * and ?) in the 11-character form, the name it
// stands for, and whether a pattern takes a name.
std::array<char, 11> ToFcb(std::string_view s);
std::string FcbName(const std::array<char, 11>& f);
bool FcbMatches(const std::array<char, 11>& pattern, const std::array<char, 11>& name);

// The "." and ".." entries of a subfolder match only patterns that take any name.
bool DotEntryMatches(std::string_view pattern, std::string_view dotName);

// DOS's attribute rule for a search: hidden, system and directory entries
// only when the mask names them.
bool AttributesMatch(uint8_t attr, uint8_t mask);

}  // namespace host::dosfs
