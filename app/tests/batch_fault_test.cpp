// Every host file call of a tally-batch run made to fail in turn, as in the
// engine's own sweep: the tool never crashes, exits 0 or 1, names a host path
// in every message, and leaves every TKR and PRN file as it was before its
// issue or complete; the next run leaves no temporary or journal behind.
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "app/batch_tool.h"
#include "quotes/tests/quotes_fixture.h"
#include "tests/support/fault_sweep.h"
#include "tests/support/temp_dir.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using quotes::testing::ColumnLine;
using quotes::testing::Lines;
using quotes::testing::WriteFile;

const std::string kRule = "--------- ------------   ----------  ----------  ----------";

std::vector<std::string> Issue(const std::string& ticker, int lines) {
    std::vector<std::string> out = {"Cusip: 1  Name: " + ticker, "", "  Date  Volume", kRule};
    for (int i = 0; i < lines; ++i) {
        out.push_back(ColumnLine(" 1/0" + std::to_string(i + 1) + "/91", "1,000", "2 1/2", "2",
                                 std::to_string(i + 1)));
    }
    out.push_back("Prices A");
    return out;
}

std::string Log(const std::vector<std::vector<std::string>>& issues) {
    std::vector<std::string> all = {"hello", "choice !"};
    for (const auto& issue : issues) all.insert(all.end(), issue.begin(), issue.end());
    all.push_back("bye");
    return Lines(all);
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
    WriteFile(tmp.path() / "A.LOG", Log({Issue("IBM", 2), Issue("OLD", 1)}));
    WriteFile(tmp.path() / "B.LOG", Log({Issue("IBM", 3), Issue("MSFT", 2), Issue("OLD", 2)}));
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
                EXPECT_NE(line.find(tmp.path().string()), std::string::npos) << where << ": " << line;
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
    EXPECT_GT(runs, 500);
    std::printf("fault injection (tally-batch): %lld runs\n", static_cast<long long>(runs));
}

}  // namespace
}  // namespace app
