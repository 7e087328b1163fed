/*
 * Checks how terminal bytes become PC keys, each a scan code paired with a character that is 0 for
 * keys without one. Bytes go into a KeyDecoder with feed, finished keys are drained with next
 * until it returns false, and expire tells the decoder that nothing more is coming, so that held
 * bytes are settled. Most cases pass one string through a fresh decoder; those about waiting and
 * split reads drive a decoder by hand, because there the order of feed, next and expire is what is
 * tested. The last test covers the lookups from key names and key texts to the same Key values.
 */
#include "host/keydecode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

// Feeds all bytes as a single read and drains the decoder. With expire false, bytes still held as
// a possible start of a sequence yield no key and go away with the local decoder, so a case for
// unfinished input must pass true.
std::vector<Key> Decode(std::string_view bytes, bool expire = false) {
    KeyDecoder d;
    d.feed(bytes);
    if (expire) d.expire();
    std::vector<Key> keys;
    Key k;
    while (d.next(k)) keys.push_back(k);
    return keys;
}

// A key that has only a scan code; ch is 0, as for function and cursor keys.
constexpr Key X(uint8_t scanCode) { return Key{scanCode, 0}; }

// One input and the single key it must give. The view takes its length from the literal's
// terminating zero, so a case cannot contain a NUL byte this way.
struct SequenceCase {
    const char* what;
    std::string_view bytes;
    Key key;
};

// What terminals send, one key each.
// clang-format off
const SequenceCase kSequences[] = {
    // F1-F4: xterm / VT100 (SS3), rxvt and PuTTY (CSI n ~), Linux console
    {"F1 xterm", "\x1bOP", X(0x3B)},        {"F2 xterm", "\x1bOQ", X(0x3C)},
    {"F3 xterm", "\x1bOR", X(0x3D)},        {"F4 xterm", "\x1bOS", X(0x3E)},
    {"F1 rxvt", "\x1b[11~", X(0x3B)},       {"F4 rxvt", "\x1b[14~", X(0x3E)},
    {"F1 linux", "\x1b[[A", X(0x3B)},       {"F5 linux", "\x1b[[E", X(0x3F)},
    {"F1 csi", "\x1b[P", X(0x3B)},
    {"F5", "\x1b[15~", X(0x3F)},            {"F6", "\x1b[17~", X(0x40)},
    {"F7", "\x1b[18~", X(0x41)},            {"F8", "\x1b[19~", X(0x42)},
    {"F9", "\x1b[20~", X(0x43)},            {"F10", "\x1b[21~", X(0x44)},
    {"F11", "\x1b[23~", X(0x85)},           {"F12", "\x1b[24~", X(0x86)},
    // cursor keys, normal and application mode
    {"Up", "\x1b[A", X(0x48)},              {"Down", "\x1b[B", X(0x50)},
    {"Right", "\x1b[C", X(0x4D)},           {"Left", "\x1b[D", X(0x4B)},
    {"Up app", "\x1bOA", X(0x48)},          {"Left app", "\x1bOD", X(0x4B)},
    // editing keys in their several forms
    {"Home xterm", "\x1b[H", X(0x47)},      {"End xterm", "\x1b[F", X(0x4F)},
    {"Home app", "\x1bOH", X(0x47)},        {"End app", "\x1bOF", X(0x4F)},
    {"Home vt220", "\x1b[1~", X(0x47)},     {"End vt220", "\x1b[4~", X(0x4F)},
    {"Home rxvt", "\x1b[7~", X(0x47)},      {"End rxvt", "\x1b[8~", X(0x4F)},
    {"Ins", "\x1b[2~", X(0x52)},            {"Del", "\x1b[3~", X(0x53)},
    {"PgUp", "\x1b[5~", X(0x49)},           {"PgDn", "\x1b[6~", X(0x51)},
    // Ctrl with cursor keys: xterm, old xterm, rxvt
    {"Ctrl-Left xterm", "\x1b[1;5D", X(0x73)}, {"Ctrl-Right xterm", "\x1b[1;5C", X(0x74)},
    {"Ctrl-End xterm", "\x1b[1;5F", X(0x75)},  {"Ctrl-End vt220", "\x1b[4;5~", X(0x75)},
    {"Ctrl-Left old", "\x1b[5D", X(0x73)},     {"Ctrl-Right old", "\x1b[5C", X(0x74)},
    {"Ctrl-Left rxvt", "\x1bOd", X(0x73)},     {"Ctrl-Right rxvt", "\x1bOc", X(0x74)},
    {"Ctrl-End rxvt", "\x1b[8^", X(0x75)},     {"Ctrl-Home", "\x1b[1;5H", X(0x77)},
    {"Ctrl-PgUp", "\x1b[5;5~", X(0x84)},       {"Ctrl-PgDn", "\x1b[6;5~", X(0x76)},
    // modified function keys; Shift with a cursor key is the plain key
    {"Shift-F1", "\x1b[1;2P", X(0x54)},        {"Ctrl-F5", "\x1b[15;5~", X(0x62)},
    {"Alt-F10", "\x1b[21;3~", X(0x71)},        {"Shift-F5 rxvt", "\x1b[15$", X(0x58)},
    {"Shift-F11", "\x1b[23;2~", X(0x87)},      {"Ctrl-F12", "\x1b[24;5~", X(0x8A)},
    {"Alt-F11", "\x1b[23;3~", X(0x8B)},        {"Shift-F12 rxvt", "\x1b[24$", X(0x88)},
    {"Shift-Up", "\x1b[1;2A", X(0x48)},
    {"Shift-Tab", "\x1b[Z", X(0x0F)},
    // plain keys
    {"Enter", "\r", Key{0x1C, 0x0D}},          {"Tab", "\t", Key{0x0F, 0x09}},
    {"Backspace DEL", "\x7f", Key{0x0E, 0x08}}, {"Backspace ^H", "\x08", Key{0x0E, 0x08}},
    {"Space", " ", Key{0x39, ' '}},            {"a", "a", Key{0x1E, 'a'}},
    {"A", "A", Key{0x1E, 'A'}},                {"1", "1", Key{0x02, '1'}},
    {"!", "!", Key{0x02, '!'}},                {"0", "0", Key{0x0B, '0'}},
    {"slash", "/", Key{0x35, '/'}},            {"backslash", "\\", Key{0x2B, '\\'}},
    {"z", "z", Key{0x2C, 'z'}},                {"m", "m", Key{0x32, 'm'}},
    {"quote", "\"", Key{0x28, '"'}},           {"tilde", "~", Key{0x29, '~'}},
    {"Ctrl-A", "\x01", Key{0x1E, 0x01}},       {"Ctrl-Z", "\x1a", Key{0x2C, 0x1A}},
    {"Ctrl-C", "\x03", Key{0x2E, 0x03}},
    // Alt with letters and digits (Alt+1 .. Alt+0 are F1 .. F10)
    {"Alt-x", "\x1bx", X(0x2D)},               {"Alt-X", "\x1bX", X(0x2D)},
    {"Alt-q", "\x1bq", X(0x10)},
    {"Alt-1", "\x1b" "1", X(0x3B)},            {"Alt-0", "\x1b" "0", X(0x44)},
    {"Alt-5", "\x1b" "5", X(0x3F)},
    // keypad in application mode
    {"grey Enter", "\x1bOM", Key{0x1C, 0x0D}}, {"grey slash", "\x1bOo", Key{0x35, '/'}},
    {"keypad 0", "\x1bOp", Key{0x52, '0'}},     {"keypad 9", "\x1bOy", Key{0x49, '9'}},
    {"keypad 5", "\x1bOu", Key{0x4C, '5'}},     {"keypad point", "\x1bOn", Key{0x53, '.'}},
    {"keypad star", "\x1bOj", Key{0x37, '*'}},  {"keypad plus", "\x1bOk", Key{0x4E, '+'}},
    {"keypad minus", "\x1bOm", Key{0x4A, '-'}}, {"keypad comma", "\x1bOl", Key{0x33, ','}},
    {"keypad equals", "\x1bOX", Key{0x0D, '='}}, {"keypad Tab", "\x1bOI", Key{0x0F, 0x09}},
    {"keypad Space", "\x1bO ", Key{0x39, ' '}},  {"keypad begin", "\x1bOE", Key{0x4C, 0}},
    {"keypad Enter, Shift", "\x1bO2M", Key{0x1C, 0x0D}},
    // UTF-8 becomes the CP437 code of the character
    {"e acute", "\xc3\xa9", Key{0, 0x82}},     {"pound", "\xc2\xa3", Key{0, 0x9C}},
};
// clang-format on

TEST(KeyDecoder, DecodesEveryFormOfTheKeys) {
    for (const SequenceCase& c : kSequences) {
        SCOPED_TRACE(c.what);
        const std::vector<Key> keys = Decode(c.bytes);
        // Must be an ASSERT, since keys[0] is read next and an empty vector has no such element.
        // It also leaves the test, so later table entries are not tried after a wrong count.
        ASSERT_EQ(keys.size(), 1u);
        EXPECT_EQ(keys[0].scan, c.key.scan);
        EXPECT_EQ(keys[0].ch, c.key.ch);
    }
}

// xterm's modifiers 9 to 16 hold Meta, which counts as Alt whatever else is
// held with it: in the letter, tilde and SS3 forms.
TEST(KeyDecoder, MetaCountsAsAlt) {
    // The modifier number goes between prefix and suffix: for 9 the first form becomes ESC [ 1 ; 9
    // P.
    struct Form {
        const char* prefix;
        const char* suffix;
        Key alt;
    } const forms[] = {
        {"\x1b[1;", "P", X(0x68)},   // Alt-F1
        {"\x1b[15;", "~", X(0x6C)},  // Alt-F5
        {"\x1b[1;", "A", X(0x98)},   // Alt-Up
        {"\x1b[6;", "~", X(0xA1)},   // Alt-PgDn
    };
    for (const Form& f : forms) {
        // xterm sends 1 plus a bit mask: Shift 1, Alt 2, Ctrl 4, Meta 8. So 9 is Meta alone, and
        // 13 is 1 + 8 + 4, Meta with Ctrl, which must still give the Alt key and not the Ctrl one.
        for (int modifier = 9; modifier <= 16; ++modifier) {
            const std::string bytes = f.prefix + std::to_string(modifier) + f.suffix;
            // The escape byte is replaced by the word ESC to keep the failure message printable.
            SCOPED_TRACE("ESC" + bytes.substr(1));
            const std::vector<Key> keys = Decode(bytes);
            ASSERT_EQ(keys.size(), 1u);
            EXPECT_EQ(keys[0].scan, f.alt.scan);
            EXPECT_EQ(keys[0].ch, 0);
        }
    }
    // In the SS3 form the modifier stands directly after the O, with no "1;" before it.
    EXPECT_EQ(Decode("\x1bO9P"), (std::vector<Key>{X(0x68)}));
}

TEST(KeyDecoder, SeveralKeysInOneRead) {
    // The P completes F1, so the b after it is a key of its own and not part of the sequence.
    const std::vector<Key> keys = Decode("a\x1b[A\x1bOPb\r");
    const std::vector<Key> want = {{0x1E, 'a'}, X(0x48), X(0x3B), {0x30, 'b'}, {0x1C, 0x0D}};
    EXPECT_EQ(keys, want);
}

// An Esc byte may be the Esc key or the start of a sequence. Until expire decides, next gives
// nothing and holding reports that bytes are kept back.
TEST(KeyDecoder, LoneEscWaitsUntilItExpires) {
    KeyDecoder d;
    d.feed("\x1b");
    Key k;
    EXPECT_FALSE(d.next(k));
    EXPECT_TRUE(d.holding());
    d.expire();
    ASSERT_TRUE(d.next(k));
    EXPECT_EQ(k, (Key{0x01, 0x1B}));
    EXPECT_FALSE(d.holding());
}

// A failed next must keep the partial bytes: the three reads together are ESC [ 1 ; 5 D,
// Ctrl-Left. The same decoder then goes on with a character, showing that nothing of the first key
// remains.
TEST(KeyDecoder, SequenceSplitOverReadsIsOneKey) {
    KeyDecoder d;
    d.feed("\x1b[1");
    Key k;
    EXPECT_FALSE(d.next(k));
    d.feed(";5");
    EXPECT_FALSE(d.next(k));
    d.feed("D");
    ASSERT_TRUE(d.next(k));
    EXPECT_EQ(k, X(0x73));
    EXPECT_FALSE(d.holding());

    // E2 96 91 carries the bits 2, 16h and 11h: 2000h + 580h + 11h = 2591h.
    d.feed("\xe2\x96");  // half of U+2591 (light shade, B0h)
    EXPECT_FALSE(d.next(k));
    d.feed("\x91");
    ASSERT_TRUE(d.next(k));
    EXPECT_EQ(k, (Key{0, 0xB0}));
}

// Noise longer than any sequence leaves the same keys behind it however the
// terminal's bytes were split into reads.
TEST(KeyDecoder, OverlongNoiseReadsTheSameInAnySplit) {
    // 53 bytes in all: ESC [, 30 digits, 20 apostrophes and the x. By form the x could end the
    // sequence, but past the decoder's limit it has to come out as a typed key, as the last check
    // demands.
    const std::string noise = "\x1b[" + std::string(30, '1') + std::string(20, '\'') + "x";
    const std::vector<Key> whole = Decode(noise, true);
    // The steps cut the noise at different places; with 16 there are three full reads and one of 5
    // bytes, substr shortening the last.
    for (size_t step : {1, 3, 4, 7, 16}) {
        SCOPED_TRACE(step);
        KeyDecoder d;
        std::vector<Key> keys;
        Key k;
        for (size_t pos = 0; pos < noise.size(); pos += step) {
            // Keys are drained after each read, not just at the end, so the decoder has to decide
            // with only part of the noise seen.
            d.feed(std::string_view(noise).substr(pos, step));
            while (d.next(k)) keys.push_back(k);
        }
        d.expire();
        while (d.next(k)) keys.push_back(k);
        EXPECT_EQ(keys, whole);
    }
    EXPECT_EQ(whole.back(), (Key{0x2D, 'x'}));
}

// Unlike SequenceCase this holds a list, since expired input can give several keys or none.
struct ExpireCase {
    const char* what;
    std::string_view bytes;
    std::vector<Key> keys;
};

// On expiry an unfinished escape sequence falls apart into the keys that would have typed it,
// while an incomplete UTF-8 character gives no key at all.
TEST(KeyDecoder, UnfinishedInputTakenAsTyped) {
    const ExpireCase cases[] = {
        {"Esc [", "\x1b[", {{0x01, 0x1B}, {0x1A, '['}}},
        {"Esc O", "\x1bO", {{0x01, 0x1B}, {0x18, 'O'}}},
        {"Esc [ 1", "\x1b[1", {{0x01, 0x1B}, {0x1A, '['}, {0x02, '1'}}},
        {"half UTF-8", "\xc3", {}},
    };
    for (const ExpireCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Decode(c.bytes, true), c.keys);
    }
}

TEST(KeyDecoder, EscFollowedByOtherThanALetterIsEscThenThatKey) {
    // The second Esc settles the first as a key without expire, and itself begins the Up sequence.
    EXPECT_EQ(Decode("\x1b\x1b[A"), (std::vector<Key>{{0x01, 0x1B}, X(0x48)}));
    EXPECT_EQ(Decode("\x1b\r"), (std::vector<Key>{{0x01, 0x1B}, {0x1C, 0x0D}}));
}

// The x behind each input shows where dropping stops: nothing of the unknown part leaks out as
// keys, and the next key is not swallowed.
TEST(KeyDecoder, UnknownSequencesAndCharactersAreDropped) {
    EXPECT_EQ(Decode("\x1b[99~x"), (std::vector<Key>{{0x2D, 'x'}}));       // unknown key
    EXPECT_EQ(Decode("\x1b[200;1;2Mx"), (std::vector<Key>{{0x2D, 'x'}}));  // a report
    EXPECT_EQ(Decode("\xe4\xb8\x80x"), (std::vector<Key>{{0x2D, 'x'}}));   // not in CP437
    EXPECT_EQ(Decode("\x80x"), (std::vector<Key>{{0x2D, 'x'}}));           // stray byte
}

// Names match in either case, but a single character keeps its own: y and Y share scan code 15h
// and differ in ch. Ctrl-A gives the control code 1.
TEST(KeyNames, NamesAndKeyTexts) {
    const struct {
        std::string_view name;
        Key key;
    } cases[] = {
        {"Enter", {0x1C, 0x0D}}, {"esc", {0x01, 0x1B}}, {"F1", X(0x3B)},     {"f10", X(0x44)},
        {"Up", X(0x48)},         {"PgDn", X(0x51)},     {"Del", X(0x53)},    {"Shift-Tab", X(0x0F)},
        {"Ctrl-Left", X(0x73)},  {"Ctrl-End", X(0x75)}, {"Alt-X", X(0x2D)},  {"alt-a", X(0x1E)},
        {"Ctrl-A", {0x1E, 1}},   {"Shift-F2", X(0x55)}, {"Alt-F1", X(0x68)}, {"y", {0x15, 'y'}},
        {"Y", {0x15, 'Y'}},      {" ", {0x39, ' '}},    {"F11", X(0x85)},    {"f12", X(0x86)},
        {"Ctrl-F11", X(0x89)},   {"Alt-F12", X(0x8C)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto k = KeyByName(c.name);
        // Stops here on an unknown name, because the next line dereferences the optional.
        ASSERT_TRUE(k.has_value());
        EXPECT_EQ(*k, c.key);
    }
    EXPECT_FALSE(KeyByName("F13").has_value());
    EXPECT_FALSE(KeyByName("Hyper-Q").has_value());

    // The explicit length is needed because the text starts with a zero byte, where a view of a
    // plain literal would end. After that zero the second byte is the scan code: 'H' is 48h, Up.
    EXPECT_EQ(KeyFromText(std::string_view("\0H", 2)), X(0x48));
    EXPECT_EQ(KeyFromText("\r"), (Key{0x1C, 0x0D}));
    // Without a leading zero a text must be exactly one character; none or two give no key.
    EXPECT_FALSE(KeyFromText("").has_value());
    EXPECT_FALSE(KeyFromText("ab").has_value());
}

}  // namespace
}  // namespace host
