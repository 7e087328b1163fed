// FILER: deleting the files marked in the three panels.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace console {
class Ui;
}

namespace fileops {

// What the file operations of the main screen work with.
struct FilerContext {
    console::Ui& ui;
    bool colourDisplay = true;
    // The seconds of the timed waits of the message boxes (set to 4 here).
    float& waitSeconds;
    // Receives the key that ends a timed wait, for the next list picker.
    std::string& pendingKey;
};

// One panel's files: its directory (upper case, with a trailing backslash),
// its 13-character names and marks, both used from index 1 to count.
struct PanelFiles {
    std::string directory;
    std::span<const std::string> names;
    std::span<const int16_t> marks;
    int16_t count = 0;
};

// The most files one delete offers: 3 columns of 9 names.
inline constexpr int kDeleteMax = 27;

struct DeleteEntry {
    std::string directory;
    std::string name;  // without its trailing blanks
    bool operator==(const DeleteEntry&) const = default;
};

// The marked files of the panels in the order given (LOG, TKR, PRN), each in
// list order, at most kDeleteMax; `overflow` tells whether more were marked.
std::vector<DeleteEntry> CollectMarked(std::span<const PanelFiles> panels, bool& overflow);

// Screen row and column of entry n (1-based) of the confirmation box.
struct Cell {
    int16_t row = 0, col = 0;
};
Cell DeleteCell(int n);

// F7: collects the marked files (more than 27: stored screen 12), lets
// `redrawPanels` draw the panels again, and with none shows stored screen 27;
// otherwise lists them in stored screen 23, asks twice (the second time
// stored screen 24) and, on Y or y both times, deletes them in order, stopping
// with a beep at the first that cannot be deleted. The caller starts the main
// screen afresh afterwards.
void DeleteFiles(FilerContext& filer, std::span<const PanelFiles> panels,
                 const std::function<void()>& redrawPanels);

}  // namespace fileops
