// The 30 stored screens as painted on the headless machine: position, size,
// row texts and colours, against expectations written out here, and the
// drop shadow each one gets.
#include "console/catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/painter.h"
#include "console/tests/console_fixture.h"

namespace console {
namespace {

// A row checked as a whole: row is a 1-based screen row, not an offset into the image, and text
// must cover the full width of the window, because it is compared with every cell from the left to
// the right edge. It is UTF-8, as the fixture's Text() gives it.
struct RowText {
    int row;
    std::string text;
};

// One cell whose attribute is checked, in 1-based screen coordinates. Neighbouring cells are often
// listed in pairs to pin the column where the colour changes: in screen 1, row 14 goes from 0Bh at
// column 10 to 0Eh at column 11.
struct Spot {
    int row;
    int col;
    uint8_t attr;
};

// Here n is the number handed to PaintStored. Width and height are counts while the painter's
// window has inclusive edges, so bottom is top + height - 1: screen 1 starts at row 12, column 6
// with 46 by 6 cells and ends at row 17, column 51.
struct Expected {
    int n;
    int top, left, width, height;
    std::vector<RowText> rows;
    std::vector<Spot> spots;
};

// A box line: first, `count` times the middle, last.
std::string Line(const std::string& first, const std::string& middle, int count,
                 const std::string& last) {
    // The pieces are strings, not characters, because a box glyph takes several bytes in UTF-8.
    // The count is therefore in glyphs, and a full border needs the window width minus 2: 44 for
    // the 46 columns of screen 1.
    std::string s = first;
    for (int i = 0; i < count; ++i) s += middle;
    return s + last;
}

// Pads rows that have no text of their own, such as the 35 cells between the side lines of the 37
// columns wide screen 11.
std::string Blanks(int n) { return std::string(n, ' '); }

// Each entry reads n, top, left, width, height, then the rows and the cells to check. These are
// samples: a row that is not listed has no text check, so a change to an image may need a new
// entry here to be noticed.
const std::vector<Expected>& Catalogue() {
    // Built on the first call and then shared by the tests, which only read it through the const
    // reference. Being local, it does not depend on the order in which global objects are
    // initialised.
    static const std::vector<Expected> expected = {
        {1,
         12,
         6,
         46,
         6,
         {{12, Line("┌", "─", 44, "┐")},
          {14, "│    You must choose at least one type of    │"},
          {15, "│    file to produce (TKR or PRN).           │"},
          {17, Line("└", "─", 44, "┘")}},
         {{12, 6, 0x0B},
          {13, 51, 0x0B},
          {14, 10, 0x0B},
          {14, 11, 0x0E},
          {14, 46, 0x0E},
          {14, 47, 0x0B},
          {15, 11, 0x0E},
          {17, 51, 0x0B}}},
        {2,
         11,
         26,
         30,
         4,
         {{11, "Drive not responding.  Unable "},
          {12, "to access directory.  Correct "},
          {14, "continue.  Press \"A\" to abort."}},
         {{11, 26, 0x6E}, {14, 55, 0x6E}}},
        {3,
         7,
         28,
         27,
         6,
         {{7, Line("╓", "─", 25, "╖")},
          {8, "║  You did not choose an  ║"},
          {10, Line("╟", "─", 25, "╢")},
          {11, "║Press any key to continue║"},
          {12, Line("╙", "─", 25, "╜")}},
         {{7, 54, 0x1F},
          {8, 30, 0x1F},
          {8, 31, 0x1E},
          {9, 51, 0x1E},
          {9, 52, 0x1F},
          {10, 28, 0x1F},
          {12, 54, 0x1F}}},
        {4,
         2,
         19,
         45,
         23,
         {{3, "│      C O N F I G U R E    T A L L Y       │"},
          {4, "├──[Paths]──────────────────────────────────┤"},
          {6, "│     LOG files: [                    ]     │"},
          {18, "│  CIS account number: [          ]         │"},
          {20, "│  Dialing directory #[  ]                  │"},
          {24, Line("└", "─", 43, "┘")}},
         {{4, 63, 0x07},
          {5, 56, 0x07},
          {5, 57, 0x0F},
          {5, 62, 0x0F},
          {5, 63, 0x07},
          {6, 19, 0x07},
          {24, 63, 0x07}}},
        {5,
         7,
         42,
         36,
         6,
         {{7, Line("╒", "═", 34, "╕")},
          {9, "│  You did not chose a LOG or TKR  │"},
          {10, "│  file to process.  Try again.    │"},
          {12, Line("╘", "═", 34, "╛")}},
         {{7, 42, 0x0E}, {9, 60, 0x0E}, {12, 77, 0x0E}}},
        {6,
         11,
         27,
         25,
         4,
         {{11, "Drive not responding.    "},
          {13, "any key to continue.     "},
          {14, "Press \"A\" to abort.      "}},
         {{11, 27, 0x6E}, {14, 51, 0x6E}}},
        {7,
         2,
         19,
         45,
         23,
         {{2, Line("┌", "─", 43, "┐")},
          {3, "│      C O N F I G U R E    T A L L Y       │"},
          {10, "├──[Programs]───────────────────────────────┤"},
          {13, "│  WORD PROCESSOR: [                    ]   │"},
          {23, "│      Esc - Exit         F10 - Enter       │"}},
         {{2, 19, 0x0A},
          {2, 63, 0x0A},
          {3, 19, 0x0A},
          {3, 20, 0x0E},
          {3, 62, 0x0E},
          {3, 63, 0x0A},
          {4, 22, 0x0F},
          {4, 23, 0x0B},
          {4, 27, 0x0B},
          {4, 28, 0x0F},
          {10, 30, 0x0B},
          {10, 31, 0x0F},
          {16, 23, 0x0B},
          {16, 25, 0x0B},
          {16, 26, 0x0F},
          {20, 40, 0x0F},
          {23, 20, 0x0E},
          {23, 63, 0x0A},
          {24, 40, 0x0A}}},
        {8,
         15,
         46,
         28,
         7,
         {{15, Line("╔", "═", 26, "╗")},
          {16, "║   S C O R E   C A R D    ║"},
          {17, Line("╟", "─", 26, "╢")},
          {18, "║ Issues        Files      ║"},
          {20, "║   Time                   ║"},
          {21, Line("╚", "═", 26, "╝")}},
         {{16, 49, 0x0E},
          {16, 50, 0x0B},
          {16, 68, 0x0B},
          {16, 69, 0x0E},
          {18, 47, 0x0E},
          {18, 48, 0x07},
          {20, 72, 0x07},
          {20, 73, 0x0E},
          {21, 46, 0x0E}}},
        {9,
         7,
         13,
         36,
         6,
         {{9, "│ You did not decide which kind of │"},
          {10, "│ PRN file you want to produce.    │"},
          {12, Line("╘", "═", 34, "╛")}},
         {{8, 48, 0x0B},
          {9, 14, 0x0B},
          {9, 15, 0x0E},
          {10, 46, 0x0E},
          {10, 47, 0x0B},
          {11, 13, 0x0B}}},
        {10,
         11,
         21,
         27,
         6,
         {{12, "║ The \"End\" date must be  ║"},
          {13, "║ after the \"Start\" date. ║"},
          {15, "║Press any key to continue║"}},
         {{11, 47, 0x1F},
          {12, 22, 0x1F},
          {12, 23, 0x1E},
          {13, 45, 0x1E},
          {13, 46, 0x1F},
          {14, 21, 0x1F}}},
        {11,
         9,
         22,
         37,
         8,
         {{9, Line("╒", "═", 35, "╕")},
          {12, "│" + Blanks(35) + "│"},
          {16, Line("╘", "═", 35, "╛")}},
         {{9, 22, 0x6E}, {12, 40, 0x6E}, {16, 58, 0x6E}}},
        {12,
         10,
         28,
         30,
         5,
         {{11, "│Only 27 files can be deleted│"},
          {12, "│at once.  Use more than one │"},
          {13, "│pass if necessary.          │"},
          {14, Line("└", "─", 28, "┘")}},
         {{10, 57, 0x6E},
          {11, 28, 0x6E},
          {11, 29, 0x6F},
          {13, 56, 0x6F},
          {13, 57, 0x6E},
          {14, 28, 0x6E}}},
        {13,
         10,
         24,
         33,
         5,
         {{10, "A maximum of 100 files of each   "},
          {12, "of files in the current directory"},
          {14, "will be loaded.                  "}},
         {{10, 24, 0x6E}, {14, 56, 0x6E}}},
        {14,
         12,
         25,
         33,
         4,
         {{12, Line("┌", "─", 31, "┐")},
          {13, "│ You cannot produce a TKR file │"},
          {14, "│ from another TKR file.        │"}},
         {{12, 57, 0x0B},
          {13, 25, 0x0B},
          {13, 26, 0x0E},
          {14, 56, 0x0E},
          {14, 57, 0x0B},
          {15, 25, 0x0B}}},
        {15,
         7,
         21,
         42,
         8,
         {{8, "│ The \"End\" date must be several days    │"},
          {11, "│ Prices database is updated.            │"},
          {12, Line("╞", "═", 40, "╡")},
          {13, "│       Press any key to continue        │"}},
         {{7, 62, 0x1F},
          {8, 22, 0x1F},
          {8, 23, 0x1E},
          {11, 61, 0x1E},
          {11, 62, 0x1F},
          {13, 24, 0x1F},
          {13, 25, 0x17},
          {13, 28, 0x17},
          {13, 29, 0x1F},
          {13, 53, 0x1F},
          {13, 54, 0x17},
          {13, 61, 0x17},
          {13, 62, 0x1F},
          {14, 21, 0x1F}}},
        {16,
         9,
         23,
         32,
         3,
         {{9, Line("╒", "═", 30, "╕")},
          {10, "│    Run Procomm now? (y/N)    │"},
          {11, Line("╘", "═", 30, "╛")}},
         {{9, 54, 0x6E}, {10, 23, 0x6E}, {10, 24, 0x6F}, {10, 53, 0x6F}, {10, 54, 0x6E}}},
        {17,
         8,
         26,
         30,
         6,
         {{9, "║ The \"Start\" and \"End\" date ║"},
          {10, "║    cannot be the same.     ║"},
          {12, "║ Press any key to continue  ║"}},
         {{9, 27, 0x1F},
          {9, 28, 0x1E},
          {9, 53, 0x1E},
          {9, 54, 0x1F},
          {10, 30, 0x17},
          {10, 31, 0x1E},
          {10, 50, 0x1E},
          {10, 51, 0x1F},
          {10, 53, 0x1F},
          {10, 54, 0x17},
          {10, 55, 0x1F},
          {12, 26, 0x1F},
          {12, 27, 0x17},
          {12, 28, 0x1F},
          {12, 54, 0x17},
          {12, 55, 0x1F}}},
        {18,
         9,
         22,
         37,
         9,
         {{13, Line("├", "─", 35, "┤")},
          {14, "│        Press \"A\" to abort.        │"},
          {16, "│     any other key to continue     │"},
          {17, Line("╘", "═", 35, "╛")}},
         {{9, 22, 0x6E}, {17, 58, 0x6E}}},
        {19,
         11,
         27,
         26,
         5,
         {{11, Line("╔", "═", 24, "╗")},
          {13, "║   Exit Program (y/N)   ║"},
          {15, Line("╚", "═", 24, "╝")}},
         {{12, 52, 0x0C},
          {13, 29, 0x0C},
          {13, 30, 0x0E},
          {13, 48, 0x0E},
          {13, 49, 0x0C},
          {14, 27, 0x0C}}},
        {20,
         11,
         26,
         27,
         4,
         {{12, "║ Building alternate file ║"}, {13, "║    based on TKR.DAT     ║"}},
         {{11, 52, 0x0C}, {12, 26, 0x0C}, {12, 27, 0x0F}, {13, 51, 0x0F}, {13, 52, 0x0C}}},
        {21,
         7,
         24,
         32,
         8,
         {{8, "│  Frequency must be either:   │"},
          {9, "│      \"D\" -  daily            │"},
          {11, "│      \"M\" -  monthly          │"},
          {13, "│   Press any key to continue  │"}},
         {{8, 26, 0x1F},
          {8, 27, 0x1E},
          {11, 53, 0x1E},
          {11, 54, 0x1F},
          {12, 24, 0x1F},
          {14, 55, 0x1F}}},
        {22,
         5,
         10,
         63,
         13,
         {{5, "┌────[Generate Script for Procomm]────────────────────────────┐"},
          {7, "│ Log file name:         .LOG      Dialing Directory # ▒      │"},
          {11, "│      End date:               (* = Latest Date on Record)    │"},
          {16, "│              Esc - Exit           F10 - Enter               │"}},
         {{5, 72, 0x2E},
          {6, 10, 0x2E},
          {6, 11, 0x2F},
          {14, 71, 0x2F},
          {14, 72, 0x2E},
          {16, 10, 0x2E},
          {16, 11, 0x74},
          {16, 71, 0x74},
          {16, 72, 0x2E},
          {17, 10, 0x2E}}},
        {23,
         7,
         19,
         44,
         15,
         {{7, Line("╓", "─", 42, "╖")},
          {17, Line("╟", "─", 42, "╢")},
          {19, "║        Delete these files? (y/N)         ║"},
          {21, Line("╙", "─", 42, "╜")}},
         {{7, 62, 0x0E},
          {8, 19, 0x0E},
          {8, 20, 0x0F},
          {16, 61, 0x0F},
          {16, 62, 0x0E},
          {17, 40, 0x0E},
          {19, 20, 0x0F},
          {21, 19, 0x0E}}},
        {24,
         19,
         26,
         29,
         1,
         {{19, "     Are you sure? (y/N)     "}},
         {{19, 26, 0x8C}, {19, 27, 0x0F}, {19, 28, 0x8C}, {19, 54, 0x8C}}},
        {25,
         1,
         1,
         80,
         25,
         {{1, "      T A L L Y             Historical Price Tool                   Version 4.7 "},
          {3, "╔═[LOG]══════════════════════╤═[TKR]══════════════════════╗   ╔═════════════╗   "},
          {4, "║                            │                            ║   ║  TKR  [░]   ║   "},
          {5, "╟────────────────────────────┼────────────────────────────╢   ║             ║   "},
          {20, "╠═[PRN]══════════════════════╧════════════════════════════╣   ║ Volume      ║   "},
          {22, "║                                                         ║   ║    Low      ║   "},
          {25, "   F1 - Menu   F10 - Process    <Space> - Select    <CR> - View    <Esc> - End  "}},
         {{1, 1, 0x74},   {1, 80, 0x74},  {2, 40, 0x17},  {3, 59, 0x1E},  {3, 60, 0x17},
          {3, 62, 0x17},  {3, 63, 0x1E},  {3, 77, 0x1E},  {3, 78, 0x17},  {4, 1, 0x1E},
          {4, 2, 0x17},   {4, 29, 0x17},  {4, 30, 0x1E},  {4, 31, 0x1E},  {4, 32, 0x17},
          {4, 58, 0x17},  {4, 59, 0x1E},  {4, 63, 0x1E},  {4, 64, 0x17},  {4, 76, 0x17},
          {4, 77, 0x1E},  {6, 30, 0x1E},  {6, 31, 0x17},  {7, 63, 0x1E},  {7, 70, 0x1E},
          {7, 77, 0x1E},  {8, 64, 0x1E},  {9, 64, 0x17},  {20, 30, 0x1E}, {20, 64, 0x17},
          {21, 2, 0x17},  {21, 58, 0x17}, {21, 59, 0x1E}, {24, 40, 0x1E}, {24, 70, 0x1E},
          {24, 78, 0x17}, {25, 15, 0x71}, {25, 16, 0x7C}, {25, 28, 0x7C}, {25, 29, 0x71},
          {25, 80, 0x71}}},
        {26, 5, 36, 13, 1, {{5, "Procomm Plus]"}}, {{5, 36, 0x2E}, {5, 48, 0x2E}}},
        {27,
         8,
         12,
         30,
         4,
         {{9, "│ You did not choose a file  │"},
          {10, "│ to delete.  Try again.     │"},
          {11, Line("└", "─", 28, "┘")}},
         {{8, 41, 0x0B},
          {9, 12, 0x0B},
          {9, 13, 0x0E},
          {10, 40, 0x0E},
          {10, 41, 0x0B},
          {11, 12, 0x0B}}},
        {28,
         3,
         10,
         63,
         21,
         {{4, "║                          M E N U                            ║"},
          {6, "║  F1 - This Menu                   F10 - Process Marked      ║"},
          {15, "║                                   <Tab>   - Change Fields   ║"},
          {17, "║                                    ←→     - Change Fields   ║"},
          {19, "║                                    ↑↓     - Next File       ║"},
          {22, "║                 Press any key to continue                   ║"},
          {23, Line("╚", "═", 61, "╝")}},
         {{6, 12, 0x71},  {6, 13, 0x7C},  {6, 14, 0x7C},  {6, 15, 0x71},  {6, 45, 0x71},
          {6, 46, 0x7C},  {6, 48, 0x7C},  {6, 49, 0x71},  {9, 44, 0x71},  {9, 45, 0x7C},
          {9, 51, 0x7C},  {9, 52, 0x71},  {11, 46, 0x7C}, {11, 50, 0x7C}, {11, 51, 0x71},
          {13, 49, 0x7C}, {13, 50, 0x71}, {17, 46, 0x71}, {17, 47, 0x7C}, {17, 48, 0x7C},
          {17, 49, 0x71}, {19, 47, 0x7C}, {19, 48, 0x7C}, {20, 13, 0x7C}, {23, 72, 0x71}}},
        {29,
         1,
         1,
         80,
         25,
         {{1, Blanks(80)},
          {3, "       ┌─────────────────────────────────────────────────────────────────┐      "},
          {6, "       │      ▀▀█▀▀  ▄▀▀▀▄  █      █      █   █   █▀▀▀▀ █   █ █▀▀▀▀      │      "},
          {10, "       │        █    █   █  █▄▄▄▄  █▄▄▄▄    █   ▄ █▄▄▄▄ █   █ █▄▄▄▄      │      "},
          {14, "       │                           Version 4.7                           │      "},
          {18, "       │             CompuServe's historical QUOTES (MMM-34).            │      "},
          {22, "                           Press Any Key to Continue                            "},
          {25, Blanks(80)}},
         {{1, 1, 0x1B},   {3, 7, 0x1B},   {3, 8, 0x0B},   {3, 74, 0x0B},  {3, 75, 0x1B},
          {6, 14, 0x0B},  {6, 15, 0x0E},  {10, 67, 0x0E}, {10, 68, 0x0B}, {12, 21, 0x0B},
          {12, 22, 0x03}, {12, 64, 0x03}, {12, 65, 0x0B}, {13, 24, 0x03}, {13, 61, 0x03},
          {13, 62, 0x0B}, {14, 35, 0x0B}, {14, 36, 0x0F}, {14, 46, 0x0F}, {14, 47, 0x0B},
          {15, 64, 0x03}, {15, 65, 0x0B}, {15, 71, 0x0B}, {15, 72, 0x03}, {15, 73, 0x0B},
          {17, 22, 0x0B}, {17, 23, 0x04}, {17, 59, 0x04}, {17, 60, 0x0B}, {18, 22, 0x04},
          {18, 61, 0x04}, {18, 62, 0x0B}, {19, 18, 0x0B}, {19, 19, 0x03}, {19, 20, 0x03},
          {19, 21, 0x0B}, {22, 27, 0x1B}, {22, 28, 0x17}, {22, 52, 0x17}, {22, 53, 0x1B},
          {25, 80, 0x1B}}},
        {30,
         8,
         20,
         43,
         10,
         {{9, "│             RENAME A FILE               │"},
          {11, "│     Old name:                           │"},
          {16, "│      F2 - Exit          F10 - Enter     │"},
          {17, Line("└", "─", 41, "┘")}},
         {{8, 62, 0x1E},
          {9, 20, 0x1E},
          {9, 21, 0x1F},
          {14, 61, 0x1F},
          {14, 62, 0x1E},
          {16, 20, 0x1E},
          {16, 21, 0x17},
          {16, 26, 0x17},
          {16, 27, 0x1E},
          {16, 43, 0x1E},
          {16, 44, 0x17},
          {16, 45, 0x17},
          {16, 46, 0x1E},
          {16, 56, 0x1E},
          {16, 57, 0x17},
          {16, 58, 0x17},
          {16, 59, 0x1E},
          {17, 62, 0x1E}}},
    };
    return expected;
}

// The filler marks cells that nobody has painted. FAh also lies outside the range B3h-DAh that
// BoxesAreClosed accepts, so it cannot pass for a border character.
constexpr uint8_t kFillChar = 0xFA;
// This attribute must differ from the 07h of the shadow and from the colours of the images,
// otherwise a painted cell could be taken for an untouched one. None of the expected cells above
// uses 5Ah.
constexpr uint8_t kFillAttr = 0x5A;

// Starts each test with a page full of filler on a fresh machine and a fresh painter. A shadow
// switched on in one test therefore does not reach the next, but within a test both the page and
// the painter's settings last until they are changed.
class CatalogueTest : public ConsoleTest {
  protected:
    void SetUp() override {
        // The base class has to go first: it creates the machine whose screen Fill writes to.
        ConsoleTest::SetUp();
        Fill(kFillChar, kFillAttr);
    }
};

// Ties three things together: the number of expectations, the constant kStoredScreens and the
// images that StoredScreen can deliver. A screen added without an entry in Catalogue() fails at
// the size check.
TEST_F(CatalogueTest, HoldsAnImageForEachNumberOnly) {
    EXPECT_EQ(Catalogue().size(), static_cast<size_t>(kStoredScreens));
    for (int n = 1; n <= kStoredScreens; ++n) EXPECT_TRUE(StoredScreen(n).hasHeader()) << n;
    // 0 and 31 are the neighbours of the valid range 1 to 30. An unknown number gives an image
    // without a header, and hasHeader() is how a caller tells. The 31 is written out, so it has to
    // move if the catalogue grows.
    EXPECT_FALSE(StoredScreen(0).hasHeader());
    EXPECT_FALSE(StoredScreen(31).hasHeader());
    PaintStored(machine(), painter, 31);  // paints nothing
    // A cell counts as changed when its character or its attribute differs from the filler, so
    // zero means that the whole page is as SetUp left it.
    EXPECT_EQ(CountChanged(kFillChar, kFillAttr), 0);
}

// Compares each image with its entry from four sides: the window the painter reports, the listed
// row texts, the listed colours, and the rest of the page, which has to keep its filler.
TEST_F(CatalogueTest, EveryScreenPaintsItsTextsAndColoursAtItsPlace) {
    for (const Expected& e : Catalogue()) {
        SCOPED_TRACE("stored screen " + std::to_string(e.n));
        // Filled again for each screen, since the image painted in the previous round would
        // otherwise show up as a change outside the current window.
        Fill(kFillChar, kFillAttr);
        PaintStored(machine(), painter, e.n);
        const int bottom = e.top + e.height - 1;
        const int right = e.left + e.width - 1;
        // The members of Window are top, left, bottom and right, edges included. The casts are
        // needed because braces do not allow an int to narrow to int16_t, and the extra
        // parentheses keep the commas from splitting the macro's arguments.
        EXPECT_EQ(painter.lastWindow,
                  (Window{int16_t(e.top), int16_t(e.left), int16_t(bottom), int16_t(right)}));
        // The codes on the screen are turned back into UTF-8 before the comparison, so a failure
        // prints readable box lines instead of raw bytes.
        for (const RowText& r : e.rows) EXPECT_EQ(Text(r.row, e.left, right), r.text) << r.row;
        for (const Spot& s : e.spots)
            EXPECT_EQ(Attr(s.row, s.col), s.attr) << "row " << s.row << " col " << s.col;
        // Nothing outside the window changed (the shadow is off).
        for (int row = 1; row <= 25; ++row) {
            for (int col = 1; col <= 80; ++col) {
                // Leaves out the window itself. Screens 25 and 29 cover all 80 by 25 cells, so for
                // them the loops below have nothing left to compare.
                if (row >= e.top && row <= bottom && col >= e.left && col <= right) continue;
                // ASSERT ends the test at the first stray cell. With EXPECT, one misplaced image
                // could report many hundreds of cells.
                ASSERT_EQ(Char(row, col), kFillChar) << row << "," << col;
                ASSERT_EQ(Attr(row, col), kFillAttr) << row << "," << col;
            }
        }
    }
}

TEST_F(CatalogueTest, EveryCellOfEveryScreenIsDrawn) {
    // Every cell carries a colour with a visible foreground or a background,
    // and no image leaves a cell of two zero bytes (which the curtain would skip).
    for (int n = 1; n <= kStoredScreens; ++n) {
        SCOPED_TRACE("stored screen " + std::to_string(n));
        // Zeros instead of the usual filler: a cell that the painter leaves out then stays zero
        // and is caught below, while the filler FAh with 5Ah would pass both checks.
        Fill(0, 0);
        PaintStored(machine(), painter, n);
        // The bounds come from the painter, not from Catalogue(), so the test covers every stored
        // cell whatever the expectations list. That they are the right bounds is checked in the
        // test before.
        const Window w = painter.lastWindow;
        for (int row = w.top; row <= w.bottom; ++row)
            for (int col = w.left; col <= w.right; ++col) {
                ASSERT_NE(Attr(row, col), 0) << row << "," << col;
                // A blank in an image is the character 20h and passes; only a real 00h fails.
                ASSERT_NE(Char(row, col), 0) << row << "," << col;
            }
    }
}

TEST_F(CatalogueTest, BoxesAreClosed) {
    // Screens drawn as a box: the side characters of every row, corners
    // included, are box-drawing characters (B3h-DAh).
    const std::set<int> unboxed = {2, 6, 13, 24, 25, 26, 29};
    // The range runs from the single vertical line B3h to the corner DAh and takes in single,
    // double and mixed lines. The shades B0h-B2h just below it and the blocks DBh-DFh just above
    // it are not borders.
    const auto isBox = [](uint8_t c) { return c >= 0xB3 && c <= 0xDA; };
    for (int n = 1; n <= kStoredScreens; ++n) {
        if (unboxed.count(n)) continue;
        SCOPED_TRACE("stored screen " + std::to_string(n));
        // No refill is needed between screens, because only cells of the window just painted are
        // read and the test above shows that an image draws all of them.
        PaintStored(machine(), painter, n);
        const Window w = painter.lastWindow;
        for (int row = w.top; row <= w.bottom; ++row) {
            // Dividers count as closed sides too: row 10 of screen 3 begins with C7h and ends with
            // B6h, both inside the range.
            EXPECT_TRUE(isBox(Char(row, w.left))) << row;
            EXPECT_TRUE(isBox(Char(row, w.right))) << row;
        }
        // Top and bottom lines leave their corners as lines (a title may follow).
        for (int row : {int(w.top), int(w.bottom)}) {
            // Only the cell next to each corner is checked, not the whole line. The top of screen
            // 22 has lines in columns 11 to 14 and then the bracket of its title in column 15,
            // which is no box character.
            EXPECT_TRUE(isBox(Char(row, w.left + 1))) << row;
            EXPECT_TRUE(isBox(Char(row, w.right - 1))) << row;
        }
    }
}

// Checks the stored codes directly. The row texts of the catalogue pass through Cp437TextToUtf8
// first, so they depend on that conversion being right about the arrows as well. These codes lie
// below 20h and have to reach the screen as glyphs, not act as control characters.
TEST_F(CatalogueTest, HelpMenuHasItsArrows) {
    PaintStored(machine(), painter, 28);
    // The window starts at column 10, so column 47 is the 38th cell of the row: the side line, 36
    // blanks, then the arrow.
    EXPECT_EQ(Char(17, 47), 27);  // left
    EXPECT_EQ(Char(17, 48), 26);  // right
    EXPECT_EQ(Char(19, 47), 24);  // up
    EXPECT_EQ(Char(19, 48), 25);  // down
}

// Rows 6 to 10 hold the large letters. The frame stands in columns 8 and 74, the letters in 15 to
// 67, and six blank columns separate them on either side: 9 to 14 and 68 to 73.
TEST_F(CatalogueTest, SplashSpellsInBlocksWithinItsColumns) {
    PaintStored(machine(), painter, 29);
    // A blank, the full block DBh, the lower half DCh, the upper half DFh and the backslash. The
    // set serves twice: as the limit for each cell in the loop below and as the exact result
    // expected at the end.
    const std::set<uint8_t> allowed = {' ', 0xDB, 0xDC, 0xDF, '\\'};
    for (int row = 6; row <= 10; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Char(row, 8), 0xB3);
        EXPECT_EQ(Char(row, 74), 0xB3);
        for (int col = 9; col <= 73; ++col) {
            // Inside the frame but outside the letters only blanks may stand, so a letter that
            // slips sideways by one column fails here.
            if (col < 15 || col > 67) {
                EXPECT_EQ(Char(row, col), ' ') << col;
            } else {
                EXPECT_TRUE(allowed.count(Char(row, col))) << col;
            }
        }
    }
    // The letters reach both ends of their columns, and every letter character is used.
    std::set<uint8_t> used;
    bool first = false, last = false;
    for (int row = 6; row <= 10; ++row) {
        // One row reaching the edge is enough, so the results are joined over all five. Row 6
        // begins with a half block in column 15, while row 10 has its first block only in column
        // 17 and would fail on its own.
        first = first || Char(row, 15) != ' ';
        last = last || Char(row, 67) != ' ';
        for (int col = 15; col <= 67; ++col) used.insert(Char(row, col));
    }
    EXPECT_TRUE(first);
    EXPECT_TRUE(last);
    // The first loop shows that nothing outside the set occurs; equality adds that no member is
    // missing. A blank counts as used as well, from the gaps between the letters.
    EXPECT_EQ(used, allowed);
}

// Screen 26 is a single row of 13 cells, painted over the top line of screen 22 from column 36 to
// change its title. The order matters: painting screen 22 second would bring the short title back.
TEST_F(CatalogueTest, TitlePatchNamesProcommPlus) {
    ShadowOn(painter, 0, 7);
    PaintStored(machine(), painter, 22);
    // The patch must not cast a shadow of its own. By the rule in ShadowCells, a window at row 5,
    // columns 36 to 48 would shade row 6, columns 38 to 50, which lies inside the dialog; the cell
    // at row 6, column 49 would then be 07h instead of 2Fh.
    ShadowOff(painter);
    PaintStored(machine(), painter, 26);
    // The old title closes with its bracket in column 43, the new one in column 48. The 23 lines
    // from column 49 to 71 and the corner in column 72 are what remains of the original border.
    EXPECT_EQ(Text(5, 10, 72), "┌────[Generate Script for Procomm Plus]" + Line("", "─", 23, "┐"));
    EXPECT_EQ(Attr(5, 48), 0x2E);
    EXPECT_EQ(Attr(6, 49), 0x2F);  // nothing below the patch changed
}

// Screen 11 is an empty frame over rows 9 to 16 and columns 22 to 58, and screens 2, 6 and 13 are
// the messages shown in it. The test paints the pair and looks at each cell of the frame's window.
TEST_F(CatalogueTest, MessagesInsideTheFrameKeepAMargin) {
    struct Case {
        int inner;
        int top, left, bottom, right;
    };
    // The bounds repeat the entries of Catalogue() as inclusive edges and have to be changed with
    // them. Screen 2, for example, starts at row 11, column 26 with 30 by 4 cells, which gives row
    // 14 and column 55.
    for (const Case& c :
         {Case{2, 11, 26, 14, 55}, Case{6, 11, 27, 14, 51}, Case{13, 10, 24, 14, 56}}) {
        SCOPED_TRACE("stored screen " + std::to_string(c.inner));
        Fill(kFillChar, kFillAttr);
        ShadowOff(painter);
        // The frame goes first because its window contains that of the message and would wipe it
        // out if painted later.
        PaintStored(machine(), painter, 11);
        PaintStored(machine(), painter, c.inner);
        for (int row = 9; row <= 16; ++row) {
            for (int col = 22; col <= 58; ++col) {
                const bool inner =
                    row >= c.top && row <= c.bottom && col >= c.left && col <= c.right;
                // Comparing with the four edge values is enough, since the loops never leave the
                // window of the frame.
                const bool frame = row == 9 || row == 16 || col == 22 || col == 58;
                // Frame, margin and message all share 6Eh, so the message leaves no visible patch
                // of another colour.
                EXPECT_EQ(Attr(row, col), 0x6E) << row << "," << col;
                if (!inner && !frame) {
                    // Whatever lies between the frame and the message must have stayed blank. For
                    // screen 13, the widest of the three, that is columns 23 and 57 at the sides
                    // and row 15 below; it starts in row 10, directly under the top line.
                    EXPECT_EQ(Char(row, col), ' ') << row << "," << col;
                }
                if (inner) {
                    // The message may touch the frame but not overwrite it. Screen 13 spans
                    // columns 24 to 56, inside the side lines at 22 and 58.
                    EXPECT_FALSE(frame) << row << "," << col;
                }
            }
        }
    }
}

// Repeats the check of the surroundings with the shadow on. ShadowCells in the fixture works out
// the shaded cells separately from the painter, so a change to the shadow's shape has to be made
// in both places.
TEST_F(CatalogueTest, ShadowFallsOnlyWhereItFits) {
    // Set once before the loop; the setting stays in the painter and applies to each PaintStored
    // that follows.
    ShadowOn(painter, 0, 0x07);
    for (const Expected& e : Catalogue()) {
        SCOPED_TRACE("stored screen " + std::to_string(e.n));
        Fill(kFillChar, kFillAttr);
        PaintStored(machine(), painter, e.n);
        const int bottom = e.top + e.height - 1;
        const int right = e.left + e.width - 1;
        // For screen 1, with rows 12 to 17 and columns 6 to 51, this gives columns 52 and 53 in
        // rows 13 to 17, and columns 8 to 53 in row 18.
        const auto shadow = ShadowCells(e.top, e.left, bottom, right);
        // Both fill the page: there is no row below row 25 and no column right of column 80, so no
        // shadow can be drawn.
        if (e.n == 25 || e.n == 29) {
            EXPECT_TRUE(shadow.empty());
        }
        for (int row = 1; row <= 25; ++row) {
            for (int col = 1; col <= 80; ++col) {
                if (row >= e.top && row <= bottom && col >= e.left && col <= right) continue;
                const bool shaded = shadow.count({row, col}) > 0;
                // The filler character is expected in shaded cells too, because the shadow
                // recolours what lies under it and keeps the text.
                ASSERT_EQ(Char(row, col), kFillChar) << row << "," << col;
                // Works in both directions: a shadow cell that is missing fails just as one that
                // falls outside the expected set.
                ASSERT_EQ(Attr(row, col), shaded ? 0x07 : kFillAttr) << row << "," << col;
            }
        }
    }
}

}  // namespace
}  // namespace console
