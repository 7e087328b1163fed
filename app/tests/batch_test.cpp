// The batch tool, run in a temporary data folder.
#include <gtest/gtest.h>

#include <sstream>

#include "app/batch_tool.h"
#include "quotes/tests/quotes_fixture.h"
#include "tests/support/temp_dir.h"

namespace app {
namespace {

using quotes::testing::ColumnLine;
using quotes::testing::Lines;
using quotes::testing::ReadFile;
using quotes::testing::WriteFile;
namespace fs = std::filesystem;

const std::string kRule = "--------- ------------   ----------  ----------  ----------";

std::string Session(std::string_view ticker, std::string_view close) {
    return Lines({"Enter choice !", "Cusip: 1  Name: " + std::string(ticker), "  Date  Volume",
                  kRule, ColumnLine(" 1/02/91", "1,000", "2", "1", close), "Prices A", "bye"});
}

class BatchTest : public ::testing::Test {
  protected:
    BatchTest() {
        data_ = tmp_.path() / "data";
        work_ = tmp_.path() / "work";
        fs::create_directories(data_);
        fs::create_directories(work_);
        env_.settings.dataFolder = data_;
        env_.settings.homeDir = "C:\\";
        env_.currentDirectory = work_;
        env_.secondsSinceMidnight = [this] { return clock_[clockCalls_++ % 2]; };
    }

    int run(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        clockCalls_ = 0;
        return RunBatch(args, out_, err_, env_);
    }

    std::string lastLine() const {
        std::string text = out_.str();
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text.substr(text.rfind('\n') + 1);
    }

    tally_test::TempDir tmp_;
    fs::path data_, work_;
    BatchEnvironment env_;
    double clock_[2] = {10.3, 10.6};
    int clockCalls_ = 0;
    std::ostringstream out_, err_;
};

TEST_F(BatchTest, HelpDocumentsTheTool) {
    EXPECT_EQ(run({"--help"}), kBatchOk);
    EXPECT_NE(out_.str().find("tally-batch [--no-tkr] [--prn=close|hlc|vhlc]"), std::string::npos);
    EXPECT_NE(out_.str().find("Exit codes"), std::string::npos);
}

TEST_F(BatchTest, RefusesWhatTheProcessingRunRefuses) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--no-tkr", "A.LOG"},
         "tally-batch: You must choose at least one type of file to produce (TKR or PRN).\n"},
        {{"A.LOG", "B.TKR"}, "tally-batch: You cannot produce a TKR file from another TKR file.\n"},
        {{"--prn=hlc"},
         "tally-batch: You did not chose a LOG or TKR file to process.  Try again.\n"},
    };
    WriteFile(work_ / "A.LOG", Session("AAA", "3"));
    for (const auto& c : cases) {
        EXPECT_EQ(run(c.args), kBatchRefused);
        EXPECT_EQ(err_.str(), c.message);
        EXPECT_EQ(out_.str(), "");
    }
    EXPECT_FALSE(fs::exists(work_ / "AAA.TKR"));
}

TEST_F(BatchTest, UsageErrors) {
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"--prn=ohlc", "A.LOG"}, {"--frobnicate", "A.LOG"}, {"notes.txt"}}) {
        EXPECT_EQ(run(args), kBatchRefused) << args[0];
        EXPECT_NE(err_.str(), "");
    }
}

TEST_F(BatchTest, ProcessesLogsIntoTheGivenFolders) {
    fs::create_directories(tmp_.path() / "in");
    fs::create_directories(tmp_.path() / "tkr");
    fs::create_directories(tmp_.path() / "prn");
    WriteFile(tmp_.path() / "in" / "session-one.log", Session("AAA", "3"));
    WriteFile(tmp_.path() / "in" / "B.LOG", Session("BBB", "4 1/2"));
    EXPECT_EQ(run({"--prn=vhlc", "--tkr-dir", "../tkr", "--prn-dir=../prn", "../in/session-one.log",
                   "../in/B.LOG"}),
              kBatchOk)
        << err_.str();
    EXPECT_EQ(lastLine(), "Issues 2  Files 2  Quotes 2  Time 1 Seconds");
    EXPECT_EQ(ReadFile(tmp_.path() / "prn" / "BBB.PRN"),
              Lines({"\"1/02/91\"        1000     2.00     1.00     4.50 "}));
    EXPECT_EQ(ReadFile(tmp_.path() / "tkr" / "AAA.TKR"),
              Lines({"", "Enter choice !", "Cusip: 1  Name: AAA", "", "  Date  Volume", kRule,
                     ColumnLine(" 1/02/91", "1,000", "2", "1", "3")}));
    EXPECT_EQ(err_.str(), "");
}

TEST_F(BatchTest, FoldersFromTkrCfgInTheDataFolder) {
    fs::create_directories(data_ / "TKR");
    fs::create_directories(data_ / "PRN");
    WriteFile(data_ / "tkr.cfg",
              "\"C:\\LOG\\\",\"C:\\TKR\\\",\"C:\\PRN\\\",\"C:\\PCPLUS\\PCPLUS\",1,\"\",\"\","
              "\"12345,6789\",\"SECRET\",\" 1\"\r\n");
    WriteFile(work_ / "A.LOG", Session("AAA", "3"));
    EXPECT_EQ(run({"--prn=close", "A.LOG"}), kBatchOk) << err_.str();
    EXPECT_TRUE(fs::exists(data_ / "TKR" / "AAA.TKR"));
    EXPECT_EQ(ReadFile(data_ / "PRN" / "AAA.PRN"), Lines({"\"1/02/91\"     3.00 "}));
}

// tkr.cfg is read by the program's own rules: a file the program would
// refuse at start-up is refused here too, before any file is touched.
TEST_F(BatchTest, AConfigurationTheProgramRefusesIsRefused) {
    const char* const refused[] = {
        "\"C:\\LOG\\\",\"C:\\TKR\\\",\"C:\\PRN\\\"\r\n",  // three items, not ten
        "\"C:\\LOG\\\",\"C:\\TKR\\\",\"C:\\PRN\\\",\"C:\\PCPLUS\\PCPLUS\",x,\"\",\"\","
        "\"1\",\"2\",\"3\"\r\n",  // item 5 is not a number
    };
    fs::create_directories(data_ / "TKR");
    WriteFile(work_ / "A.LOG", Session("AAA", "3"));
    for (const char* text : refused) {
        WriteFile(data_ / "tkr.cfg", text);
        EXPECT_EQ(run({"--prn=close", "A.LOG"}), kBatchFileError) << text;
        EXPECT_EQ(err_.str(), "tally-batch: Configuration file contains incorrect information.\n");
        EXPECT_EQ(out_.str(), "");
        EXPECT_FALSE(fs::exists(data_ / "TKR" / "AAA.TKR"));
        EXPECT_FALSE(fs::exists(work_ / "AAA.TKR"));
    }
    // With both folders on the command line the file is not needed.
    fs::create_directories(tmp_.path() / "out");
    EXPECT_EQ(run({"--prn=close", "--tkr-dir", "../out", "--prn-dir", "../out", "A.LOG"}), kBatchOk)
        << err_.str();
    EXPECT_TRUE(fs::exists(tmp_.path() / "out" / "AAA.PRN"));
}

TEST_F(BatchTest, CurrentDirectoryWithoutConfiguration) {
    WriteFile(work_ / "a.log", Session("AAA", "3"));
    EXPECT_EQ(run({"--prn=close", "a.log"}), kBatchOk) << err_.str();
    EXPECT_TRUE(fs::exists(work_ / "AAA.TKR"));
    EXPECT_TRUE(fs::exists(work_ / "AAA.PRN"));
    // Again: the TKR file grows, the PRN file is replaced.
    EXPECT_EQ(run({"--prn=close", "a.log"}), kBatchOk);
    EXPECT_EQ(ReadFile(work_ / "AAA.PRN"), Lines({"\"1/02/91\"     3.00 "}));
    const std::string tkr = ReadFile(work_ / "AAA.TKR");
    EXPECT_EQ(tkr.find(ColumnLine(" 1/02/91", "1,000", "2", "1", "3")),
              tkr.rfind(ColumnLine(" 1/02/91", "1,000", "2", "1", "3")) - 60);
}

TEST_F(BatchTest, TkrFilesAfterLogFilesWithTkrOutputOff) {
    WriteFile(work_ / "A.LOG", Session("AAA", "3"));
    ASSERT_EQ(run({"A.LOG"}), kBatchOk);
    fs::rename(work_ / "AAA.TKR", work_ / "OLD.TKR");
    WriteFile(work_ / "B.LOG", Session("BBB", "5"));
    EXPECT_EQ(run({"--no-tkr", "--prn=close", "OLD.TKR", "B.LOG"}), kBatchOk) << err_.str();
    EXPECT_EQ(lastLine(), "Issues 2  Files 2  Quotes 2  Time 1 Seconds");
    EXPECT_EQ(ReadFile(work_ / "AAA.PRN"), Lines({"\"1/02/91\"     3.00 "}));
    EXPECT_FALSE(fs::exists(work_ / "BBB.TKR"));
    EXPECT_FALSE(fs::exists(work_ / "AAA.TKR"));
}

TEST_F(BatchTest, AFileThatCannotBeReadIsNamedAndFailsTheRun) {
    WriteFile(work_ / "B.LOG", Session("BBB", "5"));
    EXPECT_EQ(run({"--prn=close", "missing.log", "B.LOG"}), kBatchFileError);
    EXPECT_NE(err_.str().find("cannot read " + (work_ / "missing.log").string()), std::string::npos)
        << err_.str();
    EXPECT_TRUE(fs::exists(work_ / "BBB.PRN"));  // the other file was still read
    EXPECT_EQ(lastLine(), "Issues 1  Files 2  Quotes 1  Time 1 Seconds");
}

TEST_F(BatchTest, AMissingOutputFolderFails) {
    WriteFile(work_ / "A.LOG", Session("AAA", "3"));
    EXPECT_EQ(run({"--tkr-dir", "nowhere", "A.LOG"}), kBatchFileError);
    EXPECT_NE(err_.str().find("no such folder"), std::string::npos);
}

TEST_F(BatchTest, InterruptionDiscardsTheIssueBeingRead) {
    WriteFile(work_ / "A.LOG", Session("AAA", "3"));
    volatile std::sig_atomic_t stop = 1;
    env_.interrupted = &stop;
    EXPECT_EQ(run({"--prn=close", "A.LOG"}), kBatchInterrupted);
    EXPECT_FALSE(fs::exists(work_ / "AAA.TKR"));
    EXPECT_FALSE(fs::exists(work_ / "AAA.PRN"));
}

TEST_F(BatchTest, ProgressBarOnATerminalIsClearedAtTheEnd) {
    env_.progressTerminal = true;
    env_.monotonicSeconds = [] { return 0.0; };
    WriteFile(work_ / "A.LOG", Session("AAA", "3"));
    EXPECT_EQ(run({"A.LOG"}), kBatchOk);
    const std::string err = err_.str();
    EXPECT_NE(err.find("] "), std::string::npos);
    EXPECT_EQ(err.substr(err.size() - 4), "\r\033[K");
    EXPECT_EQ(out_.str().find('\r'), std::string::npos);  // standard output stays clean
}

}  // namespace
}  // namespace app
