// Printing through the BIOS printer service of the first printer port.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/machine.h"
#include "host/printer.h"

namespace services {

// Sends the text byte by byte to printer `printerNumber` (1 = LPT1, the only
// port). Before and after each byte the status is read and inverted in bit 6
// (status XOR 40h); when that has any of bits 0, 1, 3 or 5 set (time-out, I/O
// error, out of paper) sending stops. `sent` counts the bytes the printer
// took; `status` is 0 when all were sent, else the inverted status byte.
void PrintText(host::Printer& printer, int16_t printerNumber, std::string_view text, int16_t& sent,
               int16_t& status);

// Ends the listing sent to printer `printerNumber` (host::Printer::endListing)
// and reports its status as PrintText does: 0 when the listing went through,
// else the inverted status byte.
void EndListing(host::Printer& printer, int16_t printerNumber, int16_t& status);

inline void EndListing(host::Machine& machine, int16_t printerNumber, int16_t& status) {
    EndListing(machine.printer(), printerNumber, status);
}

inline void PrintText(host::Machine& machine, int16_t printerNumber, std::string_view text,
                      int16_t& sent, int16_t& status) {
    PrintText(machine.printer(), printerNumber, text, sent, status);
}

}  // namespace services
