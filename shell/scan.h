// Filling the three file panels from their directories.
#pragma once

#include <cstdint>
#include <string>

namespace shell {

struct Program;

// Reads the LOG, TKR and PRN lists from logPath, tkrPath and prnPath, in that
// order. Returns false, with DirRetry set, when the user chose to retry an
// unreadable directory (the main screen then starts again).
[[nodiscard]] bool LoadPanels(Program& p);

// One directory search into the scan buffer: count receives the number of
// names (at most MaxFiles), sorted. An unreadable directory asks the user and
// either sets DirRetry or ends the program; another search error ends it.
void ScanDirectory(Program& p, const std::string& pattern, int16_t& count, int16_t attrMask);

}  // namespace shell
