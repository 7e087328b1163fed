// F1's menu and its closing key; Esc's exit question and its answers.
#include "shell/help_exit.h"

#include <gtest/gtest.h>

#include "shell/tests/session.h"

namespace shell {
namespace {

using testing::Session;

// Rows and columns count from 1. Each of the 25 by 80 cells must hold a real space in the given
// attribute; a blank in another colour fails.
bool ScreenIsBlankIn(const Session& s, uint8_t attr) {
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c)
            if (s.ch(r, c) != ' ' || s.attr(r, c) != attr) return false;
    return true;
}

TEST(ExitQuestion, YesOrEscEndsTheProgramOnABlankScreen) {
    struct Case {
        bool inPanel;
        const char* answer;
    } cases[] = {{true, "esc"}, {false, "esc"}, {true, "y"}, {false, "Y"}};
    for (const auto& k : cases) {
        Session s;
        // Without files the panels are skipped and the cursor starts in an option field, so Esc is
        // tried from both kinds of field.
        if (k.inPanel) s.files("LOG", {"A.LOG"});
        // Differs from the 0x17 used in the panels, so a screen merely cleared in the program's
        // own colours would fail the last check.
        s.program->startup.startAttribute = 0x1E;
        s.backend->key("esc").then(
            [&] { EXPECT_EQ(s.text(13, 28, 24), "   Exit Program (y/N)   ") << k.answer; });
        s.backend->key(k.answer);
        EXPECT_EQ(s.run(), 0) << k.answer;
        EXPECT_TRUE(s.backend->scriptDone()) << k.answer;
        EXPECT_TRUE(ScreenIsBlankIn(s, 0x1E)) << k.answer;
        // The cursor must be showing again when the program hands the screen back.
        EXPECT_TRUE(s.machine->screen().cursor().visible);
    }
}

TEST(ExitQuestion, AnyOtherAnswerRescansTheDirectoriesAndClearsTheMarks) {
    for (const char* answer : {"n", "N", "enter", "space", "F10"}) {
        Session s;
        s.files("LOG", {"A.LOG", "B.LOG"});
        int runs = 0;
        // Counts processing runs, because F10 is among the answers and must count as a plain no.
        s.program->commands.processMarkedFiles = [&](Program&) { ++runs; };
        // Mark B.LOG, switch PRN output on, back to the LOG panel and to B.
        s.backend->keys(
            {"down", "space", "tab", "tab", "space", "tab", "tab", "tab", "tab", "down"});
        s.backend->then([&] {
            EXPECT_EQ(s.list(PanelLog).marks[2], 1);
            // The list in memory still has two files, so a count of three can only come from
            // reading the directory again.
            s.files("LOG", {"0.LOG"});  // appears after the rescan, sorted first
        });
        s.backend->keys({"esc", answer}).then([&] {
            EXPECT_EQ(s.where(), "LOG") << answer;
            EXPECT_EQ(s.list(PanelLog).count, 3) << answer;
            EXPECT_EQ(s.text(6, 3, 5), "0.LOG") << answer;
            EXPECT_EQ(s.attr(6, 3), 0x78) << answer;  // file 1
            // B.LOG moves from place 2 to place 3 once 0.LOG is listed. Checking all three places
            // catches a mark kept by position as well as one kept by name.
            for (int i = 1; i <= 3; ++i)
                EXPECT_EQ(s.list(PanelLog).marks[static_cast<size_t>(i)], 0);
            EXPECT_FALSE(s.program->mainScreen.OutputPrn) << answer;
            // A key left pending here could still be acted on by the main screen.
            EXPECT_TRUE(s.program->mainScreen.PendingKey.empty()) << answer;
        });
        s.backend->keys({"esc", "y"});
        EXPECT_EQ(s.run(), 0);
        EXPECT_EQ(runs, 0) << answer;  // the answer starts nothing
    }
}

TEST(HelpMenu, ShowsTheKeysAndKeepsListsMarksAndTheCurrentFile) {
    Session s;
    s.files("LOG", {"A.LOG", "B.LOG", "C.LOG"});
    // Two spaces mark A and B and leave the bar on C.
    s.backend->keys({"space", "space", "F1"}).then([&] {
        EXPECT_EQ(s.text(4, 37, 7), "M E N U");
        EXPECT_EQ(s.text(22, 28, 25), "Press any key to continue");
        // The arrows before "- Change Fields" and "- Next File".
        EXPECT_EQ(s.ch(17, 47), 27);
        // In code page 437, 27 and 26 are the left and right arrows, and 24 and 25 the up and down
        // ones.
        EXPECT_EQ(s.ch(17, 48), 26);
        EXPECT_EQ(s.ch(19, 47), 24);
        EXPECT_EQ(s.ch(19, 48), 25);
        EXPECT_EQ(s.attr(24, 12), 0x07);  // drop shadow
    });
    // F1 does not close the menu but shows it again, so it takes a different key to get out.
    s.backend->key("F1").then([&] { EXPECT_EQ(s.text(4, 37, 7), "M E N U"); });  // F1 again
    s.backend->key("F1").then([&] { EXPECT_EQ(s.text(4, 37, 7), "M E N U"); });
    s.backend->key("x").then([&] {
        // Closed with a key that starts nothing: on to the next field, with
        // the marks kept.
        EXPECT_EQ(s.where(), "TKR output");
        EXPECT_EQ(s.list(PanelLog).marks[1], 1);
        EXPECT_EQ(s.list(PanelLog).marks[2], 1);
        // Without the bar on them, marked files show as 0x1F; 0x17 would mean that the marks were
        // lost.
        EXPECT_EQ(s.attr(6, 3), 0x1F);
        EXPECT_EQ(s.attr(7, 3), 0x1F);
        EXPECT_EQ(s.text(4, 9, 6), "C:\\LOG");
    });
    s.backend->keys({"esc", "y"});
    s.run();
}

// The closing key is also handed on to the panel. F10 starts processing, while Enter and Esc lose
// their usual meaning there and just move to the next field, with no viewing and no exit question.
TEST(HelpMenu, ClosingKeyActsInThePanel) {
    struct Case {
        const char* key;
        int runs;
        const char* where;
    } cases[] = {
        {"F10", 1, "LOG"},    // the processing run, then afresh in the LOG panel
        {"enter", 0, "TKR"},  // from the LOG panel on to the next field
        {"esc", 0, "TKR"},
        {"F9", 0, "TKR"},
    };
    for (const auto& k : cases) {
        Session s;
        s.files("LOG", {"A.LOG", "B.LOG"});
        s.files("TKR", {"A.TKR"});
        int runs = 0, views = 0;
        s.program->commands.processMarkedFiles = [&](Program&) { ++runs; };
        s.program->commands.viewFile = [&](Program&, const std::string&) { ++views; };
        s.backend->keys({"down", "F1", k.key}).then([&] {
            EXPECT_EQ(s.where(), k.where) << k.key;
        });
        s.backend->keys({"esc", "y"});
        s.run();
        EXPECT_EQ(runs, k.runs) << k.key;
        // Enter would normally open the file under the bar, so this shows that closing the menu
        // with it does not.
        EXPECT_EQ(views, 0) << k.key;
    }
}

TEST(HelpMenu, ClosingWithACommandKeyActsOnTheFileUnderTheBar) {
    Session s;
    s.files("LOG", {"A.LOG", "B.LOG"});
    std::string renamed;
    s.program->commands.renameFile = [&](Program&, const std::string& name, std::string_view kind) {
        renamed = name + std::string(kind);
    };
    // The bar is moved off file 1 first, so a menu that reset the current file would pass A.LOG to
    // the rename.
    s.backend->keys({"down", "F1", "F8", "esc", "y"});
    s.run();
    // The name arrives padded with blanks to 13 characters, five for B.LOG and eight blanks,
    // followed here by the kind.
    EXPECT_EQ(renamed, "B.LOG        log");
}

}  // namespace
}  // namespace shell
