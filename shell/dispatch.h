// The key dispatch: the cursor's cycle through the eight fields of the main
// screen, every key a panel or an option field reacts to, and the commands
// the function keys start.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "shell/flow.h"
#include "shell/picker.h"
#include "shell/state.h"

namespace shell {

struct Program;
struct Commands;

// The exit keys of every panel: Enter, Tab, Esc, F1 to F8, F10, Left, Right.
const ExitKeys& PanelExitKeys();

// Carries out one step and says what comes next.
Step Advance(Program& p, Step step);

// The cursor enters a panel: an empty one is skipped (backward while
// MovingBack is set), else the panel's turn with CurrentItem.
Step EnterPanel(Program& p, PanelKind kind);

// An option field's turn: edited, stored by its rules, then the next field.
Step OptionFieldTurn(Program& p, Field f);

// A key of the command table: the character of a key with one, or 0 and the
// scan code of a function or cursor key (host/key_codes.h).
struct MainKey {
    char ch = 0;
    uint8_t scan = 0;
    bool operator==(const MainKey&) const = default;
};

// One command of the main screen: its key, where the key starts it,
// and what it does, after-effects included (F5 resets the defaults; Enter
// brings the same panel back after viewing; the others start the main screen
// afresh). The work itself is a Commands callback (shell/commands.h), so the
// modules that build the commands plug in there. F1 (help) and F10
// (processing) are not in the table: a panel and an option field each handle
// them their own way.
struct MainCommand {
    enum class Place { PanelOrOptionField, PanelOnly };
    enum class From { Panel, OptionField };
    // What a command does around its work.
    enum Effects : uint8_t {
        kNoEffects = 0,
        kClearsScreen = 1,    // before: an outside program starts on a cleared screen
        kFlushesKeys = 2,     // after: the keys typed into the outside program go
        kResetsDefaults = 4,  // after: the output options as at start
    };
    MainKey key;
    Place place;
    // A command that needs nothing but the program: its Commands callback,
    // after which the main screen starts afresh.
    std::function<void(Program&)> Commands::*work = nullptr;
    uint8_t effects = kNoEffects;
    // Any other (with no `work`): the panel the key was pressed in; none in
    // an option field.
    Step (*run)(Program& p, std::optional<PanelKind> panel) = nullptr;

    // Carries the command out.
    Step start(Program& p, std::optional<PanelKind> panel) const;
};

// The command of a key pressed in a panel or an option field, or null when
// the key starts none there (F8 and Enter only start theirs in a panel).
const MainCommand* FindCommand(MainKey key, MainCommand::From from);

// F10: the processing run over the marked files.
Step RunProcessing(Program& p);

// Enter in a panel: view the chosen file, then the same panel again.
Step ViewChosenFile(Program& p, PanelKind kind);

}  // namespace shell
