// The program from its first step on the headless machine: splash, curtain,
// main screen, and the way out through Shutdown.
#include <gtest/gtest.h>

#include "host/exit.h"
#include "shell/program.h"
#include "shell/startup.h"
#include "tests/support/test_machine.h"

namespace shell {
namespace {

const char kConfig[] =
    "\"C:\\LOG\\\",\"C:\\TKR\\\",\"C:\\PRN\\\",\"C:\\PCPLUS\\PCPLUS\",1,\"C:\\WP51\\WP\","
    "\"C:\\123\\123\",\"12345,6789\",\"SECRET              \",\" 1\"\r\n";

class StartupRunTest : public testing::Test {
  protected:
    explicit StartupRunTest(host::HeadlessBackend::Options options = ReadableScreen())
        : t(options), program(t.machine()) {
        t.data().write("tkr.cfg", kConfig);
        for (const char* dir : {"LOG", "TKR", "PRN"}) t.data().mkdir(dir);
    }
    static host::HeadlessBackend::Options ReadableScreen() {
        host::HeadlessBackend::Options o;
        o.readableStartScreen = true;
        return o;
    }

    int Run(std::string_view commandLine = "") {
        try {
            RunTally(program, commandLine);
        } catch (const host::EndProgram& end) {
            return end.exitCode;
        }
        return -1;
    }

    tally_test::TestMachine t;
    Program program;
};

TEST_F(StartupRunTest, SplashHoldsTenSecondsThenTheCurtainRevealsTheMainScreen) {
    bool sawSplash = false;
    double revealedAt = -1;
    t.backend().then([&] {
        // The splash, waiting.
        for (int row = 1; row <= 25; ++row) {
            if (t.rowText(row).find("Version 4.7") != std::string::npos) sawSplash = true;
        }
        EXPECT_EQ(t.rowText(1).find("Historical Price Tool"), std::string::npos);
    });
    t.backend().after(10500).then([&] {
        revealedAt = t.backend().elapsed();
        EXPECT_NE(t.rowText(1).find("Historical Price Tool"), std::string::npos);
    });
    t.backend().keys({"Esc", "y"});
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(sawSplash);
    EXPECT_GE(revealedAt, 10.0);
    EXPECT_LT(revealedAt, 12.0);  // ten seconds, then well under a second of curtain
}

TEST_F(StartupRunTest, AKeyShortensTheSplashAndIsDiscarded) {
    double revealedAt = -1;
    // F10 during the splash would start a run if it reached the main screen.
    t.backend().after(1000).key("F10");
    t.backend().then([&] {
        revealedAt = t.backend().elapsed();
        EXPECT_NE(t.rowText(1).find("Historical Price Tool"), std::string::npos);
        EXPECT_TRUE(program.mainScreen.PendingKey.empty());
    });
    t.backend().keys({"Esc", "y"});
    EXPECT_EQ(Run(), 0);
    EXPECT_LT(revealedAt, 2.0);
}

TEST_F(StartupRunTest, ShutdownLeavesABlankScreenInTheStartColourAndAVisibleCursor) {
    // The screen as the program found it: row 4, column 15 in cyan on blue.
    t.machine().screen().put(0, 3, 14, 'x', 0x13);
    t.machine().screen().cursor().visible = false;
    t.backend().key("x").keys({"Esc", "y"});
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(program.startup.startAttribute, 0x13);
    for (int row = 1; row <= 25; ++row) {
        for (int col = 1; col <= 80; ++col) {
            ASSERT_EQ(t.machine().screen().ch(0, row - 1, col - 1), ' ') << row << "," << col;
            ASSERT_EQ(t.attrAt(row, col), 0x13) << row << "," << col;
        }
    }
    const auto& cursor = t.machine().screen().cursor();
    EXPECT_EQ(cursor.row, 0);
    EXPECT_EQ(cursor.col, 0);
    EXPECT_TRUE(cursor.visible);
}

TEST_F(StartupRunTest, OptionsOfTheCommandLineAndTheHomeDirectory) {
    t.backend().key("x").keys({"Esc", "y"});
    EXPECT_EQ(Run("/F"), 0);
    EXPECT_TRUE(program.startup.ShellOption);
    EXPECT_FALSE(program.startup.ConfigureOption);
    EXPECT_EQ(program.startup.HomeDir, "C:\\");
    EXPECT_FALSE(program.startup.DevEnvironment);
}

class MonoStartupTest : public StartupRunTest {
  protected:
    static host::HeadlessBackend::Options Mono() {
        host::HeadlessBackend::Options o;
        o.adapter = host::Adapter::Mono;
        return o;
    }
    MonoStartupTest() : StartupRunTest(Mono()) {}
};

TEST_F(MonoStartupTest, MonochromeDisplayMapsColoursAndStartsInGrey) {
    t.backend().key("x").then([&] {
        // The title bar (colour 47h: red on grey) becomes black on grey.
        EXPECT_EQ(t.attrAt(1, 10), 0x70);
    });
    t.backend().keys({"Esc", "y"});
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(program.startup.ColourDisplay);
    EXPECT_TRUE(program.painter.monoMapping);
    EXPECT_EQ(program.startup.startAttribute, 0x07);  // a screen that cannot be read
}

}  // namespace
}  // namespace shell
