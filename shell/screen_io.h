// What the main screen needs beyond the console kit (console/ui.h, reached
// as `Program::ui`): its own text colours, and the two file calls of the
// home directory and the directory scan, in the words the main screen uses.
#pragma once

#include <cstdint>
#include <string>

namespace shell {

struct Program;

namespace io {

// The main screen's text colours, TextFore on TextBack, become current.
void TextColours(Program& p);

// mhdir operation 2: selects the drive (1 = A), then changes to the directory.
[[nodiscard]] int16_t ChangeDirectory(Program& p, int16_t drive, const std::string& path);
// One step of a directory search: mode 1 finds the first entry of the pattern
// with the attribute mask, mode 2 the next. `name` receives the name (without
// the NUL padding). Returns the result code.
[[nodiscard]] int16_t FindFile(Program& p, const std::string& pattern, int16_t attrMask,
                               int16_t mode, std::string& name);

}  // namespace io

}  // namespace shell
