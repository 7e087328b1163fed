/*
 * Turns the 1-based positions and colour numbers used by the program's screens into calls on the
 * machine's screen, keyboard and sound. Print takes its place from the screen's 0-based cursor and
 * moves it on, while Write, Recolour and Blank are given a place and an attribute and leave the
 * cursor alone. The current colours are held by reference, so Colour changes them for whoever else
 * shares that object.
 */
#include "console/ui.h"

#include <algorithm>

#include "console/catalogue.h"
#include "console/helpers.h"
#include "host/machine.h"
#include "services/video.h"

namespace console {

// Colour 20 on background 1 gives 0x80 for the blink bit, 0x10 for the background and 4 for the
// low foreground bits, together 0x94.
int16_t AttributeOf(const TextColours& colours) {
    const int fore = colours.fore;
    const int back = colours.back;
    return static_cast<int16_t>(((fore & 16) ? 0x80 : 0) | ((back & 7) << 4) | (fore & 15));
}

void AlertTone(host::Machine& machine) {
    machine.tone(kAlertLowHertz, kAlertLowMillis);
    machine.tone(kAlertHighHertz, kAlertHighMillis);
}

std::string ConsoleNumber(long value) {
    return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " ";
}

void Ui::Colour(int16_t fore, int16_t back) {
    colours_.fore = fore;
    colours_.back = back;
}

void Ui::Locate(int16_t row, int16_t col) {
    host::Cursor& cursor = machine_.screen().cursor();
    cursor.row = std::clamp<int>(row, 1, host::kRows) - 1;
    cursor.col = std::clamp<int>(col, 1, host::kColumns) - 1;
    machine_.screen().touch();
}

void Ui::HideCursor() {
    machine_.screen().cursor().visible = false;
    machine_.screen().touch();
}

void Ui::Print(std::string_view text) {
    host::Cursor& cursor = machine_.screen().cursor();
    services::WriteText(machine_, text, 0, static_cast<int16_t>(cursor.row + 1),
                        static_cast<int16_t>(cursor.col + 1), AttributeOf(colours_));
    // Counts the screen as one run of cells: with 80 columns, five characters printed from row 0,
    // column 78 end at cell 83, which is row 1, column 3. The cap at the last cell keeps the
    // cursor on the screen.
    const int end = cursor.row * host::kColumns + cursor.col + static_cast<int>(text.size());
    const int last = host::kRows * host::kColumns - 1;
    const int at = std::min(end, last);
    cursor.row = at / host::kColumns;
    cursor.col = at % host::kColumns;
    machine_.screen().touch();
}

void Ui::Write(int16_t row, int16_t col, std::string_view text, int16_t attr) {
    services::WriteText(machine_, text, 0, row, col, attr);
}

void Ui::Recolour(int16_t row, int16_t col, int16_t attr, int16_t count) {
    services::SetAttributes(machine_, 0, row, col, attr, count);
}

void Ui::Blank(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t attr) {
    services::DrawBox(machine_, 1, ' ', attr, 0, top, left, bottom, right);
}

void Ui::ClearScreen() {
    Blank(1, 1, host::kRows, host::kColumns, AttributeOf(colours_));
    Locate(1, 1);
}

void Ui::Paint(int number) { PaintStored(machine_, painter_, number); }
// The console:: prefix is needed: inside the class the plain name finds the member, which hides
// the free function.
void Ui::ShadowOn() { console::ShadowOn(painter_, 0, 0x07); }
void Ui::ShadowOff() { console::ShadowOff(painter_); }
void Ui::MonoMappingOn() { console::MonoMappingOn(painter_); }

std::string Ui::InKey() { return MHINKEY(machine_); }

std::string Ui::WaitKey() {
    for (;;) {
        std::string key = MHINKEY(machine_);
        if (!key.empty()) return key;
        machine_.pollIdle();
    }
}

char Ui::WaitChar() {
    const std::string key = WaitKey();
    // WaitKey never returns an empty text, so any size but one means a key text led by NUL.
    return key.size() == 1 ? key[0] : '\0';
}

void Ui::WaitASec(float& seconds, std::string& key) { WAITASEC(machine_, seconds, key); }

std::string Ui::WaitAnyKey() {
    float noLimit = 0;
    std::string key;
    WAITASEC(machine_, noLimit, key);
    return key;
}

void Ui::FlushKeys() { KBCLEAR(machine_); }

void Ui::Beep() { machine_.beep(); }
void Ui::AlertTone() { console::AlertTone(machine_); }
void Ui::Buzz() { ERRBUZZ(machine_); }

}  // namespace console
