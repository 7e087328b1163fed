// The text user interface kit: writing at the cursor in the current colours,
// straight writes into video memory, stored screens with the drop shadow, key
// reads, the timed wait, the bell and the alert tone, and the console number
// format. It stands on the machine, the painter and the current colours only,
// so any screen of the program (main screen, configuration screen, viewer,
// delete and rename) can use it without the shell.
//
// All coordinates are 1-based; writes go to page 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/painter.h"

namespace host {
class Machine;
}

namespace console {

// The colours of text written at the cursor: colour numbers of the 16-colour
// text palette (a foreground of 16 and above blinks).
struct TextColours {
    int16_t fore = 7;
    int16_t back = 0;
};

// The attribute of text in these colours: the background takes the low three
// bits of its colour number (text mode has no bright backgrounds).
[[nodiscard]] int16_t AttributeOf(const TextColours& colours);

// The short rising double tone for refused input: 1200 Hz for 0.4
// of a clock tick, then 1800 Hz for 0.6 of a tick (1/18.2 s).
inline constexpr int kAlertLowHertz = 1200;
inline constexpr int kAlertLowMillis = 22;
inline constexpr int kAlertHighHertz = 1800;
inline constexpr int kAlertHighMillis = 33;
void AlertTone(host::Machine& machine);

// The console number format: a sign position (blank or "-"), the digits and
// one trailing blank.
std::string ConsoleNumber(long value);

// The kit over one machine, its painter and the current colours; the owner
// (the program) keeps all three for the whole run.
class Ui {
  public:
    Ui(host::Machine& machine, Painter& painter, TextColours& colours)
        : machine_(machine), painter_(painter), colours_(colours) {}

    host::Machine& machine() const { return machine_; }
    Painter& painter() const { return painter_; }
    TextColours& colours() const { return colours_; }

    // --- At the cursor, in the current colours ----------------------------
    void Colour(int16_t fore, int16_t back);
    void Locate(int16_t row, int16_t col);
    void HideCursor();
    // Writes the text at the cursor; the cursor moves on behind it, running
    // into the next row and staying on the last row of the screen.
    void Print(std::string_view text);

    // --- Straight into video memory; the cursor does not move -------------
    void Write(int16_t row, int16_t col, std::string_view text, int16_t attr);
    void Recolour(int16_t row, int16_t col, int16_t attr, int16_t count);
    // Blanks rows top..bottom, columns left..right in the attribute.
    void Blank(int16_t top, int16_t left, int16_t bottom, int16_t right, int16_t attr);
    // The whole screen blank in the current colours, the cursor top left.
    void ClearScreen();

    // --- Stored screens at their stored position, and the drop shadow -----
    void Paint(int number);
    void ShadowOn();  // character 0 (keep the text), attribute 07h
    void ShadowOff();
    void MonoMappingOn();

    // --- Keys as key texts: "" none, one character, or NUL and the scan code
    std::string InKey();    // without waiting
    std::string WaitKey();  // waits for a key
    // A waiting read of one character, not echoed (0 for a function or cursor key).
    char WaitChar();
    // WAITASEC: ends after |seconds| (0: no limit) or at a key, whose last
    // character lands in `key`.
    void WaitASec(float& seconds, std::string& key);
    // WAITASEC without a time limit; returns the key's last character.
    std::string WaitAnyKey();
    void FlushKeys();  // KBCLEAR

    // --- Sounds -----------------------------------------------------------
    void Beep();  // the console bell
    void AlertTone();
    void Buzz();  // ERRBUZZ

  private:
    host::Machine& machine_;
    Painter& painter_;
    TextColours& colours_;
};

}  // namespace console
