// Keyboard, sound and timing helpers shared by the whole user interface.
//
// Key text: "" for no key, one character for a key with a character, or
// character 0 followed by the scan code for an extended key (F1..F10 = 59..68,
// Home 71, Up 72, PgUp 73, Left 75, Right 77, End 79, Down 80, PgDn 81,
// Ins 82, Del 83).
#pragma once

#include <cstdint>
#include <string>

namespace host {
class Machine;
}

namespace console {

// Returns at once: the key text of the key waiting in the keyboard buffer,
// which is removed, or "" (the buffer is then untouched).
std::string MHINKEY(host::Machine& machine);
// The same with the original argument order; `option` is ignored.
void MHINKEY(host::Machine& machine, std::string& key, int16_t option);

// Reads and discards keys until none is waiting.
void KBCLEAR(host::Machine& machine);

// Fills rows top..bottom, columns left..right (1-based) of page 0 with the
// character in the attribute. The cursor does not move.
void CLEAR(host::Machine& machine, int16_t top, int16_t left, int16_t bottom, int16_t right,
           int16_t character, int16_t attribute);

// The error buzz: a short high tone, then a lower one.
inline constexpr int kBuzzHighHertz = 896;
inline constexpr int kBuzzLowHertz = 752;
inline constexpr int kBuzzMillis = 40;
void ERRBUZZ(host::Machine& machine);

// Waits for a key or for |seconds| seconds (0: without limit). A positive
// `seconds` is set to 0 on return; zero or negative keeps its value. `key`
// gets the last character of the key's text ("" on time-out): for an
// extended key its scan-code character.
void WAITASEC(host::Machine& machine, float& seconds, std::string& key);

// Display segment and the cursor shapes of the field editors.
struct DisplayParams {
    uint16_t segment = 0;
    int16_t normalStart = 0;
    int16_t normalEnd = 0;
    int16_t insertStart = 0;
    int16_t insertEnd = 0;
};

// Fills in the display parameters: monochrome (equipment bits 4-5 both set)
// B000h, 11-13, 7-13; colour B800h, 6-7, 4-7.
void MHTBINIT(host::Machine& machine, DisplayParams& params);

}  // namespace console
