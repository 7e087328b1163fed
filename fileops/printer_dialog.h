// The viewer's printer error dialog (stored screen 18): the printer's trouble
// in words, and the choice between giving up and trying again.
#pragma once

#include <cstdint>
#include <string_view>

namespace console {
class Ui;
}

namespace fileops {

// The status the dialog hands back when the user gives up (A).
inline constexpr int16_t kPrintAborted = 500;

// The message for a status as PrintText reports it (bit 6 inverted). The bits
// are tested in the order 7, 6, 5, 4, 3, 0 and a later match replaces an
// earlier one, so an out-of-paper printer that is selected reads "Printer
// does not acknowledge". Empty when none of those bits is set.
std::string_view PrinterMessage(int16_t status);

// Saves rows 9-18, columns 22-60 (the dialog and its shadow), paints screen
// 18, writes the message centred on row 11 (6Fh, or 0Fh on a monochrome
// display) and beeps; then waits for a key. A or a: `status` becomes
// kPrintAborted and the screen stays as it is. Any other key: the rectangle
// is put back, the keyboard flushed and `status` left as it was (the caller
// sends the line again).
void PrinterErrorDialog(console::Ui& ui, bool colourDisplay, int16_t& status);

}  // namespace fileops
