/*
 * Drives the text-mode video functions on a test machine and reads the resulting characters and
 * attributes back from its memory, so the checks look at the bytes left behind. Most tests first
 * lay down known text with WriteText, call the function under test, then inspect cells inside and
 * just outside the area it should change. Positions are 1-based, as in the calls themselves. The
 * save, restore and move tests also look into allocated segments directly, which pins down the
 * byte order: character first, then attribute, row after row.
 */
#include "services/video.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/test_machine.h"

namespace services {
namespace {

// GoogleTest builds a new fixture for each test, so no text or cursor position carries over. The
// two references point into t, which must stay declared before them because members are
// initialised in declaration order.
struct VideoTest : ::testing::Test {
    tally_test::TestMachine t;
    host::Machine& m = t.machine();
    host::TextScreen& screen = m.screen();

    std::string text(int row, int col, int length, int page = 0) {
        return t.textAt(row, col, length, page);
    }
    uint8_t attr(int row, int col, int page = 0) { return t.attrAt(row, col, page); }
};

TEST_F(VideoTest, WriteTextRunsOnIntoTheNextRow) {
    screen.cursor().row = 3;
    screen.cursor().col = 7;
    // Columns 78 to 80 take HEL, and LO goes on in columns 1 and 2 of row 3.
    WriteText(m, "HELLO", 0, 2, 78, 0x1E);
    EXPECT_EQ(text(2, 78, 3), "HEL");
    EXPECT_EQ(text(3, 1, 2), "LO");
    EXPECT_EQ(attr(3, 2), 0x1E);
    EXPECT_EQ(attr(3, 3), 0x07);
    EXPECT_EQ(screen.cursor().row, 3) << "the cursor does not move";
    EXPECT_EQ(screen.cursor().col, 7);

    // The same position on page 0 must stay blank, which shows that the page number selects the
    // memory written.
    WriteText(m, "PAGE", 2, 1, 1, 0x70);
    EXPECT_EQ(text(1, 1, 4, 2), "PAGE");
    EXPECT_EQ(text(1, 1, 4, 0), "    ");
}

TEST_F(VideoTest, WriteTextStaysOnTheScreen) {
    // Row 25, column 79 is cell 24 * 80 + 78 = 1998 counted from 0, so two characters fit before
    // cell 2000.
    WriteText(m, "ABCD", 0, 25, 79, 0x0F);
    EXPECT_EQ(text(25, 79, 2), "AB");
    EXPECT_EQ(text(1, 1, 2, 1), "  ") << "not into the next page";
    // The 2000 cells take 4000 bytes but the next page starts at 4096, which leaves 96 bytes
    // between them. Characters sit at even offsets, hence the step of 2.
    const uint8_t* rest = screen.bytes() + 4000;
    for (int i = 0; i < 96; i += 2) EXPECT_EQ(rest[i], ' ') << "past the last row";

    WriteText(m, "XYZ", 0, 1, -1, 0x0F);  // starts two cells before the screen
    EXPECT_EQ(text(1, 1, 2), "Z ");
    // A copy of the buffer shows a stray write wherever it lands, which reading back one page
    // could miss.
    std::string before(host::TextScreen::size(), 0);
    std::copy_n(screen.bytes(), before.size(), before.begin());
    WriteText(m, "NO", 4, 1, 1, 0x0F);
    WriteText(m, "NO", -1, 1, 1, 0x0F);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), screen.bytes()));
}

TEST_F(VideoTest, SetAttributesKeepsTheCharacters) {
    WriteText(m, "ABCDEF", 0, 5, 79, 0x07);
    // The three cells are (5,80), (6,1) and (6,2); the neighbours on both sides must keep 0x07.
    SetAttributes(m, 0, 5, 80, 0x4F, 3);
    EXPECT_EQ(attr(5, 79), 0x07);
    EXPECT_EQ(attr(5, 80), 0x4F);
    EXPECT_EQ(attr(6, 1), 0x4F);
    EXPECT_EQ(attr(6, 2), 0x4F);
    EXPECT_EQ(attr(6, 3), 0x07);
    EXPECT_EQ(text(5, 79, 2) + text(6, 1, 4), "ABCDEF");
    SetAttributes(m, 0, 5, 79, 0x70, 0);
    EXPECT_EQ(attr(5, 79), 0x07);
    SetAttributes(m, 0, 25, 80, 0x70, 10);  // stops at the end of the screen
    EXPECT_EQ(attr(25, 80), 0x70);
}

TEST_F(VideoTest, DrawBoxStyles) {
    // Styles 1 to 4 select line-drawing sets. The last two rows lie outside that range, so one
    // character serves for all six parts: 0x1DB gives 0xDB.
    const struct {
        int16_t style;
        uint8_t tl, tr, bl, br, h, v;
    } cases[] = {
        {1, 0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
        {2, 0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
        {3, 0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},
        {4, 0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},
        {'*', '*', '*', '*', '*', '*', '*'},
        {0x1DB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},  // the low byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        // A new machine for each style keeps the frame of the previous case from satisfying the
        // checks of this one.
        tally_test::TestMachine fresh;
        DrawBox(fresh.machine(), 0, c.style, 0x1F, 0, 3, 10, 8, 30);
        // Without the cast, a signed char holding 0xDA would compare as a negative number and not
        // equal the table's value.
        auto at = [&](int r, int col) { return static_cast<uint8_t>(fresh.textAt(r, col, 1)[0]); };
        EXPECT_EQ(at(3, 10), c.tl);
        EXPECT_EQ(at(3, 30), c.tr);
        EXPECT_EQ(at(8, 10), c.bl);
        EXPECT_EQ(at(8, 30), c.br);
        EXPECT_EQ(at(3, 11), c.h);
        EXPECT_EQ(at(8, 29), c.h);
        EXPECT_EQ(at(4, 10), c.v);
        EXPECT_EQ(at(7, 30), c.v);
        EXPECT_EQ(fresh.attrAt(5, 30), 0x1F);
        EXPECT_EQ(fresh.attrAt(5, 20), 0x07) << "fill 0 leaves the inside";
        EXPECT_EQ(at(2, 10), ' ');
        EXPECT_EQ(at(3, 31), ' ');
    }
}

TEST_F(VideoTest, DrawBoxFillsAndPutsCornersInOrder) {
    // A full row of x shows both what the fill blanks and where it stops: columns 11 to 29, 19
    // cells, lie inside the frame.
    WriteText(m, std::string(80, 'x'), 0, 5, 1, 0x07);
    screen.cursor().row = 20;
    DrawBox(m, 1, 2, 0x4E, 0, 8, 30, 4, 10);  // corners given the wrong way round
    EXPECT_EQ(static_cast<uint8_t>(text(4, 10, 1)[0]), 0xC9);
    EXPECT_EQ(static_cast<uint8_t>(text(8, 30, 1)[0]), 0xBC);
    EXPECT_EQ(text(5, 11, 19), std::string(19, ' '));
    EXPECT_EQ(attr(5, 11), 0x4E);
    EXPECT_EQ(text(5, 9, 1), "x");
    EXPECT_EQ(text(5, 31, 1), "x");
    EXPECT_EQ(screen.cursor().row, 20);

    // The list picker's blanking: the blank as the style, with fill.
    DrawBox(m, 1, ' ', 0x17, 0, 4, 10, 8, 30);
    EXPECT_EQ(text(4, 10, 21), std::string(21, ' '));
    EXPECT_EQ(attr(8, 30), 0x17);

    // The frame is cut off, not moved inwards: row 25 is an ordinary side row of a box ending at
    // row 27, so it holds the vertical part and no corner.
    DrawBox(m, 1, 1, 0x07, 0, 24, 70, 27, 85);  // partly off the screen
    EXPECT_EQ(static_cast<uint8_t>(text(24, 70, 1)[0]), 0xDA);
    EXPECT_EQ(static_cast<uint8_t>(text(25, 70, 1)[0]), 0xB3);
}

TEST_F(VideoTest, SaveAndRestoreThroughFarMemory) {
    // Row r gets its own letter and the attribute r, so a row saved or restored in the wrong place
    // is noticed.
    for (int r = 1; r <= 25; ++r)
        WriteText(m, std::string(80, static_cast<char>('A' + r)), 0, r, 1, r);
    WriteText(m, "12", 0, 9, 22, 0x6F);
    const std::string original = text(9, 22, 39) + text(18, 22, 39);

    // Rows 9 to 18 are 10 rows and columns 22 to 60 are 39 columns, at two bytes a cell: 780
    // bytes.
    const size_t bytes = RectBytes(9, 22, 18, 60);
    ASSERT_EQ(bytes, 10u * 39 * 2);
    const uint16_t seg = m.allocateSegment(bytes);
    ASSERT_NE(seg, 0);
    SaveRect(m, 80, 9, 22, 18, 60, static_cast<int16_t>(seg), 0);
    const uint8_t* buf = m.memory(seg, 0, bytes);
    EXPECT_EQ(buf[0], '1');
    EXPECT_EQ(buf[1], 0x6F);
    EXPECT_EQ(buf[2], '2');
    EXPECT_EQ(buf[39 * 2], 'A' + 10) << "rows follow each other without gaps";

    // The box covers exactly the saved rectangle. The assertion makes sure the cells really
    // changed, or the restore would prove nothing.
    DrawBox(m, 1, 2, 0x4E, 0, 9, 22, 18, 60);
    ASSERT_NE(text(9, 22, 39) + text(18, 22, 39), original);
    RestoreRect(m, 80, 9, 22, 18, 60, static_cast<int16_t>(seg), 0);
    EXPECT_EQ(text(9, 22, 39) + text(18, 22, 39), original);
    EXPECT_EQ(attr(9, 22), 0x6F);
    // Column 61 lies just right of the rectangle and still has the attribute of row 9.
    EXPECT_EQ(attr(9, 61), 9);
}

TEST_F(VideoTest, SaveAndRestoreInTheDataSegmentAndASpan) {
    WriteText(m, "DIALOG", 0, 11, 30, 0x1E);
    SaveRect(m, 80, 11, 30, 11, 35, -1, 0x200);
    std::vector<uint8_t> own(RectBytes(11, 30, 11, 35));
    SaveRect(m, 80, 11, 30, 11, 35, own);
    // Cell n of the row starts at byte 2n: byte 8 is the fifth character, byte 11 the sixth
    // attribute.
    EXPECT_EQ(own[0], 'D');
    EXPECT_EQ(own[8], 'O');
    EXPECT_EQ(own[11], 0x1E);
    WriteText(m, "      ", 0, 11, 30, 0x07);
    RestoreRect(m, 80, 11, 30, 11, 35, -1, 0x200);
    EXPECT_EQ(text(11, 30, 6), "DIALOG");
    WriteText(m, "      ", 0, 11, 30, 0x07);
    RestoreRect(m, 80, 11, 30, 11, 35, own);
    EXPECT_EQ(text(11, 30, 6), "DIALOG");
    EXPECT_EQ(attr(11, 35), 0x1E);

    // A buffer that is not there, or too short, is left alone.
    SaveRect(m, 80, 1, 1, 25, 80, 0x1234, 0);
    // The rectangle needs 12 bytes. With only 4 the whole copy is refused, including the two cells
    // that would fit.
    std::vector<uint8_t> small(4, 0);
    SaveRect(m, 80, 11, 30, 11, 35, small);
    EXPECT_EQ(small, std::vector<uint8_t>(4, 0));
}

TEST_F(VideoTest, ReadCellReadsTheActivePage) {
    WriteText(m, "Q", 0, 4, 15, 0x1B);
    WriteText(m, "R", 1, 4, 15, 0x2C);
    // The start values of -1 make sure that the results come from the call.
    int16_t ch = -1, at = -1;
    ReadCell(m, 4, 15, ch, at);
    EXPECT_EQ(ch, 'Q');
    EXPECT_EQ(at, 0x1B);
    screen.setActivePage(1);
    ReadCell(m, 4, 15, ch, at);
    EXPECT_EQ(ch, 'R');
    EXPECT_EQ(at, 0x2C);
    // Row 26 must clear both results, which still hold the values of the previous read.
    ReadCell(m, 26, 1, ch, at);
    EXPECT_EQ(ch, 0);
    EXPECT_EQ(at, 0);
}

TEST_F(VideoTest, MoveMemoryBetweenScreenAndBuffers) {
    const auto video = static_cast<int16_t>(m.videoSegment());
    WriteText(m, "SCREEN", 0, 1, 1, 0x1E);
    const uint16_t seg = m.allocateSegment(4000);
    MoveMemory(m, video, 0, 4000, static_cast<int16_t>(seg), 0);
    EXPECT_EQ(m.memory(seg, 0, 1)[0], 'S');
    WriteText(m, "XXXXXX", 0, 1, 1, 0x07);
    MoveMemory(m, static_cast<int16_t>(seg), 0, 12, video, 0);
    EXPECT_EQ(text(1, 1, 6), "SCREEN");
    EXPECT_EQ(attr(1, 6), 0x1E);

    // Onto page 1, which starts 1000h bytes in.
    MoveMemory(m, static_cast<int16_t>(seg), 0, 12, video, 0x1000);
    EXPECT_EQ(text(1, 1, 6, 1), "SCREEN");

    // Overlapping areas, both ways.
    uint8_t* b = m.memory(seg, 0, 16);
    for (int i = 0; i < 16; ++i) b[i] = static_cast<uint8_t>(i);
    // The destination starts inside the source. A plain copy from the low end would overwrite
    // bytes 2 to 7 before reading them and repeat 0, 1 all along.
    MoveMemory(m, static_cast<int16_t>(seg), 0, 8, static_cast<int16_t>(seg), 2);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 10),
              (std::vector<uint8_t>{0, 1, 0, 1, 2, 3, 4, 5, 6, 7}));
    MoveMemory(m, static_cast<int16_t>(seg), 2, 8, static_cast<int16_t>(seg), 0);
    EXPECT_EQ(std::vector<uint8_t>(b, b + 8), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));

    // With the data segment and spans.
    std::vector<uint8_t> mine(6);
    // The span's size is the count: 6 bytes are the first three cells with their attributes.
    MoveMemory(m, video, 0, mine);
    EXPECT_EQ(mine[0], 'S');
    MoveMemory(m, mine, -1, 0x40);
    EXPECT_EQ(m.memory(host::kDataSegment, 0x40, 1)[0], 'S');

    // Nothing is copied when a place is not mapped for the whole count.
    WriteText(m, "KEEP", 0, 1, 1, 0x07);
    // 3990 + 20 = 4010 runs past the 4000 bytes allocated, so not even the first 10 bytes may be
    // copied.
    MoveMemory(m, static_cast<int16_t>(seg), 3990, 20, video, 0);
    EXPECT_EQ(text(1, 1, 4), "KEEP");
}

TEST_F(VideoTest, MoveMemoryCountIsAnUnsignedWord) {
    // 40,000 bytes is -25,536 as an int16.
    const uint16_t a = m.allocateSegment(40000);
    const uint16_t b = m.allocateSegment(40000);
    // Only the last byte is marked, so the check holds only if the move covers the full 40,000
    // bytes.
    m.memory(a, 39999, 1)[0] = 0x5A;
    MoveMemory(m, static_cast<int16_t>(a), 0, static_cast<int16_t>(40000), static_cast<int16_t>(b),
               0);
    EXPECT_EQ(m.memory(b, 39999, 1)[0], 0x5A);
}

}  // namespace
}  // namespace services
