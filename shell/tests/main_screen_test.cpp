// The main screen's state reset, the home directory, and the drawing of the
// panels, paths and options.
#include "shell/main_screen.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "shell/tests/session.h"

namespace shell {
namespace {

using testing::Session;

// ResetDefaults picks its colour set by the session's adapter. The values combine into screen
// attributes as background times 16 plus foreground: 7 on 1 gives 17h. EditBack 12 appears as 4
// because a text attribute keeps three bits for the background, so 14 on 12 is the 4Eh that the
// option fields show, and 15 on 7 is 7Fh on the monochrome display.
TEST(ResetDefaults, ColoursOfBothDisplayKinds) {
    struct Case {
        host::Adapter adapter;
        int16_t textFore, textBack, editFore, editBack, checkFore;
        bool monoMapping;
    } cases[] = {
        {host::Adapter::ColourEga, 7, 1, 14, 12, 12, false},
        {host::Adapter::Mono, 7, 0, 15, 7, 15, true},
    };
    for (const auto& k : cases) {
        Session s({k.adapter});
        ResetDefaults(*s.program);
        const MainScreenState& m = s.program->mainScreen;
        EXPECT_EQ(m.TextFore, k.textFore);
        EXPECT_EQ(m.TextBack, k.textBack);
        EXPECT_EQ(m.EditFore, k.editFore);
        EXPECT_EQ(m.EditBack, k.editBack);
        EXPECT_EQ(m.CheckFore, k.checkFore);
        EXPECT_EQ(s.program->painter.monoMapping, k.monoMapping);
    }
}

// Each value is first set to the opposite of its default, or to something other than it, so a
// field that ResetDefaults forgot to write fails here. Of the output and layout flags only
// OutputTkr defaults to on, hence it starts as false.
TEST(ResetDefaults, OptionsFlagsMarksAndCursor) {
    Session s;
    Program& p = *s.program;
    MainScreenState& m = p.mainScreen;
    m.OutputTkr = false;
    m.OutputPrn = m.LayoutClose = m.LayoutHighLowClose = m.LayoutVolumeHighLowClose = true;
    m.LogMarked = m.TkrMarked = m.DirRetry = m.ProcessRequested = m.MovingBack = true;
    m.PendingKey = "D";
    p.run.IssueCount = p.run.QuoteCount = p.run.FileCount = 5;
    p.run.RunHalted = true;
    p.run.EndState = quotes::InputState::Interrupted;
    // Fills element 0 too, and the check below walks the whole array, so the reset must clear
    // element 0 as well as the marks of listed files.
    for (FileList& l : p.lists) l.marks.fill(1);
    p.list(PanelLog).count = 4;
    ResetDefaults(p);
    EXPECT_TRUE(m.OutputTkr);
    EXPECT_FALSE(m.OutputPrn || m.LayoutClose || m.LayoutHighLowClose ||
                 m.LayoutVolumeHighLowClose);
    EXPECT_FALSE(m.LogMarked || m.TkrMarked || m.DirRetry || m.ProcessRequested || m.MovingBack);
    EXPECT_TRUE(m.PendingKey.empty());
    EXPECT_EQ(p.run.IssueCount + p.run.QuoteCount + p.run.FileCount, 0);
    EXPECT_FALSE(p.run.RunHalted);
    EXPECT_EQ(p.run.EndState, quotes::InputState::Running);
    for (const FileList& l : p.lists)
        for (int16_t mark : l.marks) EXPECT_EQ(mark, 0);
    EXPECT_EQ(p.list(PanelLog).count, 4);  // the lists themselves stay
    // The cursor is parked hidden at the start of the bottom line; its row and column count from
    // 0, so row 24 is screen row 25.
    const host::Cursor& c = s.machine->screen().cursor();
    EXPECT_EQ(c.row, 24);
    EXPECT_EQ(c.col, 0);
    EXPECT_FALSE(c.visible);
}

// Drives count from 1 for A:, so C: is 3 and E: is 5. The directory comes back in upper case
// without drive, leading or trailing backslash, and is empty for a root.
TEST(ResetDefaults, MakesHomeDirTheCurrentDriveAndDirectory) {
    struct Case {
        const char* home;
        int drive;
        const char* dir;
    } cases[] = {
        {"C:\\", 3, ""},
        {"C:\\SUB\\", 3, "SUB"},
        {"c:\\sub\\deep\\", 3, "SUB\\DEEP"},
        {"E:\\TKR\\", 5, "TKR"},
    };
    for (const auto& k : cases) {
        Session s;
        std::filesystem::create_directories(s.folder.path() / "SUB" / "DEEP");
        std::filesystem::create_directories(s.folder.path() / "e" / "TKR");
        s.machine->fs().mapDrive('E', s.folder.path() / "e");
        ASSERT_EQ(s.machine->fs().changeDirectory("C:\\LOG"), 0);
        s.program->startup.HomeDir = k.home;
        ResetDefaults(*s.program);
        std::string dir;
        EXPECT_EQ(s.machine->fs().currentDrive(), k.drive) << k.home;
        EXPECT_EQ(s.machine->fs().currentDirectory(0, dir), 0);
        EXPECT_EQ(dir, k.dir) << k.home;
        // A failed change would beep, so silence shows that the directory was accepted.
        EXPECT_TRUE(s.backend->sounds().empty()) << k.home;
    }
}

TEST(ResetDefaults, AFailedChangeToHomeDirIsReportedAndIgnored) {
    struct Case {
        const char* home;
        const char* line;
        int driveAfter;  // the drive is selected before the directory fails
    } cases[] = {
        {"C:\\MISSING\\", "Error  3  in mhdir/defaults", 3},  // path not found, DOS code 3
        {"D:\\", "Error  2  in mhdir/defaults", 4},           // drive not ready
    };
    for (const auto& k : cases) {
        Session s;
        // D: is mapped to a folder that is never created: the drive can be selected, but changing
        // to its root fails with code 2.
        s.machine->fs().mapDrive('D', s.folder.path() / "absent");
        s.program->startup.HomeDir = k.home;
        ResetDefaults(*s.program);
        EXPECT_EQ(s.text(25, 1, 27), k.line) << k.home;
        ASSERT_EQ(s.backend->sounds().size(), 1u);
        EXPECT_EQ(s.backend->sounds()[0].kind, host::Sound::Beep);
        EXPECT_EQ(s.machine->fs().currentDrive(), k.driveAfter) << k.home;
    }
}

// The blanks at the end of the expected texts matter: they check that no backslash or other
// character follows the shown path.
TEST(ShowPanelPaths, ARootIsShownWholeOtherPathsWithoutTheirBackslash) {
    struct Case {
        const char* log;
        const char* tkr;
        const char* shownLog;
        const char* shownTkr;
    } cases[] = {
        {"C:\\", "C:\\TKR\\", "C:\\   ", "C:\\TKR "},
        {"C:\\LOGS\\", "D:\\", "C:\\LOGS ", "D:\\  "},
    };
    for (const auto& k : cases) {
        Session s;
        s.program->config.logPath = k.log;
        s.program->config.tkrPath = k.tkr;
        ResetDefaults(*s.program);
        ShowPanelPaths(*s.program);
        const std::string log = k.shownLog, tkr = k.shownTkr;
        EXPECT_EQ(s.text(4, 9, static_cast<int>(log.size())), log);
        EXPECT_EQ(s.text(4, 38, static_cast<int>(tkr.size())), tkr);
    }
}

// A page holds 28 names, two columns of 14 rows, and RedrawPanel works out LogMarked from that
// page alone. A mark on file 30 therefore turns the flag off, although it was set before.
TEST(RedrawPanel, DrawsTheFirstPageAndNotesMarksOnIt) {
    Session s;
    Program& p = *s.program;
    FileList& log = p.list(PanelLog);
    log.count = 30;
    for (int i = 1; i <= 30; ++i)
        log.names[static_cast<size_t>(i)] = Session::Numbered(i, "LOG") + "    ";
    ResetDefaults(p);
    log.marks[30] = 1;  // not on the first page
    p.mainScreen.LogMarked = true;
    RedrawPanel(p, PanelLog);
    EXPECT_FALSE(p.mainScreen.LogMarked);
    EXPECT_EQ(s.text(6, 3, 13), "F0001.LOG    ");
    EXPECT_EQ(s.text(19, 17, 13), "F0028.LOG    ");
    // File 15 is the first of the second column (14 + 1), at row 6, column 17. Its 13 cells,
    // columns 17 to 29, take the marked attribute 1Fh, while file 16 below keeps 17h.
    log.marks[15] = 1;
    RedrawPanel(p, PanelLog);
    EXPECT_TRUE(p.mainScreen.LogMarked);
    EXPECT_EQ(s.attr(6, 17), 0x1F);
    EXPECT_EQ(s.attr(6, 29), 0x1F);
    EXPECT_EQ(s.attr(7, 17), 0x17);
}

// With a count of 0 RedrawPanel returns without drawing or recomputing the flag, so TkrMarked
// keeps its earlier value.
TEST(RedrawPanel, AnEmptyPanelIsLeftAloneWithItsFlag) {
    Session s;
    Program& p = *s.program;
    ResetDefaults(p);
    p.mainScreen.TkrMarked = true;
    // put counts rows and columns from 0 and ch from 1, so this is the cell read back as row 6,
    // column 32.
    s.machine->screen().put(0, 5, 31, '#', 0x17);
    RedrawPanel(p, PanelTkr);
    EXPECT_TRUE(p.mainScreen.TkrMarked);
    EXPECT_EQ(s.ch(6, 32), '#');
}

// The files are created as B then A but must be listed in name order. The cursor goes to the LOG
// panel at file 1 because that panel has files; without any it would start in the TKR output
// field.
TEST(RestartMainScreen, PaintsTheMainScreenWithPanelsPathsAndOptions) {
    Session s;
    s.files("LOG", {"B.LOG", "A.LOG"});
    s.files("PRN", {"X.PRN"});
    const Step next = RestartMainScreen(*s.program);
    EXPECT_EQ(next, Step::Enter(Field::LogPanel));
    EXPECT_EQ(s.program->mainScreen.CurrentItem, 1);
    EXPECT_EQ(s.text(1, 7, 9), "T A L L Y");
    EXPECT_EQ(s.text(6, 3, 13), "A.LOG        ");
    EXPECT_EQ(s.text(7, 3, 13), "B.LOG        ");
    EXPECT_EQ(s.text(21, 3, 13), "X.PRN        ");
    EXPECT_EQ(s.text(4, 9, 6), "C:\\LOG");
    EXPECT_EQ(s.text(4, 38, 6), "C:\\TKR");
    EXPECT_EQ(s.attr(4, 9), 0x17);
    EXPECT_EQ(s.ch(4, 72), 'X');  // TKR output on
    // CheckFore 12 on TextBack 1: 1 * 16 + 12 = 1Ch, the look of an option that is on but not
    // being edited.
    EXPECT_EQ(s.attr(4, 72), 0x1C);
    EXPECT_EQ(s.ch(6, 72), 0xB0);  // PRN output off
}

}  // namespace
}  // namespace shell
