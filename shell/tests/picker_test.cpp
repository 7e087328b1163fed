// The list picker: pages, the bar, marks, wrapping, pending keys and the page
// start that persists across panels.
#include "shell/picker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/dispatch.h"
#include "shell/tests/session.h"

namespace shell {
namespace {

using testing::Session;

// The LOG panel's name cells: column 1 at column 3, column 2 at column 17,
// rows 6 to 19.
std::string LogCell(const Session& s, int index) {
    const CellPos at = PageCell(GeometryOf(PanelLog), kNameWidth, index);
    return s.text(at.row, at.col, kNameWidth);
}

// The file number under the bar in the LOG panel, read from the screen.
std::string BarName(const Session& s, PanelKind kind) {
    const PanelGeometry& g = GeometryOf(kind);
    for (int i = 0; i < PageSize(g, kNameWidth); ++i) {
        const CellPos at = PageCell(g, kNameWidth, i);
        if (s.attr(at.row, at.col) == 0x78) return s.text(at.row, at.col, 5);
    }
    return "none";
}

TEST(PickList, TwentyNineLogFilesPageByHalfPagesAndWrap) {
    Session s;
    s.numberedFiles("LOG", 29, "LOG");
    std::vector<std::string> seen;
    auto note = [&] {
        seen.push_back(BarName(s, PanelLog) + " " + LogCell(s, 0).substr(0, 5) + " " +
                       LogCell(s, 14).substr(0, 5));
    };
    for (int i = 0; i < 27; ++i) s.backend->key("down");
    s.backend->then(note);  // file 28 on the first page
    s.backend->key("down").then(note);
    s.backend->then([&] {
        // Page 15 to 42: files 15 to 29, then 13 blank cells.
        EXPECT_EQ(LogCell(s, 14), "F0029.LOG    ");
        for (int i = 15; i < 28; ++i) EXPECT_EQ(LogCell(s, i), std::string(13, ' ')) << i;
    });
    s.backend->key("home").then(note);
    s.backend->key("up").then(note);  // from file 1 to file 29
    s.backend->key("home").then(note);
    s.backend->key("end").then(note);
    s.backend->key("home").then(note);
    s.backend->keys({"esc", "y"});
    s.run();
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "F0028 F0001 F0015",
                        "F0029 F0015 F0029",
                        "F0001 F0001 F0015",
                        "F0029 F0015 F0029",
                        "F0001 F0001 F0015",
                        "F0029 F0015 F0029",
                        "F0001 F0001 F0015",
                    }));
}

TEST(PickList, PageDownAndUpClampAndWrap) {
    struct Case {
        int files;
        std::vector<std::string_view> keys;
        int16_t expected;
    } cases[] = {
        {40, {"pgdn"}, 29},
        {40, {"down", "pgdn"}, 30},
        {40, {"end", "pgdn"}, 1},  // on the last file: to the first
        {40,
         {"pgdn", "up", "up", "up", "up", "up", "up", "up", "up", "up", "pgdn"},
         40},                // 20 + 28 clamped
        {40, {"pgup"}, 40},  // on the first file: to the last
        {40, {"end", "pgup"}, 12},
        {40, {"down", "down", "pgup"}, 1},  // clamped to 1
        {5, {"pgdn"}, 5},
        {5, {"space"}, 2},  // Space counts as Down
    };
    for (const auto& k : cases) {
        Session s;
        s.numberedFiles("LOG", k.files, "LOG");
        for (auto key : k.keys) s.backend->key(key);
        // F1 ends the picker; while its menu waits, CurrentItem is the file
        // the picker handed back.
        int16_t item = 0;
        s.backend->key("F1").then([&] { item = s.program->mainScreen.CurrentItem; });
        s.backend->keys({"x", "esc", "y"});
        s.run();
        EXPECT_EQ(item, k.expected) << k.files << " files, keys " << k.keys.size();
    }
}

TEST(PickList, PageDownFromFileTwentyOfFortyShowsTheLastFile) {
    Session s;
    s.numberedFiles("LOG", 40, "LOG");
    for (int i = 1; i < 20; ++i) s.backend->key("down");
    s.backend->key("pgdn").then([&] {
        EXPECT_EQ(BarName(s, PanelLog), "F0040");
        EXPECT_EQ(LogCell(s, 0).substr(0, 5), "F0029");
    });
    s.backend->key("pgdn").then([&] {
        EXPECT_EQ(BarName(s, PanelLog), "F0001");
        EXPECT_EQ(LogCell(s, 0).substr(0, 5), "F0001");
    });
    s.backend->keys({"esc", "y"});
    s.run();
}

TEST(PickList, SpaceOnTheLastFileMarksItAndMovesTheBarToTheFirst) {
    Session s;
    s.files("LOG", {"A.LOG", "B.LOG", "C.LOG"});
    s.backend->keys({"end", "space"}).then([&] {
        EXPECT_EQ(s.list(PanelLog).marks[3], 1);
        EXPECT_EQ(s.attr(8, 3), 0x1F);  // marked
        EXPECT_EQ(s.attr(6, 3), 0x78);  // the bar on file 1
    });
    s.backend->keys({"up", "space"}).then([&] {  // unmarks it again
        EXPECT_EQ(s.list(PanelLog).marks[3], 0);
        EXPECT_EQ(s.attr(8, 3), 0x17);
    });
    s.backend->keys({"esc", "y"});
    s.run();
}

TEST(PickList, MarkedFilesOnMonochromeDisplay) {
    Session s({host::Adapter::Mono});
    s.files("LOG", {"A.LOG", "B.LOG"});
    s.files("TKR", {"A.TKR"});
    s.backend->keys({"space"}).then([&] {
        EXPECT_EQ(s.attr(6, 3), 0x0F);  // the picker's marked attribute
        EXPECT_EQ(s.attr(7, 3), 0x78);
    });
    s.backend->keys({"tab"}).then([&] {
        EXPECT_EQ(s.attr(6, 3), 0x1F);  // RedrawPanel marks in 1Fh on both kinds
        EXPECT_EQ(s.attr(7, 3), 0x07);
    });
    s.backend->keys({"esc", "y"});
    s.run();
}

// Moving the bar within a page changes the old and the new file's cells only;
// the page is rewritten only when the current file leaves it.
TEST(PickList, MovingWithinAPageTouchesOnlyTheTwoFiles) {
    Session s;
    s.numberedFiles("LOG", 40, "LOG");
    host::TextScreen before;
    auto snapshot = [&] {
        // A mark nobody draws: it survives unless the page is rewritten.
        s.machine->screen().put(0, 19 - 1, 17 - 1, '#', 0x17);
        before = s.machine->screen();
    };
    auto changedCells = [&] {
        std::vector<std::pair<int, int>> changed;
        for (int r = 1; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c)
                if (before.ch(0, r - 1, c - 1) != s.ch(r, c) ||
                    before.attr(0, r - 1, c - 1) != s.attr(r, c))
                    changed.emplace_back(r, c);
        return changed;
    };
    std::vector<std::pair<int, int>> expected;
    for (int c = 3; c < 16; ++c) expected.emplace_back(6, c);
    for (int c = 3; c < 16; ++c) expected.emplace_back(7, c);
    s.backend->then(snapshot).key("down").then([&] {
        EXPECT_EQ(changedCells(), expected);
        EXPECT_EQ(s.attr(6, 3), 0x17);
        EXPECT_EQ(s.attr(7, 3), 0x78);
    });
    s.backend->then(snapshot).key("end").then([&] {
        EXPECT_EQ(s.ch(19, 17), ' ');  // a new page was drawn
        EXPECT_EQ(BarName(s, PanelLog), "F0040");
    });
    s.backend->keys({"esc", "y"});
    s.run();
}

// After the LOG panel was scrolled, a panel entered at file 1 starts at 1;
// within one panel the page start is kept from one turn to the next.
TEST(PickList, PageStartPersistsAcrossTurnsAndPanels) {
    Session s;
    s.numberedFiles("LOG", 60, "LOG");
    s.numberedFiles("PRN", 20, "PRN");
    for (int i = 1; i < 43; ++i) s.backend->key("down");  // file 43: page 29..56
    for (int i = 0; i < 14; ++i) s.backend->key("up");    // file 29, still on that page
    s.backend->then([&] { EXPECT_EQ(LogCell(s, 0).substr(0, 5), "F0029"); });
    s.backend->keys({"enter", "esc"}).then([&] {
        // After viewing (Esc leaves the viewer), the same panel's turn again: the page 29..56 is
        // shown, not 15..42.
        EXPECT_EQ(LogCell(s, 0).substr(0, 5), "F0029");
        EXPECT_EQ(BarName(s, PanelLog), "F0029");
    });
    s.backend->keys({"tab"}).then([&] {
        EXPECT_EQ(s.where(), "PRN");
        EXPECT_EQ(s.text(21, 3, 5), "F0001");
        EXPECT_EQ(s.attr(21, 3), 0x78);
    });
    s.backend->keys({"esc", "y"});
    s.run();
}

TEST(PickList, ALowerCaseLetterIsUpperCasedAndEndsOnlyAsAnExitKey) {
    Session s;
    FileList list;
    list.count = 3;
    for (int i = 1; i <= 3; ++i)
        list.names[static_cast<size_t>(i)] = Session::Numbered(i, "LOG") + "    ";
    list.marks[0] = 3;
    ExitKeys exits;
    exits.ascii.set('Q');
    int16_t current = 2;
    PickResult out;
    bool barStayed = false;
    s.backend->key("x").then([&] { barStayed = s.attr(7, 3) == 0x78; }).key("q");
    PickList(*s.program, GeometryOf(PanelLog), AttributesFor(true), current, exits, list, out);
    EXPECT_TRUE(barStayed);
    EXPECT_EQ(out.ascii, 'Q');
    EXPECT_EQ(out.scan, 0);
    EXPECT_EQ(current, 2);
    EXPECT_EQ(s.program->picker.chosenIndex, 2);
    EXPECT_EQ(s.program->picker.chosenName, "F0002.LOG    ");
}

TEST(PickList, APendingKeyEndsThePickerAtOnceWithoutDrawing) {
    struct Case {
        std::string pending;
        int16_t scan;
        std::string pendingAfter;
    } cases[] = {
        {";", 59, ";"},   // F1: the menu again
        {"<", 60, "<"},   // F2
        {"B", 66, "B"},   // F8
        {"D", 68, "D"},   // F10
        {"C", 0, ""},     // F9 leads nowhere
        {"a", 0, ""},     // a lower-case letter is dropped
        {"\x1B", 0, ""},  // so is Esc
        {"\r", 0, ""},
    };
    for (const auto& k : cases) {
        Session s;
        FileList list;
        list.count = 2;
        list.names[1] = "A.LOG        ";
        list.names[2] = "B.LOG        ";
        list.marks[0] = 2;
        s.program->mainScreen.PendingKey = k.pending;
        s.program->picker.chosenIndex = 7;
        s.program->picker.chosenName = "OTHER.TKR    ";
        const host::TextScreen before = s.machine->screen();
        int16_t current = 2;
        PickResult out{99, 99};
        PickList(*s.program, GeometryOf(PanelLog), AttributesFor(true), current, PanelExitKeys(),
                 list, out);
        EXPECT_EQ(out.scan, k.scan) << k.pending;
        EXPECT_EQ(out.ascii, 0) << k.pending;
        EXPECT_EQ(s.program->mainScreen.PendingKey, k.pendingAfter) << k.pending;
        EXPECT_TRUE(std::equal(before.bytes(), before.bytes() + host::TextScreen::size(),
                               s.machine->screen().bytes()))
            << k.pending;
        // The command acts on this panel's current file.
        EXPECT_EQ(s.program->picker.chosenIndex, 2) << k.pending;
        EXPECT_EQ(s.program->picker.chosenName, "B.LOG        ") << k.pending;
    }
}

}  // namespace
}  // namespace shell
