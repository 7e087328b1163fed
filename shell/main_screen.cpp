/*
 * Runs the main screen as a loop of steps and draws what it shows. A restart resets the state,
 * paints stored screen 25, loads the panels and yields the LOG panel as the next field; Advance
 * then turns each step into the following one. The geometry helpers place names in a panel's box,
 * both for the redraw here and for the picker. The stored screen has to be painted before the
 * panels, paths and options, which are written over it.
 */
#include "shell/main_screen.h"

#include <array>
#include <cctype>

#include "shell/dispatch.h"
#include "shell/options.h"
#include "shell/program.h"
#include "shell/scan.h"
#include "shell/screen_io.h"

namespace shell {

namespace {

constexpr std::array<PanelGeometry, kPanelKinds> kGeometry = {{
    {5, 1, 20, 28},   // LOG
    {5, 30, 20, 59},  // TKR
    {20, 1, 24, 59},  // PRN
}};

// Where the panel paths are written.
constexpr CellPos kLogPathAt{4, 9};
constexpr CellPos kTkrPathAt{4, 38};

// RedrawPanel marks a file in this attribute on both display kinds.
constexpr int16_t kRedrawMarked = 0x1F;

struct Colours {
    int16_t textFore, textBack, editFore, editBack, checkFore;
};
constexpr Colours kColourColours{7, 1, 14, 12, 12};
constexpr Colours kMonoColours{7, 0, 15, 7, 15};

// A path as the panel shows it: without its final backslash, unless it is a
// root directory of three characters.
std::string ShownPath(const std::string& path) {
    if (path.size() == 3 || path.empty() || path.back() != '\\') return path;
    return path.substr(0, path.size() - 1);
}

// Makes HomeDir the current directory. The drive letter becomes a number, counting from 1 for A,
// and the rest loses its final backslash: "C:\WORK\" gives drive 3 and "\WORK", while "C:\" gives
// 3 and "\". An empty HomeDir changes nothing, and a failure is only printed and beeped, so the
// reset still completes.
void SetHomeDirectory(Program& p) {
    const std::string& home = p.startup.HomeDir;
    if (home.empty()) return;
    const int16_t drive =
        static_cast<int16_t>(std::toupper(static_cast<unsigned char>(home[0])) - 'A' + 1);
    std::string dir = home.size() == 3 ? std::string("\\") : home.substr(2);
    if (dir.size() > 1 && dir.back() == '\\') dir.pop_back();
    const int16_t result = io::ChangeDirectory(p, drive, dir);
    if (result == 0) return;
    // Result codes from 256 up carry the DOS error code; a critical error
    // (1 to 12) is its own number.
    const long number = result >= 256 ? result - 256 : result;
    // A result of 259 is printed as 3, and 12 stays 12.
    p.ui.Print("Error " + console::ConsoleNumber(number) + " in mhdir/defaults");
    p.ui.Beep();
}

}  // namespace

const PanelGeometry& GeometryOf(PanelKind kind) { return kGeometry[static_cast<size_t>(kind)]; }

PanelAttributes AttributesFor(bool colourDisplay) {
    return colourDisplay ? PanelAttributes{0x17, 0x1F, 0x78, 0x1E}
                         : PanelAttributes{0x07, 0x0F, 0x78, 0x0F};
}

int NameColumns(const PanelGeometry& g, int w) { return w > 0 ? (g.right - g.left) / w : 0; }
int ColumnHeight(const PanelGeometry& g) { return g.bottom - g.top - 1; }
int PageSize(const PanelGeometry& g, int w) { return ColumnHeight(g) * NameColumns(g, w); }

// Fills a column from top to bottom before starting the next, with one blank column between names.
// In the TKR box a column holds 14 rows, so index 15 with w 12 falls in column 1, second row:
// screen row 7, screen column 45.
CellPos PageCell(const PanelGeometry& g, int w, int index) {
    const int h = ColumnHeight(g);
    const int column = index / h;
    return {static_cast<int16_t>(g.top + 1 + index % h),
            static_cast<int16_t>(g.left + 2 + column * (w + 1))};
}

void ResetMotionFlags(Program& p) {
    p.mainScreen.ProcessRequested = false;
    p.mainScreen.MovingBack = false;
    p.run.EndState = quotes::InputState::Running;
}

void ResetDefaults(Program& p) {
    MainScreenState& s = p.mainScreen;
    Colours c = kColourColours;
    if (!p.startup.ColourDisplay) {
        p.ui.MonoMappingOn();
        c = kMonoColours;
    }
    s.TextFore = c.textFore;
    s.TextBack = c.textBack;
    s.EditFore = c.editFore;
    s.EditBack = c.editBack;
    s.CheckFore = c.checkFore;

    s.OutputTkr = true;
    s.OutputPrn = false;
    s.LayoutClose = false;
    s.LayoutHighLowClose = false;
    s.LayoutVolumeHighLowClose = false;

    p.run.IssueCount = 0;
    p.run.FileCount = 0;
    p.run.QuoteCount = 0;
    p.run.FileErrors = 0;
    p.run.RunHalted = false;
    s.LogMarked = false;
    s.TkrMarked = false;
    s.DirRetry = false;
    s.PendingKey.clear();
    ResetMotionFlags(p);

    // Entry 0 goes to zero as well, and PickList reads it as the file count.
    for (FileList& list : p.lists) list.marks.fill(0);

    p.ui.Locate(25, 1);
    p.ui.HideCursor();
    SetHomeDirectory(p);
}

Step RestartMainScreen(Program& p) {
    ResetDefaults(p);
    io::TextColours(p);
    p.ui.Paint(25);
    ShowOutputOptions(p);
    // Trying again goes through the step loop, not through a call from here, so repeated failures
    // do not deepen the stack.
    if (!LoadPanels(p)) return Step::Restart();  // an unreadable directory is tried again
    RedrawPanel(p, PanelLog);
    RedrawPanel(p, PanelTkr);
    RedrawPanel(p, PanelPrn);
    ShowPanelPaths(p);
    p.mainScreen.CurrentItem = 1;
    return Step::Enter(Field::LogPanel);
}

void RedrawPanel(Program& p, PanelKind kind) {
    const FileList& list = p.list(kind);
    if (list.count <= 0) return;
    bool* markedFlag = kind == PanelLog   ? &p.mainScreen.LogMarked
                       : kind == PanelTkr ? &p.mainScreen.TkrMarked
                                          : nullptr;
    // The flag is rebuilt from the marks met while drawing; PRN has none.
    if (markedFlag) *markedFlag = false;
    io::TextColours(p);
    const PanelGeometry& g = GeometryOf(kind);
    const int shown = std::min<int>(list.count, PageSize(g, kNameWidth));
    for (int i = 1; i <= shown; ++i) {
        // Names and marks count from 1 but page cells from 0, hence i - 1.
        const CellPos at = PageCell(g, kNameWidth, i - 1);
        p.ui.Locate(at.row, at.col);
        p.ui.Print(list.names[static_cast<size_t>(i)]);
        if (list.marks[static_cast<size_t>(i)] == 1) {
            p.ui.Recolour(at.row, at.col, kRedrawMarked, kNameWidth);
            if (markedFlag) *markedFlag = true;
        }
    }
}

void ShowPanelPaths(Program& p) {
    p.ui.Locate(kLogPathAt.row, kLogPathAt.col);
    p.ui.Print(ShownPath(p.config.logPath));
    p.ui.Locate(kTkrPathAt.row, kTkrPathAt.col);
    p.ui.Print(ShownPath(p.config.tkrPath));
}

void ShowOutputOptions(Program& p) {
    const MainScreenState& s = p.mainScreen;
    for (const OptionField& f : OptionFields()) {
        // Options that are off are not drawn, so their cells keep what the stored screen painted;
        // a caller has to paint it first.
        if (!(s.*f.value)) continue;
        p.ui.Colour(s.CheckFore, s.TextBack);
        p.ui.Locate(f.cell.row, f.cell.col);
        p.ui.Print("X");
    }
    io::TextColours(p);
}

void RepaintMainScreen(Program& p) {
    p.ui.Paint(25);
    RedrawPanel(p, PanelLog);
    RedrawPanel(p, PanelTkr);
    RedrawPanel(p, PanelPrn);
    ShowPanelPaths(p);
    ShowOutputOptions(p);
}

void RunMainScreen(Program& p) {
    Step step = Step::Restart();
    for (;;) step = Advance(p, step);
}

}  // namespace shell
