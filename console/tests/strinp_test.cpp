// STRINP on the headless machine: keys from a script, the field read back
// from what the backend was shown, the buzzes from the recorded sounds.
#include "console/strinp.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/helpers.h"
#include "console/tests/console_fixture.h"
#include "host/keydecode.h"

namespace console {
namespace {

constexpr int kRow = 5;
constexpr int kCol = 10;
constexpr uint8_t kAttr = 0x1F;
const std::string kFill(1, kFieldFill);

struct Edited {
    std::string value;
    std::string mask;
    // The key that ended the field: one character, or for an extended key a zero byte and the scan
    // code.
    std::string key;
    int16_t cursor = 0;
};

// A test queues its keys and checks first and calls Edit last: STRINP runs until an exit key, so
// whatever is to be seen in mid-edit must already wait in the script.
class StrinpTest : public ConsoleTest {
  protected:
    // Edits the field at (kRow, kCol) with the keys scripted so far; every
    // key must be used up.
    Edited Edit(std::string value, std::string mask, int16_t cursor = 1, bool conceal = false,
                std::string_view refused = {}) {
        MHTBINIT(machine(), display);
        // The machine's cursor counts rows and columns from 0, while kRow and kCol count from 1.
        machine().screen().cursor().row = kRow - 1;
        machine().screen().cursor().col = kCol - 1;
        // A value that no key returns, so a test can tell an empty key from one that was left
        // unwritten.
        std::string key = "unset";
        STRINP(machine(), value, mask, cursor, display, key, 0, conceal, kAttr, refused);
        EXPECT_TRUE(backend().scriptDone()) << backend().stepsLeft() << " script steps unused";
        // A check that is never reached cannot fail by itself; comparing the two counters turns
        // that into a failure.
        EXPECT_EQ(checksRun_, checksScripted_) << "a check of the script never ran";
        return {value, mask, key, cursor};
    }

    // A check that runs when the editor next waits for a key.
    void Check(std::function<void()> check) {
        ++checksScripted_;
        backend().then([this, check] {
            check();
            ++checksRun_;
        });
    }
    // What the user sees of the field, and where the cursor is in it.
    std::string Shown(int width) {
        // Reads what the backend was last shown, not the video memory; ScreenText reads the memory
        // instead, which serves once the field is left.
        std::string text;
        for (int i = 0; i < width; ++i)
            text += static_cast<char>(backend().shownChar(kRow, kCol + i));
        return text;
    }
    int ShownPosition() {
        const host::Cursor& c = backend().shownCursor();
        EXPECT_TRUE(c.visible);
        EXPECT_EQ(c.row, kRow - 1);
        // Turns the cursor's 0-based column into a 1-based field position: column 9 gives 9 - 9 +
        // 1 = 1.
        return c.col - (kCol - 1) + 1;
    }
    void ExpectPosition(int pos) {
        Check([this, pos] { EXPECT_EQ(ShownPosition(), pos); });
    }
    int Buzzes() {
        int n = 0;
        // Counts one tone only, so that a buzz made of several sounds is still one buzz.
        for (const host::Sound& s : backend().sounds()) n += s.hertz == kBuzzHighHertz;
        return n;
    }
    // Page 0 as it is now, from the field on.
    std::string ScreenText(int width) const {
        std::string text;
        for (int i = 0; i < width; ++i) text += static_cast<char>(Char(kRow, kCol + i));
        return text;
    }

    DisplayParams display;

  private:
    int checksScripted_ = 0;
    int checksRun_ = 0;
};

TEST(MaskCharTest, ClassesConversionAndTheMandatoryBit) {
    struct Case {
        uint8_t mask;
        char typed;
        bool accepted;
        char stored;
    };
    // Capital masks store capitals and small ones small letters; 'B' and 'b' also take a blank
    // where 'A' and 'a' do not. Characters right next to a range are included, such as '@' and '`'
    // before the letters, '{' after 'z' and ':' after '9'. A blank mask refuses what is typed,
    // which makes it fixed text, and an unlisted letter such as 'x' takes '!'.
    const Case cases[] = {
        {'?', '%', true, '%'},
        {'?', ' ', true, ' '},
        {'#', '7', true, '7'},
        {'#', '-', true, '-'},
        {'#', '.', true, '.'},
        {'#', ' ', true, ' '},
        {'#', 'a', false, 0},
        {'#', '+', false, 0},
        {'9', '0', true, '0'},
        {'9', ' ', false, 0},
        {'9', '-', false, 0},
        {'@', '5', true, '5'},
        {'@', ' ', true, ' '},
        {'@', '.', false, 0},
        {'A', 'q', true, 'Q'},
        {'A', 'Q', true, 'Q'},
        {'A', ' ', false, 0},
        {'A', '1', false, 0},
        {'A', '@', false, 0},
        {'A', '`', false, 0},
        {'B', 'x', true, 'X'},
        {'B', ' ', true, ' '},
        {'B', '2', false, 0},
        {'a', 'Q', true, 'q'},
        {'a', ' ', false, 0},
        {'b', 'Z', true, 'z'},
        {'b', ' ', true, ' '},
        {'b', '{', false, 0},
        {'C', 'd', true, 'D'},
        {'C', '\\', true, '\\'},
        {'C', '4', true, '4'},
        {'C', ' ', true, ' '},
        {'C', '.', false, 0},
        {'C', ':', false, 0},
        {' ', 'a', false, 0},
        {'x', '!', true, '!'},
        // Bit 7: the same class, and no blank or fill character.
        {'?' | 0x80, 'k', true, 'k'},
        {'?' | 0x80, ' ', false, 0},
        {'?' | 0x80, kFieldFill, false, 0},
        {'B' | 0x80, 'b', true, 'B'},
        {'B' | 0x80, ' ', false, 0},
        {'#' | 0x80, ' ', false, 0},
        {'#' | 0x80, '3', true, '3'},
        {'A' | 0x80, 'e', true, 'E'},
    };
    for (const Case& c : cases) {
        char stored = 0;
        const bool accepted = AcceptMaskChar(c.mask, c.typed, stored);
        EXPECT_EQ(accepted, c.accepted) << "mask " << int(c.mask) << " typed '" << c.typed << "'";
        if (c.accepted && accepted) {
            EXPECT_EQ(stored, c.stored) << "mask " << int(c.mask);
        }
    }
}

TEST_F(StrinpTest, DigitsMaskOverwritesTheLeadingBlank) {
    Check([&] {
        EXPECT_EQ(Shown(2), " 1");
        EXPECT_EQ(ShownPosition(), 1);
    });
    backend().type("5").key("enter");
    const Edited e = Edit(" 1", "##");
    EXPECT_EQ(e.value, "51");
    EXPECT_EQ(e.key, "\r");
    EXPECT_EQ(e.cursor, 2);
    EXPECT_EQ(Buzzes(), 0);
}

TEST_F(StrinpTest, PathMaskSkipsFixedTextAndConvertsCase) {
    Check([&] {
        EXPECT_EQ(Shown(6), "C:\\AB" + kFill);
        EXPECT_EQ(ShownPosition(), 1);
    });
    // The two blanks in the mask "A  CCC" lie over ":\", so the cursor can stand on 1 and then on
    // 4. Typing at 1 skips them in the same way.
    backend().key("right");
    ExpectPosition(4);  // over the ":\"
    backend().key("left");
    ExpectPosition(1);
    backend().type("d");
    Check([&] {
        EXPECT_EQ(Shown(6), "D:\\AB" + kFill);
        EXPECT_EQ(ShownPosition(), 4);
        EXPECT_EQ(Buzzes(), 0);
    });
    backend().type(".");  // position 4 takes no full stop
    Check([&] {
        EXPECT_EQ(Buzzes(), 1);
        EXPECT_EQ(Shown(6), "D:\\AB" + kFill);
    });
    backend().key("enter");
    const Edited e = Edit("C:\\AB", "A  CCC");
    EXPECT_EQ(e.value, "D:\\AB");
    EXPECT_EQ(ScreenText(6), "D:\\AB ");
}

TEST_F(StrinpTest, EmptyPositionsShowTheFillAndReturnTidied) {
    struct Case {
        std::string value;
        std::string mask;
        std::string shown;
        std::string returned;
    };
    // Blanks behind a text are shown as typed, yet cut from the result: "AB  " returns "AB". A
    // value of blanks alone counts as empty and shows the fill throughout. Blanks between
    // characters stay, as in "A B".
    const Case cases[] = {
        {"AB", "????", "AB" + kFill + kFill, "AB"},     {"AB  ", "????", "AB  ", "AB"},
        {"   ", "???", kFill + kFill + kFill, ""},      {"", "??", kFill + kFill, ""},
        {"A B", "?????", "A B" + kFill + kFill, "A B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value + "|" + c.mask);
        MakeMachine(host::Adapter::ColourEga);
        Check([&] { EXPECT_EQ(Shown(static_cast<int>(c.shown.size())), c.shown); });
        backend().key("enter");
        const Edited e = Edit(c.value, c.mask);
        EXPECT_EQ(e.value, c.returned);
        // The field is left showing the value and blanks behind it.
        EXPECT_EQ(ScreenText(static_cast<int>(c.mask.size())),
                  c.returned + std::string(c.mask.size() - c.returned.size(), ' '));
    }
}

// Keys typed into a field, and what comes back.
TEST_F(StrinpTest, EditingKeys) {
    struct Case {
        const char* what;
        std::string value;
        std::string mask;
        int16_t cursor;
        std::vector<std::string> keys;
        std::string returned;
        int16_t position;
        int buzzes;
    };
    // Neighbouring positions with the same mask character form a run, and insert and delete shift
    // text only inside it. With "123XYZ" in "###AAA", inserting 9 at 2 moves the 2 to position 3,
    // drops the 3 and leaves XYZ alone; Del at 1 pulls 2 and 3 left and puts a blank at 3. In the
    // last case the mask "A" grows to cover four characters, so two steps right lead to 3, where
    // the 9 replaces the C.
    const Case cases[] = {
        {"End after the text", "AB", "?????", 1, {"end"}, "AB", 3, 0},
        {"End in a full field", "ABCD", "????", 1, {"end"}, "ABCD", 4, 0},
        {"End over inner blanks", "A  B ", "??????", 1, {"end"}, "A  B", 5, 0},
        {"End in an empty field", "", "????", 3, {"end"}, "", 1, 0},
        {"End in a path", "C:\\", "A  CCC", 1, {"end"}, "C:\\", 4, 0},
        {"Home", "ABC", "???", 3, {"home"}, "ABC", 1, 0},
        {"overwrite", "123XYZ", "###AAA", 2, {"9"}, "193XYZ", 3, 0},
        {"insert pushes the run's last out", "123XYZ", "###AAA", 2, {"ins", "9"}, "192XYZ", 3, 0},
        {"insert runs on into its run only",
         "123XYZ",
         "###AAA",
         1,
         {"ins", "7", "8"},
         "781XYZ",
         3,
         0},
        {"insert on the last position replaces",
         "123XYZ",
         "###AAA",
         6,
         {"ins", "q"},
         "123XYQ",
         6,
         0},
        {"Ins twice is overwrite again", "123", "###", 1, {"ins", "ins", "9"}, "923", 2, 0},
        {"Del closes its run", "123XYZ", "###AAA", 1, {"del"}, "23 XYZ", 1, 0},
        {"Del of a run of one", "1X", "#A", 1, {"del"}, " X", 1, 0},
        {"Backspace", "123XYZ", "###AAA", 5, {"backspace"}, "123YZ", 4, 0},
        {"Backspace over fixed text", "C:\\AB", "A  CCC", 4, {"backspace"}, " :\\AB", 1, 0},
        {"Backspace at the start", "AB", "??", 1, {"backspace"}, "AB", 1, 1},
        {"Backspace with only fixed text left of it",
         "--AB",
         "  AA",
         3,
         {"backspace"},
         "--AB",
         3,
         1},
        {"Right at the end", "AB", "??", 2, {"right"}, "AB", 2, 1},
        {"Left at the start", "AB", "??", 1, {"left"}, "AB", 1, 1},
        {"Left over fixed text", "C:\\AB", "A  CCC", 4, {"left"}, "C:\\AB", 1, 0},
        {"fixed text at the end turns back", "AB-", "?? ", 2, {"right"}, "AB-", 2, 0},
        {"typing on the last position stays", "AB", "??", 2, {"x", "y"}, "Ay", 2, 0},
        {"Ctrl-End", "C:\\LOG\\DATA", "A  CCCCCCCC", 8, {"ctrl-end"}, "C:\\LOG\\", 8, 0},
        {"Tab", "AB", "??", 1, {"tab"}, "AB", 1, 1},
        {"Shift-Tab", "AB", "??", 1, {"shift-tab"}, "AB", 1, 1},
        {"extended keys the editor has no use for",
         "AB",
         "??",
         2,
         {"F11", "F12", "shift-F11", "alt-F12", "ctrl-home", "alt-x"},
         "AB",
         2,
         6},
        {"a control character", "AB", "??", 1, {"ctrl-j"}, "AB", 1, 1},
        {"a refused character", "AB", "99", 1, {"x"}, "AB", 1, 1},
        {"a value longer than its mask", "ABCD", "A", 1, {"right", "right", "9"}, "AB9D", 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own machine, or the buzzes of earlier ones would be counted with it.
        MakeMachine(host::Adapter::ColourEga);
        for (const std::string& k : c.keys) backend().key(k);
        backend().key("enter");
        const Edited e = Edit(c.value, c.mask, c.cursor);
        EXPECT_EQ(e.value, c.returned);
        EXPECT_EQ(e.cursor, c.position);
        EXPECT_EQ(e.key, "\r");
        EXPECT_EQ(Buzzes(), c.buzzes);
    }
}

TEST_F(StrinpTest, AMaskShorterThanTheValueIsExtended) {
    backend().key("enter");
    // Positions the mask does not cover get '?', and the longer mask is handed back through the
    // reference.
    EXPECT_EQ(Edit("ABCD", "A").mask, "A???");
}

TEST_F(StrinpTest, WordJumps) {
    backend().key("ctrl-right");
    ExpectPosition(4);
    backend().key("ctrl-right");
    ExpectPosition(8);
    backend().key("ctrl-right");
    // Position 12 is the empty one behind the eleven characters. With no further word the next
    // jump stays there, and without a buzz.
    ExpectPosition(12);
    backend().key("ctrl-right");
    ExpectPosition(12);
    backend().key("ctrl-left");
    // Jumps to the left do not retrace the stops of the jumps right: from 12 the cursor goes to 6,
    // the G of "LOG", not to 8.
    ExpectPosition(6);
    backend().key("ctrl-left");
    ExpectPosition(1);  // lands on the "\" at 3, then back over the ":\"
    backend().key("ctrl-left");
    ExpectPosition(1);
    backend().key("enter");
    const Edited e = Edit("C:\\LOG\\DATA", "A  CCCCCCCCC");
    EXPECT_EQ(e.value, "C:\\LOG\\DATA");
    EXPECT_EQ(Buzzes(), 0);
}

TEST_F(StrinpTest, AMandatoryBlankKeepsTheFieldOpen) {
    backend().key("enter");
    // Position 2 has bit 7 set in its mask and is empty, so Enter is answered with a buzz and the
    // cursor is put on that position.
    Check([&] {
        EXPECT_EQ(Buzzes(), 1);
        EXPECT_EQ(ShownPosition(), 2);
    });
    backend().type(" ");  // a blank may not be typed there
    Check([&] { EXPECT_EQ(Buzzes(), 2); });
    backend().key("esc");  // nor does Esc leave
    Check([&] { EXPECT_EQ(Buzzes(), 3); });
    backend().type("7").key("F10");
    // B9h is '9' with bit 7 set. The literal is split because a hex escape would take the
    // following 9 as another digit. The third position lacks the bit and may stay empty, so "17"
    // is accepted.
    const Edited e = Edit("1",
                          "9\xB9"
                          "9");
    EXPECT_EQ(e.value, "17");
    // F10 has scan code 44h, the letter D. The explicit length keeps the leading zero.
    EXPECT_EQ(e.key, std::string("\0D", 2));
    EXPECT_EQ(e.cursor, 3);
}

TEST_F(StrinpTest, EveryExitKeyEndsTheField) {
    const char* names[] = {"enter", "up", "down", "pgup", "pgdn", "F1", "F2",  "F3",
                           "F4",    "F5", "F6",   "F7",   "F8",   "F9", "F10", "esc"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        MakeMachine(host::Adapter::ColourEga);
        backend().type("x").key(name);
        const Edited e = Edit("", "???");
        EXPECT_EQ(e.value, "x");
        const host::Key k = *host::KeyByName(name);
        // Enter and Esc have a character code and return it alone; the other keys have none and
        // return a zero byte with the scan code.
        const std::string text = k.ch ? std::string(1, static_cast<char>(k.ch))
                                      : std::string{'\0', static_cast<char>(k.scan)};
        EXPECT_EQ(e.key, text);
    }
}

TEST_F(StrinpTest, AnEmptyMaskReturnsAtOnce) {
    for (const char* mask : {"", "   "}) {
        MakeMachine(host::Adapter::ColourEga);
        // With no position to edit, the value is emptied and the key set to "" instead of keeping
        // "unset".
        const Edited e = Edit("abc", mask, 2);  // no keys scripted: it must not wait
        EXPECT_EQ(e.value, "");
        EXPECT_EQ(e.key, "");
    }
}

TEST_F(StrinpTest, AConcealedFieldNeverShowsItsText) {
    backend().captureFrames = true;
    Check([&] { EXPECT_EQ(Shown(5), "**" + kFill + kFill + kFill); });
    // Step by step: c overwrites the A, End goes to position 3, d is added there, two steps left
    // lead to 2, and in insert mode e pushes B and d along: "ceBd".
    backend().type("c").key("end").type("d").keys({"left", "left", "ins"}).type("e");
    Check([&] { EXPECT_EQ(Shown(5), "****" + kFill); });
    backend().key("enter");
    const Edited e = Edit("AB", "?????", 1, true);
    EXPECT_EQ(e.value, "ceBd");
    EXPECT_EQ(ScreenText(5), "**** ");

    // Makes sure there are frames to look at, since the loop would pass on none.
    ASSERT_GE(backend().frames.size(), 7u);
    for (size_t f = 0; f < backend().frames.size(); ++f) {
        for (int i = 0; i < 5; ++i) {
            const char ch = static_cast<char>(
                backend().frames[f][((kRow - 1) * host::kColumns + kCol - 1 + i) * 2]);
            EXPECT_TRUE(ch == '*' || ch == kFieldFill || ch == ' ')
                << "frame " << f << " shows '" << ch << "' at position " << i + 1;
        }
    }
}

TEST_F(StrinpTest, RefusedCharactersBuzzWhateverTheMaskAccepts) {
    // The mask '?' would take the quotation mark; the list of refused characters comes on top of
    // the mask. The rejected key does not move the cursor, so b lands right behind a.
    backend().type("a\"b").key("enter");
    const Edited e = Edit("", "????", 1, false, "\"");
    EXPECT_EQ(e.value, "ab");
    EXPECT_EQ(Buzzes(), 1);
}

// Overwrite and insert cursors of both display kinds, as the terminal is
// told them; the cursor is hidden once the field is left.
TEST_F(StrinpTest, CursorShapes) {
    struct Case {
        host::Adapter adapter;
        int normalStart, normalEnd, insertStart, insertEnd;
    };
    const Case cases[] = {{host::Adapter::ColourEga, 6, 7, 4, 7},
                          {host::Adapter::Mono, 11, 13, 7, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.normalStart);
        MakeMachine(c.adapter);
        const auto expectShape = [&](int start, int end) {
            // `start` and `end` are copied because they are gone by the time the check runs inside
            // Edit.
            Check([&, start, end] {
                EXPECT_EQ(backend().shownCursor().startLine, start);
                EXPECT_EQ(backend().shownCursor().endLine, end);
                EXPECT_TRUE(backend().shownCursor().visible);
            });
        };
        expectShape(c.normalStart, c.normalEnd);
        backend().key("ins");
        expectShape(c.insertStart, c.insertEnd);
        // Typing does not end insert mode; the second Ins brings the overwrite shape back.
        backend().type("a");
        expectShape(c.insertStart, c.insertEnd);
        backend().key("ins");
        expectShape(c.normalStart, c.normalEnd);
        backend().key("enter");
        Edit("", "??");
        EXPECT_FALSE(machine().screen().cursor().visible);
    }
}

}  // namespace
}  // namespace console
