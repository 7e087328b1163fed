// MHINKEY, KBCLEAR, CLEAR, ERRBUZZ, WAITASEC and MHTBINIT on the headless machine.
#include "console/helpers.h"

#include <gtest/gtest.h>

#include <string>

#include "console/tests/console_fixture.h"

namespace console {
namespace {

using namespace std::string_literals;

using HelpersTest = ConsoleTest;

// A plain key gives one character; an extended key gives a zero and then the scan code. Character
// 0 marks an extended key, and so does E0h unless the scan code is 0, in which case E0h is itself
// the character typed.
TEST_F(HelpersTest, MhinkeyGivesOneCharacterOrZeroAndTheScanCode) {
    struct Case {
        host::Key key;
        std::string text;
    };
    // The s suffix is needed where a text starts with a zero: without it the string would end at
    // that zero and be empty.
    const Case cases[] = {
        {{0x1E, 'a'}, "a"},     {{0x1C, 13}, "\r"},
        {{0x01, 27}, "\x1B"},   {{0x3B, 0}, "\0;"s},  // F1
        {{0x44, 0}, "\0D"s},                          // F10
        {{0x48, 0}, "\0H"s},                          // Up on the keypad
        {{0x48, 0xE0}, "\0H"s},                       // the grey Up key
        {{0x53, 0xE0}, "\0S"s},                       // the grey Del key
        {{0xE0, 13}, "\r"},                           // the grey Enter
        {{0xE0, '/'}, "/"},                           // the grey slash
        {{0x00, 0xE0}, "\xE0"},                       // character E0h typed on the keypad
        {{0x0F, 0}, "\0\x0F"s},                       // Shift-Tab
        {{0x00, 0}, "\0F"s},                          // Ctrl-Break: 0000h in the buffer, scan 46h
    };
    for (const Case& c : cases) {
        machine().keyboard().push(c.key);
        EXPECT_EQ(MHINKEY(machine()), c.text) << int(c.key.scan);
        EXPECT_TRUE(machine().keyboard().empty());
    }
    std::string key = "x";
    machine().keyboard().push({0x50, 0});
    MHINKEY(machine(), key, 99);
    // This overload replaces what the caller's string held before instead of appending to it.
    EXPECT_EQ(key, "\0P"s);
}

TEST_F(HelpersTest, MhinkeyWithoutAKeyLeavesTheBufferAlone) {
    // An empty string means that no key was waiting, which differs from an extended key, whose
    // text has two characters.
    EXPECT_EQ(MHINKEY(machine()), "");
    machine().keyboard().push({0x1E, 'a'});
    machine().keyboard().push({0x30, 'b'});
    EXPECT_EQ(MHINKEY(machine()), "a");
    // One call takes one key, the oldest, and leaves the b for the next call.
    EXPECT_EQ(machine().keyboard().size(), 1u);
}

TEST_F(HelpersTest, KbclearEmptiesTheBuffer) {
    for (uint8_t c : {'a', 'b', 'c'}) machine().keyboard().push({0x10, c});
    machine().keyboard().push({0x3B, 0});
    KBCLEAR(machine());
    EXPECT_TRUE(machine().keyboard().empty());
    KBCLEAR(machine());  // nothing waiting: returns at once
    EXPECT_TRUE(machine().keyboard().empty());
}

TEST_F(HelpersTest, ClearFillsTheRectangleOnly) {
    Fill('x', 0x07);
    machine().screen().cursor().row = 3;
    machine().screen().cursor().col = 4;
    // The arguments are top, left, bottom, right, character and attribute, with 1-based inclusive
    // edges: rows 2 to 4 and columns 3 to 10, or 24 cells.
    CLEAR(machine(), 2, 3, 4, 10, 0xB0, 0x1E);
    for (int row = 1; row <= 25; ++row)
        for (int col = 1; col <= 80; ++col) {
            const bool inside = row >= 2 && row <= 4 && col >= 3 && col <= 10;
            ASSERT_EQ(Char(row, col), inside ? 0xB0 : 'x') << row << "," << col;
            ASSERT_EQ(Attr(row, col), inside ? 0x1E : 0x07) << row << "," << col;
        }
    EXPECT_EQ(machine().screen().cursor().row, 3);
    EXPECT_EQ(machine().screen().cursor().col, 4);

    CLEAR(machine(), 1, 1, 25, 80, 32, 0x17);
    EXPECT_EQ(CountChanged(' ', 0x17), 0);
}

TEST_F(HelpersTest, ErrbuzzIsAHighThenALowShortTone) {
    ERRBUZZ(machine());
    const auto& sounds = backend().sounds();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].kind, host::Sound::Tone);
    EXPECT_EQ(sounds[1].kind, host::Sound::Tone);
    EXPECT_GT(sounds[0].hertz, sounds[1].hertz);
    // The pitch is the PC timer clock of 1193182 Hz divided by 1331, about 896 Hz; the second
    // tone, with 1587, comes to about 751 Hz. The margin of 2 allows for rounding.
    EXPECT_NEAR(sounds[0].hertz, 1193182 / 1331, 2);
    EXPECT_NEAR(sounds[1].hertz, 1193182 / 1587, 2);
    for (const auto& s : sounds) {
        EXPECT_GE(s.millis, 20);
        EXPECT_LE(s.millis, 90);
    }
}

// The sign of seconds selects the kind of wait. WAITASEC takes the value by reference and may
// change it, so secondsAfter tells what the caller finds afterwards.
struct WaitCase {
    const char* name;
    float seconds;
    int keyAfterMillis;  // -1: no key
    host::Key key;
    std::string wantKey;
    double minSeconds, maxSeconds;  // virtual time the wait took
    float secondsAfter;
};

class WaitasecTest : public ConsoleTest, public testing::WithParamInterface<WaitCase> {};

TEST_P(WaitasecTest, EndsAtTheKeyOrAfterTheSeconds) {
    const WaitCase& c = GetParam();
    // Scheduled before the call, since WAITASEC does not return until the key or the time-out ends
    // it.
    if (c.keyAfterMillis >= 0) backend().after(c.keyAfterMillis).key(c.key);
    float seconds = c.seconds;
    // Old content shows that the key is overwritten in any case, with an empty string after a
    // time-out.
    std::string key = "junk";
    const double start = backend().elapsed();
    WAITASEC(machine(), seconds, key);
    // Measured on the virtual clock, so the case of 600 seconds does not hold up the test run.
    const double took = backend().elapsed() - start;
    EXPECT_EQ(key, c.wantKey);
    EXPECT_GE(took, c.minSeconds);
    EXPECT_LE(took, c.maxSeconds);
    EXPECT_EQ(seconds, c.secondsAfter);
    // A key that comes after the time-out is never taken, by design.
    if (c.keyAfterMillis >= 0 && c.wantKey.empty()) {
        EXPECT_EQ(backend().stepsLeft(), 1u);
        AllowUnusedScript();
    }
}

// The function at the end names each test after its case, so the names must be unique and consist
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Modes, WaitasecTest,
    testing::Values(
        // Positive: time-out after a little more than the seconds, then 0.
        WaitCase{"PositiveTimesOut", 2.0f, -1, {}, "", 2.0, 2.1, 0.0f},
        WaitCase{"PositiveKeyFirst", 2.0f, 500, {0x1E, 'a'}, "a", 0.5, 0.6, 0.0f},
        WaitCase{"KeyAfterTheTimeOutIsNotTaken", 1.0f, 3000, {0x1E, 'a'}, "", 1.0, 1.1, 0.0f},
        // Negative: waits |seconds| and keeps the value.
        WaitCase{"NegativeKeyAfterOneSecond", -2.0f, 1000, {0x1E, 'q'}, "q", 1.0, 1.1, -2.0f},
        WaitCase{"NegativeTimesOut", -0.5f, -1, {}, "", 0.5, 0.6, -0.5f},
        // Zero: only a key ends it, however late.
        WaitCase{"ZeroWaitsForTheKey", 0.0f, 600000, {0x1E, 'z'}, "z", 600.0, 600.1, 0.0f},
        // An extended key gives its scan-code character.
        WaitCase{"ExtendedKeyGivesScanCharacter", 0.0f, 10, {0x3B, 0}, ";", 0.0, 0.1, 0.0f}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(HelpersTest, WaitasecTakesAKeyAlreadyWaitingAtOnce) {
    machine().keyboard().push({0x48, 0});
    float seconds = 10;
    std::string key;
    WAITASEC(machine(), seconds, key);
    // Unlike MHINKEY, WAITASEC gives an extended key without the leading zero: scan code 48h
    // becomes just H.
    EXPECT_EQ(key, "H");
    EXPECT_EQ(backend().elapsed(), 0.0);
    EXPECT_EQ(seconds, 0.0f);
}

TEST_F(HelpersTest, MhtbinitByDisplayKind) {
    struct Case {
        host::Adapter adapter;
        DisplayParams want;
    };
    // The monochrome adapter has its text memory at B000h and gets larger values, up to 13. Both
    // colour adapters share B800h and the values up to 7.
    for (const Case& c : {Case{host::Adapter::Mono, {0xB000, 11, 13, 7, 13}},
                          Case{host::Adapter::Colour, {0xB800, 6, 7, 4, 7}},
                          Case{host::Adapter::ColourEga, {0xB800, 6, 7, 4, 7}}}) {
        // Replaces the machine from SetUp, since the adapter is fixed when the backend is created.
        MakeMachine(c.adapter);
        DisplayParams p;
        MHTBINIT(machine(), p);
        EXPECT_EQ(p.segment, c.want.segment);
        EXPECT_EQ(p.normalStart, c.want.normalStart);
        EXPECT_EQ(p.normalEnd, c.want.normalEnd);
        EXPECT_EQ(p.insertStart, c.want.insertStart);
        EXPECT_EQ(p.insertEnd, c.want.insertEnd);
    }
}

}  // namespace
}  // namespace console
