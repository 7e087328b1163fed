// Text-mode video services: cells straight into video memory.
//
// Rows and columns are 1-based; a page is 0-3 (page p starts 1000h bytes into
// the text buffer). Cells that would fall outside the 80 x 25 cells of the
// page are left out, so nothing is ever written past the screen. The cursor
// never moves.
//
// Buffers are given as segment and offset, as the program's far memory knows
// them (host::Machine::memory): video memory, allocated blocks, or -1 for the
// program's data segment. The overloads with a std::span take the buffer
// directly.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "host/machine.h"

namespace services {

// Writes the characters in the attribute from row, column on, running on into
// the next row at the right edge. A page other than 0-3 writes nothing.
void WriteText(host::Machine& machine, std::string_view text, int16_t page, int16_t row,
               int16_t column, int16_t attribute);

// Gives `count` cells from row, column on the attribute, keeping their
// characters (running on like WriteText).
void SetAttributes(host::Machine& machine, int16_t page, int16_t row, int16_t column,
                   int16_t attribute, int16_t count);

// Frame styles of DrawBox; any other style value is the character of all six
// parts of the frame.
inline constexpr int16_t kBoxSingle = 1;
inline constexpr int16_t kBoxDouble = 2;
inline constexpr int16_t kBoxDoubleHorizontal = 3;
inline constexpr int16_t kBoxDoubleVertical = 4;

// Draws a frame with corners (top, left) and (bottom, right), each pair put in
// order first, in the attribute; a non-zero fill blanks the inside in the
// attribute.
void DrawBox(host::Machine& machine, int16_t fill, int16_t style, int16_t attribute, int16_t page,
             int16_t top, int16_t left, int16_t bottom, int16_t right);

// Copies the rectangle's cells (character and attribute, row after row, no
// gaps) from the screen (page 0 of the text buffer, rows of `width` cells)
// into the buffer, and back. A buffer that is not mapped for the whole
// rectangle is left alone.
void SaveRect(host::Machine& machine, int16_t width, int16_t top, int16_t left, int16_t bottom,
              int16_t right, int16_t segment, int16_t offset);
void RestoreRect(host::Machine& machine, int16_t width, int16_t top, int16_t left, int16_t bottom,
                 int16_t right, int16_t segment, int16_t offset);
void SaveRect(host::Machine& machine, int16_t width, int16_t top, int16_t left, int16_t bottom,
              int16_t right, std::span<uint8_t> buffer);
void RestoreRect(host::Machine& machine, int16_t width, int16_t top, int16_t left, int16_t bottom,
                 int16_t right, std::span<const uint8_t> buffer);
// Bytes the rectangle takes in a buffer.
size_t RectBytes(int16_t top, int16_t left, int16_t bottom, int16_t right);

// Reads one cell of the active page; 0 and 0 outside the screen.
void ReadCell(host::Machine& machine, int16_t row, int16_t column, int16_t& character,
              int16_t& attribute);

// Copies `count` bytes (0 to 65535, as an unsigned word) between two places of
// far memory, correct also when they overlap. Nothing is copied when either
// place is not mapped for the whole count.
void MoveMemory(host::Machine& machine, int16_t sourceSegment, int16_t sourceOffset, int16_t count,
                int16_t destSegment, int16_t destOffset);
void MoveMemory(host::Machine& machine, std::span<const uint8_t> source, int16_t destSegment,
                int16_t destOffset);
void MoveMemory(host::Machine& machine, int16_t sourceSegment, int16_t sourceOffset,
                std::span<uint8_t> dest);

}  // namespace services
