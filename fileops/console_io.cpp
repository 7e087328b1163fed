/*
 * Reads a key by polling, and writes text at the cursor, which then moves on by the text's length.
 */
#include "fileops/console_io.h"

#include <algorithm>

#include "console/helpers.h"
#include "host/machine.h"
#include "services/video.h"

namespace fileops {

std::string WaitKey(host::Machine& machine) {
    for (;;) {
        std::string key = console::MHINKEY(machine);
        if (!key.empty()) return key;
        machine.pollIdle();
    }
}

void PrintAtCursor(host::Machine& machine, std::string_view text, int16_t attribute) {
    host::Cursor& cursor = machine.screen().cursor();
    services::WriteText(machine, text, 0, static_cast<int16_t>(cursor.row + 1),
                        static_cast<int16_t>(cursor.col + 1), attribute);
    const int end = cursor.row * host::kColumns + cursor.col + static_cast<int>(text.size());
    // Text that runs past the last cell leaves the cursor on that cell. With 80 columns, 3
    // characters from row 2, column 79 end at 242: row 3, column 2.
    const int at = std::min(end, host::kRows * host::kColumns - 1);
    cursor.row = at / host::kColumns;
    cursor.col = at % host::kColumns;
    machine.screen().touch();
}

}  // namespace fileops
