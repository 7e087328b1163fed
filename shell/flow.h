// What comes next on the main screen. Commands and fields hand back a Step
// instead of calling the next screen themselves, so a long session runs in
// one loop and never grows the stack.
#pragma once

#include <cstdint>

#include "shell/state.h"

namespace shell {

// The eight fields of the main screen, in the forward order of the cycle.
enum class Field : int16_t {
    LogPanel,
    TkrPanel,
    PrnPanel,
    TkrOutput,
    PrnOutput,
    LayoutClose,
    LayoutHighLowClose,
    LayoutVolumeHighLowClose,
};

inline bool IsPanel(Field f) { return f <= Field::PrnPanel; }
inline PanelKind PanelOf(Field f) { return static_cast<PanelKind>(f); }
inline Field FieldOf(PanelKind k) { return static_cast<Field>(k); }

struct Step {
    enum class Kind : int16_t {
        Restart,  // the main screen starts afresh (RestartMainScreen)
        Enter,    // the cursor enters `field` (a panel's turn, or an option field)
    };
    Kind kind = Kind::Restart;
    Field field = Field::LogPanel;

    static Step Restart() { return {Kind::Restart, Field::LogPanel}; }
    static Step Enter(Field f) { return {Kind::Enter, f}; }
    bool operator==(const Step&) const = default;
};

}  // namespace shell
