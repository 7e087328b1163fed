#include "shell/options.h"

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

// Key texts of the keys an option field reacts to.
constexpr char kTab = 9, kEnter = 13, kEsc = 27, kSpace = ' ';
constexpr int kF1 = 59, kF2 = 60, kF7 = 65, kF10 = 68, kLeft = 75, kRight = 77;

void WriteEditedOn(Program& p) {
    io::Colour(p, p.mainScreen.EditFore, p.mainScreen.EditBack);
    io::Print(p, "X");
    io::TextColours(p);
}

bool IsLayout(Field f) {
    return f == Field::LayoutClose || f == Field::LayoutHighLowClose ||
           f == Field::LayoutVolumeHighLowClose;
}

}  // namespace

const std::array<OptionField, 5>& OptionFields() { return kOptionFields; }

const OptionField& OptionFieldOf(Field f) {
    return kOptionFields[static_cast<size_t>(f) - static_cast<size_t>(Field::TkrOutput)];
}

void AlertTone(Program& p) {
    // 0.4 and 0.6 of a clock tick (1/18.2 s).
    p.machine.tone(1200, 22);
    p.machine.tone(1800, 33);
}

void ShowToggle(Program& p, bool value) {
    if (value) {
        io::Colour(p, p.mainScreen.CheckFore, p.mainScreen.TextBack);
        io::Print(p, "X");
        io::TextColours(p);
    } else {
        io::Print(p, std::string(1, kLightShade));
    }
}

std::optional<Step> EditToggle(Program& p, int16_t row, int16_t col, bool& value) {
    ResetMotionFlags(p);
    io::Locate(p, row, col);
    if (value)
        WriteEditedOn(p);
    else
        io::Print(p, std::string(1, kFullBlock));
    io::TextColours(p);
    io::Locate(p, row, col);

    for (;;) {
        const std::string key = io::WaitKey(p);
        if (key.size() == 1) {
            switch (key[0]) {
                case kSpace:
                    value = !value;
                    if (value)
                        WriteEditedOn(p);
                    else
                        io::Print(p, std::string(1, kMediumShade));
                    io::Locate(p, row, col);
                    continue;
                case kTab:
                    break;
                case kEnter:
                    AlertTone(p);
                    continue;
                case kEsc:
                    return ConfirmExit(p);
                default:
                    continue;
            }
        } else {
            const int scan = static_cast<unsigned char>(key[1]);
            if (scan == kLeft) {
                p.mainScreen.MovingBack = true;
            } else if (scan == kF10) {
                p.mainScreen.ProcessRequested = true;
                return std::nullopt;
            } else if (scan == kF1) {
                ShowHelpMenu(p);
                RepaintMainScreen(p);
                io::Locate(p, row, col);
                continue;
            } else if (scan >= kF2 && scan <= kF7) {
                return RunCommand(p, scan, std::nullopt);
            } else if (scan != kRight) {
                continue;
            }
        }
        break;  // leave the field
    }
    io::Locate(p, row, col);
    ShowToggle(p, value);
    return std::nullopt;
}

bool StoreOption(Program& p, Field f, bool value) {
    MainScreenState& s = p.mainScreen;
    const OptionField& field = OptionFieldOf(f);
    s.*field.value = value;
    if (f == Field::PrnOutput && !value) {
        for (const OptionField& layout : kOptionFields) {
            if (!IsLayout(layout.field)) continue;
            s.*layout.value = false;
            io::Locate(p, layout.cell.row, layout.cell.col);
            io::Print(p, std::string(1, kLightShade));
        }
    }
    if (IsLayout(f) && value) {
        int on = 0;
        for (const OptionField& layout : kOptionFields)
            if (IsLayout(layout.field) && s.*layout.value) ++on;
        if (on > 1) {
            s.*field.value = false;
            io::Locate(p, field.cell.row, field.cell.col);
            io::Print(p, std::string(1, kMediumShade));
            AlertTone(p);
            return false;
        }
    }
    return true;
}

}  // namespace shell
