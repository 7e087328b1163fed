/*
 * Turns a printer status into words and shows them in a dialog over the viewer's page. The
 * caller's status carries the answer back: changed to the abort value to give up, untouched to try
 * again.
 */
#include "fileops/printer_dialog.h"

#include <vector>

#include "console/ui.h"
#include "host/machine.h"
#include "services/video.h"

namespace fileops {

namespace {

struct BitMessage {
    int bit;
    std::string_view text;
};

// In the order they are tested; a later match wins.
constexpr BitMessage kMessages[] = {
    {7, "Printer is busy"}, {6, "Printer does not acknowledge"},
    {5, "Out of paper"},    {4, "Printer does not acknowledge"},
    {3, "I/O error"},       {0, "Time out"},
};

constexpr int kDialogScreen = 18;
constexpr int16_t kSaveTop = 9, kSaveLeft = 22, kSaveBottom = 18, kSaveRight = 60;
constexpr int16_t kMessageRow = 11;
constexpr int16_t kCentreColumn = 40;
constexpr int16_t kColourMessage = 0x6F, kMonoMessage = 0x0F;
// 80 columns by 25 rows; the buffer takes two bytes a cell, the character and its attribute.
constexpr size_t kSaveCells = 2000;

}  // namespace

std::string_view PrinterMessage(int16_t status) {
    std::string_view message;
    // With bits 5 and 0 set (33), "Out of paper" is found first and "Time out" then replaces it.
    for (const BitMessage& m : kMessages)
        if (status & (1 << m.bit)) message = m.text;
    return message;
}

void PrinterErrorDialog(console::Ui& ui, bool colourDisplay, int16_t& status) {
    host::Machine& machine = ui.machine();
    // The saved cells; a buffer of a full screen, as the rectangle may be.
    std::vector<uint8_t> saved(kSaveCells * 2);
    // Must come before the dialog is painted, or the dialog itself would be saved and put back.
    services::SaveRect(machine, host::kColumns, kSaveTop, kSaveLeft, kSaveBottom, kSaveRight,
                       saved);
    ui.Paint(kDialogScreen);

    const std::string_view message = PrinterMessage(status);
    // "Out of paper" has 12 characters and starts at column 40 - 6 = 34.
    const auto column = static_cast<int16_t>(kCentreColumn - static_cast<int>(message.size()) / 2);
    ui.Write(kMessageRow, column, message, colourDisplay ? kColourMessage : kMonoMessage);
    ui.Beep();

    const std::string key = ui.WaitKey();
    if (key == "a" || key == "A") {
        status = kPrintAborted;
        return;
    }
    services::RestoreRect(machine, host::kColumns, kSaveTop, kSaveLeft, kSaveBottom, kSaveRight,
                          saved);
    ui.FlushKeys();
}

}  // namespace fileops
