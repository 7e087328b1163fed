// Enter and F7 on the main screen: viewing the chosen file and coming back,
// and deleting the marked files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/dos_fs.h"
#include "quotes/tkr_journal.h"
#include "shell/tests/session.h"

namespace shell {
namespace {

using testing::Session;

// Checks in `then` steps, counted so that a test can tell every one ran.
class Checks {
  public:
    explicit Checks(Session& s) : s_(s) {}
    // The step captures this, so the Checks object must stay in place until the session has run.
    // ran_ goes up after f returns, which includes an early return from a failed ASSERT inside f.
    void add(std::function<void()> f) {
        ++planned_;
        s_.backend->then([this, f] {
            f();
            ++ran_;
        });
    }
    // Call it after run(). Without it, a session that ended early would pass with its remaining
    // checks silently left out.
    void expectAllRan() const { EXPECT_EQ(ran_, planned_) << "checks that never ran"; }

  private:
    Session& s_;
    int planned_ = 0;
    int ran_ = 0;
};

// Counts each 896 Hz sound directly followed by one of 752 Hz, so 896, 752, 896, 752 gives 2 and a
// lone 896 gives none. Writing the bound as i + 1 keeps an empty list from wrapping below zero.
int CountErrBuzz(const std::vector<host::Sound>& sounds) {
    int n = 0;
    for (size_t i = 0; i + 1 < sounds.size(); ++i)
        n += sounds[i].hertz == 896 && sounds[i + 1].hertz == 752;
    return n;
}

int CountBeeps(const std::vector<host::Sound>& sounds) {
    int n = 0;
    for (const host::Sound& s : sounds) n += s.kind == host::Sound::Beep;
    return n;
}

bool Exists(const Session& s, const std::string& rel) { return s.folder.exists(rel); }

TEST(ViewKey, ShowsTheChosenFileAndComesBackToItWithTheMarksReset) {
    Session s;
    s.folder.write("LOG/A.LOG", "first of A\r\n");
    s.folder.write("LOG/B.LOG", "first of B\r\nsecond of B\r\n");
    Checks checks(s);
    s.backend->key("space");  // marks A, the bar moves to B
    s.backend->key("enter");
    checks.add([&] {
        // The name's blanks are not part of the path, so the file is read.
        EXPECT_EQ(s.text(1, 1, 11), "first of B ");
        EXPECT_EQ(s.text(2, 1, 11), "second of B");
        EXPECT_EQ(s.text(25, 2, 19), "File: C:\\LOG\\B.LOG ");
    });
    s.backend->key("esc");
    checks.add([&] {
        EXPECT_EQ(s.where(), "LOG");
        EXPECT_EQ(s.attr(7, 3), 0x78);  // the bar on B again
        // A was marked before the viewing; coming back clears the mark but keeps the bar and the
        // list.
        EXPECT_EQ(s.program->list(PanelLog).marks[1], 0);
        EXPECT_EQ(s.attr(6, 3), 0x17);  // A shown unmarked
        EXPECT_EQ(s.program->list(PanelLog).count, 2);
    });
    // Esc and then y leave the main screen, which lets run() return.
    s.backend->keys({"esc", "y"});
    s.run();
    checks.expectAllRan();
    EXPECT_TRUE(s.backend->scriptDone());
}

TEST(DeleteKey, ListsLogFilesThenPrnFilesInColumnOneAndDeletesThem) {
    Session s;
    s.files("LOG", {"A.LOG", "B.LOG", "C.LOG", "D.LOG"});
    s.files("PRN", {"X.PRN", "Y.PRN", "Z.PRN"});
    Checks checks(s);
    s.backend->keys({"space", "space", "space"});        // A, B, C; the bar on D
    // TKR has no files, so one tab goes from LOG to PRN. Space marks X and moves the bar to Y, and
    // down takes it on to Z.
    s.backend->keys({"tab", "space", "down", "space"});  // the PRN panel: X and Z
    s.backend->key("F7");
    checks.add([&] {
        const char* names[] = {"A.LOG", "B.LOG", "C.LOG", "X.PRN", "Z.PRN"};
        // The names fill consecutive rows from row 8, LOG before PRN, so X.PRN as the fourth
        // stands on row 11.
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(s.text(8 + i, 21, 6), std::string(names[i]) + " ");
            EXPECT_EQ(s.attr(8 + i, 21), 0x0F);
        }
        // Row 13 and the second column at 35 must be blank: five names fill only part of the first
        // column.
        EXPECT_EQ(s.text(13, 21, 5), "     ");
        EXPECT_EQ(s.text(8, 35, 5), "     ");
        EXPECT_EQ(s.text(19, 28, 28), "Delete these files? (y/N)   ");
    });
    s.backend->key("y");
    checks.add([&] {
        EXPECT_EQ(s.text(19, 31, 19), "Are you sure? (y/N)");
        EXPECT_EQ(CountErrBuzz(s.backend->sounds()), 1);
    });
    // The first answer was a small y, this one a capital: both count as yes.
    s.backend->key("Y");
    checks.add([&] {
        // The main screen starts afresh with what is left.
        EXPECT_EQ(s.where(), "LOG");
        EXPECT_EQ(s.program->list(PanelLog).count, 1);
        EXPECT_EQ(s.program->list(PanelPrn).count, 1);
    });
    s.backend->keys({"esc", "y"});
    s.run();
    checks.expectAllRan();
    for (const char* gone : {"LOG/A.LOG", "LOG/B.LOG", "LOG/C.LOG", "PRN/X.PRN", "PRN/Z.PRN"})
        EXPECT_FALSE(Exists(s, gone)) << gone;
    EXPECT_TRUE(Exists(s, "LOG/D.LOG"));
    EXPECT_TRUE(Exists(s, "PRN/Y.PRN"));
    EXPECT_EQ(CountBeeps(s.backend->sounds()), 0);
}

TEST(DeleteKey, ThirtyMarkedFilesOfferTheFirstTwentySevenInThreeColumns) {
    Session s;
    s.numberedFiles("LOG", 30, "LOG");
    Checks checks(s);
    // Space marks a file and moves the bar on, so thirty presses mark each file once. One more
    // would land on file 1 again, as the bar wraps.
    for (int i = 0; i < 30; ++i) s.backend->key("space");
    s.backend->key("F7");
    checks.add([&] {
        EXPECT_EQ(s.text(11, 29, 28), "Only 27 files can be deleted");
        EXPECT_EQ(CountErrBuzz(s.backend->sounds()), 1);
    });
    // The timed wait runs out (4 seconds), then one more key.
    s.backend->after(5000).key("x");
    checks.add([&] {
        // Nine names to a column: name n stands on row 8 + (n - 1) % 9, in column 21 + 14 * ((n -
        // 1) / 9). For n = 18 that is row 8 + 8 = 16 and column 21 + 14 = 35. The cells are the
        // first and last of each column.
        struct Cell {
            int n, row, col;
        } const cells[] = {{1, 8, 21},   {9, 16, 21}, {10, 8, 35},
                           {18, 16, 35}, {19, 8, 49}, {27, 16, 49}};
        for (const Cell& c : cells)
            EXPECT_EQ(s.text(c.row, c.col, 9), Session::Numbered(c.n, "LOG")) << c.n;
    });
    s.backend->keys({"y", "y"});
    s.backend->keys({"esc", "y"});
    s.run();
    checks.expectAllRan();
    // Files 28 to 30 were marked too, but were not offered, so they must survive.
    for (int i = 1; i <= 30; ++i)
        EXPECT_EQ(Exists(s, "LOG/" + Session::Numbered(i, "LOG")), i > 27) << i;
}

// Rows with one answer refuse at the first question; rows with two accept it and refuse at the
// second.
TEST(DeleteKey, AnythingButYAtEitherQuestionDeletesNothing) {
    const std::vector<std::vector<std::string>> answers = {
        {"n"}, {"esc"}, {"enter"}, {"y", "n"}, {"y", "enter"}, {"Y", "space"}};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.front() + " " + answer.back());
        Session s;
        s.files("LOG", {"A.LOG", "B.LOG"});
        s.backend->keys({"space", "space", "F7"});
        for (const std::string& k : answer) s.backend->key(k);
        s.backend->keys({"esc", "y"});
        s.run();
        EXPECT_TRUE(s.backend->scriptDone());
        EXPECT_TRUE(Exists(s, "LOG/A.LOG"));
        EXPECT_TRUE(Exists(s, "LOG/B.LOG"));
        // The buzz belongs to the second question, so it sounds once for the two-answer rows and
        // not at all for the others.
        EXPECT_EQ(CountErrBuzz(s.backend->sounds()), answer.size() == 2 ? 1 : 0);
    }
}

TEST(DeleteKey, AReadOnlyThirdFileStopsTheDeletionsWithABeep) {
    Session s;
    s.files("LOG", {"A.LOG", "B.LOG", "C.LOG", "D.LOG", "E.LOG"});
    // Leaves C.LOG without write permission. On a POSIX host the folder's permissions decide
    // whether a file can be unlinked, so the refusal has to come from looking at the file's own
    // mode.
    std::filesystem::permissions(s.folder.path() / "LOG" / "C.LOG",
                                 std::filesystem::perms::owner_read);
    for (int i = 0; i < 5; ++i) s.backend->key("space");
    s.backend->keys({"F7", "y", "y"});
    s.backend->keys({"esc", "y"});
    s.run();
    EXPECT_TRUE(s.backend->scriptDone());
    // Deletion follows the list order: A and B are already gone when C is refused, and D and E are
    // not tried.
    EXPECT_FALSE(Exists(s, "LOG/A.LOG"));
    EXPECT_FALSE(Exists(s, "LOG/B.LOG"));
    for (const char* kept : {"LOG/C.LOG", "LOG/D.LOG", "LOG/E.LOG"})
        EXPECT_TRUE(Exists(s, kept)) << kept;
    EXPECT_EQ(CountBeeps(s.backend->sounds()), 1);
}

TEST(DeleteKey, NoMarkedFileSaysSoAndComesBack) {
    Session s;
    s.files("LOG", {"A.LOG"});
    Checks checks(s);
    s.backend->key("F7");
    checks.add([&] {
        EXPECT_EQ(s.text(9, 14, 25), "You did not choose a file");
        EXPECT_EQ(CountBeeps(s.backend->sounds()), 1);
    });
    s.backend->key("x");  // ends the timed wait
    checks.add([&] { EXPECT_EQ(s.where(), "LOG"); });
    s.backend->keys({"esc", "y"});
    s.run();
    checks.expectAllRan();
    EXPECT_TRUE(Exists(s, "LOG/A.LOG"));
    // No buzz means the second delete question was never reached; the message itself gives the
    // single beep checked above.
    EXPECT_EQ(CountErrBuzz(s.backend->sounds()), 0);
}

// TKR files are deleted (F7) and renamed (F8) through the store's gate:
// while another run holds the TKR folder the command is refused on row 25
// and the files stay; with the folder free, a run that died there is put
// back before the command.
TEST(DeleteKey, TkrFilesWaitForNoRunAndADeadRunIsPutBackFirst) {
    struct Case {
        const char* name;
        bool held;
    };
    for (const Case c : {Case{"held", true}, Case{"free", false}}) {
        // Four sessions in all: each command once with the folder held and once with it free.
        for (const char* command : {"F7", "F8"}) {
            SCOPED_TRACE(std::string(command) + ", folder " + c.name);
            Session s;
            s.folder.write("TKR/IBM.TKR", "ibm\r\n");
            s.folder.write("TKR/MSFT.TKR", "msft\r\nhalf a li");
            // The journal gives MSFT.TKR a length of 6, which is "msft" with its line end. The
            // text after that stands for the line a dead run left half written.
            s.folder.write("TKR/TKRJRNL.$$$", quotes::JournalRecord("MSFT.TKR", 6));
            // Declared outside the if so that the lock object lives through s.run() and the checks
            // after it.
            host::DosFs::FolderLock lock;
            if (c.held) {
                ASSERT_EQ(host::DosFs::lockHostFolder(s.folder.path() / "TKR", lock), 0);
            }
            // The TKR panel is the first with files: IBM marked, and chosen.
            s.backend->keys({"space", "up"});
            // F7 works on the marked file and F8 on the one under the bar. The space moved the bar
            // to MSFT and up brought it back, so both commands act on IBM.
            const bool del = std::string(command) == "F7";
            if (c.held) {
                s.backend->key(command);
                s.backend->then([&] {
                    EXPECT_EQ(s.text(25, 1, 38), "Error 32 another run is using C:\\TKR\\ ");
                });
                s.backend->key("x");  // ends the wait
            } else if (del) {
                s.backend->keys({"F7", "y", "Y"});
            } else {
                // Only the name is typed; the extension stays, which makes the new file OLD.TKR.
                s.backend->key("F8").type("OLD").key("enter");
            }
            s.backend->keys({"esc", "y"});
            s.run();
            // With the folder free IBM.TKR is gone either way, deleted by F7 or renamed by F8.
            EXPECT_EQ(Exists(s, "TKR/IBM.TKR"), c.held);
            if (c.held) {
                // A refused command must not repair the file either, as the journal could belong
                // to the run that holds the folder.
                EXPECT_EQ(s.folder.read("TKR/MSFT.TKR"), "msft\r\nhalf a li");
            } else {
                // Cut back to the 6 bytes of the journal, although the command itself was about
                // IBM and not MSFT.
                EXPECT_EQ(s.folder.read("TKR/MSFT.TKR"), "msft\r\n");
                EXPECT_FALSE(Exists(s, "TKR/TKRJRNL.$$$"));
                EXPECT_EQ(Exists(s, "TKR/OLD.TKR"), !del);
            }
        }
    }
}

}  // namespace
}  // namespace shell
