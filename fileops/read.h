// READ: the file viewer. Shows a text file page by page on rows 1 to 24 with
// a status line on row 25, scrolls with the cursor keys and prints the lines
// up to the current page on the first printer.
//
// The file's lines (up to 1,999) are held in line store 1 while the viewer
// runs; nothing of it survives the call, and the caller repaints its own
// screen afterwards.
#pragma once

#include <cstdint>
#include <string>

namespace console {
class Ui;
}
namespace services {
class LineStore;
}

namespace fileops {

// What the viewer works with.
struct ViewerContext {
    console::Ui& ui;
    services::LineStore& lineStore;
    bool colourDisplay = true;
    // Running under the development environment: the store gets 64 KB less
    // and a beep says so.
    bool devEnvironment = false;
    // Receives the key that ends the wait after a fetch error while printing.
    std::string& pendingKey;
};

// The most lines the viewer holds; line k of the file is element k.
inline constexpr int16_t kViewerLines = 1999;

// Memory kept back from the store, and what the development environment
// keeps back on top of that.
inline constexpr int32_t kKeptBack = 16384;
inline constexpr int32_t kDevKeptBack = 65536;

// Shows the file `fileName` (a DOS path). `budget` receives the byte budget
// the line store was created with. When the store cannot be created,
// "Unable to use Setmem" is written at the cursor and the viewer returns at
// once. A file that cannot be opened is shown as an empty one. The current
// colours are left as they were.
void READ(ViewerContext& viewer, const std::string& fileName, int32_t& budget);

}  // namespace fileops
