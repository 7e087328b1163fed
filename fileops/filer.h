// FILER: deleting the files marked in the three panels, and renaming the
// file under a panel's cursor.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace console {
class Ui;
struct DisplayParams;
}  // namespace console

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

// What a refused new name gives as its result code: DOS's "path not found",
// its answer to a name it cannot take.
inline constexpr int16_t kRenameInvalidName = 259;

// Whether `base` can be the new base name of a file with `extension`: a
// short name of 1 to 8 characters DOS allows (so no blank, full stop,
// wildcard, path separator or drive colon), which keeps the file in its
// directory.
bool IsNewBaseName(std::string_view base, std::string_view extension);

// The directories of the three panel kinds (upper case, with a trailing
// backslash), as the configuration gives them.
struct KindDirectories {
    std::string_view log, tkr, prn;
};

// F8: renames the panel file `name` (its 13-character panel name) of the
// panel kind `kind` ("log", "tkr" or "prn"; any other does nothing) in that
// kind's directory of `directories`, keeping its extension. `name` is cut to its base name
// (the text before its first "."). The user types the new base name in
// stored screen 30 with the field editor in `shapes`' cursor shapes; Esc and
// F2 leave the file alone, every other exit key renames. A refused name
// (result kRenameInvalidName) or a failed rename beeps and writes its result
// code at the cursor, then waits for a key, which goes to `pendingKey`. The
// current colours are left at those of the form; the caller starts the main
// screen afresh afterwards.
void Renamer(FilerContext& filer, const console::DisplayParams& shapes,
             const KindDirectories& directories, std::string_view kind, std::string& name);

}  // namespace fileops
