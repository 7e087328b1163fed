// The writers around the processing run keep the run's promise: the import
// and the tidy put back a run that died before they touch a history, are
// refused while a run holds the folder, stop on a signal with the history
// as it was, and the temporaries of writers that died go.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <sstream>

#include "app/batch_tool.h"
#include "host/dos_fs.h"
#include "host/temporaries.h"
#include "quotes/tests/quotes_fixture.h"
#include "quotes/tkr_journal.h"
#include "tests/support/temp_dir.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using quotes::testing::ColumnLine;
using quotes::testing::SessionLog;

const std::string kRule = "--------- ------------   ----------  ----------  ----------";
const std::string kDownload =
    "Date,Open,High,Low,Close,Volume\n2024-03-14,1,172.5,170.01,171.13,600\n"
    "2024-03-15,1,172.62,170.25,172.62,1210\n";

std::vector<std::string> Issue(const std::string& ticker, int lines, int firstDay = 1) {
    std::vector<std::string> out = {"Cusip: 1  Name: " + ticker, "", "  Date  Volume", kRule};
    for (int i = 0; i < lines; ++i) {
        out.push_back(ColumnLine(" 1/" + std::to_string(firstDay + i) + "/91", "1,000", "2 1/2",
                                 "2", "106 " + std::to_string(i % 7 + 1) + "/8"));
    }
    out.push_back("Prices A");
    return out;
}

// A name as a dead writer leaves it: this process's id with another start.
std::string DeadMark() { return std::to_string(::getpid()) + "-1"; }

class StoreGateTest : public ::testing::Test {
  protected:
    StoreGateTest() {
        env_.settings.dataFolder = tmp_.path();
        env_.settings.homeDir = "C:\\";
        env_.currentDirectory = tmp_.path();
        for (const char* d : {"tkr", "prn", "books"}) tmp_.mkdir(d);
        tmp_.write("down/ibm.csv", kDownload);
        tmp_.write("A.LOG", SessionLog({Issue("IBM", 3)}));
        tmp_.write("NONE.LOG", "");
    }
    int batch(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        return RunBatch(args, out_, err_, env_);
    }
    int run(const std::string& log) { return batch({"--tkr-dir", "tkr", log}); }
    int import() {
        return batch({"--import-csv", "down/ibm.csv", "--issue", "IBM", "--tkr-dir", "tkr"});
    }
    int tidy() { return batch({"--tidy", "tkr/IBM.TKR"}); }
    // What a run that died in the middle of IBM leaves: its journal entry
    // and the half of a price line.
    void dieAppending(const std::string& history) {
        tmp_.write("tkr/TKRJRNL.$$$", quotes::JournalRecord("IBM.TKR", history.size()));
        tmp_.write("tkr/IBM.TKR", history + " 1/30/91        1,000        2 1/2         2   106 1");
    }

    tally_test::TempDir tmp_;
    BatchEnvironment env_;
    std::ostringstream out_, err_;
};

// The import after a run that died: the dead run is rolled back first, so
// the lines the import adds stay when the next run comes.
TEST_F(StoreGateTest, AnImportAfterARunThatDiedKeepsItsLines) {
    ASSERT_EQ(run("A.LOG"), kBatchOk) << err_.str();
    const std::string history = tmp_.read("tkr/IBM.TKR");
    dieAppending(history);
    ASSERT_EQ(import(), kBatchOk) << err_.str();
    EXPECT_NE(out_.str().find(": 2 price lines added"), std::string::npos) << out_.str();
    const std::string imported = tmp_.read("tkr/IBM.TKR");
    EXPECT_TRUE(imported.starts_with(history));
    EXPECT_EQ(imported.find("106 1\r\n", history.size()), std::string::npos);  // no half line
    EXPECT_FALSE(fs::exists(tmp_.path() / "tkr/TKRJRNL.$$$"));
    ASSERT_EQ(run("NONE.LOG"), kBatchOk) << err_.str();
    EXPECT_EQ(tmp_.read("tkr/IBM.TKR"), imported);
}

// The tidy after a run that died: rolled back first, so the next run finds
// no journal to cut the tidied file with, and every line stays whole.
TEST_F(StoreGateTest, ATidyAfterARunThatDiedLeavesEveryLineWhole) {
    ASSERT_EQ(run("A.LOG"), kBatchOk) << err_.str();
    ASSERT_EQ(run("A.LOG"), kBatchOk) << err_.str();  // each price line twice
    const std::string twice = tmp_.read("tkr/IBM.TKR");
    dieAppending(twice);
    ASSERT_EQ(tidy(), kBatchOk) << err_.str();
    const std::string tidied = tmp_.read("tkr/IBM.TKR");
    EXPECT_LT(tidied.size(), twice.size());
    EXPECT_TRUE(tidied.ends_with("106 3/8\r\n")) << tidied;
    EXPECT_EQ(tmp_.read("tkr/IBM.TKR.BAK"), twice);
    ASSERT_EQ(run("NONE.LOG"), kBatchOk) << err_.str();
    EXPECT_EQ(tmp_.read("tkr/IBM.TKR"), tidied);
}

// While a run holds the TKR folder, the import and the tidy are refused
// with the folder named, and the history is left as it is.
TEST_F(StoreGateTest, TheImportAndTheTidyWaitForNoRun) {
    ASSERT_EQ(run("A.LOG"), kBatchOk) << err_.str();
    ASSERT_EQ(run("A.LOG"), kBatchOk) << err_.str();
    const std::string history = tmp_.read("tkr/IBM.TKR");
    host::DosFs::FolderLock held;
    ASSERT_EQ(host::DosFs::lockHostFolder(tmp_.path() / "tkr", held), 0);
    for (const auto& [name, command] :
         {std::pair{"import", std::function<int()>([&] { return import(); })},
          std::pair{"tidy", std::function<int()>([&] { return tidy(); })}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(command(), kBatchFileError);
        EXPECT_NE(
            err_.str().find((tmp_.path() / "tkr").string() + ": another run is using the folder"),
            std::string::npos)
            << err_.str();
        EXPECT_EQ(tmp_.read("tkr/IBM.TKR"), history);
    }
}

// A signal stops the import and the tidy with the history as it was, and
// the tool exits 128 + N.
TEST_F(StoreGateTest, TheImportAndTheTidyStopOnASignal) {
    ASSERT_EQ(run("A.LOG"), kBatchOk) << err_.str();
    ASSERT_EQ(run("A.LOG"), kBatchOk) << err_.str();
    const std::string history = tmp_.read("tkr/IBM.TKR");
    volatile std::sig_atomic_t signal = SIGTERM;
    env_.interrupted = &signal;
    EXPECT_EQ(import(), 128 + SIGTERM);
    EXPECT_EQ(batch({"--import-csv", "down", "--tkr-dir", "tkr"}), 128 + SIGTERM);
    EXPECT_EQ(tidy(), 128 + SIGTERM);
    env_.interrupted = nullptr;
    EXPECT_EQ(tmp_.read("tkr/IBM.TKR"), history);
    EXPECT_FALSE(fs::exists(tmp_.path() / "tkr/IBM.TKR.BAK"));
}

// What writers that died left beside the histories, the listings and
// tkr.cfg goes with the next writer of the folder; what a live writer has
// there stays.
TEST_F(StoreGateTest, DeadWritersTemporariesGo) {
    const std::string live = host::TemporaryNameFor("MSFT.TKR", "0");
    const std::string dead[] = {
        "tkr/." + std::string("IBM.TKR.tmp-") + DeadMark() + "-0",  // an import's
        "books/.IBM.xlsx.tmp-" + DeadMark() + "-0",                 // a workbook's
        ".tkr.cfg.tmp-" + DeadMark() + "-a1B2c3",                   // tkr.cfg's, with the password
    };
    for (const std::string& name : dead) tmp_.write(name, "left behind");
    tmp_.write("tkr/" + live, "being written");
    tmp_.write(".tkr.cfg.tmp-" + host::OwnerMark() + "-z9Y8x7", "being written");

    ASSERT_EQ(
        batch({"--tkr-dir", "tkr", "--prn=close", "--prn-dir", "prn", "--xlsx", "books", "A.LOG"}),
        kBatchOk)
        << err_.str();
    EXPECT_FALSE(fs::exists(tmp_.path() / dead[0]));
    EXPECT_FALSE(fs::exists(tmp_.path() / dead[1]));
    EXPECT_TRUE(fs::exists(tmp_.path() / ("tkr/" + live)));
    // The data folder's temporaries go with the next whole-file write there.
    host::DosFs dos({{'C', tmp_.path()}});
    ASSERT_EQ(dos.writeWhole("C:\\TKR.CFG", "configuration", true), 0);
    EXPECT_FALSE(fs::exists(tmp_.path() / dead[2]));
    EXPECT_TRUE(fs::exists(tmp_.path() / (".tkr.cfg.tmp-" + host::OwnerMark() + "-z9Y8x7")));
}

// An import into a history whose last line lost its line end: the line end
// comes back first, so no imported line is glued onto the last one.
TEST_F(StoreGateTest, AnImportGivesAHistoryItsLastLineEndFirst) {
    ASSERT_EQ(run("A.LOG"), kBatchOk) << err_.str();
    const std::string history = tmp_.read("tkr/IBM.TKR");
    ASSERT_TRUE(history.ends_with("\r\n"));
    tmp_.write("tkr/IBM.TKR", history.substr(0, history.size() - 2));
    ASSERT_EQ(import(), kBatchOk) << err_.str();
    const std::string now = tmp_.read("tkr/IBM.TKR");
    EXPECT_TRUE(now.starts_with(history)) << now;
    EXPECT_EQ(batch({"--no-tkr", "--prn=close", "--prn-dir", "prn", "tkr/IBM.TKR"}), kBatchOk);
    const std::string prn = tmp_.read("prn/IBM.PRN");
    EXPECT_EQ(std::count(prn.begin(), prn.end(), '\n'), 5) << prn;
}

}  // namespace
}  // namespace app
