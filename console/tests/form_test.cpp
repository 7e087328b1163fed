// The form editor on the headless machine: moves between fields, the ending
// keys, and what is handed back.
#include "console/form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/strinp.h"
#include "console/tests/console_fixture.h"

namespace console {
namespace {

constexpr uint8_t kAttr = 0x2F;
// An extended key is a NUL followed by the scan code as a character. The explicit length keeps the
// NUL from ending the string.
const std::string kF10("\0D", 2);

class FormTest : public ConsoleTest {
  protected:
    // Runs the form with the keys scripted so far; every key must be used up.
    std::string Run(std::vector<FormField>& fields, int16_t& current, int16_t& cursor) {
        // An empty key is a real result, given by a form without usable fields, so the starting
        // text has to be something else to show that the editor wrote it.
        std::string key = "unset";
        FormEditor(machine(), fields, current, cursor, key, display, kAttr);
        EXPECT_TRUE(backend().scriptDone()) << backend().stepsLeft() << " script steps unused";
        return key;
    }

    DisplayParams display;
};

// Fields 7, 8, 9 and 13 are never visited: row 0, column 0, an empty mask,
// a mask of fixed text only.
std::vector<FormField> Layout() {
    // Each entry gives value, row, column and mask. Fields are numbered from 1 in this order,
    // which is not the order on the screen: field 13 would be the topmost row but for its mask.
    return {
        {"", 5, 37, "##"},   {"", 6, 33, "????"},
        {"", 6, 42, "????"}, {"", 7, 37, std::string(20, '?')},
        {"", 8, 33, "??"},   {"", 8, 42, "??"},
        {"", 0, 10, "??"},   {"", 9, 0, "??"},
        {"", 4, 5, ""},      {"", 10, 37, "##"},
        {"", 11, 34, "??"},  {"", 11, 40, "??"},
        {"", 3, 5, "   "},
    };
}

TEST_F(FormTest, MovesBetweenFields) {
    struct Case {
        const char* what;
        int16_t start;
        const char* key;  // "" for none: F10 in the first field
        int16_t field;
        int16_t cursor;
    };
    // Up and Down first pick the nearest row with a usable field, then the column. From field 4,
    // columns 37 to 56, Down takes field 6 at 42 although field 5 at 33 starts nearer, because 42
    // lies inside the field. From field 10 at 37, columns 34 and 40 are both 3 away and the
    // earlier field, 11, wins.
    const Case cases[] = {
        {"Down from 37, width 2: the nearer column", 1, "down", 2, 1},
        {"Down from 37, width 20: the column inside it", 4, "down", 6, 1},
        {"Up from 37, width 20", 4, "up", 3, 1},
        {"Up on the top row stays", 1, "up", 1, 2},
        {"Down on the bottom row stays", 12, "down", 12, 2},
        {"Down passes a row without usable fields", 5, "down", 10, 1},
        {"equal distance: the earlier field", 10, "down", 11, 1},
        {"Up to the nearest row first", 11, "up", 10, 1},
        {"Enter: the next field", 2, "enter", 3, 1},
        {"Enter skips fields not usable", 6, "enter", 10, 1},
        {"Enter on the last field wraps", 12, "enter", 1, 1},
        {"PgUp: leftmost of the top row", 6, "pgup", 1, 1},
        {"PgDn: rightmost of the bottom row", 1, "pgdn", 12, 1},
        {"current field 0 is field 1", 0, "", 1, 2},
        {"a field not usable starts at the next usable", 7, "", 10, 2},
        {"the search for a start wraps", 13, "", 1, 2},
        {"a field out of range is field 1", 99, "", 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeMachine(host::Adapter::ColourEga);
        if (*c.key) backend().key(c.key);
        backend().key("F10");
        std::vector<FormField> fields = Layout();
        int16_t current = c.start;
        // Starting at 2 tells a move from a stay: entering another field by a key sets the cursor
        // to 1, while a key that cannot move, or a corrected start field, leaves it at 2.
        int16_t cursor = 2;
        EXPECT_EQ(Run(fields, current, cursor), kF10);
        EXPECT_EQ(current, c.field);
        EXPECT_EQ(cursor, c.cursor);
    }
}

TEST_F(FormTest, EndingKeysHandBackTheValuesFieldAndCursor) {
    std::vector<FormField> fields = {
        {"", 3, 10, "?????"},
        {"", 4, 10, "##"},
        {"pw", 5, 10, "????", 0, true},
    };
    int checks = 0;
    // Enter leads to field 2 at row 4, column 10; the machine's cursor counts from 0, hence 3 and
    // 9.
    backend().type("ab").key("enter").then([&] {
        EXPECT_EQ(backend().shownCursor().row, 3);
        EXPECT_EQ(backend().shownCursor().col, 9);
        ++checks;
    });
    backend().type("7").key("enter").then([&] {
        // The last field shows a star for each character of "pw" and fill characters up to its
        // mask width of 4, while its value keeps the real text.
        const std::string fill(2, kFieldFill);
        EXPECT_EQ(Text(5, 10, 13), host::Cp437TextToUtf8("**" + fill));
        EXPECT_EQ(Attr(5, 10), kAttr);
        ++checks;
    });
    // The cursor enters at position 1, so "q" replaces the "p" and moves on to 2, leaving "qw".
    backend().type("q").key("F10");
    int16_t current = 0;
    int16_t cursor = 1;
    EXPECT_EQ(Run(fields, current, cursor), kF10);
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(current, 3);
    EXPECT_EQ(cursor, 2);
    EXPECT_EQ(fields[0].value, "ab");
    EXPECT_EQ(fields[1].value, "7");
    EXPECT_EQ(fields[2].value, "qw");
    // On leaving, the fill characters on the screen give way to blanks.
    EXPECT_EQ(Text(5, 10, 13), "**  ");
    EXPECT_EQ(display.normalStart, 6);  // read again on entry
    EXPECT_EQ(display.insertStart, 4);

    // Going on where the form was left, until Esc.
    backend().type("x").key("esc");
    // The second run takes up field 3 at cursor 2, so "x" replaces the "w". Esc hands back the
    // edited values just as F10 does; it does not undo them.
    EXPECT_EQ(Run(fields, current, cursor), "\x1B");
    EXPECT_EQ(current, 3);
    EXPECT_EQ(cursor, 3);
    EXPECT_EQ(fields[2].value, "qx");
    EXPECT_EQ(fields[0].value, "ab");
}

TEST_F(FormTest, AFormWithoutUsableFieldsReturnsAtOnce) {
    std::vector<FormField> fields = {{"a", 0, 5, "?"}, {"b", 3, 5, ""}};
    int16_t current = 2;
    int16_t cursor = 1;
    // Row 0 rules out the first field and the empty mask the second. No key is scripted, so the
    // editor has to return without waiting for one.
    EXPECT_EQ(Run(fields, current, cursor), "");
    EXPECT_EQ(fields[0].value, "a");
    EXPECT_EQ(fields[1].value, "b");
}

}  // namespace
}  // namespace console
