// Filling the panels from the directories: limits, order, and the dialogs of
// an unreadable directory and of too many files.
#include "shell/scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "shell/tests/session.h"

namespace shell {
namespace {

using testing::CountAlertTones;
using testing::Session;

// Calls LoadPanels directly, without run(), so no script is needed. The lists count from 1:
// names[1] is the first file. NOTES.TXT is left out because its extension is not the panel's,
// which makes the count 3 out of four files. "A.LOG" has 5 characters and so gets 8 spaces.
TEST(LoadPanels, NamesAreSortedAndPaddedToThirteenCharacters) {
    Session s;
    s.files("LOG", {"B.LOG", "A.LOG", "AB.LOG", "NOTES.TXT"});
    s.files("TKR", {"IBM.TKR"});
    ASSERT_TRUE(LoadPanels(*s.program));
    const FileList& log = s.list(PanelLog);
    ASSERT_EQ(log.count, 3);
    EXPECT_EQ(log.names[1], "A.LOG        ");
    EXPECT_EQ(log.names[2], "AB.LOG       ");
    EXPECT_EQ(log.names[3], "B.LOG        ");
    EXPECT_EQ(s.list(PanelTkr).count, 1);
    EXPECT_EQ(s.list(PanelPrn).count, 0);
    EXPECT_TRUE(s.backend->sounds().empty());  // an empty directory gives no message
}

TEST(LoadPanels, AHundredFilesLoadWithoutANotice) {
    Session s;
    s.numberedFiles("TKR", 100, "TKR");
    ASSERT_TRUE(LoadPanels(*s.program));
    EXPECT_EQ(s.list(PanelTkr).count, 100);
    // With slot 0 not counted, the hundredth file sits at index 100.
    EXPECT_EQ(s.list(PanelTkr).names[100], "F0100.TKR    ");
    EXPECT_TRUE(s.backend->sounds().empty());
}

TEST(LoadPanels, AHundredAndOneFilesLoadAHundredWithTheNotice) {
    Session s;
    s.files("LOG", {"A.LOG"});
    s.numberedFiles("TKR", 101, "TKR");
    // The callbacks are only queued here. They run inside s.run() below, in step with the scripted
    // keys, so this one sees the notice before "x" dismisses it.
    s.backend->then([&] {
        EXPECT_EQ(s.text(10, 24, 33), "A maximum of 100 files of each   ");
        EXPECT_EQ(s.text(14, 24, 33), "will be loaded.                  ");
        EXPECT_EQ(s.ch(9, 22), 0xD5);     // the frame, screen 11
        EXPECT_EQ(s.attr(17, 40), 0x07);  // painted with its shadow
        EXPECT_EQ(s.attr(10, 24), 0x6E);
        EXPECT_EQ(CountAlertTones(s.backend->sounds()), 1);
    });
    s.backend->key("x").then([&] {
        EXPECT_EQ(s.where(), "LOG");
        EXPECT_NE(s.ch(9, 22), 0xD5);  // the main screen again
        EXPECT_EQ(s.text(10, 24, 6), "      ");
        const FileList& tkr = s.list(PanelTkr);
        ASSERT_EQ(tkr.count, 100);
        // The range covers slots 1 to 100 and skips slot 0. Only the order is checked, not which
        // of the 101 files was left out.
        EXPECT_TRUE(std::is_sorted(tkr.names.begin() + 1, tkr.names.begin() + 101));
        EXPECT_TRUE(s.program->painter.shadowEnabled);
    });
    s.backend->keys({"esc", "y"});
    EXPECT_EQ(s.run(), 0);
}

TEST(LoadPanels, AnUnreadableDirectoryAsksOnEveryRestartUntilItCanBeRead) {
    Session s;
    s.files("TKR", {"A.TKR"});
    // Must be set before run(), which scans the directories. The path stands for NOWHERE below the
    // data folder, which does not exist yet.
    s.program->config.logPath = "C:\\NOWHERE\\";
    auto dialogShown = [&] {
        EXPECT_EQ(s.text(11, 26, 30), "Drive not responding.  Unable ");
        EXPECT_EQ(s.text(14, 26, 30), "continue.  Press \"A\" to abort.");
        EXPECT_EQ(s.attr(17, 40), 0x17);  // no shadow
    };
    s.backend->then(dialogShown).key("x").then(dialogShown).key("enter").then(dialogShown);
    s.backend->then([&] {
        // One tone for each showing: the first scan, the retry after "x" and the retry after
        // enter.
        EXPECT_EQ(CountAlertTones(s.backend->sounds()), 3);
        // The dialog is still up, yet the flag is already on again, so later boxes get their
        // shadow.
        EXPECT_TRUE(s.program->painter.shadowEnabled);
        // Created while the dialog waits, so the retry that the space key starts is the first to
        // succeed.
        std::filesystem::create_directories(s.folder.path() / "NOWHERE");
        s.files("NOWHERE", {"Z.LOG"});
    });
    s.backend->key("space").then([&] {
        EXPECT_EQ(s.where(), "LOG");
        EXPECT_EQ(s.list(PanelLog).count, 1);
        EXPECT_FALSE(s.program->mainScreen.DirRetry);
    });
    s.backend->keys({"esc", "y"});
    EXPECT_EQ(s.run(), 0);
}

TEST(LoadPanels, AnswerAAtAnUnreadableDirectoryEndsTheProgram) {
    for (const char* answer : {"a", "A"}) {
        Session s;
        s.program->config.prnPath = "C:\\NOWHERE\\";
        s.program->startup.startAttribute = 0x07;
        s.backend->key(answer);
        EXPECT_EQ(s.run(), 0) << answer;
        // The answer alone ends the run, with no "esc" and "y" as in the other tests.
        EXPECT_TRUE(s.backend->scriptDone());
        EXPECT_EQ(s.text(11, 26, 30), std::string(30, ' ')) << answer;  // screen cleared
    }
}

TEST(LoadPanels, AnyOtherSearchErrorEndsTheProgramWithItsCode) {
    Session s;
    s.machine->fs().mapDrive('D', s.folder.path() / "absent");  // drive not ready
    s.program->config.tkrPath = "D:\\TKR\\";
    EXPECT_EQ(s.run(), 1);
    EXPECT_EQ(s.endMessage, "Error 2  returned by directory routine.");
    // Written at the cursor, running on over the rows.
    std::string screen;
    // Rows are joined without a separator so that a message broken at column 80 is still found:
    // its 39 characters, begun at column 60, would put 21 on one row and 18 on the next.
    for (int row = 1; row <= 25; ++row) screen += s.text(row, 1, 80);
    EXPECT_NE(screen.find("Error 2  returned by directory routine."), std::string::npos);
}

}  // namespace
}  // namespace shell
