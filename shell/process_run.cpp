#include "shell/process_run.h"

#include <charconv>
#include <string>
#include <vector>

#include "console/dialog.h"
#include "console/helpers.h"
#include "console/keys.h"
#include "host/machine.h"
#include "quotes/parallel_capture.h"
#include "quotes/process_run.h"
#include "services/text.h"
#include "shell/main_screen.h"
#include "shell/options.h"
#include "shell/program.h"
#include "shell/screen_io.h"
#include "shell/startup.h"

namespace shell {

namespace {

// Stored screens of the run.
constexpr int kScoreCard = 8;
constexpr int kNoInputFile = 5;
constexpr int kDriveNotResponding = 6;
constexpr int kMainScreen = 25;

// The message box of each refusal.
struct RefusalBox {
    quotes::Refusal refusal;
    int screen;
};
constexpr RefusalBox kRefusalBoxes[] = {
    {quotes::Refusal::NoOutputKind, 1},
    {quotes::Refusal::NoLayout, 9},
    {quotes::Refusal::TkrFromTkr, 14},
};

// Where the score card shows a count: right-aligned in `width` columns from
// `col`. A count too wide for them runs on to the right over the blanks of
// the card, at most `room` columns, never into the next label or the frame.
struct CountCell {
    int16_t row, col, width, room;
};
constexpr CountCell kIssueCell{18, 56, 4, 6};   // up to column 61, before "Files"
constexpr CountCell kFileCell{18, 68, 3, 5};    // up to column 72, before the frame
constexpr CountCell kQuoteCell{19, 56, 4, 17};  // up to column 72

// The counts and the elapsed seconds are bright white on black; the word
// after the seconds light grey on black.
constexpr int16_t kCountFore = 15, kCountBack = 0;
constexpr int16_t kSecondsFore = 7, kSecondsBack = 0;
constexpr int16_t kCountAttribute = kCountBack << 4 | kCountFore;
constexpr CellPos kTimeAt{20, 56};

constexpr CellPos kKeyLineAt{25, 1};
constexpr int kPromptBlanksBefore = 27;
constexpr int kPromptBlanksAfter = 26;
constexpr std::string_view kPrompt = "Press Any Key to Continue";

int RefusalScreen(quotes::Refusal refusal) {
    for (const RefusalBox& box : kRefusalBoxes) {
        if (box.refusal == refusal) return box.screen;
    }
    return 0;
}

quotes::RunOptions RunOptionsOf(const MainScreenState& s) {
    quotes::RunOptions o;
    o.OutputTkr = s.OutputTkr;
    o.OutputPrn = s.OutputPrn;
    o.LayoutClose = s.LayoutClose;
    o.LayoutHighLowClose = s.LayoutHighLowClose;
    o.LayoutVolumeHighLowClose = s.LayoutVolumeHighLowClose;
    o.LogMarked = s.LogMarked;
    o.TkrMarked = s.TkrMarked;
    o.Jobs = quotes::MachineJobs();
    return o;
}

// A panel name without the blanks that pad it to 13 characters: the file's
// name ends before them.
std::string_view Unpadded(const std::string& name) { return services::TrimTrailing(name); }

// The full paths of a panel's marked files, in panel order.
std::vector<std::string> MarkedFiles(const Program& p, PanelKind kind, const std::string& dir) {
    const FileList& list = p.list(kind);
    std::vector<std::string> paths;
    for (int i = 1; i <= list.count && i <= MaxFiles; ++i) {
        const auto at = static_cast<size_t>(i);
        if (list.marks[at] == 1) paths.push_back(dir + std::string(Unpadded(list.names[at])));
    }
    return paths;
}

// Writes a count straight into video memory (no allocation: this runs for
// every price line), then the normal colours are current again.
void WriteCount(Program& p, const CountCell& cell, int64_t value) {
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    const auto length = static_cast<int16_t>(end - digits);
    char text[40];
    int16_t n = 0;
    for (int16_t pad = static_cast<int16_t>(cell.width - length); pad > 0; --pad) text[n++] = ' ';
    for (int16_t i = 0; i < length && n < cell.room; ++i) text[n++] = digits[i];
    p.ui.Write(cell.row, cell.col, std::string_view(text, static_cast<size_t>(n)), kCountAttribute);
    io::TextColours(p);
}

// A message box of the run ends with the timed wait with
// WaitSeconds, the main screen painted again and the keyboard flushed.
console::DialogWait MessageWait(Program& p) {
    return {&p.startup.WaitSeconds, &p.mainScreen.PendingKey};
}

void Refuse(Program& p, quotes::Refusal refusal) {
    using namespace console::dialog;
    console::RunDialog(
        p.ui, {Beep, Paint(RefusalScreen(refusal)), WaitASec, Paint(kMainScreen), FlushKeys},
        MessageWait(p));
    p.mainScreen.ProcessRequested = false;
}

void NothingToProcess(Program& p) {
    using namespace console::dialog;
    console::RunDialog(p.ui, {Paint(kNoInputFile), Beep, WaitASec, Paint(kMainScreen), FlushKeys},
                       MessageWait(p));
    p.mainScreen.ProcessRequested = false;
}

// The elapsed seconds on the card and the prompt in the key line, then a
// key.
void ShowSummary(Program& p, int64_t seconds) {
    const MainScreenState& s = p.mainScreen;
    p.ui.Colour(kCountFore, kCountBack);
    p.ui.Locate(kTimeAt.row, kTimeAt.col);
    p.ui.Print(console::ConsoleNumber(static_cast<long>(seconds)));
    p.ui.Colour(kSecondsFore, kSecondsBack);
    p.ui.Print(" Seconds");

    p.ui.Colour(s.TextBack, s.TextFore);
    p.ui.Locate(kKeyLineAt.row, kKeyLineAt.col);
    p.ui.Print(std::string(kPromptBlanksBefore, ' ') + std::string(kPrompt) +
               std::string(kPromptBlanksAfter, ' '));
    io::TextColours(p);

    p.ui.Beep();
    float noLimit = 0;
    p.ui.WaitASec(noLimit, p.mainScreen.PendingKey);
}

}  // namespace

void ScoreCardHooks::FileStarted(const quotes::RunState& state, std::string_view) {
    p_.ui.Paint(kScoreCard);
    WriteCount(p_, kFileCell, state.FileCount);
    if (state.IssueCount != 0) WriteCount(p_, kIssueCell, state.IssueCount);
    if (state.QuoteCount != 0) WriteCount(p_, kQuoteCell, state.QuoteCount);
}

void ScoreCardHooks::IssueCountChanged(const quotes::RunState& state) {
    WriteCount(p_, kIssueCell, state.IssueCount);
}

// The screen is shown at most about 30 times a second while the run works,
// so the count is written on every 32nd line only, and exactly at the end
// of every table (FlushKeyboard), before anything waits.
void ScoreCardHooks::QuoteCountChanged(const quotes::RunState& state) {
    if ((state.QuoteCount & 31) == 0) {
        WriteCount(p_, kQuoteCell, state.QuoteCount);
        unwritten_ = nullptr;
    } else {
        unwritten_ = &state;
    }
}

void ScoreCardHooks::WriteUnwrittenCount() {
    if (unwritten_ == nullptr) return;
    WriteCount(p_, kQuoteCell, unwritten_->QuoteCount);
    unwritten_ = nullptr;
}

bool ScoreCardHooks::EscPressed() {
    // A signal that ends the program stops the run as Esc does.
    if (p_.machine.endingSignal() != 0) return true;
    if (!p_.machine.keyWaitingDuringWork()) return false;
    return p_.machine.keyboard().pop().ch == host::ch::kEsc;
}

quotes::DriveAnswer ScoreCardHooks::DriveNotResponding(std::string_view, int16_t) {
    WriteUnwrittenCount();
    using namespace console::dialog;
    const char answer =
        console::RunDialog(p_.ui, {ShadowOff, Paint(console::kMessageFrame),
                                   Paint(kDriveNotResponding), ShadowOn, AlertTone, WaitChar});
    if (console::IsAbort(answer)) Shutdown(p_);  // clears the screen, ends the program
    return quotes::DriveAnswer::Halt;
}

void ScoreCardHooks::Beep() { p_.ui.Beep(); }

// KBCLEAR at the end of every table, in the cheap form of the Esc check: a
// flush that looked for input the way a waiting loop does would show the
// screen once per issue.
void ScoreCardHooks::FlushKeyboard() {
    WriteUnwrittenCount();
    while (p_.machine.keyWaitingDuringWork()) p_.machine.keyboard().pop();
}

void ScoreCardHooks::FileError(std::string_view dosPath, int16_t code, quotes::FileAction action) {
    WriteUnwrittenCount();
    ShowFileError(p_, dosPath, code, action);
}

void ShowFileError(Program& p, std::string_view dosPath, int16_t code, quotes::FileAction action) {
    static constexpr std::string_view kWhat[] = {"reading ", "opening ", "writing ", "deleting ",
                                                 "another run is using "};
    // A code from 256 up carries the DOS error code; a critical error (1 to
    // 12) is its own number.
    const long number = code >= 256 ? code - 256 : code;
    std::string line = "Error" + console::ConsoleNumber(number) +
                       std::string(kWhat[static_cast<size_t>(action)]) + std::string(dosPath);
    line.resize(host::kColumns, ' ');
    const MainScreenState& s = p.mainScreen;
    p.ui.Colour(s.TextBack, s.TextFore);
    p.ui.Locate(kKeyLineAt.row, kKeyLineAt.col);
    p.ui.Print(line);
    io::TextColours(p);
    p.ui.Beep();
    float noLimit = 0;
    p.ui.WaitASec(noLimit, p.mainScreen.PendingKey);
}

void ProcessMarkedFiles(Program& p) {
    const quotes::RunOptions options = RunOptionsOf(p.mainScreen);
    if (const quotes::Refusal refusal = quotes::CheckOutputOptions(options);
        refusal != quotes::Refusal::None) {
        return Refuse(p, refusal);
    }
    const std::vector<std::string> logFiles = MarkedFiles(p, PanelLog, p.config.logPath);
    const std::vector<std::string> tkrFiles = MarkedFiles(p, PanelTkr, p.config.tkrPath);
    const quotes::OutputPaths paths{p.config.tkrPath, p.config.prnPath};
    ScoreCardHooks hooks(p);

    const double start = p.machine.secondsSinceMidnight();
    const bool processed =
        quotes::ProcessFiles(p.machine.fs(), options, paths, logFiles, tkrFiles, p.run, hooks);
    // Esc, or a drive or file that failed: straight back to the main screen.
    if (p.run.RunHalted) return;
    if (!processed) return NothingToProcess(p);

    ShowSummary(p, quotes::ElapsedSeconds(start, p.machine.secondsSinceMidnight()));
    ResetDefaults(p);
}

}  // namespace shell
