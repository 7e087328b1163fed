// The configuration screen on the headless machine: a data folder as drive
// C:, a script of keys in; screen, tkr.cfg and sounds checked out.
#include "procomm/config_screen.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/helpers.h"
#include "console/painter.h"
#include "console/strinp.h"
#include "console/tests/console_fixture.h"
#include "console/ui.h"
#include "host/exit.h"
#include "host/headless.h"
#include "host/machine.h"
#include "procomm/config.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_machine.h"

namespace procomm {
namespace {

namespace fs = std::filesystem;

// One tkr.cfg line in the form the program stores: nine quoted values and the bare Procomm kind,
// ended by CR LF. The password is blank-filled to 20 characters, which the comparisons of whole
// lines depend on.
const char kCurrentFile[] =
    "\"C:\\LOG\\\",\"C:\\TKR\\\",\"C:\\PRN\\\",\"C:\\PCPLUS\\PCPLUS\",1,\"C:\\WP51\\WP\","
    "\"C:\\123\\123\",\"12345,6789\",\"SECRET              \",\" 1\"\r\n";

// Goes through ParseConfig instead of setting the members one by one, so a test starts from what a
// real start would have read from that line.
Config Current() {
    Config c;
    bool bad = false;
    EXPECT_TRUE(ParseConfig(kCurrentFile, c, bad));
    return c;
}

// A configuration as its line in tkr.cfg, to compare and to print.
std::string Line(const Config& c) { return FormatConfig(c); }

// Counts an alert as a low tone directly followed by the high one, so a lone tone of either pitch
// does not count. The bound is written i + 1 < size because size() - 1 would wrap round on an
// empty list.
int CountAlertTones(const std::vector<host::Sound>& s) {
    int n = 0;
    for (size_t i = 0; i + 1 < s.size(); ++i)
        n += s[i].kind == host::Sound::Tone && s[i].hertz == console::kAlertLowHertz &&
             s[i + 1].hertz == console::kAlertHighHertz;
    return n;
}
// Counts the high pitch alone, so a buzz made of several tones is not counted once per tone.
int CountBuzzes(const std::vector<host::Sound>& s) {
    int n = 0;
    for (const host::Sound& x : s) n += x.hertz == console::kBuzzHighHertz;
    return n;
}

// One run of the screen over a data folder holding the folders of the
// current configuration. Every scripted key must be used up and every check
// must have run by the time it goes.
class ScreenRun {
  public:
    // The raw backend pointer is taken before the move, since the machine owns the backend
    // afterwards and the run still has to script it. The seven folders made here also matter to
    // the count of directory entries in the failed write test.
    ScreenRun() {
        auto backend = std::make_unique<console::ConsoleBackend>(host::HeadlessBackend::Options{});
        backend_ = backend.get();
        machine_ = tally_test::MakeHeadlessMachine(data.path(), std::move(backend));
        ui_ = std::make_unique<console::Ui>(*machine_, painter_, colours_);
        for (const char* dir : {"LOG", "TKR", "PRN", "PCPLUS", "WP51", "123", "MYLOG"})
            data.mkdir(dir);
        data.write("PCPLUS/PCPLUS.EXE", "small");
        console::ShadowOn(painter_, 0, 0x07);  // as start-up leaves it for F2
        config = Current();
    }
    // A screen that returns too early would leave keys or checks behind and let a test pass
    // without having tested anything. ADD_FAILURE is used because a destructor cannot return a
    // value, so the fatal assertions do not compile in it.
    ~ScreenRun() {
        if (!backend_->scriptDone())
            ADD_FAILURE() << "steps not taken: " << backend_->describeStepsLeft();
        if (checksRun_ != checksScripted_) ADD_FAILURE() << "a check of the script never ran";
    }

    host::HeadlessBackend& keys() { return *backend_; }
    // A check when the screen next waits for a key.
    void then(std::function<void()> check) {
        // Counted when scripted and again after the check has returned, so the destructor can tell
        // the two apart. The check runs later, inside run(), so locals it captures by reference
        // must still be alive then.
        ++checksScripted_;
        backend_->then([this, check] {
            check();
            ++checksRun_;
        });
    }
    // Types over a path field entered at position 1: the drive letter, then
    // the rest after the fixed ":\" with the old rest cleared.
    void retype(std::string_view path) {
        // For "C:\PRN" this types "C", clears behind the fixed ":\" and types "PRN". Characters 2
        // and 3 of the path are skipped, not typed, so the path must have at least three
        // characters and the cursor must be at the start of the field.
        backend_->type(path.substr(0, 1)).key("ctrl-end").type(path.substr(3));
    }

    // Turns the two ways out of the screen into a value: nullopt when it returns to its caller,
    // the EndProgram when it ends the program. Changes the screen makes to `config` stay in the
    // run for the test to look at.
    std::optional<host::EndProgram> run(bool setup) {
        ConfigScreenContext screen{*ui_, display_, homeDir, startAttribute};
        try {
            ConfigScreen(screen, config, setup);
        } catch (const host::EndProgram& end) {
            return end;
        }
        return std::nullopt;
    }

    // What the user sees.
    std::string shown(int row, int col, int length) const {
        // Reads what the backend has been given to display, while row() below reads page 0 of the
        // machine's screen memory.
        std::string s;
        for (int i = 0; i < length; ++i) s += char(backend_->shownChar(row, col + i));
        return s;
    }
    // Takes screen positions counted from 1, as the drawing code does; the host cursor counts from
    // 0, so (7, 37) is matched against row 6, column 36.
    bool shownCursorAt(int row, int col) const {
        const host::Cursor& c = backend_->shownCursor();
        return c.visible && c.row == row - 1 && c.col == col - 1;
    }
    std::string row(int r) const { return host::RowText(machine_->screen(), 0, r); }
    const std::vector<host::Sound>& sounds() const { return backend_->sounds(); }
    std::string file() const { return data.read("tkr.cfg"); }
    bool hasFile() const { return data.exists("tkr.cfg"); }
    host::Machine& machine() { return *machine_; }
    console::ConsoleBackend& backend() { return *backend_; }

    // Declared before the machine so that it is destroyed after it: the folder outlives whatever
    // works on it.
    tally_test::TempDir data;
    Config config;
    // The folder tkr.cfg is written to; pointing it at a dead drive makes the write fail while the
    // paths on the form stay good.
    std::string homeDir = "C:\\";
    int16_t startAttribute = 0x07;

  private:
    console::ConsoleBackend* backend_ = nullptr;
    std::unique_ptr<host::Machine> machine_;
    console::Painter painter_;
    console::TextColours colours_;
    // Refers to the machine, the painter and the colours, so it is declared after them and goes
    // first.
    std::unique_ptr<console::Ui> ui_;
    console::DisplayParams display_;
    int checksScripted_ = 0;
    int checksRun_ = 0;
};

const std::string kFill(1, console::kFieldFill);

TEST(SetupMode, StartsFromItsDefaultsInTheStartColoursAndWritesTheCleanedValues) {
    ScreenRun s;
    s.startAttribute = 0x9E;  // blinking yellow on blue
    s.then([&] {
        EXPECT_NE(s.row(3).find("C O N F I G U R E    T A L L Y"), std::string::npos);
        // Cells that differ are counted, so a wrong colour gives one failure with a number instead
        // of up to 2000.
        int other = 0;
        for (int r = 1; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c) other += s.backend().shownAttr(r, c) != 0x9E;
        EXPECT_EQ(other, 0) << "cells not in the start attribute";
        // The field under edit shows the fill character behind its value; a field not being
        // edited, such as the Procomm path checked next, shows blanks there.
        EXPECT_EQ(s.shown(6, 37, 4), "C:\\" + kFill);  // the field being edited
        EXPECT_EQ(s.shown(12, 39, 4), "C:\\ ");
        EXPECT_EQ(s.shown(18, 43, 10), "     ,    ");
        EXPECT_EQ(s.shown(19, 33, 20), std::string(20, ' '));
        EXPECT_EQ(s.shown(20, 42, 2), " 1");
        EXPECT_TRUE(s.shownCursorAt(6, 37));
    });
    // The "c" takes the drive position, the cursor jumps the fixed ":\" and "log" lands behind it;
    // upper case and the closing backslash are added, giving C:\LOG\.
    s.keys().type("clog").key("enter");
    // The blank is removed before the folder is looked for, so this is stored as C:\MYLOG\, which
    // exists.
    s.keys().type("CMY LOG").key("enter").key("enter");  // PRN stays C:\, the root
    s.keys().type("cpcplus\\pcplus").key("enter");
    s.keys().type("cwp51\\wp").key("enter");
    s.keys().type("c123\\123").key("enter");
    // The comma belongs to the field, so nine digits become "12345,6789".
    s.keys().type("123456789").key("enter");
    // F10 saves from the password field, so the dialing entry is not visited and keeps its default
    // " 1".
    s.keys().type("secret").key("F10");
    ASSERT_FALSE(s.run(true));
    EXPECT_EQ(s.file(),
              "\"C:\\LOG\\\",\"C:\\MYLOG\\\",\"C:\\\",\"C:\\PCPLUS\\PCPLUS\",1,\"C:\\WP51\\WP\","
              "\"C:\\123\\123\",\"12345,6789\",\"SECRET              \",\" 1\"\r\n");
    struct stat st {};
    ASSERT_EQ(stat((s.data.path() / "tkr.cfg").c_str(), &st), 0);
    // The file holds the password in clear, so its owner alone may read or write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(s.config.tkrPath, "C:\\MYLOG\\");
    EXPECT_EQ(s.config.procommKind, KindPlus);
    EXPECT_EQ(CountAlertTones(s.sounds()), 0);
}

// Without a configuration there is nothing to go on with, so leaving ends the program, with exit
// code 0 because it was the user's choice. In normal mode Esc saves instead.
TEST(SetupMode, EscOrF2EndsTheProgramWithoutWriting) {
    for (const char* key : {"esc", "F2"}) {
        SCOPED_TRACE(key);
        ScreenRun s;
        s.keys().type("clog").key(key);
        const auto end = s.run(true);
        ASSERT_TRUE(end);
        EXPECT_EQ(end->exitCode, 0);
        EXPECT_FALSE(s.hasFile());
    }
}

TEST(NormalMode, ShowsTheConfigurationInBrightWhiteAndF2LeavesItUnchanged) {
    ScreenRun s;
    // An empty entry is shown as "3 " on the form. The comparison after F2 shows that this default
    // for display has not crept into the configuration.
    s.config.dialEntry = "";
    const Config before = s.config;
    s.then([&] {
        EXPECT_EQ(s.backend().shownAttr(3, 25), 0x0E);  // screen 7, in colour
        EXPECT_EQ(s.shown(6, 37, 20), "C:\\LOG\\             ");
        EXPECT_EQ(s.shown(12, 39, 20), "C:\\PCPLUS\\PCPLUS    ");
        EXPECT_EQ(s.shown(14, 39, 20), "C:\\123\\123          ");
        EXPECT_EQ(s.shown(18, 43, 10), "12345,6789");
        EXPECT_EQ(s.shown(19, 33, 20), "******              ");
        EXPECT_EQ(s.shown(20, 42, 2), "3 ");
        // The password field is 20 cells wide, columns 33 to 52, and is bright white behind the
        // asterisks too.
        for (int col = 33; col < 53; ++col) EXPECT_EQ(s.backend().shownAttr(19, col), 0x0F);
        EXPECT_EQ(s.backend().shownAttr(20, 42), 0x0F);
    });
    s.retype("C:\\PRN");  // typed, then dropped
    s.keys().key("F2");
    ASSERT_FALSE(s.run(false));
    EXPECT_EQ(Line(s.config), Line(before));
    EXPECT_FALSE(s.hasFile());
}

TEST(NormalMode, EveryEndingKeyButF2Saves) {
    // F2 is in the list as the counterpart: the same typing must then leave both the file and the
    // configuration alone.
    for (const char* key : {"esc", "F1", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F2"}) {
        SCOPED_TRACE(key);
        ScreenRun s;
        s.keys().type("c").key("ctrl-end").type("MYLOG").key(key);
        ASSERT_FALSE(s.run(false));
        const bool saves = std::string(key) != "F2";
        EXPECT_EQ(s.hasFile(), saves);
        EXPECT_EQ(s.config.logPath, saves ? "C:\\MYLOG\\" : "C:\\LOG\\");
        if (saves) {
            EXPECT_EQ(s.file(), FormatConfig(s.config));
        }
    }
}

// `finish` scripts the keys that follow the refusal, `after` checks the outcome once the screen
// has been left.
TEST(Refusal, AMissingDirectoryGoesBackToItsFieldKeepingWhatWasTyped) {
    struct Case {
        const char* what;
        bool setup;
        std::function<void(ScreenRun&)> finish;
        std::function<void(ScreenRun&, const Config& before)> after;
    } const cases[] = {
        {"normal mode, then F2", false, [](ScreenRun& s) { s.keys().key("F2"); },
         [](ScreenRun& s, const Config& before) {
             EXPECT_EQ(Line(s.config), Line(before));
             EXPECT_FALSE(s.hasFile());
         }},
        {"normal mode, corrected and saved", false,
         [](ScreenRun& s) {
             // Works without moving first because the refusal has put the cursor at the start of
             // the TKR field.
             s.retype("C:\\TKR");
             s.keys().key("F10");
         },
         [](ScreenRun& s, const Config&) {
             EXPECT_EQ(s.config.logPath, "C:\\MYLOG\\");
             EXPECT_EQ(s.config.tkrPath, "C:\\TKR\\");
             EXPECT_EQ(s.file(), FormatConfig(s.config));
         }},
        {"setup mode, then Esc", true, [](ScreenRun& s) { s.keys().key("esc"); },
         [](ScreenRun& s, const Config&) { EXPECT_FALSE(s.hasFile()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenRun s;
        const Config before = s.config;
        // Acceptable once the blank is gone, so the refusal must come from the second field and
        // the first must show its cleaned value.
        s.retype("C:\\MY LOG");
        s.keys().key("enter");
        s.retype("C:\\NOPE");
        // From the TKR field three Enters lead over PRN and Procomm to the word processor. In
        // normal mode the configuration already holds that same path, so the check on row 13
        // serves both modes.
        if (c.setup) {  // the programs, so that their full paths can be seen coming back
            s.keys().keys({"enter", "enter", "enter"});
            s.keys().type("cwp51\\wp");
        }
        s.keys().key("F10");
        s.then([&] {
            EXPECT_EQ(CountAlertTones(s.sounds()), 1);
            EXPECT_TRUE(s.shownCursorAt(7, 37)) << "cursor not at the start of the TKR field";
            EXPECT_EQ(s.shown(6, 37, 20), "C:\\MYLOG\\           ");
            EXPECT_EQ(s.shown(7, 37, 20), "C:\\NOPE\\            ");
            EXPECT_EQ(s.shown(13, 39, 20), "C:\\WP51\\WP          ");
            // The values from the form go into the configuration only after all of them have
            // passed.
            EXPECT_EQ(Line(s.config), Line(before));
        });
        c.finish(s);
        const auto end = s.run(c.setup);
        // The setup case is left with Esc, which ends the program; the normal cases return.
        EXPECT_EQ(end.has_value(), c.setup);
        c.after(s, before);
    }
}

// A folder that a start could not read is never saved: one missing on the
// way on a drive that answers, and any on a drive whose host folder is gone.
TEST(Refusal, AFolderThatCannotBeReachedGoesBackToItsField) {
    for (const char* typed : {"C:\\NOPE\\SUB", "E:\\PRN"}) {
        SCOPED_TRACE(typed);
        ScreenRun s;
        // Nothing creates "gone", so E: is a known drive letter with no folder behind it.
        s.machine().fs().mapDrive('E', s.data.path() / "gone");
        const Config before = s.config;
        // Two Enters pass LOG and TKR, whose values are good, and reach PRN on row 8.
        s.keys().keys({"enter", "enter"});
        s.retype(typed);
        s.keys().key("F10");
        s.then([&] {
            EXPECT_EQ(CountAlertTones(s.sounds()), 1);
            EXPECT_TRUE(s.shownCursorAt(8, 37)) << "cursor not at the start of the PRN field";
            // One character more than was typed is compared, so the added backslash is checked as
            // well.
            EXPECT_EQ(s.shown(8, 37, 20).substr(0, std::string(typed).size() + 1),
                      std::string(typed) + "\\");
        });
        s.keys().key("F2");
        ASSERT_FALSE(s.run(false));
        EXPECT_EQ(Line(s.config), Line(before));
        EXPECT_FALSE(s.hasFile());
    }
}

TEST(Refusal, ADoubleQuoteIsRefusedWhereItIsTyped) {
    // The password field takes any character but this one; the other fields
    // refuse it by their masks.
    ScreenRun s;
    // Seven Enters lead to the eighth field, the password.
    for (int i = 1; i < 8; ++i) s.keys().key("enter");
    s.keys().type("a\"b").key("F10");
    ASSERT_FALSE(s.run(false));
    EXPECT_EQ(CountBuzzes(s.sounds()), 1);
    // Typing overwrites: "a" and "b" replace the S and E of SECRET, and the refused quote neither
    // takes a place nor moves the cursor.
    EXPECT_EQ(s.config.cisPassword, "ABCRET              ");
    const std::string file = s.file();
    // Nine quoted values make 18 quotes; a stray one would shift the values when the file is read
    // again.
    EXPECT_EQ(std::count(file.begin(), file.end(), '"'), 18);
}

TEST(Password, IsNeverShownInClear) {
    for (bool setup : {false, true}) {
        SCOPED_TRACE(setup ? "setup" : "normal");
        ScreenRun s;
        // Keeps the screens shown along the way, so a password visible just for a moment is found
        // too.
        s.backend().captureFrames = true;
        for (int i = 1; i < 8; ++i) s.keys().key("enter");
        // Passes through overwriting, deleting and inserting: two steps left from behind "hidden"
        // is the e, Del gives "hiddn", and "w" is inserted before the n, giving "hiddwn".
        s.keys().type("hidden").keys({"left", "left", "del", "ins"}).type("w").key("F10");
        ASSERT_FALSE(s.run(setup));
        EXPECT_EQ(s.config.cisPassword, "HIDDWN" + std::string(14, ' '));
        // Guards the loop below, which would pass without checking anything if no frames had been
        // kept.
        ASSERT_GT(s.backend().frames.size(), 8u);
        for (size_t f = 0; f < s.backend().frames.size(); ++f) {
            const auto& cells = s.backend().frames[f];
            std::string screen;
            // A cell is a character followed by its attribute, so every second byte is text.
            for (size_t i = 0; i < cells.size(); i += 2) screen += char(cells[i]);
            // Besides the stored password, pieces of the typed one are looked for in both cases,
            // since it might show before it is turned into capitals or while it is half edited.
            for (const char* secret : {"SECRET", "HIDD", "hidd", "DWN", "dwn"})
                EXPECT_EQ(screen.find(secret), std::string::npos)
                    << "frame " << f << ": " << secret;
            for (int col = 33; col < 53; ++col) {
                // Row 19 starts at 18 * 80 and columns count from 1.
                const char ch = screen[size_t(18 * 80 + col - 1)];
                EXPECT_TRUE(ch == '*' || ch == ' ' || ch == console::kFieldFill)
                    << "frame " << f << " column " << col << " shows '" << ch << "'";
            }
        }
    }
}

// A write that fails for other reasons than the drive: the old file stays,
// the failure is reported with the file's name and the code.
TEST(FailedWrite, LeavesTheOldFileAndConfigAndIsReported) {
    struct Case {
        const char* what;
        std::function<bool(ScreenRun&)> make;  // false: cannot be made here
        std::function<void(ScreenRun&)> undo;
        const char* message;  // in normal mode, on row 25
    } const cases[] = {
        {"tkr.cfg read-only",
         [](ScreenRun& s) {
             fs::permissions(s.data.path() / "tkr.cfg", fs::perms(0444));
             return true;
         },
         [](ScreenRun& s) { fs::permissions(s.data.path() / "tkr.cfg", fs::perms(0600)); },
         "Error  5  writing C:\\tkr.cfg."},
        {"folder read-only",
         [](ScreenRun& s) {
             // tkr.cfg itself stays writable here; what is denied is making or replacing entries
             // in its folder.
             fs::permissions(s.data.path(), fs::perms(0555));
             return ::access(s.data.path().c_str(), W_OK) != 0;  // root writes anyway
         },
         [](ScreenRun& s) { fs::permissions(s.data.path(), fs::perms(0755)); },
         "Error  5  writing C:\\tkr.cfg."},
        {"disk full", [](ScreenRun&) { return tally_test::StopFileGrowth(); },
         [](ScreenRun&) { tally_test::AllowFileGrowth(); }, "Error  39  writing C:\\tkr.cfg."},
    };
    int made = 0;
    for (const Case& c : cases) {
        for (bool setup : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (setup ? ", setup" : ", normal"));
            ScreenRun s;
            s.data.write("tkr.cfg", "old\r\n");
            const Config before = s.config;
            if (!c.make(s)) {
                // `make` may have changed something before it gave up: the folder is already
                // read-only when the access test finds that root can write to it.
                c.undo(s);
                continue;
            }
            ++made;
            // A changed value, so that a configuration updated in spite of the failed write would
            // be noticed.
            s.retype("C:\\MYLOG");
            s.keys().key("F10");
            if (!setup) {
                s.then([&] {
                    const std::string message = c.message;
                    EXPECT_EQ(s.row(25).substr(0, message.size() + 1), message + " ");
                    EXPECT_EQ(CountAlertTones(s.sounds()), 1);
                });
                // In normal mode the message waits for a key. Setup mode gets none, because there
                // the failure ends the program.
                s.keys().key("x");
            }
            const auto end = s.run(setup);
            // Undone before the results are looked at, so that the folder and the file size limit
            // are back to normal for the checks and for the removal of the folder.
            c.undo(s);
            EXPECT_EQ(s.file(), "old\r\n");
            EXPECT_EQ(Line(s.config), Line(before));
            EXPECT_EQ(end.has_value(), setup);
            if (end) {
                EXPECT_EQ(end->exitCode, 1);
                EXPECT_NE(end->message.find("tkr.cfg"), std::string::npos) << end->message;
                // The message outlives the screen, so it must not carry the line that could not be
                // written.
                EXPECT_EQ(end->message.find("SECRET"), std::string::npos);
            }
            // The seven folders of the run and tkr.cfg.
            EXPECT_EQ(
                std::distance(fs::directory_iterator(s.data.path()), fs::directory_iterator{}), 8)
                << "a temporary file was left";
        }
    }
    // Three causes in two modes make six runs; as root the read-only folder drops out in both,
    // which leaves four. Fewer would mean that the test had hardly tested anything.
    EXPECT_GE(made, 4);
}

TEST(FailedWrite, ADriveThatDoesNotRespondInNormalModeOffersTheFormAgain) {
    for (const char* answer : {"x", "A"}) {
        SCOPED_TRACE(answer);
        ScreenRun s;
        s.machine().fs().mapDrive('E', s.data.path() / "gone");
        // The paths on the form stay on C: and pass their checks, so it is the write of tkr.cfg
        // that meets the dead drive.
        s.homeDir = "E:\\";
        const Config before = s.config;
        s.retype("C:\\MYLOG");
        s.keys().key("F10");
        s.then([&] {
            EXPECT_EQ(s.shown(11, 27, 21), "Drive not responding.");
            EXPECT_EQ(s.shown(14, 27, 19), "Press \"A\" to abort.");
            EXPECT_EQ(CountAlertTones(s.sounds()), 1);
        });
        s.keys().key(answer);
        const bool abort = std::string(answer) == "A";
        // A key other than "A" brings the form back with the values that were being saved and the
        // cursor in the first field, so nothing has to be typed again.
        if (!abort) {
            s.then([&] {
                EXPECT_NE(s.row(3).find("C O N F I G U R E"), std::string::npos);
                EXPECT_EQ(s.shown(11, 27, 21).find("Drive"), std::string::npos);
                EXPECT_EQ(s.shown(6, 37, 20), "C:\\MYLOG\\           ");  // being saved
                EXPECT_TRUE(s.shownCursorAt(6, 37));
            });
            s.keys().key("F2");
        }
        const auto end = s.run(false);
        EXPECT_EQ(end.has_value(), abort);
        if (end) {
            EXPECT_EQ(end->exitCode, 1);
            // The box has been cleared away before the program ends.
            EXPECT_EQ(s.row(11), std::string(80, ' '));
        }
        EXPECT_EQ(Line(s.config), Line(before));
        EXPECT_FALSE(s.hasFile());
    }
}

TEST(FailedWrite, ADriveThatDoesNotRespondInSetupModeEndsTheProgram) {
    ScreenRun s;
    s.machine().fs().mapDrive('E', s.data.path() / "gone");
    s.homeDir = "E:\\";
    // No answer is scripted after F10: setup mode does not offer the form again, and a wait for a
    // key would find the script empty.
    s.keys().type("clog").key("F10");
    const auto end = s.run(true);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exitCode, 1);
    EXPECT_EQ(CountAlertTones(s.sounds()), 1);
    // The message is looked for on all rows, so the test does not depend on where it is placed.
    bool shown = false;
    for (int r = 1; r <= 25; ++r)
        shown |= s.row(r).find("Disk drive not responding.") != std::string::npos;
    EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace procomm
