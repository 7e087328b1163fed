/*
 * Checks how code page 437 characters become Unicode, UTF-8 and plain terminal characters, and how
 * Unicode leads back to the codes. Tables pin down chosen characters, while loops over the codes
 * test what must hold across the page: printable results, no repeated glyph and a way back. The
 * tests share no state and can run in any order.
 */
#include "host/cp437.h"

#include <gtest/gtest.h>

#include <set>

#include "host/narrow_glyphs.h"

namespace host {
namespace {

struct GlyphCase {
    uint8_t code;
    char32_t glyph;
    const char* utf8;
};

TEST(Cp437, GlyphsOfTheControlCodesAndTheUpperHalf) {
    const GlyphCase cases[] = {
        {0x00, U' ', " "},           {0x01, U'\u263A', "\u263A"}, {0x07, U'\u2022', "\u2022"},
        {0x0D, U'\u266A', "\u266A"}, {0x18, U'\u2191', "\u2191"}, {0x19, U'\u2193', "\u2193"},
        {0x1A, U'\u2192', "\u2192"}, {0x1B, U'\u2190', "\u2190"}, {0x1F, U'\u25BC', "\u25BC"},
        {0x20, U' ', " "},           {0x41, U'A', "A"},           {0x7E, U'~', "~"},
        {0x7F, U'\u2302', "\u2302"}, {0x80, U'\u00C7', "\u00C7"}, {0x9E, U'\u20A7', "\u20A7"},
        {0xB0, U'\u2591', "\u2591"}, {0xB3, U'\u2502', "\u2502"}, {0xBA, U'\u2551', "\u2551"},
        {0xC4, U'\u2500', "\u2500"}, {0xC9, U'\u2554', "\u2554"}, {0xDA, U'\u250C', "\u250C"},
        {0xDB, U'\u2588', "\u2588"}, {0xDF, U'\u2580', "\u2580"}, {0xE1, U'\u00DF', "\u00DF"},
        {0xE6, U'\u00B5', "\u00B5"}, {0xF9, U'\u2219', "\u2219"}, {0xFE, U'\u25A0', "\u25A0"},
        {0xFF, U'\u00A0', "\u00A0"},
    };
    for (const GlyphCase& c : cases) {
        // The cast makes the trace show a number; a uint8_t would be printed as a character.
        SCOPED_TRACE(static_cast<int>(c.code));
        EXPECT_EQ(Cp437ToUnicode(c.code), c.glyph);
        EXPECT_EQ(Cp437ToUtf8(c.code), c.utf8);
    }
}

// Every code but 0 (a blank like 20h) has a glyph of its own, and the glyph
// leads back to the code; no code comes out as a control character.
TEST(Cp437, EveryCodeHasItsOwnPrintableGlyph) {
    std::set<char32_t> seen;
    // The counter is an int because a uint8_t would wrap to 0 before reaching 256.
    for (int code = 1; code < 256; ++code) {
        const char32_t g = Cp437ToUnicode(static_cast<uint8_t>(code));
        // This shuts out the control ranges 00h-1Fh and 80h-9Fh and DEL; the no-break space of
        // code FFh, U+00A0, just passes.
        EXPECT_TRUE(g >= 0x20 && g != 0x7F && !(g >= 0x80 && g < 0xA0)) << code;
        EXPECT_TRUE(seen.insert(g).second) << "glyph of " << code << " repeats";
        EXPECT_EQ(UnicodeToCp437(g), code);
    }
    EXPECT_EQ(UnicodeToCp437(U'\u4E00'), -1);
    // Code 0 shows as a blank, U+0020, which leads back to 20h, so U+0000 belongs to no code.
    EXPECT_EQ(UnicodeToCp437(0), -1);
}

TEST(Cp437, TextToUtf8) {
    EXPECT_EQ(Cp437TextToUtf8("\xC9\xCD\xBB A\x18"), "\u2554\u2550\u2557 A\u2191");
    // The length is given because a plain C string would end at the zero byte.
    EXPECT_EQ(Cp437TextToUtf8(std::string("\0x", 2)), " x");
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// Every code has a printable ASCII stand-in; the line-drawing set is used
// only when asked for, and then for the lines of the screens' frames.
TEST(NarrowGlyphs, PrintableAsciiForEveryCode) {
    for (int code = 0; code < 256; ++code) {
        const NarrowGlyph plain = Cp437ToNarrow(static_cast<uint8_t>(code), false);
        EXPECT_FALSE(plain.lineDrawing) << code;
        EXPECT_TRUE(plain.ch >= ' ' && plain.ch <= '~') << code;
        // 7Fh is left out: it is a glyph in this page but a control character in ASCII.
        if (code >= 0x20 && code < 0x7F) {
            EXPECT_EQ(plain.ch, code);
        }
        const NarrowGlyph line = Cp437ToNarrow(static_cast<uint8_t>(code), true);
        EXPECT_TRUE(line.ch >= ' ' && line.ch <= '~') << code;
        if (!line.lineDrawing) {
            EXPECT_EQ(line.ch, plain.ch) << code;
        }
    }
    // The line column holds letters that the terminal's line-drawing set shows as lines: l is the
    // upper left corner, q a horizontal. Double and single lines share a letter, so CDh and C4h
    // both give q. DBh and 82h have no such form and stay the same in both columns.
    const struct {
        uint8_t code;
        char line, plain;
    } frames[] = {{0xC9, 'l', '+'}, {0xBB, 'k', '+'}, {0xC8, 'm', '+'}, {0xBC, 'j', '+'},
                  {0xCD, 'q', '-'}, {0xBA, 'x', '|'}, {0xC4, 'q', '-'}, {0xB3, 'x', '|'},
                  {0xC5, 'n', '+'}, {0xD1, 'w', '+'}, {0xCF, 'v', '+'}, {0xC7, 't', '+'},
                  {0xB6, 'u', '+'}, {0xB0, 'a', '#'}, {0xDB, '#', '#'}, {0x82, 'e', 'e'}};
    for (const auto& f : frames) {
        EXPECT_EQ(Cp437ToNarrow(f.code, true).ch, f.line) << int(f.code);
        EXPECT_EQ(Cp437ToNarrow(f.code, false).ch, f.plain) << int(f.code);
    }
}

}  // namespace
}  // namespace host
