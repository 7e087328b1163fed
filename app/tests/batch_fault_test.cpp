// Every host file call of a tally-batch run made to fail in turn, as in the
// engine's own sweep: the tool never crashes, exits 0 or 1, names a host path
// in every message, and leaves every TKR and PRN file as it was before its
// issue or complete; the next run leaves no temporary or journal behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <csignal>
#include <cstring>
#include <sstream>

#include "app/batch_tool.h"
#include "quotes/tests/quotes_fixture.h"
#include "tests/support/fault_sweep.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using quotes::testing::ColumnLine;
using quotes::testing::Lines;
using quotes::testing::SessionLog;
using quotes::testing::WriteFile;

const std::string kRule = "--------- ------------   ----------  ----------  ----------";

std::vector<std::string> Issue(const std::string& ticker, int lines) {
    std::vector<std::string> out = {"Cusip: 1  Name: " + ticker, "", "  Date  Volume", kRule};
    for (int i = 0; i < lines; ++i) {
        out.push_back(ColumnLine(" 1/0" + std::to_string(i % 9 + 1) + "/91", "1,000", "2 1/2", "2",
                                 std::to_string(i + 1)));
    }
    out.push_back("Prices A");
    return out;
}

// The TKR and PRN files of a folder image.
tally_test::FolderImage Outputs(tally_test::FolderImage image) {
    std::erase_if(image, [](const auto& e) {
        return !e.first.ends_with(".TKR") && !e.first.ends_with(".PRN");
    });
    return image;
}

TEST(BatchFaultInjection, EveryFailingFileCallOfABatchRun) {
    tally_test::TempDir tmp;
    const fs::path tkr = tmp.path() / "tkr", prn = tmp.path() / "prn";
    fs::create_directories(tkr);
    fs::create_directories(prn);
    WriteFile(tmp.path() / "A.LOG", SessionLog({Issue("IBM", 2), Issue("OLD", 1)}));
    WriteFile(tmp.path() / "B.LOG",
              SessionLog({Issue("IBM", 3), Issue("MSFT", 2), Issue("OLD", 2)}));
    BatchEnvironment env;
    env.settings.dataFolder = tmp.path();
    env.settings.homeDir = "C:\\";
    env.currentDirectory = tmp.path();
    std::ostringstream out, err;
    auto run = [&](const std::string& log) {
        out.str("");
        err.str("");
        return RunBatch({"--tkr-dir", "tkr", "--prn=vhlc", "--prn-dir", "prn", log}, out, err, env);
    };
    ASSERT_EQ(run("A.LOG"), kBatchOk) << err.str();
    const auto tkrBefore = tally_test::ImageOf(tkr), prnBefore = tally_test::ImageOf(prn);
    ASSERT_EQ(run("B.LOG"), kBatchOk) << err.str();
    const auto tkrComplete = tally_test::ImageOf(tkr), prnComplete = tally_test::ImageOf(prn);
    ASSERT_EQ(tkrComplete.size(), 3u);

    int code = 0;
    const int64_t runs = tally_test::Sweep(
        [&] {
            tally_test::Restore(tkr, tkrBefore);
            tally_test::Restore(prn, prnBefore);
        },
        [&] { code = run("B.LOG"); },
        [&](int64_t n, int errNo, bool failed) {
            const std::string where = "call " + std::to_string(n) + " " + std::strerror(errNo);
            EXPECT_TRUE(code == kBatchOk || code == kBatchFileError) << where << ": " << code;
            // Every message names a host path and gives the system's text.
            std::istringstream lines(err.str());
            for (std::string line; std::getline(lines, line);) {
                EXPECT_NE(line.find(tmp.path().string()), std::string::npos)
                    << where << ": " << line;
            }
            if (code == kBatchOk) {  // a failure that cost nothing (a journal not removed)
                EXPECT_EQ(Outputs(tally_test::ImageOf(tkr)), tkrComplete) << where;
                EXPECT_EQ(Outputs(tally_test::ImageOf(prn)), prnComplete) << where;
            } else {
                EXPECT_FALSE(err.str().empty()) << where;
            }
            for (const auto& [now, before, complete] :
                 {std::tuple{tally_test::ImageOf(tkr), tkrBefore, tkrComplete},
                  std::tuple{tally_test::ImageOf(prn), prnBefore, prnComplete}}) {
                for (const std::string& wrong :
                     tally_test::NeitherBeforeNorComplete(now, before, complete)) {
                    ADD_FAILURE() << where << ": " << wrong;
                }
            }
            if (errNo == EINTR && failed) {
                EXPECT_EQ(code, kBatchOk) << where << ": EINTR is retried";
            }
            // The next run leaves no temporary or journal behind.
            WriteFile(tmp.path() / "NONE.LOG", "");
            EXPECT_EQ(run("NONE.LOG"), kBatchOk) << where << ": " << err.str();
            for (const auto& folder : {tkr, prn}) {
                for (const auto& [name, content] : tally_test::ImageOf(folder)) {
                    EXPECT_TRUE(name.ends_with(".TKR") || name.ends_with(".PRN"))
                        << where << ": " << name << " left behind";
                }
            }
        });
    // Five errors over each of the ninety-odd file calls of the run.
    EXPECT_GT(runs, 450);
    std::printf("fault injection (tally-batch): %lld runs\n", static_cast<long long>(runs));
}

using tally_test::FileSizeLimit;

// Each way a run can be cut short in its second issue, over an existing and
// a new TKR file: the first issue's file is complete, the second's as it was
// (or not there), byte for byte, and a clean rerun then stores the first
// issue twice and the second once, never a cut line or a file without its
// header lines.
TEST(BatchEndings, EachWayARunEndsLeavesAClearHistory) {
    struct Ending {
        int signal;  // 0: the file size limit
    };
    std::vector<Ending> endings;
    for (int sig : kBatchEndingSignals) endings.push_back({sig});
    endings.push_back({0});
    for (const Ending& ending : endings) {
        for (bool existing : {true, false}) {
            SCOPED_TRACE(std::string(ending.signal ? strsignal(ending.signal) : "EFBIG") +
                         (existing ? ", existing file" : ", new file"));
            tally_test::TempDir tmp;
            fs::create_directories(tmp.path() / "tkr");
            BatchEnvironment env;
            env.settings.dataFolder = tmp.path();
            env.settings.homeDir = "C:\\";
            env.currentDirectory = tmp.path();
            std::ostringstream out, err;
            auto run = [&](const std::string& log) {
                return RunBatch({"--tkr-dir", "tkr", log}, out, err, env);
            };
            const std::string first = SessionLog({Issue("FIRST", 2)});
            const std::string cut = SessionLog({Issue("FIRST", 2), Issue("CUT", 6000)});
            WriteFile(tmp.path() / "EARLIER.LOG", existing ? cut : first);
            ASSERT_EQ(run("EARLIER.LOG"), kBatchOk) << err.str();
            const auto before = tally_test::ImageOf(tmp.path() / "tkr");

            WriteFile(tmp.path() / "NOW.LOG", cut);
            volatile std::sig_atomic_t stop = 0;
            int code = 0;
            if (ending.signal != 0) {
                int draws = 0;
                env.interrupted = &stop;
                env.progressTerminal = true;
                env.monotonicSeconds = [&, sig = ending.signal] {
                    // The file, its issues, then the 4096th quote: well into the second issue.
                    if (++draws == 4) stop = sig;
                    return 0.0;
                };
                code = run("NOW.LOG");
                env.interrupted = nullptr;
                env.progressTerminal = false;
                EXPECT_EQ(code, 128 + ending.signal);
            } else {
                // More than a buffer of the second issue's lines, less than all.
                FileSizeLimit limit((existing ? before.at("CUT.TKR").size() : 0) + 70000);
                code = run("NOW.LOG");
                EXPECT_EQ(code, kBatchFileError);
                EXPECT_NE(err.str().find("CUT.TKR"), std::string::npos) << err.str();
            }
            auto after = tally_test::ImageOf(tmp.path() / "tkr");
            const std::vector<std::string> issue = Issue("FIRST", 2);
            const std::string firstTwice =
                before.at("FIRST.TKR") + Lines({issue.begin() + 4, issue.end() - 1});
            EXPECT_EQ(after["FIRST.TKR"], firstTwice);
            if (existing) {
                EXPECT_EQ(after["CUT.TKR"], before.at("CUT.TKR"));
            } else {
                EXPECT_FALSE(after.count("CUT.TKR"));
            }

            ASSERT_EQ(run("NOW.LOG"), kBatchOk) << err.str();
            after = tally_test::ImageOf(tmp.path() / "tkr");
            EXPECT_EQ(after.size(), 2u);  // no temporary or journal left
            // CUT once more than before, read from the LOG as a clean run reads it.
            tally_test::TempDir clean;
            fs::create_directories(clean.path() / "tkr");
            env.settings.dataFolder = clean.path();
            env.currentDirectory = clean.path();
            WriteFile(clean.path() / "NOW.LOG", cut);
            ASSERT_EQ(run("NOW.LOG"), kBatchOk);
            const std::string once = tally_test::ImageOf(clean.path() / "tkr").at("CUT.TKR");
            const std::string prices = once.substr(once.find(" 1/01/91"));
            EXPECT_EQ(after["CUT.TKR"], existing ? before.at("CUT.TKR") + prices : once);
        }
    }
}

}  // namespace
}  // namespace app
