/*
 * Queues keys on a test machine and checks what a single PollKey call reports. Look gathers the
 * six outputs into one Poll for comparison. A poll leaves the key waiting, so a test must clear
 * the queue or take a new machine before trying another key.
 */
#include "services/keyboard.h"

#include <gtest/gtest.h>

#include "tests/support/test_machine.h"

namespace services {
namespace {

struct Poll {
    // Starting at -1 makes an output that was never written differ from an expected 0.
    int16_t buttons = -1, left = -1, right = -1, shift = -1, scan = -1, ch = -1;
};

Poll Look(host::Machine& m) {
    Poll p;
    PollKey(m, p.buttons, p.left, p.right, p.shift, p.scan, p.ch);
    return p;
}

TEST(PollKey, ReportsTheWaitingKeyWithoutTakingIt) {
    tally_test::TestMachine t;
    host::Machine& m = t.machine();
    m.keyboard().shiftState = 0x03;
    m.keyboard().push({0x1E, 'a'});
    Poll p = Look(m);
    EXPECT_EQ(p.scan, 0x1E);
    EXPECT_EQ(p.ch, 'a');
    EXPECT_EQ(p.shift, 0x03);
    EXPECT_EQ(p.buttons + p.left + p.right, 0);
    EXPECT_EQ(m.keyboard().size(), 1u);
    Look(m);
    EXPECT_EQ(m.keyboard().size(), 1u);

    m.keyboard().clear();
    p = Look(m);
    EXPECT_EQ(p.scan, 0);
    EXPECT_EQ(p.ch, 0);
    EXPECT_EQ(p.shift, 0x03);
}

// E0h beside a nonzero scan code is reported as character 0. Ctrl-Break arrives as 0/0, which
// would read like an empty queue, so it is reported as scan 46h.
TEST(PollKey, GreyKeysAndCtrlBreak) {
    const struct {
        const char* what;
        host::Key key;
        int16_t scan, ch;
    } cases[] = {
        {"keypad Up", {0x48, 0x00}, 0x48, 0},
        {"grey Up", {0x48, 0xE0}, 0x48, 0},
        {"grey Del", {0x53, 0xE0}, 0x53, 0},
        {"alpha typed", {0x00, 0xE0}, 0, 0xE0},  // a character, not a grey key
        {"Ctrl-Break", {0x00, 0x00}, 0x46, 0},
        {"F10", {0x44, 0x00}, 0x44, 0},
        {"Esc", {0x01, 0x1B}, 0x01, 0x1B},
    };
    for (const auto& c : cases) {
        tally_test::TestMachine t;
        t.machine().keyboard().push(c.key);
        const Poll p = Look(t.machine());
        EXPECT_EQ(p.scan, c.scan) << c.what;
        EXPECT_EQ(p.ch, c.ch) << c.what;
    }
}

TEST(PollKey, SeesTypeAheadAndShowsTheScreen) {
    tally_test::TestMachine t;
    // The key waits in the backend here, so the poll itself has to fetch it.
    t.backend().typeAhead("F1");
    t.machine().screen().put(0, 0, 0, 'Z', 0x07);
    const Poll p = Look(t.machine());
    EXPECT_EQ(p.scan, 0x3B);
    EXPECT_EQ(p.ch, 0);
    EXPECT_EQ(t.backend().shownChar(1, 1), 'Z');
}

}  // namespace
}  // namespace services
