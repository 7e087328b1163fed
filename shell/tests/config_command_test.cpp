// The configuration screen as the program reaches it: first-time setup at
// start-up (no tkr.cfg, or letter C) and F2 on the main screen.
#include <gtest/gtest.h>

#include <string>

#include "host/exit.h"
#include "procomm/config.h"
#include "shell/program.h"
#include "shell/startup.h"
#include "shell/tests/session.h"
#include "tests/support/test_machine.h"

namespace shell {
namespace {

// Plays scripted keys against the configuration screen, once through start-up with RunTally and
// once through F2 on the main screen. Each test first queues its keys and checks on the backend
// and only then runs the program, which works through that script in order. The fixture counts the
// checks queued and the checks run, so a program that ends early cannot pass unnoticed. Results
// are read from the screen during the run, and from program.config and the written tkr.cfg after
// it.
const char kConfig[] =
    "\"C:\\LOG\\\",\"C:\\TKR\\\",\"C:\\PRN\\\",\"C:\\PCPLUS\\PCPLUS\",1,\"C:\\WP51\\WP\","
    "\"C:\\123\\123\",\"12345,6789\",\"SECRET              \",\" 1\"\r\n";

// Searches the whole row, so the title's column and any frame around it do not matter.
bool HasTitle(const tally_test::TestMachine& t, int row, const char* title) {
    return t.rowText(row).find(title) != std::string::npos;
}

// The program from its first step, with checks counted.
class SetupAtStartup : public ::testing::Test {
  protected:
    // Readable is static because it is called while t is still being built, before the fixture has
    // any usable member.
    SetupAtStartup() : t(Readable()), program(t.machine()) {
        for (const char* dir : {"LOG", "TKR", "PRN"}) t.data().mkdir(dir);
        // Only this one cell gets the attribute; ExpectSetupScreen looks for it at row 1, column
        // 1, so it must have spread from here.
        t.machine().screen().put(0, 3, 14, ' ', 0x1E);  // yellow on blue at start
    }
    // Runs after every test body, while a failure still counts against that test. Steps left over
    // mean that the program ended before the script did.
    ~SetupAtStartup() override {
        EXPECT_TRUE(t.backend().scriptDone()) << t.backend().describeStepsLeft();
        EXPECT_EQ(checksRun, checksScripted) << "a check of the script never ran";
    }
    static host::HeadlessBackend::Options Readable() {
        host::HeadlessBackend::Options o;
        o.readableStartScreen = true;
        return o;
    }
    // The check is copied into the step because it runs later, inside Run, when the helper that
    // queued it has long returned.
    void then(std::function<void()> check) {
        ++checksScripted;
        t.backend().then([this, check] {
            check();
            ++checksRun;
        });
    }
    // The program ends by throwing EndProgram, which carries the exit code. A plain return gives
    // -1, so a test that expects 0 also proves that the exit was made that way.
    int Run(std::string_view commandLine) {
        try {
            RunTally(program, commandLine);
        } catch (const host::EndProgram& end) {
            return end.exitCode;
        }
        return -1;
    }
    // The setup screen in the start colours with its defaults.
    void ExpectSetupScreen() {
        // This only queues the check, so call it before Run and before queueing any key that
        // leaves the setup screen.
        then([this] {
            EXPECT_TRUE(HasTitle(t, 3, "C O N F I G U R E    T A L L Y"));
            EXPECT_EQ(t.attrAt(1, 1), 0x1E);
            EXPECT_EQ(t.textAt(6, 37, 3), "C:\\");
            EXPECT_EQ(t.textAt(20, 42, 2), " 1");
            // Set while setup shows, with or without the letter C; it must be cleared again by the
            // time the main screen appears.
            EXPECT_TRUE(program.startup.ConfigureOption);
        });
    }
    // Past the splash, on the main screen, then out.
    void ThenTheMainScreenAndOut() {
        t.backend().key("x");
        then([this] {
            EXPECT_TRUE(HasTitle(t, 1, "Historical Price Tool"));
            EXPECT_FALSE(program.startup.ConfigureOption);
        });
        t.backend().keys({"esc", "y"});
    }

    // Must stay declared above program: members are built in this order, and program's constructor
    // takes t.machine().
    tally_test::TestMachine t;
    Program program;
    int checksScripted = 0;
    int checksRun = 0;
};

TEST_F(SetupAtStartup, WithoutTkrCfgSetupRunsThenTheMainScreen) {
    ExpectSetupScreen();
    // Typing clog gives C:\LOG\, in capitals and with the punctuation filled in. F10 comes in the
    // third field, so the later fields keep their defaults.
    t.backend().type("clog").key("enter").type("ctkr").key("enter").type("cprn").key("F10");
    ThenTheMainScreenAndOut();
    EXPECT_EQ(Run(""), 0);
    EXPECT_EQ(t.data().read("tkr.cfg"),
              "\"C:\\LOG\\\",\"C:\\TKR\\\",\"C:\\PRN\\\",\"C:\\\",0,\"C:\\\",\"C:\\\","
              "\"     ,    \",\"                    \",\" 1\"\r\n");
    EXPECT_EQ(program.config.prnPath, "C:\\PRN\\");
    EXPECT_EQ(program.config.procommDir, "C:\\");
}

TEST_F(SetupAtStartup, LetterCRunsSetupFirstWithAnExistingFileAndReadsWhatItWrote) {
    t.data().write("tkr.cfg", kConfig);
    ExpectSetupScreen();  // the defaults, not the file's values
    t.backend().type("cprn").key("F10");
    ThenTheMainScreenAndOut();
    EXPECT_EQ(Run("/C"), 0);
    EXPECT_EQ(program.config.logPath, "C:\\PRN\\");
    EXPECT_EQ(program.config.tkrPath, "C:\\");
    // Eleven characters cover the first quoted path, the comma and the opening quote of the next
    // field.
    EXPECT_EQ(t.data().read("tkr.cfg").substr(0, 11), "\"C:\\PRN\\\",\"");
}

TEST_F(SetupAtStartup, LeavingSetupEndsTheProgramBeforeTheMainScreen) {
    ExpectSetupScreen();
    t.backend().key("esc");
    EXPECT_EQ(Run(""), 0);
    EXPECT_FALSE(t.data().exists("tkr.cfg"));
    // The run is over here, so the screen can be read directly instead of in a queued check.
    EXPECT_FALSE(HasTitle(t, 1, "Historical Price Tool"));
}

TEST(Reconfigure, F2OpensTheScreenAndReturnsThroughTheMainScreen) {
    for (const char* ending : {"F10", "F2"}) {
        SCOPED_TRACE(ending);
        testing::Session s;
        for (const char* dir : {"PCPLUS", "WP51", "123"}) s.folder.mkdir(dir);
        bool bad = false;
        // The settings go straight into memory and no tkr.cfg is written, so finding the file
        // afterwards proves that the screen saved it.
        ASSERT_TRUE(procomm::ParseConfig(kConfig, s.program->config, bad));
        const std::string before = procomm::FormatConfig(s.program->config);
        int checks = 0;
        s.backend->key("F2").then([&] {
            ++checks;
            EXPECT_EQ(s.text(3, 26, 30), "C O N F I G U R E    T A L L Y");
            EXPECT_EQ(s.text(7, 37, 7), "C:\\TKR\\");
        });
        // Enter passes over the first path, so the typing lands in tkrPath. F10 then keeps the
        // change and F2 drops it.
        s.backend->key("enter").type("c").key("ctrl-end").type("prn").key(ending);
        s.backend->then([&] {
            ++checks;
            EXPECT_EQ(s.where(), "TKR output");  // the panels are empty
            EXPECT_EQ(s.text(3, 26, 30).find("C O N F"), std::string::npos);
        });
        s.backend->keys({"esc", "y"});
        EXPECT_EQ(s.run(), 0);
        EXPECT_EQ(checks, 2);
        const bool saved = std::string(ending) == "F10";
        EXPECT_EQ(s.program->config.tkrPath, saved ? "C:\\PRN\\" : "C:\\TKR\\");
        EXPECT_EQ(s.folder.exists("tkr.cfg"), saved);
        if (!saved) {
            // Comparing the formatted records covers the other settings too, not just the path
            // that was edited.
            EXPECT_EQ(procomm::FormatConfig(s.program->config), before);
        }
    }
}

}  // namespace
}  // namespace shell
