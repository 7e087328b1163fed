// Code page 437 for a terminal whose character set is not UTF-8: the box
// drawing, shades and a few symbols through the terminal's line-drawing set
// (DEC special graphics, selected with Esc ( 0), everything else as a plain
// ASCII stand-in. Only ASCII bytes ever go out.
#pragma once

#include <cstdint>

namespace host {

struct NarrowGlyph {
    char ch = ' ';             // printable ASCII
    bool lineDrawing = false;  // `ch` is meant in the line-drawing set
};

// How the code is shown; with `lineDrawing` false no glyph uses that set.
NarrowGlyph Cp437ToNarrow(uint8_t code, bool lineDrawing);

}  // namespace host
