// SCRIPT, the request form (F5): the user names the LOG file, gives the date
// range, the frequency and the issues and may change the dialing directory
// entry; the form checks the entries, has the generator write the Procomm
// script and offers to run Procomm with it at once.
//
// Dates are typed with two-digit years ("12 28 99") and go into the script
// as typed; they are compared through the program's century window (00-49
// are 20xx, 50-99 are 19xx), so a range may run across 1999/2000.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "console/form.h"
#include "procomm/config.h"

namespace host {
struct CalendarDate;
}

namespace console {
class Ui;
struct DisplayParams;
}  // namespace console

namespace procomm {

// The form's six fields, numbered as the form editor numbers them.
enum RequestField : int16_t {
    FieldLogName = 1,
    FieldStartDate = 2,
    FieldEndDate = 3,
    FieldIssues = 4,
    FieldDialEntry = 5,
    FieldFrequency = 6,
};
inline constexpr int kRequestFields = 6;

// The stored screens of the form.
inline constexpr int kRequestScreen = 22;
inline constexpr int kPlusTitleScreen = 26;    // "Procomm Plus]" over the title
inline constexpr int kRunQuestionScreen = 16;  // "Run Procomm now? (y/N)"

// Where the message goes when the script cannot be written.
inline constexpr int16_t kWriteErrorRow = 14;
inline constexpr int16_t kWriteErrorColumn = 12;

// The fields as the form opens on `today`: the LOG name MMDDYY of today, the
// start and end dates three and two days back ("MM DD YY"), the issues "hrb",
// the configured dialing entry and the weekly frequency.
std::array<console::FormField, kRequestFields> RequestFields(const host::CalendarDate& today,
                                                             const Config& config);

// What the form uses of the running program.
struct ScriptRequestContext {
    console::Ui& ui;
    console::DisplayParams& display;  // MHTBINIT's values for the field editor
    std::string homeDir;              // HomeDir: where tkr.dat is looked for
    bool colourDisplay = true;        // ColourDisplay
    float& waitSeconds;               // WaitSeconds (the template notice sets it)
    std::string& pendingKey;          // PendingKey: the key of every wait
    int16_t& textFore;                // TextFore and TextBack become the form's
    int16_t& textBack;                // colours; the caller's reset restores them
};

// Starts Procomm with the script of that name (in procommDir).
using RunProcomm = std::function<void(const std::string& scriptName)>;

// Runs the form until it is left with Esc or F2 (nothing written), or until
// the script is written and the run question answered: y or Y calls
// `runProcomm` with the script's name. The form's dialing entry is stored in
// `config.dialEntry` (in memory only) before the script is written. A script
// that cannot be written is reported on the form with its DOS code, and
// Procomm is not offered.
void ScriptRequest(ScriptRequestContext& context, Config& config, const RunProcomm& runProcomm);

}  // namespace procomm
