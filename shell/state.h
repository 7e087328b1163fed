// The program-wide state behind the main screen: the three file lists, the
// screen colours, the output options and the flags shared with the commands
// and the processing run. Plain data; the operations live in main_screen.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace shell {

// The most files of one kind that a panel holds.
inline constexpr int16_t MaxFiles = 100;

// Width of a name in a panel: name and extension, padded with blanks.
inline constexpr int kNameWidth = 13;

enum PanelKind : int16_t { PanelLog = 0, PanelTkr = 1, PanelPrn = 2 };
inline constexpr int kPanelKinds = 3;

struct FileList {
    // names[1..count]: 13 characters each, left-aligned, blank padded.
    std::array<std::string, MaxFiles + 1> names{};
    // marks[i] (i >= 1): 1 = file i is marked. marks[0]: the count, stored
    // there each time the panel's picker starts.
    std::array<int16_t, MaxFiles + 1> marks{};
    int16_t count = 0;
};

struct MainScreenState {
    // Colour numbers of the 16-colour text palette (set by ResetDefaults).
    int16_t TextFore = 7;
    int16_t TextBack = 1;
    int16_t EditFore = 14;
    int16_t EditBack = 12;
    int16_t CheckFore = 12;

    // Output options.
    bool OutputTkr = true;
    bool OutputPrn = false;
    bool LayoutClose = false;
    bool LayoutHighLowClose = false;
    bool LayoutVolumeHighLowClose = false;

    // Flags.
    bool LogMarked = false;         // a LOG file on the LOG panel's first page is marked
    bool TkrMarked = false;         // a TKR file on the TKR panel's first page is marked
    bool ProcessRequested = false;  // F10 was pressed in an option field
    bool MovingBack = false;        // an option field was left with Left
    bool DirRetry = false;          // the user asked to retry an unreadable directory

    int16_t CurrentItem = 1;  // the file under the cursor in the current panel
    // The key that ended the last timed wait on a menu or message: one
    // character (for a function or cursor key its scan-code character).
    std::string PendingKey;
};

// What the list picker keeps between calls (its page start persists across
// panels) and what its last exit handed back.
struct PickerState {
    int16_t pageStart = 1;
    std::string chosenName;
    int16_t chosenIndex = 0;
};

}  // namespace shell
