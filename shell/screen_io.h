// The few screen, keyboard and file calls the main screen makes, in the
// words the main screen uses. This is the one place where the shell meets
// the console kit and the system services.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace shell {

struct Program;

namespace io {

// The current colours (colour numbers of the text palette) and the cursor:
// text "written at the cursor" uses them.
void Colour(Program& p, int16_t fore, int16_t back);
void TextColours(Program& p);  // TextFore on TextBack
void Locate(Program& p, int16_t row, int16_t col);
void HideCursor(Program& p);
// Writes the text at the cursor in the current colours; the cursor moves on.
void Print(Program& p, std::string_view text);

// Straight into video memory (page 0); the cursor does not move.
void Write(Program& p, int16_t row, int16_t col, std::string_view text, int16_t attr);
void Recolour(Program& p, int16_t row, int16_t col, int16_t attr, int16_t count);
// Blanks rows top..bottom, columns left..right in the attribute.
void Blank(Program& p, int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t attr);

// Stored screens at their stored position, and the drop shadow.
void Paint(Program& p, int number);
void ShadowOn(Program& p);  // character 0 (keep the text), attribute 07h
void ShadowOff(Program& p);
void MonoMappingOn(Program& p);

// Keys as key texts: "" none, one character, or NUL and the scan code.
std::string InKey(Program& p);    // without waiting
std::string WaitKey(Program& p);  // waits for a key
// A waiting read of one character, not echoed (0 for a function or cursor key).
char WaitChar(Program& p);
// WAITASEC: ends after |seconds| (0: no limit) or at a key, whose last
// character lands in `key`.
void WaitASec(Program& p, float& seconds, std::string& key);
void Beep(Program& p);  // the console bell

// mhdir operation 2: selects the drive (1 = A), then changes to the directory.
int16_t ChangeDirectory(Program& p, int16_t drive, const std::string& path);
// One step of a directory search: mode 1 finds the first entry of the pattern
// with the attribute mask, mode 2 the next. `name` receives the name (without
// the NUL padding). Returns the result code.
int16_t FindFile(Program& p, const std::string& pattern, int16_t attrMask, int16_t mode,
                 std::string& name);

}  // namespace io

// The console number format: a sign position (blank or "-"), the digits and
// one trailing blank.
std::string ConsoleNumber(long value);

}  // namespace shell
