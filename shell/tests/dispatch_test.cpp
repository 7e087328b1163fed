// The cursor's cycle through the eight fields, its skips, and what the keys
// of a panel and of an option field start.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/tests/session.h"

namespace shell {
namespace {

using testing::Session;
using Places = std::vector<std::string>;

TEST(FieldCycle, AllPanelsEmptyStartsInTkrOutputAndTabSkipsEveryPanel) {
    Session s;
    EXPECT_EQ(s.trace({"tab", "tab", "tab"}),
              (Places{"TKR output", "PRN output", "TKR output", "PRN output"}));
}

TEST(FieldCycle, OnlyPrnFilesTabFromPrnOutputSkipsForwardTwiceToThePrnPanel) {
    Session s;
    s.files("PRN", {"A.PRN"});
    EXPECT_EQ(s.trace({"tab", "tab", "tab"}), (Places{"PRN", "TKR output", "PRN output", "PRN"}));
}

TEST(FieldCycle, AllEightFieldsForwardWithPrnOutputOn) {
    Session s;
    s.files("LOG", {"A.LOG"});
    s.files("TKR", {"A.TKR"});
    s.files("PRN", {"A.PRN"});
    EXPECT_EQ(s.trace({"tab", "right", "tab", "tab", "space", "tab", "tab", "tab", "right"}),
              (Places{"LOG", "TKR", "PRN", "TKR output", "PRN output", "PRN output", "Close", "HLC",
                      "VHLC", "LOG"}));
}

TEST(FieldCycle, LeftGoesBackThroughEveryFieldAndSkipsEmptyPanelsBackward) {
    Session s;
    s.files("LOG", {"A.LOG"});
    s.files("PRN", {"A.PRN"});
    // From the LOG panel with PRN output off the previous field is PRN output;
    // with it on, the last layout. From TKR output back to PRN, and from PRN
    // (TKR empty) to LOG.
    EXPECT_EQ(s.trace({"left", "left", "left", "left", "tab", "tab", "tab", "space", "tab", "tab",
                       "tab", "tab", "left", "left", "left", "left", "left"}),
              (Places{"LOG", "PRN output", "TKR output", "PRN", "LOG", "PRN", "TKR output",
                      "PRN output", "PRN output", "Close", "HLC", "VHLC", "LOG", "VHLC", "HLC",
                      "Close", "PRN output", "TKR output"}));
}

TEST(FieldCycle, LeftInTheTkrPanelWithAnEmptyLogPanel) {
    struct Case {
        bool prnOn;
        Places expected;
    } cases[] = {
        {false, {"TKR", "PRN output"}},
        {true,
         {"TKR", "TKR output", "PRN output", "PRN output", "Close", "HLC", "VHLC", "TKR", "VHLC"}},
    };
    for (const auto& k : cases) {
        Session s;
        s.files("TKR", {"A.TKR"});
        if (!k.prnOn) {
            EXPECT_EQ(s.trace({"left"}), k.expected);
        } else {
            EXPECT_EQ(s.trace({"tab", "tab", "space", "tab", "tab", "tab", "tab", "left"}),
                      k.expected);
        }
    }
}

TEST(FieldCycle, LeftInThePrnPanelWithEmptyTkrPanel) {
    {
        Session s;  // LOG not empty: back to it
        s.files("LOG", {"A.LOG"});
        s.files("PRN", {"A.PRN"});
        EXPECT_EQ(s.trace({"tab", "left"}), (Places{"LOG", "PRN", "LOG"}));
    }
    {
        Session s;  // both empty: the LOG panel is entered moving forward, back to PRN
        s.files("PRN", {"A.PRN"});
        EXPECT_EQ(s.trace({"left", "left"}), (Places{"PRN", "PRN", "PRN"}));
    }
}

TEST(FieldCycle, LeftFromTkrOutputSkipsEmptyPanelsBackward) {
    Session s;  // all panels empty: PRN, TKR and LOG are skipped back to PRN output
    EXPECT_EQ(s.trace({"left", "left"}), (Places{"TKR output", "PRN output", "TKR output"}));
}

TEST(FieldCycle, OtherKeysInAPanelActAsTab) {
    Session s;
    s.files("LOG", {"A.LOG"});
    s.files("TKR", {"A.TKR"});
    // F9 and a letter are not exit keys: nothing happens; the panel stays.
    EXPECT_EQ(s.trace({"F9", "x", "down", "tab"}), (Places{"LOG", "LOG", "LOG", "LOG", "TKR"}));
}

TEST(FieldCycle, CurrentItemIsOneWhenAPanelIsEnteredFromAnotherField) {
    Session s;
    s.files("LOG", {"A.LOG", "B.LOG", "C.LOG"});
    std::vector<int> items;
    auto note = [&] { items.push_back(s.program->mainScreen.CurrentItem); };
    s.backend->keys({"down", "down"}).then(note).keys({"tab", "tab", "tab"}).then(note);
    s.backend->keys({"esc", "y"});
    s.run();
    EXPECT_EQ(items, (std::vector<int>{1, 1}));
}

TEST(Marks, SurviveMovesBetweenFieldsButNotViewingAFile) {
    Session s;
    s.files("LOG", {"A.LOG", "B.LOG", "C.LOG"});
    s.files("TKR", {"A.TKR"});
    std::string viewed;
    s.program->commands.viewFile = [&](Program&, const std::string& path) { viewed = path; };
    std::vector<int16_t> marksAfterMoves, marksAfterView;
    int itemAfterView = 0;
    s.backend->keys({"space", "down", "space"});  // marks A and C, the bar on file 1 again
    s.backend->keys(
        {"tab", "tab", "tab", "tab"});  // TKR, PRN (skipped), TKR output, PRN output, LOG
    s.backend->then([&] {
        const FileList& l = s.list(PanelLog);
        marksAfterMoves = {l.marks[1], l.marks[2], l.marks[3]};
        EXPECT_EQ(s.attr(6, 3), 0x78);  // bar on file 1
        EXPECT_EQ(s.attr(8, 3), 0x1F);  // C.LOG shown marked
    });
    s.backend->keys({"down", "down", "enter"});
    s.backend->then([&] {
        const FileList& l = s.list(PanelLog);
        marksAfterView = {l.marks[1], l.marks[2], l.marks[3]};
        itemAfterView = s.program->mainScreen.CurrentItem;
        EXPECT_EQ(s.attr(8, 3), 0x78);  // the bar stays on the viewed file
        EXPECT_EQ(s.attr(6, 3), 0x17);
    });
    s.backend->keys({"esc", "y"});
    s.run();
    EXPECT_EQ(marksAfterMoves, (std::vector<int16_t>{1, 0, 1}));
    EXPECT_EQ(viewed, "C:\\LOG\\C.LOG        ");  // the 13-character name, blanks included
    EXPECT_EQ(marksAfterView, (std::vector<int16_t>{0, 0, 0}));
    EXPECT_EQ(itemAfterView, 3);
    EXPECT_EQ(s.list(PanelLog).count, 3);
}

TEST(Viewing, ResetsTheOptionsAndKeepsTheLists) {
    Session s;
    s.files("TKR", {"A.TKR", "B.TKR"});
    int views = 0;
    s.program->commands.viewFile = [&](Program& p, const std::string& path) {
        ++views;
        EXPECT_EQ(path, "C:\\TKR\\B.TKR        ");
        // A file added now is not listed until the main screen starts afresh.
        s.files("TKR", {"C.TKR"});
        EXPECT_TRUE(p.mainScreen.OutputPrn);
    };
    // TKR panel; to the options: PRN on, then back to the TKR panel.
    s.backend->keys({"tab", "tab", "space", "tab", "tab", "tab", "tab", "down", "enter"});
    s.backend->then([&] {
        EXPECT_EQ(s.where(), "TKR");
        EXPECT_FALSE(s.program->mainScreen.OutputPrn);
        EXPECT_TRUE(s.program->mainScreen.OutputTkr);
        EXPECT_EQ(s.list(PanelTkr).count, 2);
        EXPECT_EQ(s.text(6, 32, 5), "A.TKR");
        EXPECT_EQ(s.text(7, 32, 5), "B.TKR");
        EXPECT_EQ(s.ch(6, 72), 0xB0);  // PRN output shown off again
    });
    s.backend->keys({"esc", "y"});
    s.run();
    EXPECT_EQ(views, 1);
}

// Every command key ends with the main screen starting afresh: the lists read
// again, marks and options reset, the cursor in the LOG panel on file 1.
TEST(Commands, EachFunctionKeyRunsItsCommandAndTheMainScreenStartsAfresh) {
    struct Case {
        const char* key;
        std::string expected;
    } cases[] = {
        {"F2", "configure"},
        {"F3", "procomm"},
        {"F4", "wordProcessor"},
        {"F5", "scriptRequest"},
        {"F6", "spreadsheet"},
        {"F7", "deleteFiles"},
        {"F8", "rename A.LOG         log"},
        {"F10", "process"},
    };
    for (const auto& k : cases) {
        Session s;
        s.files("LOG", {"A.LOG", "B.LOG"});
        std::string ran;
        auto record = [&](const char* what) {
            return [&, what](Program&) {
                ran += what;
                s.files("LOG", {"C.LOG"});  // the restart must find it
            };
        };
        Commands& c = s.program->commands;
        c.configure = record("configure");
        c.procomm = record("procomm");
        c.wordProcessor = record("wordProcessor");
        c.scriptRequest = record("scriptRequest");
        c.spreadsheet = record("spreadsheet");
        c.deleteFiles = record("deleteFiles");
        c.processMarkedFiles = record("process");
        c.renameFile = [&](Program&, const std::string& name, std::string_view kind) {
            ran += "rename " + name + " " + std::string(kind);
            s.files("LOG", {"C.LOG"});
        };
        s.backend->keys({"space", "tab", "tab", "space", "tab", "left", "left", "left"});
        // Back in the LOG panel on file 1: file 1 marked, PRN output on.
        s.backend->key(k.key);
        s.backend->then([&] {
            EXPECT_EQ(s.where(), "LOG") << k.key;
            EXPECT_EQ(s.list(PanelLog).count, 3) << k.key;
            EXPECT_EQ(s.list(PanelLog).marks[1], 0) << k.key;
            EXPECT_FALSE(s.program->mainScreen.OutputPrn) << k.key;
            EXPECT_EQ(s.program->mainScreen.CurrentItem, 1) << k.key;
            EXPECT_EQ(s.attr(6, 3), 0x78) << k.key;
        });
        s.backend->keys({"esc", "y"});
        EXPECT_EQ(s.run(), 0);
        EXPECT_EQ(ran, k.expected) << k.key;
    }
}

TEST(Commands, OptionFieldsStartF2ToF7ButNotF8) {
    struct Case {
        const char* key;
        std::string expected;
    } cases[] = {
        {"F2", "configure"},
        {"F3", "procomm"},
        {"F4", "wordProcessor"},
        {"F5", "scriptRequest"},
        {"F6", "spreadsheet"},
        {"F7", "deleteFiles"},
        {"F8", ""},
    };
    for (const auto& k : cases) {
        Session s;  // no files: the cursor starts in TKR output
        std::string ran;
        auto record = [&](const char* what) { return [&, what](Program&) { ran += what; }; };
        Commands& c = s.program->commands;
        c.configure = record("configure");
        c.procomm = record("procomm");
        c.wordProcessor = record("wordProcessor");
        c.scriptRequest = record("scriptRequest");
        c.spreadsheet = record("spreadsheet");
        c.deleteFiles = record("deleteFiles");
        c.renameFile = [&](Program&, const std::string&, std::string_view) { ran += "rename"; };
        s.backend->keys({"tab", "space"}).key(k.key);  // PRN output, switched on
        s.backend->then([&] {
            // After a command the main screen started afresh; after F8 the
            // field is still being edited.
            EXPECT_EQ(s.where(), k.expected.empty() ? "PRN output" : "TKR output") << k.key;
        });
        s.backend->keys({"esc", "y"});
        s.run();
        EXPECT_EQ(ran, k.expected) << k.key;
    }
}

TEST(Commands, ScriptRequestIsFollowedByResetDefaults) {
    Session s;
    s.files("LOG", {"A.LOG"});
    s.program->commands.scriptRequest = [](Program& p) { p.mainScreen.OutputPrn = true; };
    s.backend->keys({"F5"}).then([&] { EXPECT_FALSE(s.program->mainScreen.OutputPrn); });
    s.backend->keys({"esc", "y"});
    s.run();
}

TEST(Processing, F10InAPanelSeesTheMarksOfTheFirstPages) {
    struct Case {
        int files;
        std::vector<std::string_view> keys;
        bool logMarked;
    } cases[] = {
        {3, {"space"}, true},
        {30, {"end", "space"}, false},             // only file 30 marked: not on the first page
        {30, {"end", "up", "space"}, false},       // file 29
        {30, {"end", "up", "up", "space"}, true},  // file 28, the last of the first page
        {30, {"end", "space", "space"}, true},     // file 30, then file 1
    };
    for (const auto& k : cases) {
        Session s;
        s.numberedFiles("LOG", k.files, "LOG");
        int runs = 0;
        bool logMarked = false;
        s.program->commands.processMarkedFiles = [&](Program& p) {
            ++runs;
            logMarked = p.mainScreen.LogMarked;
        };
        for (auto key : k.keys) s.backend->key(key);
        s.backend->keys({"F10", "esc", "y"});
        s.run();
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(logMarked, k.logMarked) << k.files << " files, " << k.keys.size() << " keys";
    }
}

TEST(Processing, F10InAnOptionFieldRequestsTheRun) {
    Session s;
    s.files("TKR", {"A.TKR"});
    int runs = 0;
    s.program->commands.processMarkedFiles = [&](Program& p) {
        ++runs;
        EXPECT_TRUE(p.mainScreen.ProcessRequested);
        EXPECT_TRUE(p.mainScreen.TkrMarked);
    };
    s.backend->keys({"space", "tab", "F10"});               // mark A.TKR, to TKR output, F10
    s.backend->then([&] { EXPECT_EQ(s.where(), "TKR"); });  // afresh: LOG empty, so TKR
    s.backend->keys({"esc", "y"});
    s.run();
    EXPECT_EQ(runs, 1);
}

// A session of thousands of commands runs in one loop: every command is
// called from the same depth of the stack.
TEST(MainLoop, ThousandsOfCommandsDoNotGrowTheStack) {
    Session s;
    s.files("LOG", {"A.LOG"});
    std::vector<const void*> depths;
    auto probe = [&](Program&) {
        volatile int here = 0;
        depths.push_back(const_cast<const int*>(&here));
    };
    s.program->commands.configure = probe;
    s.program->commands.viewFile = [&](Program& p, const std::string&) { probe(p); };
    for (int i = 0; i < 1500; ++i) s.backend->keys({"F2", "enter", "tab", "tab", "tab"});
    s.backend->keys({"esc", "y"});
    EXPECT_EQ(s.run(), 0);
    ASSERT_EQ(depths.size(), 3000u);
    for (size_t i = 1; i < depths.size(); i += 2) ASSERT_EQ(depths[i], depths[1]) << i;
    for (size_t i = 0; i < depths.size(); i += 2) ASSERT_EQ(depths[i], depths[0]) << i;
}

}  // namespace
}  // namespace shell
