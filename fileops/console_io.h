// The two small console calls the file operations share: a waiting key read
// and text written at the cursor.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace host {
class Machine;
}

namespace fileops {

// Waits for a key (polling, with short idle waits) and returns its key text.
std::string WaitKey(host::Machine& machine);

// Writes the text at the cursor in the attribute (page 0); the cursor moves
// on behind it and stays on the screen.
void PrintAtCursor(host::Machine& machine, std::string_view text, int16_t attribute);

}  // namespace fileops
