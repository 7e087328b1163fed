// Every host file call of a processing run made to fail in turn: the run
// never crashes, tells the failure with the file's name, and leaves every
// TKR and PRN file as it was before its issue or complete; the next run
// leaves no temporary or journal behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "quotes/parallel_capture.h"
#include "quotes/process_run.h"
#include "quotes_fixture.h"
#include "tests/support/fault_sweep.h"

namespace quotes {
namespace {

namespace fs = std::filesystem;
using testing::ColumnLine;
using testing::Lines;
using testing::RecordingHooks;
using testing::SessionLog;

const std::string kRule = "--------- ------------   ----------  ----------  ----------";

std::vector<std::string> Issue(const std::string& ticker, int lines, bool decimal = false) {
    std::vector<std::string> out = {"Cusip: 1  Name: " + ticker, "", "  Date  Volume", kRule};
    for (int i = 0; i < lines; ++i) {
        out.push_back(decimal ? "01/0" + std::to_string(i + 1) + "/91  200  3.25  3.00  3.125"
                              : ColumnLine(" 1/0" + std::to_string(i + 1) + "/91", "1,000", "2 1/2",
                                           "2", std::to_string(i + 1)));
    }
    if (!decimal) out.push_back("Prices A");
    return out;
}

// Where a run ended: the folders and everything it told.
struct EndState {
    tally_test::FolderImage tkr, prn;
    int64_t issues = 0, quotes = 0, fileErrors = 0, issuesShown = 0, quotesShown = 0;
    uint64_t bytesRead = 0;
    InputState end = InputState::Running;
    bool halted = false;
    int beeps = 0, flushes = 0;
    std::vector<std::string> errors, driveErrors, written;
    std::vector<bool> finished;

    auto key() const {
        return std::tie(tkr, prn, issues, quotes, fileErrors, issuesShown, quotesShown, bytesRead,
                        end, halted, beeps, flushes, errors, driveErrors, written, finished);
    }
    bool operator<(const EndState& o) const { return key() < o.key(); }
    std::string summary() const {
        std::string s = "issues " + std::to_string(issues) + " quotes " + std::to_string(quotes) +
                        " bytes " + std::to_string(bytesRead) + " file errors " +
                        std::to_string(fileErrors) + " written " + std::to_string(written.size());
        for (const std::string& e : errors) s += "; " + e;
        return s;
    }
};

// Every end state a single-threaded run gives with one failing call, by
// errno; and the same without the state of the input: read in pieces,
// BytesRead and EndState move on a piece at a time.
struct EndStates {
    std::map<int, std::set<EndState>> exact, withoutInput;
};

// A journal left behind (its removal failed) as the entries it holds: the
// writers of a run each have a slot in it, so where an entry stands and how
// many empty slots there are depends on how many wrote.
tally_test::FolderImage WithJournalEntries(tally_test::FolderImage image) {
    const auto it = image.find(std::string(kJournalName));
    if (it == image.end()) return image;
    std::vector<std::string> entries;
    for (size_t at = 0; at < it->second.size(); at += 128) {
        std::string record = it->second.substr(at, 128);
        // A slot never written reads as NULs, like one cleared as blanks.
        if (record.find_first_not_of(std::string(" \0", 2)) != std::string::npos) {
            entries.push_back(record);
        }
    }
    std::sort(entries.begin(), entries.end());
    it->second.clear();
    for (const std::string& e : entries) it->second += e;
    return image;
}

EndState WithoutInput(EndState state) {
    state.bytesRead = 0;
    state.end = InputState::Running;
    return state;
}

// The sweep over one run, its LOG files read with `jobs` threads in pieces
// of `pieceBytes`. The end states of a single thread are collected in
// `collect`; with `single`, each end state must be one of those: the writer
// thread stops where one thread would have stopped.
void SweepTheRun(int jobs, size_t pieceBytes, EndStates* collect = nullptr,
                 const EndStates* single = nullptr, int writers = 0) {
    tally_test::TempDir tmp;
    const fs::path tkr = tmp.path() / "TKR", prn = tmp.path() / "PRN", logs = tmp.path() / "LOG";
    fs::create_directories(logs);
    testing::WriteFile(logs / "A.LOG", SessionLog({Issue("IBM", 2), Issue("OLD", 1)}));
    testing::WriteFile(logs / "B.LOG",
                       SessionLog({Issue("IBM", 3), Issue("MSFT", 2), Issue("OLD", 2)}));
    testing::WriteFile(logs / "C.LOG", SessionLog({Issue("NEW", 2), Issue("DEC", 3, true)}));
    const OutputPaths paths{"C:\\TKR\\", "C:\\PRN\\"};
    RunOptions options;
    options.OutputTkr = options.OutputPrn = options.LayoutVolumeHighLowClose = true;
    options.LogMarked = true;
    options.Jobs = jobs;
    options.PieceBytes = pieceBytes;
    options.Writers = writers;
    const std::vector<std::string> inputs = {"C:\\LOG\\B.LOG", "C:\\LOG\\C.LOG"};

    RunState state;
    RecordingHooks hooks;
    auto run = [&](const std::vector<std::string>& files) {
        host::DosFs dos({{'C', tmp.path()}});
        state = RunState{};
        hooks = RecordingHooks{};
        ProcessFiles(dos, options, paths, files, {}, state, hooks);
    };
    // Before: IBM and OLD exist, with a listing each.
    fs::create_directories(tkr);
    fs::create_directories(prn);
    run({"C:\\LOG\\A.LOG"});
    const auto tkrBefore = tally_test::ImageOf(tkr), prnBefore = tally_test::ImageOf(prn);
    run(inputs);
    ASSERT_TRUE(hooks.errors.empty());
    // Files no larger than a piece are read ahead of their turn, each whole.
    const bool readAhead = jobs >= 2 && pieceBytes == 0;
    if (readAhead) {
        ASSERT_EQ(LastFilesReadAhead(), 2);
    } else {
        ASSERT_EQ(LastParallelStats().writerThread, jobs >= 2);
    }
    if (writers > 0) {
        ASSERT_EQ(LastParallelStats().writers, writers);
    }
    const auto tkrComplete = tally_test::ImageOf(tkr), prnComplete = tally_test::ImageOf(prn);
    ASSERT_EQ(tkrComplete.size(), 5u);

    auto prepare = [&] {
        tally_test::Restore(tkr, tkrBefore);
        tally_test::Restore(prn, prnBefore);
    };
    const int64_t runs = tally_test::Sweep(
        prepare, [&] { run(inputs); },
        [&](int64_t n, int err, bool failed) {
            const std::string where = "call " + std::to_string(n) + " " + std::strerror(err);
            const auto tkrNow = tally_test::ImageOf(tkr), prnNow = tally_test::ImageOf(prn);
            const bool told = !hooks.errors.empty() || !hooks.driveErrors.empty();
            for (const auto& e : hooks.errors) EXPECT_FALSE(e.path.empty()) << where;
            for (const std::string& wrong :
                 tally_test::NeitherBeforeNorComplete(tkrNow, tkrBefore, tkrComplete)) {
                ADD_FAILURE() << where << ": " << wrong;
            }
            for (const std::string& wrong :
                 tally_test::NeitherBeforeNorComplete(prnNow, prnBefore, prnComplete)) {
                ADD_FAILURE() << where << ": " << wrong;
            }
            if (!told) {
                // A failure nobody was told of must have cost nothing.
                for (const auto& [name, content] : tkrComplete) {
                    const auto it = tkrNow.find(name);
                    EXPECT_TRUE(it != tkrNow.end() && it->second == content)
                        << where << ": " << name << " incomplete, and nothing told";
                }
            }
            if (err == EINTR && failed) {
                EXPECT_FALSE(told) << where << ": EINTR is retried";
            }
            EndState now{WithJournalEntries(tkrNow),
                         prnNow,
                         state.IssueCount,
                         state.QuoteCount,
                         state.FileErrors,
                         hooks.lastIssueCount,
                         hooks.lastQuoteCount,
                         state.BytesRead,
                         state.EndState,
                         state.RunHalted,
                         hooks.beeps,
                         hooks.flushes,
                         {},
                         hooks.driveErrors,
                         hooks.written,
                         hooks.finished};
            for (const auto& e : hooks.errors) {
                now.errors.push_back(e.path + " " + std::to_string(e.code) + " " +
                                     std::to_string(static_cast<int>(e.action)));
            }
            const bool inPieces = jobs >= 3 || readAhead;
            if (collect != nullptr) {
                collect->exact[err].insert(now);
                collect->withoutInput[err].insert(WithoutInput(now));
            }
            if (single != nullptr) {
                if (inPieces) now = WithoutInput(now);
                const auto& states = inPieces ? single->withoutInput : single->exact;
                const auto it = states.find(err);
                EXPECT_TRUE(it != states.end() && it->second.count(now) != 0)
                    << where << ": an end state no single thread gives: " << now.summary();
            }
            // The next run leaves no temporary or journal behind.
            run({"C:\\LOG\\NONE.LOG"});
            for (const auto& folder : {tkr, prn}) {
                for (const auto& [name, content] : tally_test::ImageOf(folder)) {
                    EXPECT_TRUE(name.ends_with(".TKR") || name.ends_with(".PRN"))
                        << where << ": " << name << " left behind";
                }
            }
        });
    EXPECT_GT(runs, 500);
    std::printf("fault injection (engine, %d jobs): %lld runs\n", jobs,
                static_cast<long long>(runs));
}

TEST(FaultInjection, EveryFailingFileCallOfAProcessingRun) { SweepTheRun(1, 0); }

// With two jobs the files are opened, written, finished and taken back on a
// writer thread, in the order the reader gives; with three the input is
// read in pieces too. A failure leaves what one thread leaves: the files,
// the counters at the failing line, the messages, the files told written.
TEST(FaultInjection, EveryFailingFileCallOfARunWrittenOnItsOwnThread) {
    EndStates single;
    SweepTheRun(1, 0, &single);
    SweepTheRun(2, 40, nullptr, &single);
}

TEST(FaultInjection, EveryFailingFileCallOfARunReadInPieces) {
    EndStates single;
    SweepTheRun(1, 0, &single);
    SweepTheRun(3, 40, nullptr, &single);
}

// Small files read ahead on other threads while the files of the one
// before are written: a failure leaves what one thread leaves, one in the
// opening or reading of a file read ahead too, told in that file's turn.
TEST(FaultInjection, EveryFailingFileCallOfARunReadAhead) {
    EndStates single;
    SweepTheRun(1, 0, &single);
    SweepTheRun(3, 0, nullptr, &single);
}

// Several writers open and write the files of their issues side by side and
// finish them in input order: a failure anywhere leaves what one thread
// leaves.
TEST(FaultInjection, EveryFailingFileCallOfARunWrittenOnSeveralThreads) {
    EndStates single;
    SweepTheRun(1, 0, &single);
    SweepTheRun(5, 40, nullptr, &single, 3);
}

// The processing run as the main screen makes it (F10), killed at each of
// its host file calls, then the next run: every TKR and PRN file as before
// or complete, and nothing of the dead run left.
TEST(CrashInjection, EveryCallOfAProcessingRunKilled) {
    tally_test::TempDir tmp;
    const fs::path tkr = tmp.path() / "TKR", prn = tmp.path() / "PRN", logs = tmp.path() / "LOG";
    fs::create_directories(logs);
    fs::create_directories(tkr);
    fs::create_directories(prn);
    testing::WriteFile(logs / "A.LOG", SessionLog({Issue("IBM", 2), Issue("OLD", 1)}));
    testing::WriteFile(logs / "B.LOG",
                       SessionLog({Issue("IBM", 3), Issue("MSFT", 2), Issue("OLD", 2)}));
    testing::WriteFile(logs / "C.LOG", SessionLog({Issue("NEW", 2), Issue("DEC", 3, true)}));
    testing::WriteFile(logs / "NONE.LOG", "");
    const OutputPaths paths{"C:\\TKR\\", "C:\\PRN\\"};
    RunOptions options;
    options.OutputTkr = options.OutputPrn = options.LayoutVolumeHighLowClose = true;
    options.LogMarked = true;
    RecordingHooks hooks;
    auto run = [&](const std::vector<std::string>& files) {
        host::DosFs dos({{'C', tmp.path()}});
        RunState state;
        hooks = RecordingHooks{};
        ProcessFiles(dos, options, paths, files, {}, state, hooks);
    };
    run({"C:\\LOG\\A.LOG"});
    const auto tkrBefore = tally_test::ImageOf(tkr), prnBefore = tally_test::ImageOf(prn);
    run({"C:\\LOG\\B.LOG", "C:\\LOG\\C.LOG"});
    ASSERT_TRUE(hooks.errors.empty());
    const auto tkrComplete = tally_test::ImageOf(tkr), prnComplete = tally_test::ImageOf(prn);
    ASSERT_EQ(tkrComplete.size(), 5u);

    const int64_t runs = tally_test::CrashSweep(
        [&] {
            tally_test::Restore(tkr, tkrBefore);
            tally_test::Restore(prn, prnBefore);
        },
        [&] {
            run({"C:\\LOG\\B.LOG", "C:\\LOG\\C.LOG"});
        },
        [&](int64_t n, bool) {
            const std::string where = "killed at call " + std::to_string(n);
            run({"C:\\LOG\\NONE.LOG"});
            EXPECT_TRUE(hooks.errors.empty()) << where;
            for (const auto& [folder, before, complete] :
                 {std::tuple{tkr, tkrBefore, tkrComplete},
                  std::tuple{prn, prnBefore, prnComplete}}) {
                const auto now = tally_test::ImageOf(folder);
                for (const std::string& wrong :
                     tally_test::NeitherBeforeNorComplete(now, before, complete)) {
                    ADD_FAILURE() << where << ": " << wrong;
                }
                for (const auto& [name, content] : now) {
                    EXPECT_TRUE(name.ends_with(".TKR") || name.ends_with(".PRN"))
                        << where << ": " << name << " left behind";
                }
            }
        });
    EXPECT_GT(runs, 100);
    std::printf("crash injection (engine): %lld kills\n", static_cast<long long>(runs));
}

}  // namespace
}  // namespace quotes
