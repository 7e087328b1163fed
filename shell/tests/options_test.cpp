// The five output option fields: their looks, the rules that tie them
// together, and the keys an option field reacts to.
#include "shell/options.h"

#include <gtest/gtest.h>

#include "shell/tests/session.h"

namespace shell {
namespace {

using testing::CountAlertTones;
using testing::IsAlertTone;
using testing::Session;

constexpr uint8_t kLight = 0xB0, kMedium = 0xB1, kFull = 0xDB;

TEST(OptionLooks, EnteredEditedAndLeftInBothDisplayKinds) {
    struct Case {
        host::Adapter adapter;
        uint8_t edit, check, text;
    } cases[] = {
        {host::Adapter::ColourEga, 0x4E, 0x1C, 0x17},  // yellow on red; light red on blue
        {host::Adapter::Mono, 0x7F, 0x0F, 0x07},
    };
    for (const auto& k : cases) {
        Session s({k.adapter});
        struct Look {
            uint8_t ch, attr;
        };
        std::vector<Look> looks;
        auto note = [&] { looks.push_back({s.ch(4, 72), s.attr(4, 72)}); };
        auto notePrn = [&] { looks.push_back({s.ch(6, 72), s.attr(6, 72)}); };
        // TKR output starts on: X in the edit colours.
        s.backend->then(note).key("space").then(note).key("space").then(note);
        s.backend->key("tab").then(note).then(
            notePrn);  // left on: X in CheckFore; PRN entered off: full block
        s.backend->key("space").then(notePrn).key("space").then(notePrn);
        s.backend->key("tab").then(notePrn);  // left off: light shade
        s.backend->keys({"esc", "y"});
        s.run();
        const std::vector<std::pair<uint8_t, uint8_t>> expected = {
            {'X', k.edit},   {kMedium, k.text}, {'X', k.edit},     {'X', k.check},
            {kFull, k.text}, {'X', k.edit},     {kMedium, k.text}, {kLight, k.text},
        };
        ASSERT_EQ(looks.size(), expected.size());
        for (size_t i = 0; i < looks.size(); ++i) {
            EXPECT_EQ(looks[i].ch, expected[i].first) << i;
            EXPECT_EQ(looks[i].attr, expected[i].second) << i;
        }
    }
}

TEST(OptionRules, ASecondLayoutIsRefusedUntilTheFirstIsSwitchedOff) {
    Session s;  // no files: the cursor starts in TKR output
    s.backend->keys({"tab", "space", "tab", "space", "tab", "space", "tab"});
    s.backend->then([&] {
        const MainScreenState& m = s.program->mainScreen;
        EXPECT_EQ(s.where(), "HLC");  // edited again
        EXPECT_TRUE(m.LayoutClose);
        EXPECT_FALSE(m.LayoutHighLowClose);
        EXPECT_EQ(s.ch(14, 74), kFull);  // off, being edited
        EXPECT_EQ(CountAlertTones(s.backend->sounds()), 1);
    });
    // Close off first (Left, Space), then the second layout is taken.
    s.backend->keys({"left", "space", "tab", "space", "tab"});
    s.backend->then([&] {
        const MainScreenState& m = s.program->mainScreen;
        EXPECT_EQ(s.where(), "VHLC");
        EXPECT_FALSE(m.LayoutClose);
        EXPECT_TRUE(m.LayoutHighLowClose);
        EXPECT_EQ(s.ch(11, 74), kLight);
        EXPECT_EQ(s.ch(14, 74), 'X');
        EXPECT_EQ(CountAlertTones(s.backend->sounds()), 1);
    });
    s.backend->keys({"esc", "y"});
    s.run();
}

TEST(OptionRules, SwitchingPrnOutputOffClearsTheLayoutAndGoesToTheLogPanel) {
    Session s;
    s.files("LOG", {"A.LOG"});
    // LOG, TKR output, PRN output on, Close on, back to PRN output, off.
    s.backend->keys({"tab", "tab", "space", "tab", "space", "left", "space", "tab"});
    s.backend->then([&] {
        const MainScreenState& m = s.program->mainScreen;
        EXPECT_EQ(s.where(), "LOG");
        EXPECT_FALSE(m.OutputPrn);
        EXPECT_FALSE(m.LayoutClose);
        for (int row : {11, 14, 19}) EXPECT_EQ(s.ch(row, 74), kLight) << row;
    });
    s.backend->keys({"esc", "y"});
    s.run();
}

TEST(OptionRules, F10InARefusedLayoutIsDropped) {
    Session s;
    int runs = 0;
    s.program->commands.processMarkedFiles = [&](Program&) { ++runs; };
    s.backend->keys({"tab", "space", "tab", "space", "tab", "space", "F10"});
    s.backend->then([&] {
        EXPECT_EQ(s.where(), "HLC");
        EXPECT_EQ(runs, 0);
        EXPECT_FALSE(s.program->mainScreen.ProcessRequested);
    });
    s.backend->key("F10").then([&] { EXPECT_EQ(runs, 1); });  // now allowed: HLC stays off
    s.backend->keys({"esc", "y"});
    s.run();
}

TEST(OptionKeys, EnterOnlySoundsTheAlertToneAndOtherKeysAreIgnored) {
    Session s;
    s.backend->keys({"enter", "F8", "F9", "up", "down", "a"}).then([&] {
        EXPECT_EQ(s.where(), "TKR output");
        EXPECT_TRUE(s.program->mainScreen.OutputTkr);
        ASSERT_EQ(s.backend->sounds().size(), 2u);
        EXPECT_TRUE(IsAlertTone(s.backend->sounds(), 0));
    });
    s.backend->keys({"esc", "y"});
    s.run();
}

TEST(OptionKeys, AlertToneIsTwoShortRisingTones) {
    Session s;
    s.program->ui.AlertTone();
    const auto& sounds = s.backend->sounds();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0], (host::Sound{host::Sound::Tone, 1200, 22}));
    EXPECT_EQ(sounds[1], (host::Sound{host::Sound::Tone, 1800, 33}));
}

// F1 in an option field: the menu, the main screen again, the field still
// edited; the closing key waits for the next panel.
TEST(OptionKeys, HelpInAnOptionFieldLeavesItsClosingKeyForTheNextPanel) {
    Session s;
    s.files("LOG", {"A.LOG"});
    int runs = 0;
    s.program->commands.processMarkedFiles = [&](Program&) { ++runs; };
    s.backend->keys({"tab", "space", "F1"}).then([&] {
        EXPECT_EQ(s.text(4, 37, 7), "M E N U");
        EXPECT_EQ(s.text(12, 13, 19), "F4 - Word Processor");
    });
    s.backend->key("F10").then([&] {                                    // closes the menu
        EXPECT_EQ(s.text(12, 13, 19), std::string(17, ' ') + "\xB3 ");  // the main screen again
        EXPECT_EQ(s.program->mainScreen.PendingKey, "D");
        EXPECT_EQ(s.where(), "?");  // the cell shows the look of a field not being edited
        EXPECT_EQ(s.ch(4, 72), 'X');
        EXPECT_EQ(runs, 0);
    });
    // Space flips the field again; Tab to PRN output, Tab to the LOG panel,
    // which acts on the pending F10 at once.
    s.backend->keys({"space", "tab"}).then([&] { EXPECT_EQ(runs, 0); });
    s.backend->key("tab").then([&] { EXPECT_EQ(runs, 1); });
    s.backend->keys({"esc", "y"});
    s.run();
}

}  // namespace
}  // namespace shell
