// The processing run without its screen: checks, file order, counters.
#include "quotes/process_run.h"

#include <gtest/gtest.h>

#include "quotes_fixture.h"

namespace quotes {
namespace {

using testing::CaptureTest;
using testing::ColumnLine;
using testing::Lines;

// Several refusals can apply at once, and the first in this order wins: no output kind, PRN output
// without a layout, then TKR output with a TKR marked. A layout alone does not count as an output
// kind.
TEST(CheckOutputOptions, RefusalsInTheirOrder) {
    struct Case {
        bool tkr, prn, close, tkrMarked;
        Refusal refusal;
    };
    const Case cases[] = {
        {false, false, false, true, Refusal::NoOutputKind},
        {false, false, true, false, Refusal::NoOutputKind},
        {true, true, false, true, Refusal::NoLayout},  // even with TKR output on and a TKR marked
        {false, true, false, false, Refusal::NoLayout},
        {true, false, false, true, Refusal::TkrFromTkr},
        {true, true, true, true, Refusal::TkrFromTkr},
        {false, true, true, true, Refusal::None},
        {true, false, false, false, Refusal::None},
    };
    for (const auto& c : cases) {
        RunOptions o;
        o.OutputTkr = c.tkr;
        o.OutputPrn = c.prn;
        o.LayoutClose = c.close;
        o.TkrMarked = c.tkrMarked;
        EXPECT_EQ(CheckOutputOptions(o), c.refusal);
    }
    EXPECT_EQ(RefusalText(Refusal::TkrFromTkr)[0], "You cannot produce a TKR file");
    EXPECT_EQ(RefusalText(Refusal::TkrFromTkr)[1], "from another TKR file.");
}

// 10.3 and 10.6 round to 10 and 11, giving 1 second, while 10.6 and 11.4 both round to 11, giving
// 0. Past midnight the difference is negative and a day is added: 2 - 86399 + 86400 = 3.
TEST(ElapsedSeconds, RoundsEachTimeBeforeSubtracting) {
    EXPECT_EQ(ElapsedSeconds(10.3, 10.6), 1);
    EXPECT_EQ(ElapsedSeconds(10.6, 11.4), 0);
    EXPECT_EQ(ElapsedSeconds(100.0, 164.0), 64);
    // A run that passes midnight counts on.
    EXPECT_EQ(ElapsedSeconds(86399.0, 2.0), 3);
}

TEST(ScoreCardLine, Figures) {
    RunState s;
    s.IssueCount = 3;
    s.FileCount = 2;
    s.QuoteCount = 1234;
    EXPECT_EQ(ScoreCardLine(s, 5), "Issues 3  Files 2  Quotes 1234  Time 5 Seconds");
}

class ProcessFilesTest : public CaptureTest {
  protected:
    // One complete issue with a single quote. The ticker follows the last colon of the header,
    // which is where the issue name is taken from, and so it also names the output files. The
    // Prices line ends the table.
    static std::string Session(const char* ticker) {
        return Lines({"x", std::string("Cusip: 1  Name: ") + ticker, "  Date  Volume",
                      "--------- ------------", ColumnLine(" 1/02/91", "10", "1", "1", "1"),
                      "Prices A", "bye"});
    }
    bool run(std::vector<std::string> logs, std::vector<std::string> tkrs) {
        return ProcessFiles(fs_, options_, paths_, logs, tkrs, state_, hooks_);
    }
};

// Calls ProcessFiles directly, without CheckOutputOptions. Each file yields its PRN output, but
// TKR output has to stay off for the TKR input, or OLD.TKR would grow by its own lines.
TEST_F(ProcessFilesTest, LogFilesFirstThenTkrFilesWithoutTkrOutput) {
    options_.OutputTkr = true;
    options_.OutputPrn = true;
    options_.LayoutClose = true;
    writeLog("A.LOG", Session("AAA"));
    testing::WriteFile(host("TKR/OLD.TKR"), Session("OLD"));
    EXPECT_TRUE(run({"C:\\LOG\\A.LOG"}, {"C:\\TKR\\OLD.TKR"}));
    EXPECT_EQ(hooks_.filesStarted,
              (std::vector<std::string>{"C:\\LOG\\A.LOG", "C:\\TKR\\OLD.TKR"}));
    EXPECT_EQ(state_.FileCount, 2);
    EXPECT_EQ(state_.IssueCount, 2);
    EXPECT_TRUE(exists("TKR/AAA.TKR"));
    EXPECT_TRUE(exists("PRN/OLD.PRN"));
    EXPECT_EQ(read("TKR/OLD.TKR"), Session("OLD"));  // not appended to itself
}

TEST_F(ProcessFilesTest, EscStopsTheWholeRun) {
    options_.OutputPrn = true;
    options_.LayoutClose = true;
    writeLog("A.LOG", Session("AAA"));
    writeLog("B.LOG", Session("BBB"));
    // The first poll for Esc reports it, so the run halts within A.LOG and B.LOG is never counted.
    // The result is still true, so callers learn of the halt from RunHalted.
    hooks_.escAtCall = 1;
    EXPECT_TRUE(run({"C:\\LOG\\A.LOG", "C:\\LOG\\B.LOG"}, {}));
    EXPECT_TRUE(state_.RunHalted);
    EXPECT_EQ(state_.FileCount, 1);
    EXPECT_FALSE(exists("PRN/BBB.PRN"));
}

// A.LOG ends inside its price table, without the Prices line. Its issue still counts, and since
// both files share one RunState, BBB.PRN must hold only its own quote.
TEST_F(ProcessFilesTest, AnUnfinishedLastIssueDoesNotDisturbTheNextFile) {
    options_.OutputPrn = true;
    options_.LayoutClose = true;
    writeLog("A.LOG", Lines({"Cusip: 1  Name: AAA", "h", "--------- ---",
                             ColumnLine(" 1/02/91", "10", "1", "1", "1")}));
    writeLog("B.LOG", Session("BBB"));
    run({"C:\\LOG\\A.LOG", "C:\\LOG\\B.LOG"}, {});
    EXPECT_EQ(state_.IssueCount, 2);
    EXPECT_EQ(read("PRN/BBB.PRN"), Lines({"\"1/02/91\"     1.00 "}));
}

// False means that both lists were empty, unlike a halted run, which returns true.
TEST_F(ProcessFilesTest, NothingToProcess) {
    options_.OutputTkr = true;
    EXPECT_FALSE(run({}, {}));
    EXPECT_EQ(state_.FileCount, 0);
}

}  // namespace
}  // namespace quotes
