// The key codes of the PC keyboard, defined once for the whole program.
//
// A key text (what MHINKEY hands back) is "" for no key, one character for a
// key with a character, or character 0 followed by the scan code for an
// extended key (function and cursor keys). The characters and scan codes
// below are the only definitions of these values: the key decoder, the key
// helpers and every screen that reads keys use them.
#pragma once

#include <cstdint>

namespace host {

// Characters of keys that have one.
namespace ch {
inline constexpr char kBackspace = 8;
inline constexpr char kTab = 9;
inline constexpr char kEnter = 13;
inline constexpr char kEsc = 27;
inline constexpr char kSpace = ' ';
}  // namespace ch

// PC scan codes. For extended keys they are also the second character of the
// key text.
namespace scan {
inline constexpr uint8_t kEsc = 0x01;
inline constexpr uint8_t kBackspace = 0x0E;
inline constexpr uint8_t kTab = 0x0F;  // also Shift-Tab, as an extended key
inline constexpr uint8_t kShiftTab = 0x0F;
inline constexpr uint8_t kEnter = 0x1C;
inline constexpr uint8_t kSpace = 0x39;
inline constexpr uint8_t kF1 = 0x3B;  // F1 .. F10 are 3Bh .. 44h
inline constexpr uint8_t kF2 = 0x3C;
inline constexpr uint8_t kF3 = 0x3D;
inline constexpr uint8_t kF4 = 0x3E;
inline constexpr uint8_t kF5 = 0x3F;
inline constexpr uint8_t kF6 = 0x40;
inline constexpr uint8_t kF7 = 0x41;
inline constexpr uint8_t kF8 = 0x42;
inline constexpr uint8_t kF9 = 0x43;
inline constexpr uint8_t kF10 = 0x44;
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kPgUp = 0x49;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kDown = 0x50;
inline constexpr uint8_t kPgDn = 0x51;
inline constexpr uint8_t kIns = 0x52;
inline constexpr uint8_t kDel = 0x53;
inline constexpr uint8_t kCtrlLeft = 0x73;
inline constexpr uint8_t kCtrlRight = 0x74;
inline constexpr uint8_t kCtrlEnd = 0x75;
inline constexpr uint8_t kF11 = 0x85;  // the enhanced keyboard's; no screen names them
inline constexpr uint8_t kF12 = 0x86;
}  // namespace scan

}  // namespace host
