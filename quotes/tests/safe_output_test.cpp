// Output that a run which does not finish leaves whole: temporaries renamed
// into place, appends cut back, a dead run's journal rolled back, links and
// busy folders refused.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <functional>

#include "quotes/process_run.h"
#include "quotes/tkr_journal.h"
#include "quotes_fixture.h"
#include "tests/support/file_size_limit.h"

namespace quotes {
namespace {

namespace fs = std::filesystem;
using testing::CaptureTest;
using testing::ColumnLine;
using testing::Lines;

const std::string kHeader = "Cusip: 459200101  Intl Business Machines  Ticker: IBM";
const std::string kHeadings = "  Date          Volume        High          Low         Close";
const std::string kRule = "--------- ------------   ----------  ----------  ----------";

std::vector<std::string> ColumnLines(int count, int firstDay) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) {
        lines.push_back(ColumnLine(" 1/" + std::to_string(10 + firstDay + i) + "/91", "1,000",
                                   "113 1/2", "111", "112 " + std::to_string(i % 7 + 1) + "/8"));
    }
    return lines;
}

std::vector<std::string> Session(const std::vector<std::string>& prices) {
    std::vector<std::string> lines = {"hello", "choice !", kHeader, "Daily", kHeadings, kRule};
    lines.insert(lines.end(), prices.begin(), prices.end());
    lines.push_back("Prices Adjusted");
    lines.push_back("bye");
    return lines;
}

class SafeOutput : public CaptureTest {
  protected:
    SafeOutput() {
        options_.OutputTkr = true;
        options_.OutputPrn = true;
        options_.LayoutClose = true;
    }
    bool run(std::vector<std::string> logs) {
        state_ = RunState{};
        return ProcessFiles(fs_, options_, paths_, logs, {}, state_, hooks_);
    }
    // Every file of a folder, by host name.
    std::vector<std::string> names(std::string_view folder) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(host(folder)))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(SafeOutput, DecimalLinesAfterColumnLinesKeepTheWholeHistory) {
    std::vector<std::string> prices = ColumnLines(10, 0);
    const std::vector<std::string> decimal = {"01/24/91   200   3.25   3.00   3.125",
                                              "01/25/91   300   3.50   3.25   3.375",
                                              "01/28/91  4.75"};
    prices.insert(prices.end(), decimal.begin(), decimal.end());
    writeLog("A.LOG", Lines(Session(prices)));
    run({"C:\\LOG\\A.LOG"});

    std::vector<std::string> expected = {"hello", "choice !", kHeader, "", kHeadings, kRule};
    expected.insert(expected.end(), prices.begin(), prices.end());
    EXPECT_EQ(read("TKR/IBM.TKR"), Lines(expected));

    // Read back, the file gives every quote.
    options_.OutputTkr = false;
    options_.TkrMarked = true;
    options_.LogMarked = false;
    state_ = RunState{};
    ProcessFiles(fs_, options_, paths_, {}, {"C:\\TKR\\IBM.TKR"}, state_, hooks_);
    EXPECT_EQ(state_.QuoteCount, 13);
    const std::string prn = read("PRN/IBM.PRN");
    EXPECT_EQ(std::count(prn.begin(), prn.end(), '\n'), 13);
    EXPECT_NE(prn.find("\"01/28/91\"     4.75 "), std::string::npos);
    EXPECT_TRUE(hooks_.errors.empty());
}

// What a run that dies (killed, a power cut) leaves, and the next run then
// finds: an entry in the journal, lines of an issue half appended, and
// temporaries of new files.
TEST_F(SafeOutput, TheNextRunPutsBackWhatADeadRunLeft) {
    writeLog("A.LOG", Lines(Session(ColumnLines(3, 0))));
    writeLog("B.LOG", Lines(Session(ColumnLines(2, 5))));
    run({"C:\\LOG\\A.LOG"});
    const std::string before = read("TKR/IBM.TKR");
    std::string journal;
    {
        host::OutputFolders out(fs_);
        TkrJournal dying;
        int entry = -1;
        ASSERT_EQ(dying.record(out, "C:\\TKR\\IBM.TKR", before.size(), entry), 0);
        journal = read("TKR/" + std::string(kJournalName));
    }
    testing::WriteFile(host("TKR/" + std::string(kJournalName)), journal);
    testing::WriteFile(host("TKR/IBM.TKR"), before + ColumnLines(1, 3)[0] + "\r\n 1/1");
    testing::WriteFile(host("TKR/MSFT.TK$"), "Cusip: 2");
    testing::WriteFile(host("PRN/IBM.PR$"), "\"1/10/91\"");

    run({"C:\\LOG\\B.LOG"});
    EXPECT_EQ(read("TKR/IBM.TKR"), before + Lines(ColumnLines(2, 5)));
    EXPECT_EQ(names("TKR"), std::vector<std::string>{"IBM.TKR"});
    EXPECT_EQ(names("PRN"), std::vector<std::string>{"IBM.PRN"});
    EXPECT_TRUE(hooks_.errors.empty());
}

// The journal of a dead run is rolled back also when the run only reads the
// folder, and a journal cut short (the run died writing it) names nothing.
TEST_F(SafeOutput, AJournalIsRolledBackBeforeTheFolderIsRead) {
    writeLog("A.LOG", Lines(Session(ColumnLines(3, 0))));
    run({"C:\\LOG\\A.LOG"});
    const std::string before = read("TKR/IBM.TKR");
    const std::string journal =
        "TALLY TKR JOURNAL\r\nIBM.TKR\r\n" + std::to_string(before.size()) + "\r\nEND\r\n";
    struct Case {
        std::string journal;
        std::string after;
    };
    const Case cases[] = {
        {journal, before},
        {journal.substr(0, journal.size() - 3), before + "garbage"},  // cut short
        {"", before + "garbage"},
    };
    for (const Case& c : cases) {
        testing::WriteFile(host("TKR/IBM.TKR"), before + "garbage");
        testing::WriteFile(host("TKR/" + std::string(kJournalName)), c.journal);
        options_.OutputTkr = false;
        options_.TkrMarked = true;
        state_ = RunState{};
        ProcessFiles(fs_, options_, paths_, {}, {"C:\\TKR\\IBM.TKR"}, state_, hooks_);
        EXPECT_EQ(read("TKR/IBM.TKR"), c.after);
        EXPECT_FALSE(exists("TKR/" + std::string(kJournalName)));
    }
}

// A run whose writers each appended to a file of their own leaves an entry
// for each, with records between them released or never written (NULs):
// each file named is cut back.
TEST_F(SafeOutput, EveryWritersJournalEntryIsRolledBack) {
    writeLog("A.LOG", Lines(Session(ColumnLines(3, 0))));
    run({"C:\\LOG\\A.LOG"});
    const std::string ibm = read("TKR/IBM.TKR"), msft = "MSFT lines\r\n";
    testing::WriteFile(host("TKR/MSFT.TKR"), msft);
    const std::string journal =
        std::string(kJournalRecordBytes, ' ') + JournalRecord("IBM.TKR", ibm.size()) +
        std::string(kJournalRecordBytes, '\0') + JournalRecord("MSFT.TKR", msft.size());
    testing::WriteFile(host("TKR/" + std::string(kJournalName)), journal);
    testing::WriteFile(host("TKR/IBM.TKR"), ibm + "half a li");
    testing::WriteFile(host("TKR/MSFT.TKR"), msft + "half a li");
    options_.OutputTkr = false;
    options_.TkrMarked = true;
    ProcessFiles(fs_, options_, paths_, {}, {"C:\\TKR\\IBM.TKR"}, state_, hooks_);
    EXPECT_EQ(read("TKR/IBM.TKR"), ibm);
    EXPECT_EQ(read("TKR/MSFT.TKR"), msft);
    EXPECT_FALSE(exists("TKR/" + std::string(kJournalName)));
}

// A journal crafted, or left by another program, that names a file outside
// its folder: the file is not cut, the journal goes, and the files it names
// in its folder are cut back.
TEST_F(SafeOutput, AJournalNamingAFileOutsideItsFolderCutsNothingThere) {
    writeLog("A.LOG", Lines(Session(ColumnLines(3, 0))));
    run({"C:\\LOG\\A.LOG"});
    const std::string ibm = read("TKR/IBM.TKR"), prn = read("PRN/IBM.PRN");
    const std::string outside = "a file of the root\r\n";
    const char* const names[] = {
        "..\\OUT.TKR",   "C:\\OUT.TKR", "\\OUT.TKR",        "../OUT.TKR",
        "C:..\\OUT.TKR", "C:OUT.TKR",   "..\\PRN\\IBM.PRN",
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        testing::WriteFile(host("OUT.TKR"), outside);
        testing::WriteFile(host("TKR/IBM.TKR"), ibm + "half a li");
        testing::WriteFile(host("TKR/" + std::string(kJournalName)),
                           JournalRecord(name, 3) + JournalRecord("IBM.TKR", ibm.size()));
        writeLog("NONE.LOG", "");
        run({"C:\\LOG\\NONE.LOG"});
        EXPECT_EQ(read("OUT.TKR"), outside);
        EXPECT_EQ(read("PRN/IBM.PRN"), prn);
        EXPECT_EQ(read("TKR/IBM.TKR"), ibm);
        EXPECT_FALSE(exists("TKR/" + std::string(kJournalName)));
    }
}

using tally_test::FileSizeLimit;

// A full disk in the middle of an issue: an existing file is cut back to
// what it held, a new one never appears, and an earlier listing stays.
TEST_F(SafeOutput, AFullDiskLeavesEveryFileAsItWas) {
    writeLog("A.LOG", Lines(Session(ColumnLines(3, 0))));
    run({"C:\\LOG\\A.LOG"});
    const std::string tkr = read("TKR/IBM.TKR");
    const std::string prn = read("PRN/IBM.PRN");
    std::vector<std::string> lines = Session(ColumnLines(3000, 0));
    const std::vector<std::string> second = {"x",   "Cusip: 2  Name: MSFT", "",        kHeadings,
                                             kRule, ColumnLines(1, 0)[0],   "Prices A"};
    lines.insert(lines.begin(), second.begin(), second.end());
    writeLog("B.LOG", Lines(lines));
    {
        FileSizeLimit limit(tkr.size() + 70000);  // more than one buffer, less than the issue
        run({"C:\\LOG\\B.LOG"});
    }
    EXPECT_TRUE(state_.RunHalted);
    ASSERT_EQ(hooks_.errors.size(), 1u);
    EXPECT_EQ(hooks_.errors[0].path, "C:\\TKR\\IBM.TKR");
    EXPECT_EQ(hooks_.errors[0].code, host::dos::kDiskFull);
    EXPECT_EQ(read("TKR/IBM.TKR"), tkr);
    EXPECT_EQ(read("PRN/IBM.PRN"), prn);
    // The issue before it finished and stays.
    EXPECT_TRUE(exists("TKR/MSFT.TKR"));
    EXPECT_EQ(names("TKR"), (std::vector<std::string>{"IBM.TKR", "MSFT.TKR"}));
    EXPECT_EQ(names("PRN"), (std::vector<std::string>{"IBM.PRN", "MSFT.PRN"}));
}

// Esc takes out what was appended to an existing file, and the listing goes
// with the earlier one; a new file and its listing never appear.
TEST_F(SafeOutput, EscLeavesTheTkrFileAsItWasAndNoListing) {
    writeLog("A.LOG", Lines(Session(ColumnLines(3, 0))));
    run({"C:\\LOG\\A.LOG"});
    const std::string tkr = read("TKR/IBM.TKR");
    hooks_.escCalls = 0;
    hooks_.escAtCall = 5;
    run({"C:\\LOG\\A.LOG"});
    EXPECT_EQ(state_.EndState, InputState::Interrupted);
    EXPECT_EQ(read("TKR/IBM.TKR"), tkr);
    EXPECT_EQ(names("TKR"), std::vector<std::string>{"IBM.TKR"});
    EXPECT_TRUE(names("PRN").empty());
}

// Output never goes through a link or into what is not a regular file.
TEST_F(SafeOutput, LinksAndOtherEntriesAreNotWrittenThrough) {
    writeLog("A.LOG", Lines(Session(ColumnLines(3, 0))));
    testing::WriteFile(host("elsewhere"), "keep");
    struct Case {
        std::string entry;  // made a link to "elsewhere", or a folder
        bool folder;
        std::string reported;  // empty: the run goes ahead
    };
    const Case cases[] = {
        {"TKR/IBM.TKR", false, "C:\\TKR\\IBM.TKR"},
        {"PRN/IBM.PRN", false, "C:\\PRN\\IBM.PRN"},
        {"TKR/IBM.TK$", false, ""},  // a temporary's name is the run's own: the link goes
        {"PRN/IBM.PRN", true, "C:\\PRN\\IBM.PRN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        fs::remove_all(host("TKR"));
        fs::remove_all(host("PRN"));
        fs::create_directory(host("TKR"));
        fs::create_directory(host("PRN"));
        if (c.folder) {
            fs::create_directory(host(c.entry));
        } else {
            fs::create_symlink(host("elsewhere"), host(c.entry));
        }
        hooks_.errors.clear();
        run({"C:\\LOG\\A.LOG"});
        EXPECT_EQ(read("elsewhere"), "keep");
        if (c.reported.empty()) {
            EXPECT_TRUE(hooks_.errors.empty());
            EXPECT_TRUE(exists("TKR/IBM.TKR"));
            continue;
        }
        EXPECT_TRUE(state_.RunHalted);
        ASSERT_EQ(hooks_.errors.size(), 1u);
        EXPECT_EQ(hooks_.errors[0].path, c.reported);
    }
}

// Hooks that change the output folders while a run holds them: before the
// run reads its file, and once an issue's files are open.
struct BehindTheRunsBack : testing::RecordingHooks {
    std::function<void()> atFile, atIssue;
    void FileStarted(const RunState& s, std::string_view path) override {
        RecordingHooks::FileStarted(s, path);
        if (atFile) atFile();
    }
    void IssueStarted(std::string_view, std::string_view) override {
        if (atIssue) atIssue();
    }
};

// The run knows its folders' names from when it began; what others do to
// them meanwhile is neither overwritten nor lost sight of.
TEST_F(SafeOutput, ChangesBehindTheRunsBackAreNotOverwritten) {
    writeLog("A.LOG", Lines(Session(ColumnLines(3, 0))));
    // What a run into empty folders makes.
    run({"C:\\LOG\\A.LOG"});
    const std::string fresh = read("TKR/IBM.TKR"), listing = read("PRN/IBM.PRN");
    struct Case {
        std::string what;
        std::string earlier;  // the TKR file there before the run, if any
        std::function<void(const fs::path&)> atFile, atIssue;  // given the data folder
        std::string tkr;                                       // the TKR file after the run
        std::vector<std::string> tkrNames;
        int16_t code;  // of the one error told, 0 for none
        std::string reported;
    };
    const std::string other = "made by another program\r\n";
    const Case cases[] = {
        {"a TKR name made after the run looked is not taken over",
         "",
         [&](const fs::path& c) { testing::WriteFile(c / "TKR/IBM.TKR", other); },
         nullptr,
         other,
         {"IBM.TKR"},
         host::dos::kAccessDenied,
         "C:\\TKR\\IBM.TKR"},
        {"a listing made after the run looked is replaced, as one there before",
         "",
         [&](const fs::path& c) { testing::WriteFile(c / "PRN/IBM.PRN", other); },
         nullptr,
         fresh,
         {"IBM.TKR"},
         0,
         ""},
        {"a TKR file removed after the run looked is made afresh",
         fresh,
         [](const fs::path& c) { fs::remove(c / "TKR/IBM.TKR"); },
         nullptr,
         fresh,
         {"IBM.TKR"},
         0,
         ""},
        {"a temporary removed while it is written is told",
         "",
         nullptr,
         [](const fs::path& c) { fs::remove(c / "TKR/IBM.TK$"); },
         "",
         {},
         host::dos::kFileNotFound,
         "C:\\TKR\\IBM.TKR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* dir : {"TKR", "PRN"}) {
            fs::remove_all(host(dir));
            fs::create_directory(host(dir));
        }
        if (!c.earlier.empty()) testing::WriteFile(host("TKR/IBM.TKR"), c.earlier);
        BehindTheRunsBack hooks;
        const fs::path root = tmp_.path();
        if (c.atFile) hooks.atFile = [&] { c.atFile(root); };
        if (c.atIssue) hooks.atIssue = [&] { c.atIssue(root); };
        state_ = RunState{};
        ProcessFiles(fs_, options_, paths_, {"C:\\LOG\\A.LOG"}, {}, state_, hooks);
        if (c.tkr.empty()) {
            EXPECT_FALSE(exists("TKR/IBM.TKR"));
        } else {
            EXPECT_EQ(read("TKR/IBM.TKR"), c.tkr);
        }
        EXPECT_EQ(names("TKR"), c.tkrNames);
        if (c.code == 0) {
            EXPECT_TRUE(hooks.errors.empty());
            EXPECT_EQ(read("PRN/IBM.PRN"), listing);
            continue;
        }
        EXPECT_TRUE(state_.RunHalted);
        ASSERT_EQ(hooks.errors.size(), 1u);
        EXPECT_EQ(hooks.errors[0].path, c.reported);
        EXPECT_EQ(hooks.errors[0].code, c.code);
        // The next run leaves nothing of this one behind.
        run({"C:\\LOG\\NONE.LOG"});
        for (const std::string& name : names("TKR")) EXPECT_TRUE(name.ends_with(".TKR")) << name;
    }
}

// A TKR file whose host name differs in case is the issue's file: appended
// to, not joined by another of the same DOS name.
TEST_F(SafeOutput, ATkrFileNamedInOtherCaseIsAppendedTo) {
    writeLog("A.LOG", Lines(Session(ColumnLines(3, 0))));
    writeLog("B.LOG", Lines(Session(ColumnLines(2, 5))));
    run({"C:\\LOG\\A.LOG"});
    const std::string before = read("TKR/IBM.TKR");
    fs::rename(host("TKR/IBM.TKR"), host("TKR/ibm.tkr"));
    run({"C:\\LOG\\B.LOG"});
    EXPECT_TRUE(hooks_.errors.empty());
    EXPECT_EQ(names("TKR"), std::vector<std::string>{"ibm.tkr"});
    EXPECT_EQ(read("TKR/ibm.tkr"), before + Lines(ColumnLines(2, 5)));
}

TEST_F(SafeOutput, ASecondRunIntoTheSameTkrFolderIsStopped) {
    writeLog("A.LOG", Lines(Session(ColumnLines(3, 0))));
    host::DosFs other({{'C', tmp_.path()}});
    host::DosFs::FolderLock lock;
    ASSERT_EQ(other.lockFolder("C:\\TKR\\", lock), 0);
    run({"C:\\LOG\\A.LOG"});
    EXPECT_TRUE(state_.RunHalted);
    ASSERT_EQ(hooks_.errors.size(), 1u);
    EXPECT_EQ(hooks_.errors[0].path, "C:\\TKR\\");
    EXPECT_EQ(hooks_.errors[0].action, FileAction::Lock);
    EXPECT_EQ(state_.FileErrors, 1);
    EXPECT_TRUE(names("TKR").empty());
    EXPECT_TRUE(names("PRN").empty());
    lock.reset();
    run({"C:\\LOG\\A.LOG"});
    EXPECT_TRUE(exists("TKR/IBM.TKR"));
}

}  // namespace
}  // namespace quotes
