// The PC keyboard as terminals speak it: what a key press looks like in the
// BIOS type-ahead buffer (scan code, character), and the decoder that turns
// the bytes a terminal sends into those pairs.
//
// Terminals send several forms for the same key (xterm, VT220 and rxvt, the
// Linux console); all of them decode to the one pair a PC keyboard gives.
// Terminals that keep F1 or F10 for themselves are common, so Alt+1 ...
// Alt+0 also give F1 ... F10.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "host/key_codes.h"
#include "host/machine.h"

namespace host {

// The key a character gives on a US PC keyboard: printable ASCII with its
// scan code, Ctrl letters (1-26) with the letter's scan code, Enter (13),
// Esc (27), Backspace (8 and DEL), Tab (9). Codes above 127 come with scan
// code 0, as the Alt+keypad entry gives them.
Key CharKey(uint8_t ch);

// Alt with a letter (character 0, the letter's scan code); Alt with a digit
// gives the function key (Alt+1 F1 ... Alt+0 F10). Nothing for other keys.
std::optional<Key> AltKey(char letterOrDigit);

// A key by its name: "Enter", "Esc", "Backspace", "Tab", "Shift-Tab",
// "Space", "F1".."F12", "Home", "Up", "PgUp", "Left", "Right", "End", "Down",
// "PgDn", "Ins", "Del", "Ctrl-Left", "Ctrl-Right", "Ctrl-End", "Ctrl-Home",
// "Ctrl-PgUp", "Ctrl-PgDn", "Shift-F1", "Ctrl-F1", "Alt-F1" (and so on to
// F12), "Alt-A".."Alt-Z", "Ctrl-A".."Ctrl-Z"; names are matched without
// regard to case. A single character names the key of that character.
std::optional<Key> KeyByName(std::string_view name);

// The key of a key text: one character (the key of that character) or
// character 0 followed by a scan code (an extended key).
std::optional<Key> KeyFromText(std::string_view keyText);

// How long an Esc may stand alone before it counts as the Esc key rather than
// the start of a sequence.
inline constexpr int kLoneEscMillis = 25;

// Turns terminal input into keys. Bytes go in as they are read; keys come out
// as soon as they are complete. While the bytes so far may still be the start
// of a longer sequence (a lone Esc, half a sequence, half a UTF-8 character)
// the decoder holds them; `expire` then takes them as typed.
class KeyDecoder {
  public:
    void feed(std::string_view bytes);
    // Takes the next decoded key; false when there is none.
    bool next(Key& key);
    // Whether bytes are held waiting for the rest of a sequence.
    bool holding() const { return !pending_.empty(); }
    // The held bytes are all there is: a lone Esc is the Esc key, the rest of
    // an unfinished sequence is typed characters.
    void expire();

  private:
    void decode(bool final);
    // Each returns the number of bytes used, 0 when more are needed.
    size_t decodeEscape(bool final);
    size_t decodeCsi(bool final);
    size_t decodeSs3(bool final);
    size_t decodeUtf8(bool final);

    std::string pending_;
    std::deque<Key> keys_;
};

}  // namespace host
