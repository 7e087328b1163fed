// Every host file call of a processing run made to fail in turn: the run
// never crashes, tells the failure with the file's name, and leaves every
// TKR and PRN file as it was before its issue or complete; the next run
// leaves no temporary or journal behind.
#include <gtest/gtest.h>

#include <cstring>

#include "quotes/process_run.h"
#include "quotes_fixture.h"
#include "tests/support/fault_sweep.h"

namespace quotes {
namespace {

namespace fs = std::filesystem;
using testing::ColumnLine;
using testing::Lines;
using testing::RecordingHooks;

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

std::string Log(const std::vector<std::vector<std::string>>& issues) {
    std::vector<std::string> all = {"hello", "choice !"};
    for (const auto& issue : issues) all.insert(all.end(), issue.begin(), issue.end());
    all.push_back("bye");
    return Lines(all);
}

// The sweep over one run, its LOG files read with `jobs` threads in pieces
// of `pieceBytes`.
void SweepTheRun(int jobs, size_t pieceBytes) {
    tally_test::TempDir tmp;
    const fs::path tkr = tmp.path() / "TKR", prn = tmp.path() / "PRN", logs = tmp.path() / "LOG";
    fs::create_directories(logs);
    testing::WriteFile(logs / "A.LOG", Log({Issue("IBM", 2), Issue("OLD", 1)}));
    testing::WriteFile(logs / "B.LOG", Log({Issue("IBM", 3), Issue("MSFT", 2), Issue("OLD", 2)}));
    testing::WriteFile(logs / "C.LOG", Log({Issue("NEW", 2), Issue("DEC", 3, true)}));
    const OutputPaths paths{"C:\\TKR\\", "C:\\PRN\\"};
    RunOptions options;
    options.OutputTkr = options.OutputPrn = options.LayoutVolumeHighLowClose = true;
    options.LogMarked = true;
    options.Jobs = jobs;
    options.PieceBytes = pieceBytes;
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

// Read in pieces, the files are opened, written, finished and taken back on
// the calling thread in the same order: the same guarantees hold.
TEST(FaultInjection, EveryFailingFileCallOfARunReadInPieces) { SweepTheRun(3, 40); }

}  // namespace
}  // namespace quotes
