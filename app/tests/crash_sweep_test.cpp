// Every writer of the price store killed at each of its host file calls in
// turn (a forked child that dies there), then the next run: every TKR and
// PRN file is as it was before the killed one or complete, every line whole,
// and nothing of the dead writer (temporary, journal) is left. And double
// faults: the next run's cut-back fails once more, and the run after it
// still puts everything back.
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

#include "app/batch_tool.h"
#include "host/sys_calls.h"
#include "quotes/tests/quotes_fixture.h"
#include "tests/support/fault_sweep.h"
#include "tests/support/temp_dir.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using quotes::testing::ColumnLine;
using quotes::testing::SessionLog;
using quotes::testing::WriteFile;

const std::string kRule = "--------- ------------   ----------  ----------  ----------";

std::vector<std::string> Issue(const std::string& ticker, int lines, int firstDay = 1) {
    std::vector<std::string> out = {"Cusip: 1  Name: " + ticker, "", "  Date  Volume", kRule};
    for (int i = 0; i < lines; ++i) {
        out.push_back(ColumnLine(" 1/" + std::to_string(10 + firstDay + i) + "/91", "1,000",
                                 "2 1/2", "2", std::to_string(i + 1)));
    }
    out.push_back("Prices A");
    return out;
}

// A data folder with a TKR and a PRN folder, and tally-batch run in it.
class CrashSweep : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(tkr_);
        fs::create_directories(prn_);
        env_.settings.dataFolder = tmp_.path();
        env_.settings.homeDir = "C:\\";
        env_.currentDirectory = tmp_.path();
    }

    int batch(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        return RunBatch(args, out_, err_, env_);
    }
    int run(const std::string& log, const std::string& jobs = "1") {
        return batch({"--tkr-dir", "tkr", "--prn=vhlc", "--prn-dir", "prn", "--jobs", jobs, log});
    }
    // The next writer's start: a run with nothing to read puts the folders back.
    int recover() {
        WriteFile(tmp_.path() / "NONE.LOG", "");
        return run("NONE.LOG");
    }

    void snapshot(tally_test::FolderImage& tkr, tally_test::FolderImage& prn) {
        tkr = tally_test::ImageOf(tkr_);
        prn = tally_test::ImageOf(prn_);
    }
    void restore(const tally_test::FolderImage& tkr, const tally_test::FolderImage& prn) {
        tally_test::Restore(tkr_, tkr);
        tally_test::Restore(prn_, prn);
    }

    // Every file as before or complete, and nothing else in the folders.
    void expectBeforeOrComplete(const std::string& where, const tally_test::FolderImage& tkrBefore,
                                const tally_test::FolderImage& tkrComplete,
                                const tally_test::FolderImage& prnBefore,
                                const tally_test::FolderImage& prnComplete) {
        const auto tkrNow = tally_test::ImageOf(tkr_), prnNow = tally_test::ImageOf(prn_);
        for (const std::string& wrong :
             tally_test::NeitherBeforeNorComplete(tkrNow, tkrBefore, tkrComplete)) {
            ADD_FAILURE() << where << ": " << wrong;
        }
        for (const std::string& wrong :
             tally_test::NeitherBeforeNorComplete(prnNow, prnBefore, prnComplete)) {
            ADD_FAILURE() << where << ": " << wrong;
        }
        for (const auto& image : {tkrNow, prnNow}) {
            for (const auto& [name, content] : image) {
                EXPECT_TRUE(name.ends_with(".TKR") || name.ends_with(".PRN") ||
                            name.ends_with(".BAK"))
                    << where << ": " << name << " left behind";
            }
        }
    }

    tally_test::TempDir tmp_;
    const fs::path tkr_ = tmp_.path() / "tkr", prn_ = tmp_.path() / "prn";
    BatchEnvironment env_;
    std::ostringstream out_, err_;
};

class RunCrashSweep : public CrashSweep, public ::testing::WithParamInterface<const char*> {};

// A run that appends to two histories and creates two, killed at each call,
// with one thread and with writer threads; and, after every sixteenth kill
// (a sample, to keep the sweep short), the next run failing at each of its
// calls in turn.
TEST_P(RunCrashSweep, ARunKilledAtEveryCall) {
    WriteFile(tmp_.path() / "A.LOG", SessionLog({Issue("IBM", 2), Issue("OLD", 1)}));
    WriteFile(tmp_.path() / "B.LOG", SessionLog({Issue("IBM", 3, 5), Issue("MSFT", 2),
                                                 Issue("OLD", 2, 5), Issue("NEW", 2)}));
    ASSERT_EQ(run("A.LOG"), kBatchOk) << err_.str();
    tally_test::FolderImage tkrBefore, prnBefore, tkrComplete, prnComplete;
    snapshot(tkrBefore, prnBefore);
    ASSERT_EQ(run("B.LOG"), kBatchOk) << err_.str();
    snapshot(tkrComplete, prnComplete);
    ASSERT_EQ(tkrComplete.size(), 4u);

    {
        const std::string jobs = GetParam();
        int64_t doubleFaults = 0;
        const int64_t runs = tally_test::CrashSweep(
            [&] { restore(tkrBefore, prnBefore); }, [&] { run("B.LOG", jobs); },
            [&](int64_t n, bool died) {
                const std::string where = "jobs " + jobs + ", killed at call " + std::to_string(n) +
                                          (died ? "" : " (not reached)");
                if (n % 16 == 0) {
                    // The next run fails once more, at each of its calls.
                    tally_test::FolderImage tkrDead, prnDead;
                    snapshot(tkrDead, prnDead);
                    const int64_t calls = tally_test::CountCalls([&] { recover(); });
                    for (int64_t m = 1; m <= calls; ++m) {
                        restore(tkrDead, prnDead);
                        int code = 0;
                        tally_test::WithFailingCall(m, EIO, [&] { code = recover(); });
                        EXPECT_TRUE(code == kBatchOk || code == kBatchFileError)
                            << where << ", recovery failing at " << m;
                        ASSERT_EQ(recover(), kBatchOk) << where << ", then " << err_.str();
                        expectBeforeOrComplete(where + ", recovery failing at " + std::to_string(m),
                                               tkrBefore, tkrComplete, prnBefore, prnComplete);
                        ++doubleFaults;
                    }
                    restore(tkrDead, prnDead);
                }
                ASSERT_EQ(recover(), kBatchOk) << where << ": " << err_.str();
                expectBeforeOrComplete(where, tkrBefore, tkrComplete, prnBefore, prnComplete);
            });
        EXPECT_GT(runs, 60) << jobs;
        EXPECT_GT(doubleFaults, 100) << jobs;
        std::printf("crash sweep (tally-batch, %s jobs): %lld kills, %lld double faults\n",
                    jobs.c_str(), static_cast<long long>(runs),
                    static_cast<long long>(doubleFaults));
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, RunCrashSweep, ::testing::Values("1", "4"));

// An import into an existing history and one into a new file, killed at
// each call: the next writer finds each history as before or complete.
TEST_F(CrashSweep, AnImportKilledAtEveryCall) {
    WriteFile(tmp_.path() / "A.LOG", SessionLog({Issue("IBM", 2)}));
    ASSERT_EQ(run("A.LOG"), kBatchOk) << err_.str();
    fs::create_directories(tmp_.path() / "csv");
    WriteFile(tmp_.path() / "csv" / "IBM.csv",
              "Date,Open,High,Low,Close,Volume\n2024-01-02,1,2.5,1.5,2,100\n"
              "2024-01-03,1,2.75,1.5,2.25,200\n");
    WriteFile(tmp_.path() / "csv" / "ACME.csv",
              "Date,Open,High,Low,Close,Volume\n2024-01-02,1,2.5,1.5,2,100\n");
    tally_test::FolderImage tkrBefore, prnBefore, tkrComplete, prnComplete;
    snapshot(tkrBefore, prnBefore);
    const std::string csv = (tmp_.path() / "csv").string();
    auto import = [&] { return batch({"--tkr-dir", "tkr", "--import-csv", csv}); };
    ASSERT_EQ(import(), kBatchOk) << err_.str();
    snapshot(tkrComplete, prnComplete);
    ASSERT_EQ(tkrComplete.size(), 2u);

    const int64_t runs = tally_test::CrashSweep(
        [&] { restore(tkrBefore, prnBefore); }, [&] { import(); },
        [&](int64_t n, bool) {
            const std::string where = "import killed at call " + std::to_string(n);
            ASSERT_EQ(recover(), kBatchOk) << where << ": " << err_.str();
            expectBeforeOrComplete(where, tkrBefore, tkrComplete, prnBefore, prnComplete);
        });
    EXPECT_GT(runs, 20);
    std::printf("crash sweep (import): %lld kills\n", static_cast<long long>(runs));
}

// A tidy killed at each call: the history and its backup as before or
// complete.
TEST_F(CrashSweep, ATidyKilledAtEveryCall) {
    WriteFile(tmp_.path() / "A.LOG", SessionLog({Issue("IBM", 3)}));
    ASSERT_EQ(run("A.LOG"), kBatchOk) << err_.str();
    ASSERT_EQ(run("A.LOG"), kBatchOk) << err_.str();  // every price line twice
    tally_test::FolderImage tkrBefore, prnBefore, tkrComplete, prnComplete;
    snapshot(tkrBefore, prnBefore);
    auto tidy = [&] { return batch({"--tidy", "tkr/IBM.TKR"}); };
    ASSERT_EQ(tidy(), kBatchOk) << err_.str();
    snapshot(tkrComplete, prnComplete);
    ASSERT_NE(tkrComplete.at("IBM.TKR"), tkrBefore.at("IBM.TKR"));

    const int64_t runs = tally_test::CrashSweep(
        [&] { restore(tkrBefore, prnBefore); }, [&] { tidy(); },
        [&](int64_t n, bool) {
            const std::string where = "tidy killed at call " + std::to_string(n);
            ASSERT_EQ(recover(), kBatchOk) << where << ": " << err_.str();
            expectBeforeOrComplete(where, tkrBefore, tkrComplete, prnBefore, prnComplete);
            const auto now = tally_test::ImageOf(tkr_);
            if (now.count("IBM.TKR.BAK")) {
                EXPECT_EQ(now.at("IBM.TKR.BAK"), tkrBefore.at("IBM.TKR")) << where;
            }
        });
    EXPECT_GT(runs, 10);
    std::printf("crash sweep (tidy): %lld kills\n", static_cast<long long>(runs));
}

}  // namespace
}  // namespace app
