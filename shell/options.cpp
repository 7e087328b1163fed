#include "shell/options.h"

#include "console/keys.h"
#include "host/machine.h"
#include "shell/dispatch.h"
#include "shell/help_exit.h"
#include "shell/program.h"
#include "shell/screen_io.h"

namespace shell {

namespace {

constexpr std::array<OptionField, 5> kOptionFields = {{
    {Field::TkrOutput, &MainScreenState::OutputTkr, {4, 72}},
    {Field::PrnOutput, &MainScreenState::OutputPrn, {6, 72}},
    {Field::LayoutClose, &MainScreenState::LayoutClose, {11, 74}},
    {Field::LayoutHighLowClose, &MainScreenState::LayoutHighLowClose, {14, 74}},
    {Field::LayoutVolumeHighLowClose, &MainScreenState::LayoutVolumeHighLowClose, {19, 74}},
}};

// Check cell looks (code page 437).
constexpr char kLightShade = '\xB0';   // off, not being edited
constexpr char kMediumShade = '\xB1';  // off, after the space bar
constexpr char kFullBlock = '\xDB';    // off, field entered

namespace ch = host::ch;
namespace scan = host::scan;

void WriteEditedOn(Program& p) {
    p.ui.Colour(p.mainScreen.EditFore, p.mainScreen.EditBack);
    p.ui.Print("X");
    io::TextColours(p);
}

bool IsLayout(Field f) {
    return f == Field::LayoutClose || f == Field::LayoutHighLowClose ||
           f == Field::LayoutVolumeHighLowClose;
}

}  // namespace

const std::array<OptionField, 5>& OptionFields() { return kOptionFields; }

// f must be an option field, and the table must keep the order of Field: LayoutClose is 5 and
// TkrOutput 3, so its entry is 2. A panel would give an index outside the table.
const OptionField& OptionFieldOf(Field f) {
    return kOptionFields[static_cast<size_t>(f) - static_cast<size_t>(Field::TkrOutput)];
}

void ShowToggle(Program& p, bool value) {
    if (value) {
        p.ui.Colour(p.mainScreen.CheckFore, p.mainScreen.TextBack);
        p.ui.Print("X");
        io::TextColours(p);
    } else {
        p.ui.Print(std::string(1, kLightShade));
    }
}

std::optional<Step> EditToggle(Program& p, int16_t row, int16_t col, bool& value) {
    ResetMotionFlags(p);
    p.ui.Locate(row, col);
    if (value)
        WriteEditedOn(p);
    else
        p.ui.Print(std::string(1, kFullBlock));
    io::TextColours(p);
    p.ui.Locate(row, col);

    for (;;) {
        const std::string key = p.ui.WaitKey();
        if (!console::IsExtended(key)) {
            switch (console::KeyChar(key)) {
                case ch::kSpace:
                    value = !value;
                    if (value)
                        WriteEditedOn(p);
                    else
                        p.ui.Print(std::string(1, kMediumShade));
                    p.ui.Locate(row, col);
                    continue;
                case ch::kTab:
                    break;
                case ch::kEnter:
                    p.ui.AlertTone();
                    continue;
                case ch::kEsc:
                    return ConfirmExit(p);
                default:
                    continue;
            }
        } else {
            const uint8_t code = console::KeyScan(key);
            if (code == scan::kLeft) {
                p.mainScreen.MovingBack = true;
            } else if (code == scan::kF10) {
                p.mainScreen.ProcessRequested = true;
                return std::nullopt;
            } else if (code == scan::kF1) {
                ShowHelpMenu(p);
                RepaintMainScreen(p);
                p.ui.Locate(row, col);
                continue;
            } else if (const MainCommand* command =
                           FindCommand({0, code}, MainCommand::From::OptionField)) {
                return command->start(p, std::nullopt);
            } else if (code != scan::kRight) {
                continue;
            }
        }
        break;  // leave the field
    }
    p.ui.Locate(row, col);
    ShowToggle(p, value);
    return std::nullopt;
}

bool StoreOption(Program& p, Field f, bool value) {
    MainScreenState& s = p.mainScreen;
    const OptionField& field = OptionFieldOf(f);
    s.*field.value = value;
    // Turning PRN output off switches the three layouts off with it, in the state and on the
    // screen.
    if (f == Field::PrnOutput && !value) {
        for (const OptionField& layout : kOptionFields) {
            if (!IsLayout(layout.field)) continue;
            s.*layout.value = false;
            p.ui.Locate(layout.cell.row, layout.cell.col);
            p.ui.Print(std::string(1, kLightShade));
        }
    }
    if (IsLayout(f) && value) {
        int on = 0;
        for (const OptionField& layout : kOptionFields)
            if (IsLayout(layout.field) && s.*layout.value) ++on;
        // The new value is already stored and counted, so a single layout gives 1. With
        // LayoutClose on, choosing LayoutHighLowClose gives 2 and the new one is taken back; the
        // earlier choice stays.
        if (on > 1) {
            s.*field.value = false;
            p.ui.Locate(field.cell.row, field.cell.col);
            p.ui.Print(std::string(1, kMediumShade));
            p.ui.AlertTone();
            return false;
        }
    }
    return true;
}

}  // namespace shell
