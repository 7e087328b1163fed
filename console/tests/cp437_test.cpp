/*
 * Checks Utf8ToCp437 against the reverse conversion in host/cp437.h, then against codes written
 * out here, so that an error shared by both directions still shows. The last test feeds it text
 * that it must refuse.
 */
#include "console/cp437.h"

#include <gtest/gtest.h>

#include <string>

#include "host/cp437.h"

namespace console {
namespace {

TEST(Cp437, EveryGlyphReadsBackAsItsCode) {
    // Code 0 shows as a blank and so reads back as 20h.
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    std::string back;
    // Receives the offset of a failure; no value is expected here, as the conversion must succeed.
    size_t bad = 99;
    ASSERT_TRUE(Utf8ToCp437(host::Cp437TextToUtf8(all), back, bad));
    EXPECT_EQ(back, all);
}

TEST(Cp437, GlyphsOfTheScreens) {
    struct Case {
        const char* utf8;
        uint8_t code;
    };
    const Case cases[] = {
        {"═", 0xCD}, {"║", 0xBA}, {"╔", 0xC9},  {"╝", 0xBC}, {"─", 0xC4}, {"│", 0xB3},
        {"╓", 0xD6}, {"╜", 0xBD}, {"╒", 0xD5},  {"╛", 0xBE}, {"╞", 0xC6}, {"╡", 0xB5},
        {"╟", 0xC7}, {"╢", 0xB6}, {"╤", 0xD1},  {"╧", 0xCF}, {"┼", 0xC5}, {"░", 0xB0},
        {"▒", 0xB1}, {"█", 0xDB}, {"▄", 0xDC},  {"▀", 0xDF}, {"↑", 24},   {"↓", 25},
        {"→", 26},   {"←", 27},   {"\\", 0x5C}, {"A", 0x41}, {"☺", 1},    {"⌂", 0x7F},
    };
    for (const Case& c : cases) {
        std::string out;
        size_t bad;
        ASSERT_TRUE(Utf8ToCp437(c.utf8, out, bad)) << c.utf8;
        ASSERT_EQ(out.size(), 1u) << c.utf8;
        EXPECT_EQ(static_cast<uint8_t>(out[0]), c.code) << c.utf8;
        // The way back must give the same glyph, including those below 20h such as the arrows.
        EXPECT_EQ(host::Cp437TextToUtf8(out), c.utf8);
    }
}

TEST(Cp437, RejectsWhatItCannotShow) {
    const struct {
        std::string text;
        size_t bad;
    } cases[] = {
        {"ab€", 2},             // no CP437 glyph
        {"a\xC4", 1},           // sequence cut off
        {"\x80z", 0},           // stray continuation byte
        {"x\xE2\x94", 1},       // three-byte sequence cut off
        {"\xC0\x80", 0},        // overlong NUL
        {"ok\xED\xA0\x80", 2},  // surrogate
    };
    for (const auto& c : cases) {
        std::string out;
        // 99 matches none of the expected offsets, so a call that fails without setting it is
        // noticed.
        size_t bad = 99;
        EXPECT_FALSE(Utf8ToCp437(c.text, out, bad)) << c.text;
        // The offset counts bytes and points to the start of the faulty sequence, not to where it
        // breaks off: 1 for the cut-off sequence after x.
        EXPECT_EQ(bad, c.bad) << c.text;
    }
}

}  // namespace
}  // namespace console
