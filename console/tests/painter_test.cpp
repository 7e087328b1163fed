// The painter: shadow rule, overrides, monochrome mapping, palette, video
// detection with snow avoidance, the off-screen target and the curtain.
#include "console/painter.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/catalogue.h"
#include "console/screen_encoder.h"
#include "console/tests/console_fixture.h"

namespace console {
namespace {

using Bytes = std::vector<uint8_t>;

// An image of `ch` in `attr`, each cell's character counting up from `ch`.
Bytes Block(int top, int left, int width, int height, uint8_t ch = 'a', uint8_t attr = 0x1E) {
    Bytes chars, attrs;
    for (int i = 0; i < width * height; ++i) {
        chars.push_back(static_cast<uint8_t>(ch + i % 26));
        attrs.push_back(attr);
    }
    return EncodeImage(top, left, width, height, chars, attrs);
}

// A cell counts as painted when it differs from this pair, so a test has to paint with other
// values. The default block uses 'a' to 'z' in 1Eh and the shadows use 07h or 08h, none of which
// match.
constexpr uint8_t kFillChar = 0xFA;
constexpr uint8_t kFillAttr = 0x5A;

class PainterTest : public ConsoleTest {
  protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        Fill(kFillChar, kFillAttr);
    }
    // Cells outside the window that the paint changed.
    std::set<std::pair<int, int>> ChangedOutside(const Window& w) {
        // Coordinates count from 1 and the window's edges are inclusive. A std::set lets the
        // result be compared with ShadowCells by plain equality, which catches missing cells as
        // well as surplus ones.
        std::set<std::pair<int, int>> cells;
        for (int row = 1; row <= host::kRows; ++row)
            for (int col = 1; col <= host::kColumns; ++col) {
                if (row >= w.top && row <= w.bottom && col >= w.left && col <= w.right) continue;
                if (Char(row, col) != kFillChar || Attr(row, col) != kFillAttr)
                    cells.insert({row, col});
            }
        return cells;
    }
};

struct ShadowCase {
    const char* name;
    int top, left, width, height;
    bool shadow;
};

class ShadowRuleTest : public PainterTest, public testing::WithParamInterface<ShadowCase> {};

TEST_P(ShadowRuleTest, ShadowNeedsARowBelowAndTwoColumnsRight) {
    const ShadowCase& c = GetParam();
    // Character 0 asks for a shadow that recolours cells and leaves their characters alone; a
    // nonzero character is written, as the next test shows.
    ShadowOn(painter, 0, 0x07);
    const Bytes image = Block(c.top, c.left, c.width, c.height);
    PaintScreen(machine(), painter, ScreenImage{image}, 0, 0);
    const Window w = painter.lastWindow;
    EXPECT_EQ(w, (Window{int16_t(c.top), int16_t(c.left), int16_t(c.top + c.height - 1),
                         int16_t(c.left + c.width - 1)}));
    const auto expected =
        c.shadow ? ShadowCells(w.top, w.left, w.bottom, w.right) : std::set<std::pair<int, int>>{};
    EXPECT_EQ(ChangedOutside(w), expected);
    for (auto [row, col] : expected) {
        EXPECT_EQ(Char(row, col), kFillChar);  // character kept
        EXPECT_EQ(Attr(row, col), 0x07);
    }
}

// The cases sit on both sides of each limit. Top 20 and height 5 end on row 24, which leaves row
// 25 for the shadow; top 21 ends on row 25 and leaves none. Left 59 and width 20 end on column 78,
// with 79 and 80 free; left 60 ends on 79, and the single free column is not enough.
INSTANTIATE_TEST_SUITE_P(Edges, ShadowRuleTest,
                         testing::Values(ShadowCase{"Inside", 5, 10, 20, 6, true},
                                         ShadowCase{"BottomOnRow24", 20, 10, 20, 5, true},
                                         ShadowCase{"BottomOnLastRow", 21, 10, 20, 5, false},
                                         ShadowCase{"RightOnColumn78", 5, 59, 20, 6, true},
                                         ShadowCase{"RightOnColumn79", 5, 60, 20, 6, false},
                                         ShadowCase{"RightOnLastColumn", 5, 61, 20, 6, false},
                                         ShadowCase{"OneRowGetsOnlyTheRowBelow", 1, 1, 10, 1, true},
                                         ShadowCase{"FullScreen", 1, 1, 80, 25, false}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(PainterTest, ShadowWithACharacterWritesItAndUsesLowBytes) {
    ShadowOn(painter, 0x1B1, 0x108);
    const Bytes image = Block(3, 3, 4, 2);
    PaintScreen(machine(), painter, ScreenImage{image}, 0, 0);
    for (auto [row, col] : ShadowCells(3, 3, 4, 6)) {
        EXPECT_EQ(Char(row, col), 0xB1);
        EXPECT_EQ(Attr(row, col), 0x08);
    }
    // The screen must be refilled after the shadow is switched off, or the cells left from the
    // first paint would still count as changed.
    ShadowOff(painter);
    Fill(kFillChar, kFillAttr);
    PaintScreen(machine(), painter, ScreenImage{image}, 0, 0);
    EXPECT_TRUE(ChangedOutside(painter.lastWindow).empty());
}

TEST_F(PainterTest, OverridesMoveTheImageAndZeroKeepsTheStoredPlace) {
    const Bytes image = Block(4, 6, 3, 2, 'p');
    struct Case {
        int16_t row, col;
        int top, left;
    };
    // Row and column are overridden independently, and 0 can mean "use the stored value" because
    // screen positions start at 1. {10, 0} moves the image to row 10 and leaves it at its stored
    // column 6.
    for (const Case& c :
         {Case{0, 0, 4, 6}, Case{10, 0, 10, 6}, Case{0, 30, 4, 30}, Case{20, 70, 20, 70}}) {
        Fill(kFillChar, kFillAttr);
        PaintScreen(machine(), painter, ScreenImage{image}, c.row, c.col);
        EXPECT_EQ(painter.lastWindow, (Window{int16_t(c.top), int16_t(c.left), int16_t(c.top + 1),
                                              int16_t(c.left + 2)}));
        EXPECT_EQ(Text(c.top, c.left, c.left + 2), "pqr");
        EXPECT_EQ(Text(c.top + 1, c.left, c.left + 2), "stu");
        EXPECT_EQ(Attr(c.top + 1, c.left + 2), 0x1E);
        EXPECT_TRUE(ChangedOutside(painter.lastWindow).empty());
    }
}

TEST(MonoAttribute, GreyOnBlackOrBlackOnGreyKeepingIntensityAndBlink) {
    // Background 7 gives 70h, other backgrounds give 07h, and bits 3 (intensity) and 7 (blink) are
    // carried over. 7Ch has background 7 and intensity set, so 70h | 08h = 78h; 8Ch has background
    // 0, blink and intensity, so 07h | 88h = 8Fh. Black on black, 00h, comes out as visible 07h.
    const std::pair<uint8_t, uint8_t> cases[] = {
        {0x1E, 0x0F}, {0x71, 0x70}, {0x74, 0x70}, {0x8C, 0x8F}, {0x07, 0x07},
        {0x00, 0x07}, {0x7C, 0x78}, {0xF1, 0xF0}, {0x2E, 0x0F}, {0x17, 0x07},
    };
    for (auto [in, out] : cases) EXPECT_EQ(MonoAttribute(in), out) << int(in);
}

TEST_F(PainterTest, MonoMappingAppliesToImagesNotToTheShadow) {
    MonoMappingOn(painter);
    ShadowOn(painter, 0, 0x07);
    PaintStored(machine(), painter, 28);  // 71h and 7Ch
    EXPECT_EQ(Attr(3, 10), 0x70);
    EXPECT_EQ(Attr(6, 13), 0x78);
    PaintStored(machine(), painter, 24);  // 8Ch and 0Fh
    EXPECT_EQ(Attr(19, 26), 0x8F);
    EXPECT_EQ(Attr(19, 27), 0x0F);
    EXPECT_EQ(Attr(20, 28), 0x07);  // shadow
}

TEST_F(PainterTest, PaletteIndexesBecomeTheirEntries) {
    // Header bytes are top 2, left 3, width 3, height 1 and a nonzero palette flag. The flag means
    // that 20 palette entries come before the two streams.
    Bytes image = {2, 3, 3, 1, 1};
    // Entry i holds 40h + i, so the entry that was used can be read off the screen: index 20 must
    // show 54h.
    for (int i = 1; i <= 20; ++i) image.push_back(static_cast<uint8_t>(0x40 + i));
    const Bytes streams = {0, 3, 0, 'x', 'y', 'z', 0, 3, 0, 1, 2, 20};
    image.insert(image.end(), streams.begin(), streams.end());
    PaintScreen(machine(), painter, ScreenImage{image}, 0, 0);
    EXPECT_EQ(Text(2, 3, 5), "xyz");
    EXPECT_EQ(Attr(2, 3), 0x41);
    EXPECT_EQ(Attr(2, 4), 0x42);
    EXPECT_EQ(Attr(2, 5), 0x54);
}

TEST_F(PainterTest, MalformedImagePaintsNothing) {
    PaintStored(machine(), painter, 3);
    const Window before = painter.lastWindow;
    Fill(kFillChar, kFillAttr);
    ShadowOn(painter, 0, 7);
    // Claims 4 x 2 cells, decodes to 7 characters.
    const Bytes image = {5,   5,   4,   2,   0,   0, 7, 0, 'a',  'b',
                         'c', 'd', 'e', 'f', 'g', 1, 2, 0, 0x87, 8};
    // The attribute stream is complete, a run of 8 times 07h; the missing eighth character alone
    // is enough to reject the image.
    PaintScreen(machine(), painter, ScreenImage{image}, 0, 0);
    EXPECT_EQ(CountChanged(kFillChar, kFillAttr), 0);
    EXPECT_EQ(painter.lastWindow, before);
    PaintScreen(machine(), painter, ScreenImage{}, 0, 0);
    EXPECT_EQ(CountChanged(kFillChar, kFillAttr), 0);
}

TEST_F(PainterTest, CellsBeyondTheScreenAreDropped) {
    // Moved to the last row and past the right edge: what lies outside the
    // 80 x 25 screen is not written, neither into the next row nor page 1.
    const Bytes image = Block(1, 1, 10, 3, 'a', 0x1E);
    const uint8_t page1 = machine().screen().ch(1, 0, 0);
    PaintScreen(machine(), painter, ScreenImage{image}, 25, 75);
    EXPECT_EQ(Text(25, 75, 80), "abcdef");
    // Columns 75 to 80 take six of the ten characters of the first row; the other two rows would
    // be 26 and 27. Six changes in total also rule out a wrap to the start of a row.
    EXPECT_EQ(CountChanged(kFillChar, kFillAttr), 6);
    EXPECT_EQ(machine().screen().ch(1, 0, 0), page1);
}

struct DetectionCase {
    const char* name;
    host::Adapter adapter;
    uint16_t segment;
    uint16_t port;
    bool ega;
    int16_t delayFactor;
};

class DetectionTest : public ConsoleTest, public testing::WithParamInterface<DetectionCase> {};

TEST_P(DetectionTest, AdapterDecidesSegmentAndRetraceWaits) {
    const DetectionCase& c = GetParam();
    MakeMachine(c.adapter);
    int16_t factor = 0;
    uint16_t segment = 0, port = 0;
    ProbeMachine(machine(), painter, factor, segment, port);
    EXPECT_EQ(segment, c.segment);
    EXPECT_EQ(port, c.port);
    EXPECT_EQ(factor, c.delayFactor);
    EXPECT_EQ(painter.egaPresent, c.ega);
    EXPECT_EQ(painter.rows, 25);
    EXPECT_EQ(painter.columns, 80);

    // Snow avoidance, once switched on, holds until the next detection.
    SnowAvoidanceOn(machine(), painter);
    // The port is worked out from the CRT controller's base port, so it is set even on adapters
    // where detection leaves it 0. On the CGA it is 3D4h + 6 = 3DAh, the value already detected.
    EXPECT_EQ(painter.retracePort, machine().crtBasePort() + 6);
    // Target 0 selects the real screen and runs detection again, which replaces the port set by
    // hand.
    InitVideo(machine(), painter, 0);
    EXPECT_EQ(painter.retracePort, c.port);
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, DetectionTest,
    testing::Values(DetectionCase{"Cga", host::Adapter::Colour, 0xB800, 0x3DA, false, 250},
                    DetectionCase{"EgaVga", host::Adapter::ColourEga, 0xB800, 0, true, 1000},
                    DetectionCase{"Mono", host::Adapter::Mono, 0xB000, 0, false, 1000}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ConsoleTest, EveryCellWaitsForRetraceOnlyWithSnowAvoidance) {
    MakeMachine(host::Adapter::Colour);
    ShadowOn(painter, 0, 7);
    const Bytes image = Block(2, 2, 10, 4);
    // One wait is due per cell written: 40 for the image, rows 2 to 5 and columns 2 to 11, plus
    // one for each shadow cell.
    const uint64_t cells = 10 * 4 + ShadowCells(2, 2, 5, 11).size();
    PaintScreen(machine(), painter, ScreenImage{image}, 0, 0);
    EXPECT_EQ(painter.retraceCells, cells);

    // Disabled snow avoidance stays off through detection until switched on.
    painter.snowAvoidanceDisabled = true;
    InitVideo(machine(), painter, 0);
    EXPECT_EQ(painter.retracePort, 0);
    PaintScreen(machine(), painter, ScreenImage{image}, 0, 0);
    // The counter adds up over paints and is not reset, so an unchanged value means that this
    // paint did not wait, and the last one brings it to twice `cells`.
    EXPECT_EQ(painter.retraceCells, cells);
    SnowAvoidanceOn(machine(), painter);
    EXPECT_FALSE(painter.snowAvoidanceDisabled);
    PaintScreen(machine(), painter, ScreenImage{image}, 0, 0);
    EXPECT_EQ(painter.retraceCells, 2 * cells);
}

TEST_F(ConsoleTest, OffScreenTargetTakesThePaintWithoutRetraceWaits) {
    MakeMachine(host::Adapter::Colour);
    const uint16_t buffer = machine().allocateSegment(80 * 25 * 2);
    ASSERT_NE(buffer, 0);
    Fill('.', 0x07);
    // A nonzero segment redirects the painter to that memory. It also clears the retrace port, as
    // ordinary memory has no snow to avoid.
    InitVideo(machine(), painter, buffer);
    EXPECT_EQ(painter.targetSegment, buffer);
    EXPECT_EQ(painter.retracePort, 0);
    PaintStored(machine(), painter, 25);
    EXPECT_EQ(painter.retraceCells, 0u);
    EXPECT_EQ(CountChanged('.', 0x07), 0);  // the real screen is untouched
    const uint8_t* cells = machine().memory(buffer, 0, 4000);
    // Row 25, column 16: "F10" begins in 7Ch.
    const size_t at = (24 * 80 + 15) * 2;
    EXPECT_EQ(cells[at], 'F');
    EXPECT_EQ(cells[at + 1], 0x7C);

    InitVideo(machine(), painter, 0);
    EXPECT_EQ(painter.targetSegment, host::kColourSegment);
    EXPECT_EQ(painter.retracePort, 0x3DA);
}

class CurtainTest : public ConsoleTest {
  protected:
    // The old screen: column c holds character c in 07h. The new one in the
    // buffer: 'A' + c % 26 in 1Eh.
    static uint8_t OldChar(int col) { return static_cast<uint8_t>(col); }
    static uint8_t NewChar(int col) { return static_cast<uint8_t>('A' + col % 26); }

    // Both pictures are written straight to memory, without the painter. All rows are alike, so an
    // old cell's character names the column it came from.
    uint16_t Prepare() {
        for (int row = 1; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col)
                machine().screen().put(0, row - 1, col - 1, OldChar(col), 0x07);
        const uint16_t buffer = machine().allocateSegment(4000);
        uint8_t* cells = machine().memory(buffer, 0, 4000);
        for (int row = 1; row <= 25; ++row)
            for (int col = 1; col <= 80; ++col) {
                cells[((row - 1) * 80 + col - 1) * 2] = NewChar(col);
                cells[((row - 1) * 80 + col - 1) * 2 + 1] = 0x1E;
            }
        return buffer;
    }
};

TEST_F(CurtainTest, HalvesPartWhileTheNewScreenGrowsFromTheMiddle) {
    const uint16_t buffer = Prepare();
    int16_t factor;
    uint16_t segment, port;
    ProbeMachine(machine(), painter, factor, segment, port);
    // Switched on after the setup, so that the frames are those of the reveal alone: 40 steps,
    // each opening two more columns, for 80 in all.
    backend().captureFrames = true;
    const double start = backend().elapsed();
    CurtainReveal(machine(), painter, buffer, factor);
    const auto& frames = backend().frames;
    ASSERT_EQ(frames.size(), 40u);

    // After step k the new screen shows in columns 41-k .. 40+k; beside it the
    // old halves have moved k columns apart, the cell at each inner edge
    // keeping the old content it had (old columns 39 and 42).
    for (int k = 1; k <= 40; ++k) {
        SCOPED_TRACE("step " + std::to_string(k));
        const auto& f = frames[k - 1];
        for (int row : {1, 13, 25}) {
            for (int col = 1; col <= 80; ++col) {
                const uint8_t ch = f[((row - 1) * 80 + col - 1) * 2];
                const uint8_t attr = f[((row - 1) * 80 + col - 1) * 2 + 1];
                uint8_t want;
                // Step 1: the new screen holds columns 40 and 41. Column 38 shows old column 39
                // after its move by one, and column 39 still shows old 39 too, so the cell at the
                // edge appears twice; 42 and 43 do the same with old 42. At step 40 the new range
                // is 1 to 80 and nothing old is left.
                if (col >= 41 - k && col <= 40 + k)
                    want = NewChar(col);
                else if (col <= 39 - k)
                    want = OldChar(col + k);
                else if (col == 40 - k)
                    want = OldChar(39);
                else if (col == 41 + k)
                    want = OldChar(42);
                else
                    want = OldChar(col - k);
                ASSERT_EQ(ch, want) << "row " << row << " col " << col;
                ASSERT_EQ(attr, (col >= 41 - k && col <= 40 + k) ? 0x1E : 0x07);
            }
        }
    }
    // A fixed pause per step keeps the whole reveal well under a second.
    const double took = backend().elapsed() - start;
    EXPECT_DOUBLE_EQ(took, 40 * kCurtainStepMillis / 1000.0);
    EXPECT_LT(took, 1.0);
}

TEST_F(CurtainTest, CellsOfTwoZeroBytesAreSkipped) {
    Fill('o', 0x07);
    const uint16_t buffer = machine().allocateSegment(4000);  // all zero
    // The buffer is the target just for this paint; the target must go back to the real screen
    // before the reveal.
    InitVideo(machine(), painter, buffer);
    PaintStored(machine(), painter, 19);  // rows 11-15, columns 27-52
    InitVideo(machine(), painter, 0);
    CurtainReveal(machine(), painter, buffer, 1000);
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            // Every old cell is the same 'o' in 07h, so it does not matter that the halves moved:
            // outside the image, the zero cells of the buffer must leave 'o' behind.
            const bool image = row >= 11 && row <= 15 && col >= 27 && col <= 52;
            if (!image) {
                ASSERT_EQ(Char(row, col), 'o') << row << "," << col;
                ASSERT_EQ(Attr(row, col), 0x07) << row << "," << col;
            }
        }
    EXPECT_EQ(Text(13, 27, 52), "║   Exit Program (y/N)   ║");
    EXPECT_EQ(Attr(13, 30), 0x0E);
}

TEST_F(CurtainTest, SnowAvoidancePacesTheRevealInsteadOfAPause) {
    MakeMachine(host::Adapter::Colour);
    const uint16_t buffer = Prepare();
    int16_t factor;
    uint16_t segment, port;
    ProbeMachine(machine(), painter, factor, segment, port);
    EXPECT_EQ(port, 0x3DA);
    const double start = backend().elapsed();
    CurtainReveal(machine(), painter, buffer, factor);
    EXPECT_EQ(backend().elapsed(), start);
    // One full screen is 80 * 25 = 2000 cells, so a higher count shows waiting for more than the
    // final picture, which fits the old halves being redrawn as they move.
    EXPECT_GT(painter.retraceCells, 2000u);
    for (int col = 1; col <= 80; ++col) EXPECT_EQ(Char(7, col), NewChar(col));
}

}  // namespace
}  // namespace console
