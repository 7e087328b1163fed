// tally-chart run in-process: its options and exit codes.
#include "app/chart_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sstream>

#include "tests/support/temp_dir.h"

namespace app {
namespace {

// Runs the chart tool as a function call and checks its exit code, its two output streams and the
// SVG file it may write. This text is the input for the runs that draw: two price rows, 2 and 3
// January 1991, which the expected dates below depend on. The fixture puts it in a fresh folder
// for each test, and the tests steer the tool through arguments and a shared environment. Settings
// changed in that environment last until the test ends, so the order of runs within a test
// matters.
const std::string kTkr =
    "\r\n\r\nCusip: n/a  Ticker: ACME\r\n\r\n  Date  Volume  High  Low  Close\r\n"
    "--------- ------------   ----------  ----------  ----------\r\n"
    " 1/02/91        1,000            2           1       1 1/2\r\n"
    " 1/03/91        2,000            3           1       2 1/2\r\n";

class ChartToolTest : public ::testing::Test {
  protected:
    // The temporary folder is also the current directory, so a bare ACME.TKR or out.svg resolves
    // inside it and error messages show its full path.
    ChartToolTest() {
        env_.currentDirectory = tmp_.path();
        env_.version = "9.8";
        tmp_.write("ACME.TKR", kTkr);
    }
    // Both streams are emptied first, so a check sees only the latest run's output. The arguments
    // leave out the program name.
    int run(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        return RunChart(args, out_, err_, env_);
    }
    tally_test::TempDir tmp_;
    ChartEnvironment env_;
    std::ostringstream out_, err_;
};

TEST_F(ChartToolTest, ExitCodesAndMessages) {
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string err;
    };
    // Usage errors end with this hint; the file errors and the empty date range below do not.
    const std::string kTry = "\nTry 'tally-chart --help' for more information.\n";
    // Error texts are compared whole, so extra output fails too. With --from 1991-02-01 both
    // January rows fall outside the range, giving kChartNothing rather than a usage error.
    const Case cases[] = {
        {{"--bogus"}, kChartUsage, "tally-chart: unknown option --bogus" + kTry},
        {{}, kChartUsage, "tally-chart: no TKR file given" + kTry},
        {{"--from", "1991-13-01", "ACME.TKR"},
         kChartUsage,
         "tally-chart: --from: \"1991-13-01\" is not a date of the form YYYY-MM-DD" + kTry},
        {{"--from", "1991-02-01", "--to", "1991-01-01", "ACME.TKR"},
         kChartUsage,
         "tally-chart: --from is after --to" + kTry},
        {{"--size", "80", "ACME.TKR"},
         kChartUsage,
         "tally-chart: --size: \"80\" is not COLUMNSxROWS (such as 80x24)" + kTry},
        {{"--svg-size=10x10", "ACME.TKR"},
         kChartUsage,
         "tally-chart: --svg-size: \"10x10\" is not WIDTHxHEIGHT of at least 200x150" + kTry},
        {{"--color", "red", "ACME.TKR"},
         kChartUsage,
         "tally-chart: --color: \"red\" is not auto, always or never" + kTry},
        {{"--svg"}, kChartUsage, "tally-chart: option --svg requires an argument" + kTry},
        // A file error says why, in the system's words.
        {{"NONE.TKR"},
         kChartFileError,
         "tally-chart: cannot read " + (tmp_.path() / "NONE.TKR").string() +
             ": No such file or directory\n"},
        {{"--svg", "NODIR/out.svg", "ACME.TKR"},
         kChartFileError,
         "tally-chart: " + (tmp_.path() / "NODIR/out.svg").string() +
             ": cannot create a temporary file beside it (No such file or directory)\n"},
        {{"--from", "1991-02-01", "ACME.TKR"},
         kChartNothing,
         "tally-chart: no price to draw in the files and dates given\n"},
        {{"--size", "60x15", "ACME.TKR"}, kChartOk, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args), c.code) << c.args.size();
        EXPECT_EQ(err_.str(), c.err);
    }
}

TEST_F(ChartToolTest, HelpVersionTerminalAndSvg) {
    for (const char* help : {"--help", "-h"}) {
        EXPECT_EQ(run({help}), kChartOk);
        EXPECT_EQ(out_.str(), ChartUsage()) << help;
        // Comparing with ChartUsage() alone would still pass if the exit codes vanished from the
        // help, so their text is looked for separately.
        EXPECT_NE(out_.str().find("Exit codes: 0 drawn; 1"), std::string::npos);
    }
    for (const char* version : {"--version", "-V"}) {
        EXPECT_EQ(run({version}), kChartOk);
        EXPECT_EQ(out_.str(), "tally-chart 9.8\n") << version;
    }

    // The terminal's size, less the prompt's line.
    env_.terminal = chart::TerminalSize{100, 30};
    env_.noColor = true;
    ASSERT_EQ(run({"ACME.TKR"}), kChartOk);
    const std::string chart = out_.str();
    EXPECT_EQ(std::count(chart.begin(), chart.end(), '\n'), 29);
    EXPECT_EQ(out_.str().find('\033'), std::string::npos);
    env_.noColor = false;
    ASSERT_EQ(run({"ACME.TKR"}), kChartOk);
    EXPECT_NE(out_.str().find('\033'), std::string::npos);
    // The option turns colour off although noColor is false again. The UTF-8 checks below read
    // this run's output, so no other run may come between.
    ASSERT_EQ(run({"--color=never", "ACME.TKR"}), kChartOk);
    EXPECT_EQ(out_.str().find('\033'), std::string::npos);

    // Braille and box characters in UTF-8, ASCII alone elsewhere.
    const auto highBytes = [](const std::string& text) {
        // Where char is signed, a byte such as 0xE2 is -30 and would never reach 0x80; the cast
        // makes it 226.
        return std::count_if(text.begin(), text.end(),
                             [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    };
    EXPECT_GT(highBytes(out_.str()), 0);
    EXPECT_NE(out_.str().find("\u2514\u252C"), std::string::npos);  // the axes' corner
    env_.utf8 = false;
    ASSERT_EQ(run({"ACME.TKR"}), kChartOk);
    // Colour may be on here: the escape byte is 0x1B, below 0x80, so it is not counted.
    EXPECT_EQ(highBytes(out_.str()), 0);
    EXPECT_NE(out_.str().find("++--"), std::string::npos);
    EXPECT_NE(out_.str().find('*'), std::string::npos);
    env_.utf8 = true;

    ASSERT_EQ(run({"--svg", "out.svg", "ACME.TKR", "ACME.TKR"}), kChartOk);
    EXPECT_EQ(out_.str(), "");
    // A file given twice is named twice in the title, and 1/02/91 appears as 1991-01-02.
    EXPECT_NE(tmp_.read("out.svg").find("<title id=\"title\">ACME, ACME  1991-01-02 to 1991-01-03"),
              std::string::npos);

    // "-" is standard output, and no file of that name is made.
    ASSERT_EQ(run({"--svg", "-", "ACME.TKR", "ACME.TKR"}), kChartOk);
    // The file comes from the run before with the same inputs, so the two must match byte for
    // byte.
    EXPECT_EQ(out_.str(), tmp_.read("out.svg"));
    EXPECT_EQ(err_.str(), "");
    EXPECT_FALSE(std::filesystem::exists(tmp_.path() / "-"));
}

// A signal before the chart is written: nothing is written, and the tool
// exits 128 + N as the other tools do.
TEST_F(ChartToolTest, ASignalStopsItBeforeAnythingIsWritten) {
    // Set before the tool starts, so the stop does not depend on timing. The environment keeps a
    // pointer to this local, which must outlive both runs.
    volatile std::sig_atomic_t signal = SIGTERM;
    env_.interrupted = &signal;
    EXPECT_EQ(run({"--svg", "out.svg", "ACME.TKR"}), 128 + SIGTERM);
    EXPECT_FALSE(std::filesystem::exists(tmp_.path() / "out.svg"));
    EXPECT_NE(err_.str().find("stopped by signal"), std::string::npos) << err_.str();
    // The flag is still set, so the terminal chart is stopped as well: 128 + 15 gives 143.
    EXPECT_EQ(run({"ACME.TKR"}), 128 + SIGTERM);
    EXPECT_TRUE(out_.str().empty()) << out_.str();
}

}  // namespace
}  // namespace app
