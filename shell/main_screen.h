// The main screen: its state reset to the defaults, its fresh start, and the
// drawing of the panels, the panel paths and the chosen output options.
#pragma once

#include <cstdint>

#include "shell/flow.h"
#include "shell/state.h"

namespace shell {

struct Program;

// A panel's box on the screen (the picker's box); its names are shown in rows
// top+1 to bottom-1, laid out column by column.
struct PanelGeometry {
    int16_t top, left, bottom, right;
};

// The picker's attributes for the panels.
struct PanelAttributes {
    int16_t normal, marked, bar, blank;
};

const PanelGeometry& GeometryOf(PanelKind kind);
PanelAttributes AttributesFor(bool colourDisplay);

// Screen row and column of the cell at position `index` (0-based) of a page
// with names of width w.
struct CellPos {
    int16_t row = 0, col = 0;
};
CellPos PageCell(const PanelGeometry& g, int w, int index);
// Name columns that fit the box, rows of one column, and names on one page.
int NameColumns(const PanelGeometry& g, int w);
int ColumnHeight(const PanelGeometry& g);
int PageSize(const PanelGeometry& g, int w);

void ResetDefaults(Program& p);
void ResetMotionFlags(Program& p);

// The main screen starts afresh: defaults, stored screen 25, the three
// directories scanned, the panels drawn. Returns the LOG panel field, or a
// new start when an unreadable directory is to be retried.
Step RestartMainScreen(Program& p);

// Redraws one panel's first page without the cursor bar.
void RedrawPanel(Program& p, PanelKind kind);
void ShowPanelPaths(Program& p);
void ShowOutputOptions(Program& p);

// Stored screen 25, the three panels, the paths and the options again, after
// a dialog covered the main screen (lists, marks and options unchanged).
void RepaintMainScreen(Program& p);

// The main screen from a fresh start until the program ends (host::EndProgram).
[[noreturn]] void RunMainScreen(Program& p);

}  // namespace shell
