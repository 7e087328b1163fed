#include "shell/dispatch.h"

#include "shell/help_exit.h"
#include "shell/main_screen.h"
#include "shell/options.h"
#include "shell/program.h"
#include "shell/screen_io.h"

namespace shell {

namespace {

// Key codes a panel acts on (character codes, or scan codes of function and
// cursor keys).
constexpr int kTab = 9, kEnter = 13, kEsc = 27;
constexpr int kF1 = 59, kF2 = 60, kF5 = 63, kF8 = 66, kF10 = 68, kLeft = 75, kRight = 77;

const char* KindWord(PanelKind kind) {
    switch (kind) {
        case PanelLog:
            return "log";
        case PanelTkr:
            return "tkr";
        case PanelPrn:
            return "prn";
    }
    return "";
}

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

Field LastOptionField(const Program& p) {
    return p.mainScreen.OutputPrn ? Field::LayoutVolumeHighLowClose : Field::PrnOutput;
}

// Where the cursor goes from an empty panel.
Step SkipEmptyPanel(const Program& p, PanelKind kind) {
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
    if (kind != PanelLog) p.mainScreen.CurrentItem = 1;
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
    for (int c : {kEnter, kTab, kEsc}) keys.ascii.set(static_cast<size_t>(c));
    for (int s = kF1; s <= kF8; ++s) keys.scan.set(static_cast<size_t>(s));
    for (int s : {kF10, kLeft, kRight}) keys.scan.set(static_cast<size_t>(s));
    return keys;
}

// A panel's turn: the picker runs, then its key is acted on.
Step PanelTurn(Program& p, PanelKind kind) {
    FileList& list = p.list(kind);
    MainScreenState& s = p.mainScreen;
    PickResult key;
    PickList(p, GeometryOf(kind), AttributesFor(p.startup.ColourDisplay), s.CurrentItem,
             PanelExitKeys(), list, key);
    s.CurrentItem = p.picker.chosenIndex;
    ResetMotionFlags(p);

    if (key.ascii == 0 && key.scan != 0) {
        const int scan = key.scan;
        if (scan == kF1) {
            ShowHelpMenu(p);
            RepaintMainScreen(p);
            return Step::Enter(FieldOf(kind));
        }
        if (scan >= kF2 && scan <= kF8) return RunCommand(p, scan, kind);
        if (scan == kF10) {
            RedrawPanel(p, kind);
            return RunProcessing(p);
        }
        if (scan == kLeft) {
            RedrawPanel(p, kind);
            return PreviousFromPanel(p, kind);
        }
    } else {
        if (key.ascii == kEsc) return ConfirmExit(p);
        if (key.ascii == kEnter) return ViewChosenFile(p, kind);
    }
    // Right, Tab, and any other key (a dropped pending key included).
    RedrawPanel(p, kind);
    return NextFromPanel(p, kind);
}

}  // namespace

const ExitKeys& PanelExitKeys() {
    static const ExitKeys keys = MakePanelExitKeys();
    return keys;
}

Step Advance(Program& p, Step step) {
    if (step.kind == Step::Kind::Restart) return RestartMainScreen(p);
    if (IsPanel(step.field)) return EnterPanel(p, PanelOf(step.field));
    return OptionFieldTurn(p, step.field);
}

Step EnterPanel(Program& p, PanelKind kind) {
    FileList& list = p.list(kind);
    list.marks[0] = list.count;
    if (Empty(p, kind)) return SkipEmptyPanel(p, kind);
    return PanelTurn(p, kind);
}

Step OptionFieldTurn(Program& p, Field f) {
    const OptionField& field = OptionFieldOf(f);
    bool value = p.mainScreen.*field.value;
    if (auto taken = EditToggle(p, field.cell.row, field.cell.col, value)) return *taken;
    if (!StoreOption(p, f, value)) return Step::Enter(f);  // refused: edit the field again
    if (p.mainScreen.MovingBack) return PreviousFromOption(p, f);
    if (p.mainScreen.ProcessRequested) return RunProcessing(p);
    return NextFromOption(p, f);
}

Step RunCommand(Program& p, int scan, std::optional<PanelKind> panel) {
    Commands& c = p.commands;
    switch (scan) {
        case kF2:
            c.configure(p);
            break;
        case kF2 + 1:
            c.procomm(p);
            break;
        case kF2 + 2:
            c.wordProcessor(p);
            break;
        case kF5:
            c.scriptRequest(p);
            ResetDefaults(p);
            break;
        case kF2 + 4:
            c.spreadsheet(p);
            break;
        case kF2 + 5:
            c.deleteFiles(p);
            break;
        case kF8:
            if (panel) c.renameFile(p, p.picker.chosenName, KindWord(*panel));
            break;
        default:
            break;
    }
    return Step::Restart();
}

Step RunProcessing(Program& p) {
    p.commands.processMarkedFiles(p);
    return Step::Restart();
}

Step ViewChosenFile(Program& p, PanelKind kind) {
    p.commands.viewFile(p, DirectoryOf(p, kind) + p.picker.chosenName);
    p.mainScreen.CurrentItem = p.picker.chosenIndex;
    ResetDefaults(p);
    io::Paint(p, 25);
    ShowOutputOptions(p);
    ShowPanelPaths(p);
    RedrawPanel(p, PanelLog);
    RedrawPanel(p, PanelTkr);
    RedrawPanel(p, PanelPrn);
    return Step::Enter(FieldOf(kind));
}

}  // namespace shell
