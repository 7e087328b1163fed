// The batch tool, run in a temporary data folder.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/batch_tool.h"
#include "app/version.h"
#include "host/sys_calls.h"
#include "quotes/tests/quotes_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace app {
namespace {

using quotes::testing::ColumnLine;
using quotes::testing::Lines;
using quotes::testing::ReadFile;
using quotes::testing::WriteFile;
namespace fs = std::filesystem;

// The rule below the column headings. Sessions and expected TKR texts share this constant, so the
// two cannot drift apart.
const std::string kRule = "--------- ------------   ----------  ----------  ----------";

// Builds a LOG with one issue and one quote: January 2, 1991, volume 1,000, high 2, low 1 and the
// close given. Each such file therefore adds one to the issue count and one to the quote count.
// Tickers and closes of equal length give files of equal size, which the progress test relies on.
std::string Session(std::string_view ticker, std::string_view close) {
    return Lines({"Enter choice !", "Cusip: 1  Name: " + std::string(ticker), "  Date  Volume",
                  kRule, ColumnLine(" 1/02/91", "1,000", "2", "1", close), "Prices A", "bye"});
}

class BatchTest : public ::testing::Test {
  protected:
    // The data folder and the current directory are kept apart, so a test can tell from where a
    // file lands whether its folder came from tkr.cfg or from the current directory.
    BatchTest() {
        data_ = tmp_.path() / "data";
        work_ = tmp_.path() / "work";
        fs::create_directories(data_);
        fs::create_directories(work_);
        env_.settings.dataFolder = data_;
        env_.settings.homeDir = "C:\\";
        env_.currentDirectory = work_;
        // Gives the two values of clock_ in turn, the first for the start of a run and the second
        // for its end. The lambda holds this, so it reads the fixture's own members at the time of
        // the call.
        env_.secondsSinceMidnight = [this] { return clock_[clockCalls_++ % 2]; };
    }

    int run(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        // Each run has to begin with the first clock value; without the reset, an odd number of
        // calls in one run would swap start and end in the next.
        clockCalls_ = 0;
        return RunBatch(args, out_, err_, env_);
    }

    // Returns the last line of standard output, where the score card stands. With a single line
    // rfind gives npos, and npos + 1 wraps to 0, so the whole text is returned; empty output gives
    // an empty string.
    std::string lastLine() const {
        std::string text = out_.str();
        if (!text.empty() && text.back() == '\n') text.pop_back();
        return text.substr(text.rfind('\n') + 1);
    }

    tally_test::TempDir tmp_;
    fs::path data_, work_;
    BatchEnvironment env_;
    // The two readings are 0.3 seconds apart, yet the score cards below expect "Time 1 Seconds",
    // so the tool does not cut the difference down to 0.
    double clock_[2] = {10.3, 10.6};
    int clockCalls_ = 0;
    std::ostringstream out_, err_;
};

TEST_F(BatchTest, HelpAndVersionComeFromTheOptionDefinitions) {
    EXPECT_EQ(run({"--help"}), kBatchOk);
    const std::string help = out_.str();
    EXPECT_TRUE(help.starts_with("Usage: tally-batch [OPTIONS] [FILE...]")) << help;
    for (const char* option : {"-n,--no-tkr", "-p,--prn LAYOUT", "-t,--tkr-dir DIR",
                               "-P,--prn-dir DIR", "-q,--quiet", "--summary", "Exit codes"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    // The printed help has to be the very text of BatchUsage(), so there is no second copy to keep
    // in step.
    EXPECT_EQ(help, BatchUsage());
    EXPECT_EQ(run({"-V"}), kBatchOk);
    EXPECT_EQ(out_.str(), "tally-batch " + std::string(kVersion) + "\n");
}

// These refusals depend on the combination of choices, not on what the files hold: B.TKR does not
// even exist, and the message is still about making TKR from TKR. Messages are compared whole, and
// standard output must stay empty.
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

TEST_F(BatchTest, UsageErrorsAreNamedAndRefused) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // A complaint of the parser is one line and where to read more.
    const std::string kTry = "\nTry 'tally-batch --help' for more information.\n";
    // A complaint names the long form of an option even when the short one was typed: "-t" is
    // reported as --tkr-dir. The last two cases pass the parser and fail on the file name, so they
    // do not end with the hint in kTry.
    const Case cases[] = {
        {{"A.LOG", "--tkr-dir"}, "option --tkr-dir requires an argument" + kTry},
        {{"-t"}, "option --tkr-dir requires an argument" + kTry},
        {{"--prn"}, "option --prn requires an argument" + kTry},
        {{"--frobnicate", "A.LOG"}, "unknown option --frobnicate" + kTry},
        {{"-x", "A.LOG"}, "unknown option -x" + kTry},
        {{"--prn=ohlc", "A.LOG"}, "--prn: unknown PRN layout \"ohlc\" (close, hlc or vhlc)" + kTry},
        {{"--summary=xml", "A.LOG"},
         "--summary: unknown summary form \"xml\" (text or json)" + kTry},
        {{"--jobs=0", "A.LOG"}, "--jobs: Value 0 not in range 1 to 256" + kTry},
        {{"notes.txt"}, "notes.txt: not a LOG or TKR file"},
        // After "--" a name that looks like an option is a file.
        {{"--", "--prn=hlc"}, "--prn=hlc: not a LOG or TKR file"},
    };
    // A.LOG exists and is valid, so a refusal in the cases that name it can come from the options
    // alone.
    WriteFile(work_ / "A.LOG", Session("AAA", "3"));
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.args), kBatchRefused) << c.args[0];
        // Parser complaints are known in full and compared exactly. For the file name complaints
        // the table holds just the beginning, so the rest of the text is left open.
        if (c.message.ends_with(kTry)) {
            EXPECT_EQ(err_.str(), "tally-batch: " + c.message);
        } else {
            EXPECT_TRUE(err_.str().starts_with("tally-batch: " + c.message)) << err_.str();
        }
        EXPECT_EQ(out_.str(), "");
    }
    EXPECT_FALSE(fs::exists(work_ / "AAA.TKR"));
}

TEST_F(BatchTest, ShortOptionsAndTheLastOfARepeatedOption) {
    fs::create_directories(work_ / "out");
    WriteFile(work_ / "A.LOG", Session("AAA", "3"));
    // The folder "nowhere" is not created, so the run could not succeed if the first -P counted.
    // In the same way vhlc would print volume, high and low before the close, while the expected
    // line has the close alone. "-pclose" also shows a value joined to its short option.
    EXPECT_EQ(
        run({"-n", "-p", "vhlc", "-P", "nowhere", "-P", "out", "-pclose", "-j", "3", "A.LOG"}),
        kBatchOk)
        << err_.str();
    EXPECT_EQ(ReadFile(work_ / "out" / "AAA.PRN"), Lines({"\"1/02/91\"     3.00 "}));
    EXPECT_FALSE(fs::exists(work_ / "AAA.TKR"));
}

TEST_F(BatchTest, ProcessesLogsIntoTheGivenFolders) {
    fs::create_directories(tmp_.path() / "in");
    fs::create_directories(tmp_.path() / "tkr");
    fs::create_directories(tmp_.path() / "prn");
    WriteFile(tmp_.path() / "in" / "session-one.log", Session("AAA", "3"));
    WriteFile(tmp_.path() / "in" / "B.LOG", Session("BBB", "4 1/2"));
    // Relative folders and files start from the current directory, which is work_, so "../tkr" is
    // the tkr folder beside it. The two folder options also cover both ways to give a value, with
    // a space and with an equals sign.
    EXPECT_EQ(run({"--prn=vhlc", "--tkr-dir", "../tkr", "--prn-dir=../prn", "../in/session-one.log",
                   "../in/B.LOG"}),
              kBatchOk)
        << err_.str();
    EXPECT_EQ(lastLine(), "Issues 2  Files 2  Quotes 2  Time 1 Seconds");
    // Shows the conversion from log to PRN: the volume 1,000 loses its comma and the close 4 1/2
    // becomes 4.50.
    EXPECT_EQ(ReadFile(tmp_.path() / "prn" / "BBB.PRN"),
              Lines({"\"1/02/91\"        1000     2.00     1.00     4.50 "}));
    // The TKR file keeps the headings and the quote line and gains its blank lines, while the
    // "Prices A" and "bye" lines of the session are left out.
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
    // The folder is there, so a missing AAA.TKR below means that the run stopped early, not that
    // it had nowhere to write.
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
    // The second faulty tkr.cfg is still in place. The run succeeds because both output folders
    // are given, which leaves nothing to look up in the file.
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
    // The quote line has to be there twice, the second copy starting 60 bytes after the first. The
    // rule alone is 59 characters plus its line ending, so this distance leaves no room for
    // repeated headings: the second run added the quote to the issue already in the file.
    EXPECT_EQ(tkr.find(ColumnLine(" 1/02/91", "1,000", "2", "1", "3")),
              tkr.rfind(ColumnLine(" 1/02/91", "1,000", "2", "1", "3")) - 60);
}

TEST_F(BatchTest, TkrFilesAfterLogFilesWithTkrOutputOff) {
    WriteFile(work_ / "A.LOG", Session("AAA", "3"));
    ASSERT_EQ(run({"A.LOG"}), kBatchOk);
    // The new name shows that the PRN file is named after the issue inside the TKR file, AAA, and
    // not after OLD. It also clears AAA.TKR away, so the last check can tell whether the run wrote
    // one.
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
    // The unreadable file still counts under Files, but adds no issue and no quote.
    EXPECT_EQ(lastLine(), "Issues 1  Files 2  Quotes 1  Time 1 Seconds");
}

// The files given one after the other from one folder are read in one run,
// the small ones ahead of their turn; a file of the same name in another
// folder is that folder's own, and a message names it so.
TEST_F(BatchTest, FilesOfOneNameInTwoFoldersAreEachTheirFoldersOwn) {
    fs::create_directories(work_ / "a");
    fs::create_directories(work_ / "b");
    WriteFile(work_ / "a" / "A.LOG", Session("AAA", "3"));
    WriteFile(work_ / "a" / "B.LOG", Session("BBB", "4"));
    WriteFile(work_ / "b" / "A.LOG", Session("CCC", "5"));
    // The two files called A.LOG hold different tickers, AAA and CCC. If the one in b were taken
    // for the one in a, CCC.PRN would be missing. Four jobs allow files to be read ahead, which is
    // when such a mix-up could happen.
    EXPECT_EQ(run({"--jobs", "4", "--prn=close", "a/A.LOG", "a/B.LOG", "b/A.LOG", "b/GONE.LOG"}),
              kBatchFileError);
    EXPECT_NE(err_.str().find("cannot read " + (work_ / "b" / "GONE.LOG").string()),
              std::string::npos)
        << err_.str();
    for (const char* name : {"AAA.PRN", "BBB.PRN", "CCC.PRN"}) {
        EXPECT_TRUE(fs::exists(work_ / name)) << name;
    }
    // Files counts all four names given, b/GONE.LOG among them, while issues and quotes come from
    // the three that could be read.
    EXPECT_EQ(lastLine(), "Issues 3  Files 4  Quotes 3  Time 1 Seconds");
}

TEST_F(BatchTest, MessagesGiveTheSystemsTextBesideTheCode) {
    WriteFile(work_ / "B.LOG", Session("BBB", "5"));
    run({"--prn=close", "missing.log", "B.LOG"});
    EXPECT_NE(err_.str().find("(error 258: No such file or directory)"), std::string::npos)
        << err_.str();
}

// What stopped an output is said as what it is: a link that is not
// followed, the file-size limit rather than a full disk.
TEST_F(BatchTest, MessagesSayWhatStoppedAnOutput) {
    struct Case {
        const char* what;
        const char* message;
    };
    const Case cases[] = {
        {"link", "cannot create TKR (error 261: is a symbolic link (not followed))"},
        {"limit", "(error 295: file too large for the file-size limit)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty output folder; otherwise the link made in the first case
        // would also stop the second.
        fs::remove_all(work_ / "tkr");
        fs::create_directory(work_ / "tkr");
        WriteFile(work_ / "A.LOG", Session("AAA", "3"));
        int code = 0;
        std::string message = c.message;
        if (std::string_view(c.what) == "link") {
            WriteFile(work_ / "elsewhere", "keep");
            fs::create_symlink(work_ / "elsewhere", work_ / "tkr" / "AAA.TKR");
            // The table cannot know the temporary path, so its "TKR" is a placeholder that is
            // replaced here by the full path of the link.
            message.replace(message.find("TKR"), 3, (work_ / "tkr" / "AAA.TKR").string());
            code = run({"--tkr-dir", "tkr", "A.LOG"});
            // The file that the link points to must be unchanged, which shows that the output was
            // not written through it.
            EXPECT_EQ(ReadFile(work_ / "elsewhere"), "keep");
        } else {
            // No file may grow past 0 bytes while this object lives. The block keeps that to the
            // single run, so the later steps can write files again.
            tally_test::FileSizeLimit limit(0);
            code = run({"--tkr-dir", "tkr", "A.LOG"});
        }
        EXPECT_EQ(code, kBatchFileError);
        EXPECT_NE(err_.str().find(message), std::string::npos) << err_.str();
        // These two texts would send the user looking for the wrong cause, so neither may appear
        // in either case.
        EXPECT_EQ(err_.str().find("disk full"), std::string::npos) << err_.str();
        EXPECT_EQ(err_.str().find("Permission denied"), std::string::npos) << err_.str();
    }
}

// A folder of LOG files whose listing fails part-way fails the run (exit 1,
// not the 2 of a usage error) before any file is read; a signal in the
// middle of the listing is retried.
TEST_F(BatchTest, AFolderListingThatFailsPartWay) {
    struct Case {
        int err;
        int code;
    };
    const Case cases[] = {{EIO, kBatchFileError}, {EINTR, kBatchOk}};
    fs::create_directories(work_ / "in");
    // Four files are enough for the fault to fall in the middle: it strikes after two entries have
    // been read, with others still to come.
    for (const char* ticker : {"AAA", "BBB", "CCC", "DDD"}) {
        WriteFile(work_ / "in" / (std::string(ticker) + ".LOG"), Session(ticker, "1"));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        // The folder's open, its stream, two entries read, then the failure.
        host::sys::FaultPlan plan{.failAt = 5, .err = c.err};
        host::sys::SetFaultPlan(&plan);
        const int code = run({"--no-tkr", "--prn=close", "in"});
        // The plan is a local variable and acts on the host's system calls, so it is taken out
        // before the checks and before it goes out of scope.
        host::sys::SetFaultPlan(nullptr);
        // Proves that the fault was reached. Without this check the EINTR case would pass just as
        // well if nothing had been interrupted.
        EXPECT_TRUE(plan.failed);
        EXPECT_EQ(code, c.code) << err_.str();
        if (c.code == kBatchOk) {
            // All four files are counted once each, so the retry after the signal neither loses an
            // entry nor reads one twice.
            EXPECT_EQ(lastLine(), "Issues 4  Files 4  Quotes 4  Time 1 Seconds");
            EXPECT_EQ(err_.str(), "");
        } else {
            EXPECT_EQ(err_.str(), "tally-batch: " + (work_ / "in").string() +
                                      ": cannot list the folder (Input/output error)\n");
            EXPECT_FALSE(fs::exists(work_ / "AAA.PRN"));
        }
        // Clears the outputs for the next case. After the failed listing there are none, and
        // fs::remove simply returns false for a file that is not there.
        for (const char* name : {"AAA.PRN", "BBB.PRN", "CCC.PRN", "DDD.PRN"}) {
            fs::remove(work_ / name);
        }
    }
}

TEST_F(BatchTest, ATkrFolderInUseByAnotherRunStopsTheTool) {
    WriteFile(work_ / "A.LOG", Session("AAA", "3"));
    fs::create_directory(work_ / "tkr");
    host::DosFs other({{'C', work_}});
    host::DosFs::FolderLock lock;
    ASSERT_EQ(other.lockFolder("C:\\TKR\\", lock), 0);
    EXPECT_EQ(run({"--tkr-dir", "tkr", "A.LOG"}), kBatchFileError);
    EXPECT_NE(err_.str().find("another run is using the folder " + (work_ / "tkr").string()),
              std::string::npos)
        << err_.str();
    // Nothing at all may be in the folder: no output of the refused run, and no file left there by
    // the lock that is still held.
    EXPECT_TRUE(fs::is_empty(work_ / "tkr"));
}

TEST_F(BatchTest, AMissingOutputFolderFails) {
    WriteFile(work_ / "A.LOG", Session("AAA", "3"));
    // The output folder is not created on the user's behalf, so a mistyped name fails and is
    // reported.
    EXPECT_EQ(run({"--tkr-dir", "nowhere", "A.LOG"}), kBatchFileError);
    EXPECT_NE(err_.str().find("no such folder"), std::string::npos);
}

TEST_F(BatchTest, InterruptionDiscardsTheIssueBeingRead) {
    WriteFile(work_ / "A.LOG", Session("AAA", "3"));
    // The signal is already set when the run starts, so the test needs no timing. The tool reads
    // it through the pointer, and the exit code is 128 plus the signal's number, 129 for SIGHUP.
    volatile std::sig_atomic_t stop = SIGHUP;
    env_.interrupted = &stop;
    EXPECT_EQ(run({"--prn=close", "A.LOG"}), 128 + SIGHUP);
    EXPECT_FALSE(fs::exists(work_ / "AAA.TKR"));
    EXPECT_FALSE(fs::exists(work_ / "AAA.PRN"));
}

TEST_F(BatchTest, ProgressBarOnATerminalIsThrottledAndClearedAtTheEnd) {
    env_.progressTerminal = true;
    // Wide enough for the whole temporary path, so the first checks can compare the line without
    // any shortening.
    env_.terminalColumns = 300;
    double now = 0;
    // The clock refers to the local variable now, so a test can hold time still or move it, and
    // the result does not depend on the speed of the machine.
    env_.monotonicSeconds = [&now] { return now; };
    WriteFile(work_ / "A.LOG", Session("AAA", "3"));
    WriteFile(work_ / "B.LOG", Session("BBB", "4"));
    const std::string aBytes = std::to_string(fs::file_size(work_ / "A.LOG"));
    // Twice the size of A.LOG is the total for both files, because the two sessions differ in
    // ticker and close but not in length.
    const std::string allBytes = std::to_string(2 * fs::file_size(work_ / "A.LOG"));

    // The clock stands still: one bar for the whole run, the first file's.
    EXPECT_EQ(run({"A.LOG", "B.LOG"}), kBatchOk);
    std::string err = err_.str();
    // One bar of twenty blanks, drawn at 0 of 2 files, then the sequence that clears the line at
    // the end. With the clock standing still the second file's bar is held back, so it must not
    // show up here.
    EXPECT_EQ(err,
              "\r[          "
              "          ] 0/2 files  0 bytes of " +
                  allBytes + " bytes  " + (work_ / "A.LOG").string() + "\033[K\r\033[K");
    EXPECT_EQ(out_.str().find('\r'), std::string::npos);  // standard output stays clean

    // A second passes on every look at the clock: the second file's bar
    // counts the first as done.
    env_.monotonicSeconds = [&now] { return now += 1; };
    EXPECT_EQ(run({"A.LOG", "B.LOG"}), kBatchOk);
    err = err_.str();
    EXPECT_NE(err.find("] 1/2 files  " + aBytes + " bytes of " + allBytes + " bytes  " +
                       (work_ / "B.LOG").string()),
              std::string::npos)
        << ::testing::PrintToString(err);

    // A narrow terminal: the line fits, the path is cut at its front.
    env_.terminalColumns = 70;
    EXPECT_EQ(run({"A.LOG"}), kBatchOk);
    err = err_.str();
    const size_t end = err.find("\033[K");
    // The line stops one column short of the 70 there are. The carriage return at position 0 takes
    // no column, so the erase sequence starts at index 70.
    EXPECT_EQ(end, 70u) << err;  // '\r' and 69 columns
    // The last 15 characters are two spaces, three dots and "work/A.LOG": the end of the path is
    // kept, so the file can still be recognised.
    EXPECT_EQ(err.substr(end - 15, 15), std::string("  ...work/A.LOG")) << err;

    // Quiet: no bar, no score card.
    EXPECT_EQ(run({"-q", "A.LOG"}), kBatchOk);
    EXPECT_EQ(err_.str(), "");
    EXPECT_EQ(out_.str(), "");
}

// A folder stands for its LOG files in name order, and any number of
// folders can be read: each file's folder is only mapped while it is read.
TEST_F(BatchTest, FoldersOfLogFilesAndManyFolders) {
    fs::create_directories(work_ / "in" / "sub.log");  // a folder, not a LOG file
    WriteFile(work_ / "in" / "b.log", Session("BBB", "2"));
    WriteFile(work_ / "in" / "A.LOG", Session("AAA", "1"));
    WriteFile(work_ / "in" / "c.LOG", Session("AAA", "3"));
    WriteFile(work_ / "in" / "notes.txt", "x");
    // The folder also holds notes.txt and a subfolder named like a log. Neither is read or
    // complained about, although notes.txt given by name is refused as a usage error.
    EXPECT_EQ(run({"--prn=close", "in"}), kBatchOk) << err_.str();
    // AAA appears in two files and is counted twice, so Issues counts the issues as they are read,
    // not the different tickers.
    EXPECT_EQ(lastLine(), "Issues 3  Files 3  Quotes 3  Time 1 Seconds");
    // A.LOG, then b.log, then c.LOG: the last AAA is c's.
    EXPECT_EQ(ReadFile(work_ / "AAA.PRN"), Lines({"\"1/02/91\"     3.00 "}));

    std::vector<std::string> args{"--no-tkr", "--prn=close", "--prn-dir", "out"};
    fs::create_directories(work_ / "out");
    // Thirty folders are more than there are drive letters, so the run could not pass if each
    // folder kept a letter of its own to the end. The long file name with spaces shows that names
    // need not fit the DOS form.
    for (int i = 0; i < 30; ++i) {
        const fs::path folder = work_ / ("folder" + std::to_string(i));
        fs::create_directories(folder);
        WriteFile(folder / "Quotes of the day.log",
                  Session("T" + std::to_string(i), std::to_string(i + 1)));
        args.push_back(folder.filename().string() + "/Quotes of the day.log");
    }
    EXPECT_EQ(run(args), kBatchOk) << err_.str();
    EXPECT_EQ(lastLine(), "Issues 30  Files 30  Quotes 30  Time 1 Seconds");
    // The last folder, number 29, was written with the close 29 + 1, so 30.00 shows that the run
    // got to the end with the right file.
    EXPECT_EQ(ReadFile(work_ / "out" / "T29.PRN"), Lines({"\"1/02/91\"    30.00 "}));
}

TEST_F(BatchTest, JsonSummaryNamesTheFilesWritten) {
    fs::create_directories(work_ / "out");
    WriteFile(work_ / "A.LOG", Session("AAA", "3"));
    // Two quotes here and one in A.LOG make the three in the summary. The missing file raises
    // Files to 3 and sets the exit code, but the summary is still printed in full.
    WriteFile(work_ / "B.LOG", Lines({"Cusip: 1  Name: BBB", "  Date  Volume", kRule,
                                      ColumnLine(" 1/02/91", "1,000", "2", "1", "3"),
                                      ColumnLine(" 1/03/91", "1,000", "2", "1", "4"), "Prices A"}));
    EXPECT_EQ(run({"--summary=json", "--prn=hlc", "-P", "out", "A.LOG", "B.LOG", "missing.log"}),
              kBatchFileError);
    const auto summary = nlohmann::json::parse(out_.str());
    EXPECT_EQ(summary["issues"], 2);
    EXPECT_EQ(summary["files"], 3);
    EXPECT_EQ(summary["quotes"], 3);
    EXPECT_EQ(summary["seconds"], 1);
    EXPECT_EQ(summary["interrupted"], false);
    // The order is part of the check: issues as they were read, and for each its TKR file before
    // its PRN file.
    EXPECT_EQ(summary["written"],
              nlohmann::json::array(
                  {(work_ / "AAA.TKR").string(), (work_ / "out" / "AAA.PRN").string(),
                   (work_ / "BBB.TKR").string(), (work_ / "out" / "BBB.PRN").string()}));
    // The first line break found has to be the last character, which rules out another one
    // anywhere in the output.
    EXPECT_EQ(out_.str().find('\n'), out_.str().size() - 1);  // one line

    // A history kept under a legacy name in code page 437 bytes (not UTF-8)
    // is named with its stray byte replaced: the summary stays one whole
    // line of JSON.
    WriteFile(work_ / "\x8e.TKR", Lines({"earlier"}));
    WriteFile(work_ / "C.LOG", Session("\x8e", "5"));
    // The -q option does not silence a JSON summary that was asked for; the output is parsed right
    // below.
    EXPECT_EQ(run({"--summary=json", "-q", "C.LOG"}), kBatchOk) << err_.str();
    const auto legacy = nlohmann::json::parse(out_.str());
    // The three bytes are U+FFFD in UTF-8, the replacement character. It stands in the summary
    // alone: the file on disk keeps its one-byte name, as the next check shows.
    EXPECT_EQ(legacy["written"], nlohmann::json::array({(work_ / "\xef\xbf\xbd.TKR").string()}));
    // The first nine bytes are the seven letters of "earlier" and its line ending, so the new
    // session was added to the old history and did not replace it.
    EXPECT_EQ(ReadFile(work_ / "\x8e.TKR").substr(0, 9), "earlier\r\n");

    // An interrupted run names nothing it discarded.
    volatile std::sig_atomic_t stop = SIGINT;
    env_.interrupted = &stop;
    EXPECT_EQ(run({"--summary", "json", "-q", "A.LOG"}), BatchSignalExit(SIGINT));
    const auto stopped = nlohmann::json::parse(out_.str());
    EXPECT_EQ(stopped["interrupted"], true);
    // AAA.TKR is still there from the first run, but the list covers what this run wrote, and that
    // is nothing.
    EXPECT_EQ(stopped["written"], nlohmann::json::array());
}

}  // namespace
}  // namespace app
