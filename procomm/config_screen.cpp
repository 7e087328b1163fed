#include "procomm/config_screen.h"

#include <algorithm>
#include <array>
#include <span>

#include "console/dialog.h"
#include "console/form.h"
#include "console/keys.h"
#include "console/ui.h"
#include "host/dos_fs.h"
#include "host/exit.h"
#include "host/machine.h"
#include "procomm/config_values.h"

namespace procomm {

namespace {

constexpr int kSetupForm = 4;   // plain grey
constexpr int kNormalForm = 7;  // in colour
constexpr int kDriveNotResponding = 6;

// Field texts in normal mode: bright white on black.
constexpr int16_t kFieldFore = 15;
constexpr int16_t kFieldBack = 0;

// A drive letter, the ":\" kept from the value, then path characters.
constexpr const char* kPathMask = "A  CCCCCCCCCCCCCCCCC";

struct FieldSpec {
    int16_t row;
    int16_t column;
    const char* mask;
};

constexpr std::array<FieldSpec, kConfigFieldCount> kFields = {{
    {6, 37, kPathMask},                // LOG files
    {7, 37, kPathMask},                // TKR files
    {8, 37, kPathMask},                // PRN files
    {12, 39, kPathMask},               // PROCOMM
    {13, 39, kPathMask},               // WORD PROCESSOR
    {14, 39, kPathMask},               // SPREAD SHEET
    {18, 43, "##### ####"},            // CIS account number
    {19, 33, "????????????????????"},  // Password
    {20, 42, "##"},                    // Dialing directory #
}};

// tkr.cfg holds its values between double quotes and has no escape, so a
// value with a quote could not be read back: no field takes one.
constexpr const char* kRefused = "\"";

const char kDiskNotResponding[] = "Disk drive not responding.";

// DOS critical-error codes: the drive did not respond or reported a media error.
bool IsDriveFailure(int16_t code) { return code >= 1 && code <= 12; }

// What a form's ending key asks for.
enum class Ending { Leave, Save };

Ending EndingOf(const std::string& key, bool setup) {
    const bool f2 = console::KeyScan(key) == console::FunctionKey(2);
    const bool esc = console::KeyChar(key) == console::ch::kEsc;
    if (f2 || (setup && esc)) return Ending::Leave;
    return Ending::Save;
}

// The colours of setup mode's field texts, from the attribute the screen had
// at start: its low four bits (plus 16 for its blink bit) on bits 4 to 6.
console::TextColours StartColours(int16_t attribute) {
    return {static_cast<int16_t>((attribute & 0x0F) + ((attribute & 0x80) ? 16 : 0)),
            static_cast<int16_t>((attribute >> 4) & 7)};
}

// What a field shows: the value in its width, a password as asterisks up to
// its last character.
std::string Shown(const std::string& value, size_t width, bool concealed) {
    std::string shown = value.substr(0, width);
    if (concealed) {
        const size_t last = shown.find_last_not_of(' ');
        if (last != std::string::npos)
            std::fill(shown.begin(), shown.begin() + long(last) + 1, '*');
    }
    shown.resize(width, ' ');
    return shown;
}

class ConfigForm {
  public:
    ConfigForm(ConfigScreenContext& screen, bool setup) : s_(screen), setup_(setup) {}

    // Paints the form and sets the colours of its field texts.
    void Paint() {
        console::Ui& ui = s_.ui;
        ui.Paint(setup_ ? kSetupForm : kNormalForm);
        if (setup_) {
            ui.Recolour(1, 1, s_.startAttribute, host::kRows * host::kColumns);
            ui.ShadowOff();
            const console::TextColours colours = StartColours(s_.startAttribute);
            ui.Colour(colours.fore, colours.back);
        } else {
            ui.Colour(kFieldFore, kFieldBack);
        }
        attribute_ = console::AttributeOf(ui.colours());
    }

    void Fill(const ConfigFieldTexts& texts) {
        for (size_t i = 0; i < kFields.size(); ++i) {
            console::FormField& f = fields_[i];
            f.value = texts[i];
            f.row = kFields[i].row;
            f.column = kFields[i].column;
            f.mask = kFields[i].mask;
            f.concealed = i + 1 == static_cast<size_t>(kFieldPassword);
        }
    }

    void Show() {
        for (const console::FormField& f : fields_)
            s_.ui.Write(f.row, f.column, Shown(f.value, f.mask.size(), f.concealed), attribute_);
    }

    // Edits the form from `field`, cursor in its first position; returns the
    // ending key.
    std::string Edit(int16_t field) {
        int16_t cursor = 1;
        std::string key;
        console::FormEditor(s_.ui.machine(), fields_, field, cursor, key, s_.display, attribute_,
                            kRefused);
        return key;
    }

    ConfigFieldTexts Texts() const {
        ConfigFieldTexts texts;
        for (size_t i = 0; i < fields_.size(); ++i) texts[i] = fields_[i].value;
        return texts;
    }

  private:
    ConfigScreenContext& s_;
    bool setup_;
    int16_t attribute_ = 0x0F;
    std::array<console::FormField, kConfigFieldCount> fields_;
};

// The form until it is left or saved with every directory accepted; on a
// save `working` holds the cleaned values.
Ending EditUntilAccepted(ConfigScreenContext& s, ConfigForm& form, Config& working, bool setup) {
    host::DosFs& fs = s.ui.machine().fs();
    int16_t field = kFieldLog;
    for (;;) {
        form.Show();
        if (EndingOf(form.Edit(field), setup) == Ending::Leave) return Ending::Leave;
        working = CleanFieldTexts(form.Texts());
        working.procommKind = ProcommKindOf(fs, working.procommDir, working.procommProgram);
        field = FirstRefusedDirectory(fs, working);
        if (field == 0) return Ending::Save;
        s.ui.AlertTone();
        form.Fill(RefusedFieldTexts(working));
    }
}

[[noreturn]] void EndProgram(int code, const std::string& message) {
    throw host::EndProgram{code, message};
}

// A drive that does not respond while saving in normal mode: the dialog, and
// with A the end of the program.
void DriveDialog(ConfigScreenContext& s) {
    using namespace console::dialog;
    const char answer =
        console::RunDialog(s.ui, {ShadowOff, Paint(console::kMessageFrame),
                                  Paint(kDriveNotResponding), ShadowOn, AlertTone, WaitChar});
    if (!console::IsAbort(answer)) return;
    s.ui.Blank(1, 1, host::kRows, host::kColumns, s.startAttribute);
    s.ui.Locate(1, 1);
    s.ui.machine().screen().cursor().visible = true;
    EndProgram(1, std::string(kDiskNotResponding) + " The configuration was not saved.");
}

}  // namespace

void ConfigScreen(ConfigScreenContext& s, Config& config, bool configureOption) {
    const bool setup = configureOption;
    ConfigForm form(s, setup);
    form.Fill(setup ? SetupFieldTexts() : NormalFieldTexts(config));
    for (;;) {
        form.Paint();
        Config working;
        if (EditUntilAccepted(s, form, working, setup) == Ending::Leave) {
            if (setup) EndProgram(0, "Set-up left; the configuration was not saved.");
            return;
        }
        const int16_t code = WriteConfig(s.ui.machine(), working, s.homeDir);
        if (code == host::dos::kOk) {
            config = working;
            return;
        }
        if (IsDriveFailure(code)) {
            if (setup) {
                s.ui.AlertTone();
                s.ui.Print(kDiskNotResponding);
                EndProgram(1, kDiskNotResponding);
            }
            DriveDialog(s);
            form.Fill(NormalFieldTexts(working));
            continue;
        }
        // Any other failed write: a line that names the file and the code.
        const std::string message =
            FileErrorText(code, "writing", s.homeDir + std::string(kConfigFileName));
        s.ui.Locate(host::kRows, 1);
        s.ui.Print(message);
        s.ui.AlertTone();
        if (setup) EndProgram(1, message);
        s.ui.WaitAnyKey();
        return;
    }
}

}  // namespace procomm
