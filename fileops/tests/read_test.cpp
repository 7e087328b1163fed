// The file viewer: its pages and keys, leaving it, printing and the printer
// dialog, on the headless machine.
#include "fileops/read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "console/painter.h"
#include "console/ui.h"
#include "fileops/printer_dialog.h"
#include "host/dos_fs.h"
#include "host/headless.h"
#include "host/machine.h"
#include "host/printer.h"
#include "host/terminal.h"
#include "services/line_store.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_machine.h"
#include "tests/support/vt_screen.h"

namespace fileops {
namespace {

// The drive letter resolves to the test's temporary folder, so this is the file that the tests
// write as LOG/A.LOG.
constexpr const char* kPath = "C:\\LOG\\A.LOG";

std::string Numbered(int n) { return "line " + std::to_string(n); }

// The file of `count` lines "line 1", "line 2", ...
std::string NumberedLines(int count) {
    // The last line ends in CR LF too, so a file of `count` lines has no unfinished line after it.
    std::string text;
    for (int i = 1; i <= count; ++i) text += Numbered(i) + "\r\n";
    return text;
}

// Screen rows and printed lines are both 80 columns wide, so expected text is filled with blanks
// to match. Longer text would be cut to 80.
std::string Padded(std::string s) {
    s.resize(80, ' ');
    return s;
}

// What printing lines 1..n of a file of `count` numbered lines sends.
std::string Listing(int n, int count) {
    // A printed line is 82 bytes, 80 columns plus CR LF, and two form feeds end the job. Lines
    // past the end of the file go out as blanks: Listing(24, 10) is 10 numbered lines, 14 blank
    // ones and the feeds, 24 * 82 + 2 = 1970 bytes.
    std::string out;
    for (int i = 1; i <= n; ++i) out += Padded(i <= count ? Numbered(i) : "") + "\r\n";
    return out + "\f\f";
}

// A chirp is a 2000 Hz tone directly followed by a 2400 Hz one, and each such pair adds 1. The
// loop compares i + 1 with the size because size() - 1 would wrap around on an empty list.
int CountChirps(const std::vector<host::Sound>& sounds) {
    int n = 0;
    for (size_t i = 0; i + 1 < sounds.size(); ++i)
        n += sounds[i].kind == host::Sound::Tone && sounds[i].hertz == 2000 &&
             sounds[i + 1].kind == host::Sound::Tone && sounds[i + 1].hertz == 2400;
    return n;
}

int CountBeeps(const std::vector<host::Sound>& sounds) {
    int n = 0;
    for (const host::Sound& s : sounds) n += s.kind == host::Sound::Beep;
    return n;
}

// A viewer over a data folder (drive C:) on the headless machine, with the
// printer the test chooses. Checks made in `then` steps are counted, so a
// test can tell that each of them ran.
class Viewing {
  public:
    // With no printer given, a recording one is installed and printer() can be used. With one
    // given, recording_ stays null, so such a test must not call printer() and has to look at the
    // screen or the output file instead.
    explicit Viewing(host::HeadlessBackend::Options options = {},
                     std::unique_ptr<host::Printer> printer = nullptr) {
        auto backend = std::make_unique<host::HeadlessBackend>(options);
        // The plain pointer is taken before ownership moves into the machine, so the test can
        // still queue keys and read the sounds afterwards.
        backend_ = backend.get();
        if (!printer) {
            auto recording = std::make_unique<tally_test::RecordingPrinter>();
            recording_ = recording.get();
            printer = std::move(recording);
        }
        std::vector<host::DriveMapping> drives{{'C', data.path()}};
        machine_ = std::make_unique<host::Machine>(
            std::move(backend), std::make_unique<host::DosFs>(std::move(drives), 'C'),
            std::move(printer));
        console::ShadowOn(painter, 0, 0x07);
    }

    host::HeadlessBackend& keys() { return *backend_; }
    host::Machine& machine() { return *machine_; }
    tally_test::RecordingPrinter& printer() { return *recording_; }

    // A check run in a `then` step, counted when it ran.
    Viewing& check(std::function<void()> f) {
        // Counted when queued, while ran_ counts on execution; view() compares the two. The step
        // keeps a copy of `f`, but whatever `f` captured by reference must live until view() has
        // run.
        ++planned_;
        backend_->then([this, f] {
            f();
            ++ran_;
        });
        return *this;
    }

    // Runs the viewer on the file; the script must be used up and every check
    // must have run.
    void view(const std::string& path = kPath) {
        // READ runs the whole session inside this one call, so keys and checks must be queued
        // beforehand, in the order they are to happen. The context refers to the fixture's own
        // stores and pendingKey, which lets a test inspect them after the viewer has returned.
        console::Ui ui(*machine_, painter, colours);
        ViewerContext v{ui, stores, colourDisplay, devEnvironment, pendingKey};
        READ(v, path, budget);
        // Steps left over mean that the viewer returned before taking all its keys, in which case
        // later checks would have been skipped unnoticed.
        EXPECT_TRUE(backend_->scriptDone()) << backend_->stepsLeft() << " steps left";
        EXPECT_EQ(ran_, planned_) << "checks that never ran";
    }

    std::string row(int r) const { return host::RowText(machine_->screen(), 0, r); }
    // Rows and columns count from 1 here, from 0 in the screen's attr(). The string from row() is
    // indexed from 0, so column c is at index c - 1.
    uint8_t attr(int r, int c) const { return machine_->screen().attr(0, r - 1, c - 1); }
    const std::vector<host::Sound>& sounds() const { return backend_->sounds(); }

    // Whether rows 1..24 show the page whose last line is `bottom` of a file
    // of `count` numbered lines.
    void expectPage(int bottom, int count) const {
        const int top = std::max(1, bottom - 23);
        for (int r = 1; r <= 24; ++r) {
            const int k = top + r - 1;
            // Lines beyond `bottom` must be blank even if the file has them, which tells a page
            // ending at 22 from one ending at 24.
            const std::string want = (k <= bottom && k <= count) ? Numbered(k) : "";
            EXPECT_EQ(row(r), Padded(want)) << "row " << r << " of the page ending at " << bottom;
        }
    }

    // Declared ahead of machine_, so the folder outlives the machine that maps it as drive C:
    // members are destroyed in reverse order.
    tally_test::TempDir data;
    console::Painter painter;
    console::TextColours colours;
    services::LineStore stores;
    bool colourDisplay = true;
    bool devEnvironment = false;
    std::string pendingKey;
    int32_t budget = 0;

  private:
    // These two do not own their objects; both are handed to the machine in the constructor.
    host::HeadlessBackend* backend_ = nullptr;
    tally_test::RecordingPrinter* recording_ = nullptr;
    std::unique_ptr<host::Machine> machine_;
    int planned_ = 0;
    int ran_ = 0;
};

// Tries to open store 1, the one the viewer uses. The answer kNoSuchStore shows that the viewer
// gave it back.
bool StoreReleased(services::LineStore& stores) {
    int32_t unused = 0;
    int16_t result = 0;
    services::LineStoreOpen(stores, services::linestore::kEmpty, 1, unused, 0, result);
    return result == services::linestore::kNoSuchStore;
}

TEST(Viewer, ShowsTheFirstPageAndTheStatusLine) {
    Viewing v;
    v.data.write("LOG/A.LOG", NumberedLines(30));
    v.check([&] {
        v.expectPage(24, 30);
        // The status line is two fields, 39 columns for the file name and 41 for the key help,
        // together the full 80. Bytes 0x18 and 0x19 are the up and down arrows of the PC character
        // set.
        EXPECT_EQ(v.row(25),
                  Padded(" File: C:\\LOG\\A.LOG").substr(0, 39) +
                      Padded("<Esc> - Exit   P - Print   \x18\x19 Home End").substr(0, 41));
        // Attributes hold the background in the high four bits and the foreground in the low four:
        // 0x0E is yellow on black, 0x70 black on light grey.
        EXPECT_EQ(v.attr(1, 1), 0x0E);
        EXPECT_EQ(v.attr(25, 80), 0x70);
    });
    v.keys().key("esc");
    v.view();
    EXPECT_TRUE(StoreReleased(v.stores));
}

TEST(Viewer, MonochromeColours) {
    Viewing v;
    v.colourDisplay = false;
    v.data.write("LOG/A.LOG", NumberedLines(3));
    v.check([&] {
        EXPECT_EQ(v.attr(1, 1), 0x07);
        // The status line keeps the same reversed colours as on a colour display; only the text
        // colour differs.
        EXPECT_EQ(v.attr(25, 1), 0x70);
    });
    v.keys().key("esc");
    v.view();
}

TEST(Viewer, TenLineFileEnterShowsLineElevenBlankAndASecondEnterChirps) {
    Viewing v;
    v.data.write("LOG/A.LOG", NumberedLines(10));
    v.check([&] { v.expectPage(24, 10); });
    v.keys().key("enter");
    v.check([&] {
        v.expectPage(11, 10);
        EXPECT_EQ(CountChirps(v.sounds()), 0);
    });
    v.keys().key("enter");
    v.check([&] {
        v.expectPage(11, 10);
        EXPECT_EQ(CountChirps(v.sounds()), 1);
    });
    v.keys().key("esc");
    v.view();
}

// Keys from the first page of a 100-line file (L = 101): the page they leave
// on the screen (by its bottom line) and the chirps they sound.
TEST(Viewer, KeysMoveThePageAsTabled) {
    struct Case {
        std::vector<std::string> keys;  // names; a one-letter entry is typed
        int bottom;
        int chirps;
    } const cases[] = {
        {{"pgdn"}, 47, 0},
        {{"enter"}, 47, 0},
        {{"down"}, 25, 0},
        {{"P"}, 25, 0},  // the letter moves down like the cursor key
        {{"Q"}, 47, 0},
        {{"pgdn", "up"}, 46, 0},
        {{"pgdn", "H"}, 46, 0},
        {{"pgup"}, 22, 0},
        {{"pgup", "pgup"}, 24, 1},
        {{"pgdn", "pgup"}, 24, 0},
        {{"pgdn", "pgdn", "pgup", "pgup"}, 24, 0},  // lands on the first page: no chirp
        {{"pgdn", "pgdn", "pgup", "pgup", "pgup"}, 24, 1},
        {{"i"}, 22, 0},  // upper-cased: PgUp
        {{"up"}, 23, 0},
        {{"up", "up", "up"}, 22, 1},
        {{"end"}, 101, 0},
        {{"end", "end"}, 101, 1},
        {{"end", "down", "down"}, 101, 1},
        {{"end", "pgdn", "pgdn"}, 101, 1},
        {{"pgdn", "home"}, 24, 0},
        {{"home", "home"}, 24, 1},
        {{"g"}, 24, 0},
        {{"o"}, 101, 0},
        {{"pgdn", "x"}, 47, 0},
        {{"pgdn", "F1"}, 47, 0},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const std::string& k : c.keys) trace += k + " ";
        SCOPED_TRACE(trace);
        Viewing v;
        v.data.write("LOG/A.LOG", NumberedLines(100));
        for (const std::string& k : c.keys) {
            if (k.size() == 1)
                v.keys().type(k);
            else
                v.keys().key(k);
        }
        v.check([&] {
            v.expectPage(c.bottom, 100);
            EXPECT_EQ(CountChirps(v.sounds()), c.chirps);
        });
        v.keys().key("esc");
        v.view();
        EXPECT_TRUE(v.printer().printed.empty());
    }
}

TEST(Viewer, AFileOfThreeThousandLinesIsShownToLine1999) {
    Viewing v;
    v.data.write("LOG/A.LOG", NumberedLines(3000));
    v.keys().key("end");
    v.check([&] {
        v.expectPage(2000, 1999);
        EXPECT_EQ(v.row(23), Padded("line 1999"));
    });
    v.keys().key("esc");
    v.view();
}

TEST(Viewer, LinesAreCutAtEightyAndControlBytesShowAsTheirGlyphs) {
    Viewing v;
    std::string line = "A\tB\x01\xB3\xFF";
    // Six special bytes and 94 x's make 100 characters, 20 more than fit on a row.
    line += std::string(100 - line.size(), 'x');
    // A bare LF ends this line, so the viewer has to accept it as well as CR LF.
    v.data.write("LOG/A.LOG", line + "\n");
    v.check([&] {
        // The row must equal the raw bytes: the tab takes one cell and is not expanded, and the
        // control byte has no effect on the cursor.
        EXPECT_EQ(v.row(1), line.substr(0, 80));
        // The 20 characters cut off must not wrap onto the next row.
        EXPECT_EQ(v.row(2), Padded(""));
    });
    v.keys().type("p").key("esc");
    v.view();
    // 82 bytes are the first printed line with its CR LF; the printer gets the same raw bytes as
    // the screen.
    EXPECT_EQ(v.printer().printed.substr(0, 82), line.substr(0, 80) + "\r\n");
}

TEST(Viewer, EscAndSpaceClearThePageAndLeave) {
    for (const char* key : {"esc", "space"}) {
        SCOPED_TRACE(key);
        Viewing v;
        v.data.write("LOG/A.LOG", NumberedLines(30));
        v.keys().key(key);
        v.view();
        EXPECT_EQ(v.row(1), Padded(""));
        EXPECT_TRUE(StoreReleased(v.stores));
    }
}

TEST(Viewer, EscWhileAPageIsDrawnLeavesAtOnce) {
    // Two empty looks count as waiting, so the Esc comes in after the flush at
    // the start of the first page, while its lines are written.
    host::HeadlessBackend::Options options;
    options.busyLooks = 2;
    Viewing v(options);
    v.data.write("LOG/A.LOG", NumberedLines(30));
    v.keys().key("esc");
    v.view();
    // The page was left half drawn: no clearing, no wait for another key.
    EXPECT_EQ(v.row(1), Padded("line 1"));
    // Row 24 still blank shows that drawing stopped before the end of the page.
    EXPECT_EQ(v.row(24), Padded(""));
    EXPECT_TRUE(StoreReleased(v.stores));
    // The Esc was taken from the keyboard, so the caller will not receive it as a key of its own.
    EXPECT_TRUE(v.machine().keyboard().empty());
}

TEST(Viewer, UpperCasePDoesNotPrintLowerCasePPrintsToTheBottomOfThePage) {
    Viewing v;
    v.data.write("LOG/A.LOG", NumberedLines(100));
    // Besides not printing, the capital letter scrolls down one line, from 24 to 25, which is why
    // the listing below has 25 lines.
    v.keys().type("P");
    v.check([&] { EXPECT_TRUE(v.printer().printed.empty()); });
    v.keys().type("p");
    v.check([&] {
        EXPECT_EQ(v.printer().printed, Listing(25, 100));
        EXPECT_EQ(v.printer().flushes, 1);
        v.expectPage(25, 100);
    });
    v.keys().key("esc");
    v.view();
}

TEST(Viewer, PrintingTheFirstPageOfATenLineFilePrintsTwentyFourLines) {
    Viewing v;
    v.data.write("LOG/A.LOG", NumberedLines(10));
    v.keys().type("p").key("esc");
    v.view();
    // The first page ends at 24 whatever the file's length, and printing follows the page, not the
    // file.
    EXPECT_EQ(v.printer().printed, Listing(24, 10));
}

TEST(Viewer, AFileThatCannotBeOpenedShowsAnEmptyPage) {
    Viewing v;
    v.check([&] {
        v.expectPage(24, 0);
        // Index 1 skips the blank in column 1; the 22nd character is the blank after the name,
        // proving that nothing trails it.
        EXPECT_EQ(v.row(25).substr(1, 22), "File: C:\\LOG\\NONE.LOG ");
    });
    v.keys().key("end");
    // With no lines the lowest page ends at 0 + 1 = 1.
    v.check([&] { v.expectPage(1, 0); });
    v.keys().key("esc");
    v.view("C:\\LOG\\NONE.LOG");
}

TEST(Viewer, AStoreThatCannotBeCreatedSaysUnableToUseSetmem) {
    Viewing v;
    // The viewer keeps back 16384 bytes, exactly what this store has, so 0 remain for the lines
    // and creation fails.
    v.stores = services::LineStore(16384);
    v.data.write("LOG/A.LOG", NumberedLines(3));
    // The cursor counts from 0, so the message is expected in row 5 from index 9, where the cursor
    // stood.
    v.machine().screen().cursor() = host::Cursor{4, 9};
    v.view();  // no key is needed: it returns at once
    EXPECT_EQ(v.row(5).substr(9, 20), "Unable to use Setmem");
    EXPECT_TRUE(StoreReleased(v.stores));
}

TEST(Viewer, TheBudgetKeepsBackSixteenKilobytesAndSixtyFourMoreUnderTheDevelopmentEnvironment) {
    for (bool dev : {false, true}) {
        Viewing v;
        v.stores = services::LineStore(200000);
        v.devEnvironment = dev;
        v.data.write("LOG/A.LOG", NumberedLines(3));
        v.keys().key("esc");
        v.view();
        // 200000 - 16384 = 183616 bytes normally, 118080 with the further 65536 kept back.
        EXPECT_EQ(v.budget, dev ? 200000 - 16384 - 65536 : 200000 - 16384);
        EXPECT_EQ(CountBeeps(v.sounds()), dev ? 1 : 0);
    }
}

// --- The printer dialog ---------------------------------------------------

TEST(PrinterDialog, MessagesFromTheStatusBitsLaterBitsWin) {
    // Statuses as PrintText reports them: the BIOS byte with bit 6 inverted.
    constexpr uint8_t kInvert = host::lpt::kAcknowledge;
    using namespace host::lpt;
    // Where several bits are set, one message wins. Out of paper with selected has bit 6 clear, so
    // the inversion sets it and the acknowledge message replaces the paper one; adding the I/O
    // error bit replaces that in turn, and a time-out wins over not busy. 0x02 matches no message
    // and gives an empty text.
    struct Case {
        int status;
        const char* message;
    } const cases[] = {
        {kNotBusy, "Printer is busy"},
        {kAcknowledge, "Printer does not acknowledge"},
        {kOutOfPaper, "Out of paper"},
        {(kOutOfPaper | kSelected) ^ kInvert, "Printer does not acknowledge"},
        {(kOutOfPaper | kSelected | kIoError) ^ kInvert, "I/O error"},
        {kIoError ^ kInvert, "I/O error"},
        {kTimeOut ^ kInvert, "Time out"},
        {kNotBusy | kTimeOut, "Time out"},
        {0x02, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrinterMessage(static_cast<int16_t>(c.status)), c.message) << c.status;
}

// A printer that fails after the first line, with the status bits given.
TEST(PrinterDialog, ShowsTheMessageAndAAborts) {
    struct Case {
        uint8_t failStatus;
        const char* message;
        bool colour;
    } const cases[] = {
        {host::lpt::kOutOfPaper | host::lpt::kSelected, "Printer does not acknowledge", true},
        {host::lpt::kOutOfPaper | host::lpt::kSelected | host::lpt::kIoError, "I/O error", false},
        {host::lpt::kOutOfPaper, "Out of paper", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        for (const char* abort : {"a", "A"}) {
            Viewing v;
            v.colourDisplay = c.colour;
            v.data.write("LOG/A.LOG", NumberedLines(30));
            v.printer().failAfter = 82;
            v.printer().failStatus = c.failStatus;
            v.keys().type("p");
            v.check([&] {
                const std::string message = c.message;
                // Centres the message around column 40: "Out of paper" has 12 characters and
                // starts at 40 - 6 = 34, "I/O error" has 9 and starts at 40 - 4 = 36.
                const int col = 40 - static_cast<int>(message.size()) / 2;
                EXPECT_EQ(v.row(11).substr(col - 1, message.size()), message);
                // Bright white on brown on a colour display, bright white on black otherwise.
                EXPECT_EQ(v.attr(11, col), c.colour ? 0x6F : 0x0F);
                EXPECT_EQ(v.row(14).substr(21, 37),
                          "\xB3        Press \"A\" to abort.        \xB3");
                EXPECT_EQ(CountBeeps(v.sounds()), 1);
            });
            // No Esc follows: aborting the print must also end the viewer, or the run would wait
            // for a key that is not in the script.
            v.keys().type(abort);
            v.view();
            EXPECT_EQ(v.printer().printed, Padded(Numbered(1)) + "\r\n");  // no form feeds
            // The dialog stays on the screen; the viewer is left.
            EXPECT_EQ(v.row(14).substr(30, 18), "Press \"A\" to abort");
            EXPECT_TRUE(StoreReleased(v.stores));
        }
    }
}

TEST(PrinterDialog, AnyOtherKeyRestoresTheScreenAndSendsTheSameLineAgain) {
    Viewing v;
    v.data.write("LOG/A.LOG", NumberedLines(30));
    v.printer().failAfter = 82 * 3;
    std::vector<std::string> before;
    v.check([&] {
        // Taken before "p" is pressed, and covering the dialog's rows, so that the comparison
        // after the retry shows whether the screen came back.
        for (int r = 9; r <= 18; ++r) before.push_back(v.row(r));
    });
    v.keys().type("p");
    v.check([&] {
        EXPECT_EQ(v.row(11).substr(25, 28), "Printer does not acknowledge");
        v.printer().failAfter = -1;  // paper put in
    });
    v.keys().key("x");
    v.check([&] {
        std::vector<std::string> after;
        for (int r = 9; r <= 18; ++r) after.push_back(v.row(r));
        EXPECT_EQ(after, before);
        // The status turned with the last byte of line 3, so PrintText
        // reported line 3 as failed and it went out again after the key.
        const std::string line3 = Padded(Numbered(3)) + "\r\n";
        std::string expected = Listing(24, 30);
        expected.insert(3 * 82, line3);
        EXPECT_EQ(v.printer().printed, expected);
    });
    v.keys().key("esc");
    v.view();
}

// --- The host's printer port behind the viewer ----------------------------

TEST(PrinterPort, AFileThatCannotBeWrittenIsAnIoErrorAndTheRetryPrintsWhenItCan) {
    tally_test::TempDir out;
    // The folder "later" does not exist yet, so the listing file cannot be created on the first
    // attempt.
    const std::filesystem::path listing = out.path() / "later" / "LISTING.TXT";
    Viewing v({}, host::MakeFilePrinter(listing));
    v.data.write("LOG/A.LOG", NumberedLines(5));
    v.keys().type("p");
    v.check([&] {
        EXPECT_EQ(v.row(11).substr(35, 9), "I/O error");
        // Creating the folder while the dialog is waiting removes the cause, and the next key then
        // makes the retry succeed.
        out.mkdir("later");
    });
    v.keys().key("enter");
    v.check([&] { EXPECT_EQ(out.read("later/LISTING.TXT"), Listing(24, 5)); });
    v.keys().key("esc");
    v.view();
}

// A print command that reads the whole listing and then fails: the dialog
// comes up for that listing, and trying again sends it again. Here the
// command fails until the test makes the file it looks for.
TEST(PrinterPort, ACommandThatFailsAfterReadingIsReportedForItsListing) {
    tally_test::TempDir out;
    const std::filesystem::path listing = out.path() / "LISTING.TXT";
    Viewing v({}, host::MakeCommandPrinter(
                      {"/bin/sh", "-c", "cat > \"$0\"; test -e \"$0.ok\"", listing.string()}));
    v.data.write("LOG/A.LOG", NumberedLines(5));
    v.keys().type("p");
    v.check([&] {
        EXPECT_EQ(v.row(11).substr(35, 9), "I/O error");
        EXPECT_EQ(out.read("LISTING.TXT"), Listing(24, 5));
        std::filesystem::remove(listing);
        out.write("LISTING.TXT.ok", "");
    });
    v.keys().key("enter");
    v.check([&] {
        EXPECT_EQ(out.read("LISTING.TXT"), Listing(24, 5));
        v.expectPage(24, 5);
        std::filesystem::remove(listing);
    });
    // The next listing goes through with no dialog of the last one's.
    v.keys().type("p");
    v.check([&] {
        EXPECT_EQ(out.read("LISTING.TXT"), Listing(24, 5));
        v.expectPage(24, 5);
    });
    v.keys().key("esc");
    v.view();
}

TEST(PrinterPort, AFullDiskIsOutOfPaperAndAMissingSpoolerAnIoError) {
    struct Case {
        const char* what;
        std::unique_ptr<host::Printer> printer;
        const char* message;
    };
    // Not const, unlike the other tables: each printer is moved out into its own fixture.
    // /dev/full is the Linux device on which writes fail as on a full disk.
    Case cases[] = {
        {"full disk", host::MakeFilePrinter("/dev/full"), "Out of paper"},
        {"no spooler", host::MakeCommandPrinter({"tally-no-such-spooler"}), "I/O error"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Viewing v({}, std::move(c.printer));
        v.data.write("LOG/A.LOG", NumberedLines(5));
        v.keys().type("p");
        v.check([&] {
            const std::string message = c.message;
            // The index counts from 0, so 39 - size / 2 is the same place as column 40 - size / 2.
            EXPECT_EQ(v.row(11).substr(39 - message.size() / 2, message.size()), message);
        });
        // The retry fails the same way; A gives up.
        v.keys().key("x");
        // Queued a second time to show that the dialog comes back after a failed retry.
        v.check([&] {
            const std::string message = c.message;
            EXPECT_EQ(v.row(11).substr(39 - message.size() / 2, message.size()), message);
        });
        v.keys().type("A");
        v.view();
    }
}

// ---------------------------------------------------------------------------
// The viewer on a terminal

// The terminal backend writing into a pipe, with keys from a script: each key
// is handed over once the program, having shown the screen for the one
// before, waits for input.
// At every hand-over it notes the bytes the last key cost and whether what
// the terminal got so far shows, cell for cell, what a full redraw of the
// shown screen shows.
class ReplayedTerminal : public host::Backend {
  public:
    struct Step {
        std::string key;
        size_t bytes = 0;
        std::string difference;  // "" when the cells are those of a full redraw
    };

    ReplayedTerminal(std::vector<std::string> keys, bool scrollRegions) : keys_(std::move(keys)) {
        options_.takeOver = false;
        options_.handleSignals = false;
        options_.cursorShapes = false;
        options_.scrollRegions = scrollRegions;
        terminal_ = std::make_unique<host::TerminalBackend>(into(pipe_));
    }
    ~ReplayedTerminal() override {
        terminal_.reset();
        for (int fd : pipe_) ::close(fd);
    }
    const std::vector<Step>& steps() const { return steps_; }

    void present(const host::TextScreen& screen) override {
        terminal_->present(screen);
        sent_ += drain(pipe_);
        shown_ = screen;
        presented_ = true;
    }
    bool pump(host::Keyboard& kb, int waitMillis) override {
        if (waitMillis <= 0 || !kb.empty() || !presented_) return false;
        check();
        kb.push(next_ < keys_.size() ? Key(keys_[next_++]) : host::Key{0x01, 0x1B});
        presented_ = false;
        return true;
    }
    void sound(const host::Sound&) override {}
    host::Adapter adapter() const override { return host::Adapter::ColourEga; }
    double secondsSinceMidnight() override { return 9 * 3600.0; }
    double monotonicSeconds() override { return 0; }
    void sleepMillis(int) override {}

  private:
    static host::Key Key(const std::string& name) {
        return name == "down"   ? host::Key{0x50, 0}
               : name == "up"   ? host::Key{0x48, 0}
               : name == "pgdn" ? host::Key{0x51, 0}
               : name == "end"  ? host::Key{0x4F, 0}
                                : host::Key{0x47, 0};  // home
    }
    host::TerminalOptions into(int (&fds)[2]) {
        if (::pipe(fds) != 0) std::abort();
        ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        host::TerminalOptions o = options_;
        o.inFd = fds[0];
        o.outFd = fds[1];
        return o;
    }
    static std::string drain(const int (&fds)[2]) {
        std::string out;
        char buf[8192];
        for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;)
            out.append(buf, static_cast<size_t>(n));
        return out;
    }
    void check() {
        int whole[2];
        std::string full;
        {
            host::TerminalBackend redraw(into(whole));
            redraw.present(shown_);
            full = drain(whole);
        }
        for (int fd : whole) ::close(fd);
        tally_test::VtScreen incremental, redrawn;
        incremental.feed(sent_);
        redrawn.feed(full);
        Step step;
        step.key = next_ == 0 ? "first page" : keys_[next_ - 1];
        step.bytes = sent_.size() - before_;
        step.difference = tally_test::VtScreen::FirstDifference(incremental, redrawn);
        if (!incremental.unknown().empty())
            step.difference += " unknown " + incremental.unknown()[0];
        steps_.push_back(step);
        before_ = sent_.size();
    }

    host::TerminalOptions options_;
    int pipe_[2] = {-1, -1};
    std::unique_ptr<host::TerminalBackend> terminal_;
    std::vector<std::string> keys_;
    size_t next_ = 0;
    std::string sent_;
    size_t before_ = 0;
    host::TextScreen shown_;
    bool presented_ = false;
    std::vector<Step> steps_;
};

// Lines of different lengths, with box-drawing characters, so that a line
// in the wrong row or a stale tail shows in the cells.
std::string VariedLines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "\xB3 line " + std::to_string(i) + " " +
                std::string(static_cast<size_t>(i * 7 % 70), '=') +
                (i % 5 == 0 ? "\xC4\xC5\xC4" : "") + "\r\n";
    return text;
}

// Down and Up move the page by a line in a few bytes where the terminal
// scrolls (the block of lines moves, the new line is drawn), and the cells
// are those of a full redraw after every key, scrolled or not.
TEST(Viewer, ALineDownOrUpIsAScrollOfTheSameCells) {
    const std::vector<std::string> keys = {"down", "down", "down", "up",   "up",   "pgdn", "down",
                                           "up",   "end",  "up",   "down", "home", "down", "up"};
    for (const bool scrolls : {true, false}) {
        SCOPED_TRACE(scrolls ? "a terminal that scrolls" : "one that does not");
        tally_test::TempDir data;
        data.write("LOG/A.LOG", VariedLines(60));
        auto backend = std::make_unique<ReplayedTerminal>(keys, scrolls);
        ReplayedTerminal& term = *backend;
        std::vector<host::DriveMapping> drives{{'C', data.path()}};
        host::Machine machine(std::move(backend),
                              std::make_unique<host::DosFs>(std::move(drives), 'C'),
                              std::make_unique<tally_test::RecordingPrinter>());
        console::Painter painter;
        console::TextColours colours;
        services::LineStore stores;
        std::string pendingKey;
        int32_t budget = 0;
        console::Ui ui(machine, painter, colours);
        ViewerContext v{ui, stores, true, false, pendingKey};
        READ(v, kPath, budget);

        ASSERT_EQ(term.steps().size(), keys.size() + 1);
        for (const auto& step : term.steps()) {
            EXPECT_EQ(step.difference, "") << "after " << step.key;
            if (scrolls && (step.key == "down" || step.key == "up")) {
                EXPECT_LT(step.bytes, 300u) << step.key;
            }
        }
    }
}

}  // namespace
}  // namespace fileops
