// Reading tkr.cfg at start-up on the headless machine: the file that cannot be
// used ends the program with its message on the screen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "host/exit.h"
#include "procomm/config.h"
#include "tests/support/test_machine.h"

namespace procomm {
namespace {

// The dial entry here is " 1", and its leading blank must survive the reading.
const char kGood[] =
    "\"C:\\LOG\\\",\"C:\\TKR\\\",\"C:\\PRN\\\",\"C:\\PCPLUS\\PCPLUS\",1,\"C:\\WP51\\WP\","
    "\"C:\\123\\123\",\"12345,6789\",\"SECRET              \",\" 1\"\r\n";

class ReadConfigTest : public testing::Test {
  protected:
    // Runs ReadConfig; returns the EndProgram it ended with, if any.
    std::optional<host::EndProgram> Read() {
        try {
            // ReadConfig ends the program by throwing EndProgram. Catching it lets a test look at
            // the exit code and message; nullopt means that it returned normally.
            ReadConfig(t.machine(), config, homeDir, configureOption, [this] { RunSetup(); });
        } catch (const host::EndProgram& end) {
            return end;
        }
        return std::nullopt;
    }

    // First-time setup as ReadConfig runs it: the option is set meanwhile,
    // the screen was cleared; it writes `setupWrites`.
    void RunSetup() {
        ++setups;
        EXPECT_TRUE(configureOption);
        // rowText counts from 1, so this is the row where the test put an x at row 0 of the
        // screen. 80 blanks show that it was cleared before setup ran.
        EXPECT_EQ(t.rowText(1), std::string(80, ' '));
        t.data().write("tkr.cfg", setupWrites);
    }

    tally_test::TestMachine t;
    std::string homeDir = "C:\\";
    bool configureOption = false;
    Config config;
    int setups = 0;
    std::string setupWrites = kGood;
};

TEST_F(ReadConfigTest, AMissingFileOrOptionCRunsSetupFirstAndReadsWhatItWrote) {
    struct Case {
        const char* what;
        bool optionC;
        const char* fileBefore;  // nullptr: none
    } const cases[] = {{"no file", false, nullptr},
                       {"option C with a file", true, "\"C:\\OLD\\\"\r\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Setup in the case before leaves a tkr.cfg behind, so each case starts by removing it.
        std::filesystem::remove(t.data().path() / "tkr.cfg");
        if (c.fileBefore) t.data().write("tkr.cfg", c.fileBefore);
        // Something must stand on the screen, or RunSetup could not tell a cleared row from one
        // never used.
        t.machine().screen().put(0, 0, 0, 'x', 0x07);
        setups = 0;
        configureOption = c.optionC;
        ASSERT_FALSE(Read());
        EXPECT_EQ(setups, 1);
        // The option is off again afterwards, also when it was off at the start and only the
        // missing file brought on setup.
        EXPECT_FALSE(configureOption);
        EXPECT_EQ(config.logPath, "C:\\LOG\\");
        EXPECT_EQ(config.cisPassword, "SECRET              ");
    }
}

TEST_F(ReadConfigTest, AGoodFileWithoutOptionCRunsNoSetup) {
    t.data().write("tkr.cfg", kGood);
    ASSERT_FALSE(Read());
    EXPECT_EQ(setups, 0);
}

TEST_F(ReadConfigTest, ReadsAGoodFile) {
    t.data().write("tkr.cfg", kGood);
    ASSERT_FALSE(Read());
    EXPECT_EQ(config.logPath, "C:\\LOG\\");
    EXPECT_EQ(config.procommDir, "C:\\PCPLUS\\");
    EXPECT_EQ(config.dialEntry, " 1");
}

TEST_F(ReadConfigTest, NameMatchesRegardlessOfCase) {
    t.data().write("TKR.CFG", kGood);
    ASSERT_FALSE(Read());
    EXPECT_EQ(config.tkrPath, "C:\\TKR\\");
}

TEST_F(ReadConfigTest, NineItemsShowTheMessageBeepWaitTwoSecondsAndEnd) {
    std::string nine(kGood);
    // The cut takes away the tenth item and the line end; the line end is put back, so the missing
    // item is the only difference from a good file.
    t.data().write("tkr.cfg", nine.substr(0, nine.rfind(",\" 1\"")) + "\r\n");
    const double start = t.backend().elapsed();
    auto end = Read();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exitCode, 1);
    EXPECT_EQ(t.rowText(1).substr(0, 50), "Configuration file contains incorrect information.");
    EXPECT_NE(t.rowText(2).find("option C"), std::string::npos) << t.rowText(2);
    EXPECT_NE(end->message.find("Configuration file contains incorrect information."),
              std::string::npos);
    ASSERT_FALSE(t.backend().sounds().empty());
    EXPECT_EQ(t.backend().sounds().front().kind, host::Sound::Beep);
    EXPECT_GE(t.backend().elapsed() - start, 2.0);
    EXPECT_LT(t.backend().elapsed() - start, 2.5);
}

TEST_F(ReadConfigTest, AKeyShortensTheWait) {
    t.data().write("tkr.cfg", "\"C:\\LOG\\\"\r\n");
    // The key arrives during the two-second wait and ends it, so less than one second passes.
    t.backend().after(300).key("x");
    const double start = t.backend().elapsed();
    ASSERT_TRUE(Read());
    EXPECT_LT(t.backend().elapsed() - start, 1.0);
}

TEST_F(ReadConfigTest, BadKindUnreadableAndMissingFilesEndWithAMessage) {
    struct Case {
        const char* name;
        std::function<void(const tally_test::TempDir&)> setup;
        const char* text;
    } cases[] = {
        {"kind not a number", [](auto& d) { d.write("tkr.cfg", "a,b,c,d,PLUS,f,g,h,i,j\r\n"); },
         "Configuration file contains incorrect information."},
        {"kind beyond 16 bits", [](auto& d) { d.write("tkr.cfg", "a,b,c,d,70000,f,g,h,i,j\r\n"); },
         "Configuration file contains incorrect information."},
        {"a folder in its place", [](auto& d) { d.mkdir("tkr.cfg"); },
         "reading configuration file"},
    };
    for (const auto& c : cases) {
        tally_test::TestMachine fresh;
        c.setup(fresh.data());
        Config cfg;
        bool configure = false;
        bool ended = false;
        try {
            ReadConfig(fresh.machine(), cfg, "C:\\", configure, [] { FAIL() << "setup ran"; });
        } catch (const host::EndProgram& end) {
            ended = true;
            EXPECT_EQ(end.exitCode, 1) << c.name;
            EXPECT_NE(end.message.find(c.text), std::string::npos) << c.name << ": " << end.message;
            EXPECT_NE(fresh.rowText(1).find(c.text), std::string::npos) << c.name;
        }
        EXPECT_TRUE(ended) << c.name;
    }
}

TEST_F(ReadConfigTest, WriteConfigReplacesTheFileReadableByItsOwnerOnly) {
    // A file is already there, so the mode checked below must hold after a replacement, not just
    // for a new file.
    t.data().write("tkr.cfg", "old");
    Config c;
    bool bad = false;
    ASSERT_TRUE(ParseConfig(kGood, c, bad));
    ASSERT_EQ(WriteConfig(t.machine(), c, "C:\\"), 0);
    EXPECT_EQ(t.data().read("tkr.cfg"), kGood);
    struct stat st {};
    ASSERT_EQ(stat((t.data().path() / "tkr.cfg").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds. 0600 leaves group and others
    // without access to the password in the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_FALSE(Read());
    EXPECT_EQ(config.cisPassword, "SECRET              ");
}

}  // namespace
}  // namespace procomm
