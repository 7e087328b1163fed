// Byte-wise printing with the BIOS status rule.
#include "services/printer.h"

namespace services {

namespace {

constexpr uint8_t kInvertBit = 0x40;     // acknowledge, inverted to "not acknowledged"
constexpr uint8_t kStopMask = 0x2B;      // bits 0, 1, 3, 5: time-out, I/O error, out of paper
constexpr uint8_t kNoPortStatus = 0x01;  // a port that is not there times out

}  // namespace

void PrintText(host::Printer& printer, int16_t printerNumber, std::string_view text, int16_t& sent,
               int16_t& status) {
    sent = 0;
    status = 0;
    if (text.empty()) return;
    if (printerNumber != 1) {
        status = kNoPortStatus ^ kInvertBit;
        return;
    }
    for (char c : text) {
        uint8_t before = printer.status() ^ kInvertBit;
        if (before & kStopMask) {
            status = before;
            return;
        }
        uint8_t after = printer.print(uint8_t(c)) ^ kInvertBit;
        if (after & kStopMask) {
            status = after;
            return;
        }
        if (sent < INT16_MAX) ++sent;
    }
}

void EndListing(host::Printer& printer, int16_t printerNumber, int16_t& status) {
    status = 0;
    if (printerNumber != 1) {
        status = kNoPortStatus ^ kInvertBit;
        return;
    }
    const uint8_t after = printer.endListing() ^ kInvertBit;
    if (after & kStopMask) status = after;
}

}  // namespace services
