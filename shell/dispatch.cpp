#include "shell/dispatch.h"

#include "console/keys.h"
#include "shell/help_exit.h"
#include "shell/main_screen.h"
#include "shell/options.h"
#include "shell/program.h"
#include "shell/screen_io.h"

namespace shell {

namespace {

namespace ch = host::ch;
namespace scan = host::scan;

const char* KindWord(PanelKind kind) {
    switch (kind) {
        case PanelLog:
            return "log";
        case PanelTkr:
            return "tkr";
        case PanelPrn:
            return "prn";
    }
    // Reached only by a value outside the three kinds; the switch has no default.
    return "";
}

// The result refers to the string inside p.config, so it follows later changes there and must not
// outlive p.
const std::string& DirectoryOf(const Program& p, PanelKind kind) {
    switch (kind) {
        case PanelLog:
            return p.config.logPath;
        case PanelTkr:
            return p.config.tkrPath;
        default:
            return p.config.prnPath;
    }
}

bool Empty(const Program& p, PanelKind kind) { return p.list(kind).count <= 0; }

// The layout fields belong to the cycle only while PRN output is on, so the field before the LOG
// panel depends on it.
Field LastOptionField(const Program& p) {
    return p.mainScreen.OutputPrn ? Field::LayoutVolumeHighLowClose : Field::PrnOutput;
}

// Where the cursor goes from an empty panel.
Step SkipEmptyPanel(const Program& p, PanelKind kind) {
    // Skipping must keep the direction of travel, or an empty panel would send the cursor back
    // where it came from. Going back from TkrOutput with all panels empty, the steps are PRN, TKR,
    // LOG and then the last option field.
    const bool back = p.mainScreen.MovingBack;
    switch (kind) {
        case PanelLog:
            return Step::Enter(back ? LastOptionField(p) : Field::TkrPanel);
        case PanelTkr:
            return Step::Enter(back ? Field::LogPanel : Field::PrnPanel);
        default:
            return Step::Enter(back ? Field::TkrPanel : Field::TkrOutput);
    }
}

// Left in a panel.
Step PreviousFromPanel(Program& p, PanelKind kind) {
    // Left from LOG leads to an option field, so the LOG item number is kept; the other panels
    // lead to a list that starts at its first item.
    if (kind != PanelLog) p.mainScreen.CurrentItem = 1;
    // An empty LOG panel entered moving forward would pass the cursor straight back to TKR, so
    // Left could not get past it. It is stepped over here.
    if (kind == PanelTkr && Empty(p, PanelLog)) kind = PanelLog;  // as Left from the LOG panel
    switch (kind) {
        case PanelLog:
            return Step::Enter(LastOptionField(p));
        case PanelTkr:
            return Step::Enter(Field::LogPanel);
        default:
            // The LOG panel is entered moving forward, so with both panels
            // empty the cursor comes back here.
            return Step::Enter(Empty(p, PanelTkr) ? Field::LogPanel : Field::TkrPanel);
    }
}

// Right, Tab and every other key of a panel.
Step NextFromPanel(Program& p, PanelKind kind) {
    p.mainScreen.CurrentItem = 1;
    switch (kind) {
        case PanelLog:
            return Step::Enter(Field::TkrPanel);
        case PanelTkr:
            return Step::Enter(Field::PrnPanel);
        default:
            return Step::Enter(Field::TkrOutput);
    }
}

Step ToLogPanelFromOption(Program& p) {
    // The cycle closes here, from the last option field to the LOG panel, and the panel paths are
    // shown again on the way.
    ShowPanelPaths(p);
    p.mainScreen.CurrentItem = 1;
    return Step::Enter(Field::LogPanel);
}

Step PreviousFromOption(Program& p, Field f) {
    switch (f) {
        case Field::TkrOutput:
            p.mainScreen.CurrentItem = 1;  // MovingBack stays set for the skips
            return Step::Enter(Field::PrnPanel);
        case Field::PrnOutput:
            return Step::Enter(Field::TkrOutput);
        case Field::LayoutClose:
            return Step::Enter(Field::PrnOutput);
        case Field::LayoutHighLowClose:
            return Step::Enter(Field::LayoutClose);
        default:
            return Step::Enter(Field::LayoutHighLowClose);
    }
}

Step NextFromOption(Program& p, Field f) {
    switch (f) {
        case Field::TkrOutput:
            return Step::Enter(Field::PrnOutput);
        case Field::PrnOutput:
            // With PRN output off the three layout fields are passed over. OptionFieldTurn calls
            // StoreOption before this test.
            return p.mainScreen.OutputPrn ? Step::Enter(Field::LayoutClose)
                                          : ToLogPanelFromOption(p);
        case Field::LayoutClose:
            return Step::Enter(Field::LayoutHighLowClose);
        case Field::LayoutHighLowClose:
            return Step::Enter(Field::LayoutVolumeHighLowClose);
        default:
            return ToLogPanelFromOption(p);
    }
}

ExitKeys MakePanelExitKeys() {
    ExitKeys keys;
    // Enter, Tab and Esc are recognised by character code, function and cursor keys by scan code.
    // F9 is in neither group, so it is not an exit key.
    for (char c : {ch::kEnter, ch::kTab, ch::kEsc}) keys.ascii.set(static_cast<size_t>(c));
    for (uint8_t s = scan::kF1; s <= scan::kF8; ++s) keys.scan.set(s);
    for (uint8_t s : {scan::kF10, scan::kLeft, scan::kRight}) keys.scan.set(s);
    return keys;
}

// --- The commands of the main screen, each with its own after-effects ------------

Step RenameFile(Program& p, std::optional<PanelKind> panel) {
    if (panel) p.commands.renameFile(p, p.picker.chosenName, KindWord(*panel));
    return Step::Restart();
}
Step View(Program& p, std::optional<PanelKind> panel) {
    return panel ? ViewChosenFile(p, *panel) : Step::Restart();
}

using Place = MainCommand::Place;
constexpr auto kAnywhere = Place::PanelOrOptionField;
// The outside programs (F3, F4, F6) start on a cleared screen, and Procomm's
// keys are flushed after it; F5 resets the defaults.
constexpr MainCommand kMainCommands[] = {
    {{0, scan::kF2}, kAnywhere, &Commands::configure},
    {{0, scan::kF3},
     kAnywhere,
     &Commands::procomm,
     MainCommand::kClearsScreen | MainCommand::kFlushesKeys},
    {{0, scan::kF4}, kAnywhere, &Commands::wordProcessor, MainCommand::kClearsScreen},
    {{0, scan::kF5}, kAnywhere, &Commands::scriptRequest, MainCommand::kResetsDefaults},
    {{0, scan::kF6}, kAnywhere, &Commands::spreadsheet, MainCommand::kClearsScreen},
    {{0, scan::kF7}, kAnywhere, &Commands::deleteFiles},
    {{0, scan::kF8}, Place::PanelOnly, nullptr, MainCommand::kNoEffects, RenameFile},
    {{ch::kEnter, 0}, Place::PanelOnly, nullptr, MainCommand::kNoEffects, View},
};

// A panel's turn: the picker runs, then its key is acted on.
Step PanelTurn(Program& p, PanelKind kind) {
    FileList& list = p.list(kind);
    MainScreenState& s = p.mainScreen;
    PickResult key;
    PickList(p, GeometryOf(kind), AttributesFor(p.startup.ColourDisplay), s.CurrentItem,
             PanelExitKeys(), list, key);
    s.CurrentItem = p.picker.chosenIndex;
    ResetMotionFlags(p);

    // A function or cursor key acts by its scan code, any other key by its
    // character code.
    const bool extended = key.ascii == 0 && key.scan != 0;
    const MainKey pressed = extended ? MainKey{0, static_cast<uint8_t>(key.scan)}
                                     : MainKey{static_cast<char>(key.ascii), 0};
    if (const MainCommand* command = FindCommand(pressed, MainCommand::From::Panel))
        return command->start(p, kind);
    if (extended) {
        if (key.scan == scan::kF1) {
            ShowHelpMenu(p);
            RepaintMainScreen(p);
            return Step::Enter(FieldOf(kind));
        }
        if (key.scan == scan::kF10) {
            RedrawPanel(p, kind);
            return RunProcessing(p);
        }
        if (key.scan == scan::kLeft) {
            RedrawPanel(p, kind);
            return PreviousFromPanel(p, kind);
        }
    } else if (key.ascii == ch::kEsc) {
        return ConfirmExit(p);
    }
    // Right, Tab, and any other key (a dropped pending key included).
    RedrawPanel(p, kind);
    return NextFromPanel(p, kind);
}

}  // namespace

const ExitKeys& PanelExitKeys() {
    // Built on the first call and kept for the whole run, so the reference stays valid.
    static const ExitKeys keys = MakePanelExitKeys();
    return keys;
}

Step Advance(Program& p, Step step) {
    // Tested first because the field of a step matters only when a field is to be entered.
    if (step.kind == Step::Kind::Restart) return RestartMainScreen(p);
    if (IsPanel(step.field)) return EnterPanel(p, PanelOf(step.field));
    return OptionFieldTurn(p, step.field);
}

Step EnterPanel(Program& p, PanelKind kind) {
    FileList& list = p.list(kind);
    // Slot 0 of the marks carries the item count. It is set before the empty check, so it is also
    // right for a panel that gets skipped.
    list.marks[0] = list.count;
    if (Empty(p, kind)) return SkipEmptyPanel(p, kind);
    return PanelTurn(p, kind);
}

Step OptionFieldTurn(Program& p, Field f) {
    const OptionField& field = OptionFieldOf(f);
    // The edit works on a copy. If EditToggle returns a step, the turn ends before StoreOption and
    // the edited value is dropped.
    bool value = p.mainScreen.*field.value;
    if (auto taken = EditToggle(p, field.cell.row, field.cell.col, value)) return *taken;
    if (!StoreOption(p, f, value)) return Step::Enter(f);  // refused: edit the field again
    // Moving back is tested before a processing request, so it wins if both flags are set.
    if (p.mainScreen.MovingBack) return PreviousFromOption(p, f);
    if (p.mainScreen.ProcessRequested) return RunProcessing(p);
    return NextFromOption(p, f);
}

Step MainCommand::start(Program& p, std::optional<PanelKind> panel) const {
    if (!work) return run(p, panel);
    if (effects & kClearsScreen) p.ui.ClearScreen();
    (p.commands.*work)(p);
    if (effects & kFlushesKeys) p.ui.FlushKeys();
    if (effects & kResetsDefaults) ResetDefaults(p);
    return Step::Restart();
}

const MainCommand* FindCommand(MainKey key, MainCommand::From from) {
    for (const MainCommand& command : kMainCommands) {
        if (!(command.key == key)) continue;
        // A panel-only key pressed in an option field counts as no command at all. The search can
        // stop here because no key appears twice in the table.
        if (command.place == Place::PanelOnly && from != MainCommand::From::Panel) return nullptr;
        return &command;
    }
    return nullptr;
}

Step RunProcessing(Program& p) {
    p.commands.processMarkedFiles(p);
    return Step::Restart();
}

Step ViewChosenFile(Program& p, PanelKind kind) {
    // Directory and name are joined without a separator, so the configured path has to end in one.
    p.commands.viewFile(p, DirectoryOf(p, kind) + p.picker.chosenName);
    // The panel reopens on the file that was viewed.
    p.mainScreen.CurrentItem = p.picker.chosenIndex;
    ResetDefaults(p);
    // Viewing does not restart the main screen, so its parts are drawn again here: the base first,
    // then options, paths and all three panels, before the cursor returns to the panel it left.
    p.ui.Paint(25);
    ShowOutputOptions(p);
    ShowPanelPaths(p);
    RedrawPanel(p, PanelLog);
    RedrawPanel(p, PanelTkr);
    RedrawPanel(p, PanelPrn);
    return Step::Enter(FieldOf(kind));
}

}  // namespace shell
