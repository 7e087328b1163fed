// The batch tool's options for today's formats: import, listings, tidy.
#include "app/batch_exchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/batch_tool.h"
#include "quotes/tests/quotes_fixture.h"
#include "tests/support/fault_sweep.h"
#include "tests/support/temp_dir.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// Open and Adj Close hold 1 in both rows, far from the other prices. The listings expected below
// carry neither column, so a column taken by mistake would show at once.
const std::string kDownload =
    "Date,Open,High,Low,Close,Adj Close,Volume\r\n"
    "2024-03-14,1,172.5,170.01,171.13,1,60000000\r\n"
    "2024-03-15,1,172.62,170.25,172.62,1,121000000\r\n";

// The temporary folder is both the data folder and the current directory, so relative arguments
// such as "tkr" and "down/aapl.csv" are found in it.
class BatchExchangeTest : public ::testing::Test {
  protected:
    BatchExchangeTest() {
        env_.settings.dataFolder = tmp_.path();
        env_.settings.homeDir = "C:\\";
        env_.currentDirectory = tmp_.path();
        tmp_.write("down/aapl.csv", kDownload);
        for (const char* d : {"tkr", "prn", "books", "lists"}) tmp_.mkdir(d);
    }
    // Empties both streams first, so each expectation sees the last run alone. env_ is not reset:
    // an input or an interrupt flag set by a test stays for its later runs.
    int run(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        return RunBatch(args, out_, err_, env_);
    }
    tally_test::TempDir tmp_;
    BatchEnvironment env_;
    std::ostringstream out_, err_;
};

TEST_F(BatchExchangeTest, ImportThenListingsCarryTheDownload) {
    ASSERT_EQ(run({"--import-csv", "down/aapl.csv", "--issue", "AAPL", "--name", "Apple Inc",
                   "--tkr-dir", "tkr"}),
              kBatchOk)
        << err_.str();
    EXPECT_EQ(out_.str(), (tmp_.path() / "down/aapl.csv").string() + ": 2 price lines added to " +
                              (tmp_.path() / "tkr/AAPL.TKR").string() +
                              " (a new file), 0 already there\n");
    // The same download again: both dates are already in the TKR file, so nothing is added.
    ASSERT_EQ(run({"--import-csv", "down/aapl.csv", "--issue", "AAPL", "--tkr-dir", "tkr"}),
              kBatchOk);
    EXPECT_NE(out_.str().find(": 0 price lines added to"), std::string::npos) << out_.str();

    ASSERT_EQ(run({"--no-tkr", "--prn=vhlc", "--prn-dir", "prn", "--xlsx", "books", "--csv",
                   "lists", "--summary=json", "tkr/AAPL.TKR"}),
              kBatchOk)
        << err_.str();
    const auto summary = nlohmann::json::parse(out_.str());
    EXPECT_EQ(summary["written"], nlohmann::json::array({(tmp_.path() / "prn/AAPL.PRN").string()}));
    // The PRN file is reported under "written", the workbook and the CSV file under "listings".
    // The comparison of arrays depends on their order.
    EXPECT_EQ(summary["listings"],
              nlohmann::json::array({(tmp_.path() / "books/AAPL.xlsx").string(),
                                     (tmp_.path() / "lists/AAPL.csv").string()}));
    // Prices are filled up to two decimals, so 172.5 in the download becomes 172.50, and the
    // volume moves in front of the prices.
    EXPECT_EQ(tmp_.read("lists/AAPL.csv"),
              "Date,Volume,High,Low,Close\r\n2024-03-14,60000000,172.50,170.01,171.13\r\n"
              "2024-03-15,121000000,172.62,170.25,172.62\r\n");
    // The blank before each line end belongs to the expected bytes.
    EXPECT_EQ(tmp_.read("prn/AAPL.PRN"),
              "\"3/14/24\"    60000000   172.50   170.01   171.13 \r\n"
              "\"3/15/24\"   121000000   172.62   170.25   172.62 \r\n");
    // An xlsx file is a ZIP archive, which begins with "PK". The cells themselves are not looked
    // at here.
    EXPECT_TRUE(tmp_.read("books/AAPL.xlsx").starts_with("PK"));

    // Listings alone are a kind of output.
    ASSERT_EQ(run({"--no-tkr", "--csv", "lists", "tkr/AAPL.TKR"}), kBatchOk) << err_.str();
}

// Standard input, the summary's skipped and rounded rows, and the options
// that choose them.
TEST_F(BatchExchangeTest, ImportFromStandardInputNamesWhatItSkippedAndRounded) {
    // Day and month are both 12 or less in all three dates, so the file cannot settle their order.
    // The rows also bring one line without prices and three prices with six decimals, for the
    // later steps.
    std::istringstream in(
        "Date,Open,High,Low,Close,Adj Close,Volume\n"
        "01/02/2024,1,188.440002,183.889999,185.639999,1,82488700\n"
        "01/03/2024,null,null,null,null,null,null\n"
        "01/04/2024,1,183.09,180.88,181.91,1,71983600\n");
    env_.input = &in;
    ASSERT_EQ(run({"--import-csv", "-", "--issue", "AAPL", "--tkr-dir", "tkr"}), kBatchFileError);
    EXPECT_EQ(
        err_.str(),
        "tally-batch: standard input:2: the date \"01/02/2024\" can be month first or day "
        "first, and no day above 12 in the file tells which: give --date-order mdy|dmy|ymd\n");
    // The run before has read the stream to its end. The state is cleared first because seekg does
    // nothing while the fail bit is set.
    in.clear();
    in.seekg(0);
    // With the date order given, the next obstacle appears: a price finer than hundredths is
    // refused unless --round allows it.
    ASSERT_EQ(
        run({"--import-csv", "-", "--issue", "AAPL", "--tkr-dir", "tkr", "--date-order", "mdy"}),
        kBatchFileError);
    EXPECT_NE(err_.str().find("standard input:2: the close price 185.639999 has more decimals"),
              std::string::npos)
        << err_.str();
    EXPECT_FALSE(fs::exists(tmp_.path() / "tkr/AAPL.TKR"));
    in.clear();
    in.seekg(0);
    ASSERT_EQ(run({"--import-csv", "-", "--issue", "AAPL", "--tkr-dir", "tkr", "--date-order",
                   "mdy", "--round"}),
              kBatchOk)
        << err_.str();
    EXPECT_EQ(out_.str(), "standard input: 2 price lines added to " +
                              (tmp_.path() / "tkr/AAPL.TKR").string() +
                              " (a new file), 0 already there; 1 row skipped without prices "
                              "(null, - or empty: line 3); 3 prices rounded to hundredths, by at "
                              "most 0.000002\n");

    ASSERT_EQ(run({"--round", "tkr/AAPL.TKR", "--csv", "lists"}), kBatchRefused);
    EXPECT_EQ(err_.str(),
              "tally-batch: --adjusted, --round and --date-order go with --import-csv\n");
    // The input is not rewound here, since the unknown order has to be refused whatever the input
    // holds.
    ASSERT_EQ(run({"--import-csv", "-", "--issue", "AAPL", "--date-order", "ydm"}), kBatchRefused);
    EXPECT_NE(err_.str().find("unknown date order \"ydm\" (mdy, dmy or ymd)"), std::string::npos)
        << err_.str();
}

TEST_F(BatchExchangeTest, TidyAndItsCheck) {
    run({"--import-csv", "down/aapl.csv", "--issue", "AAPL", "--tkr-dir", "tkr"});
    const std::string once = tmp_.read("tkr/AAPL.TKR");
    // The tail from the first price line to the end of the file. Appending it once more repeats
    // both price lines but not the header lines.
    const std::string prices = once.substr(once.find(" 3/14/24"));
    tmp_.write("tkr/AAPL.TKR", once + prices);
    EXPECT_EQ(run({"--tidy", "--check", "tkr/AAPL.TKR"}), kBatchTidyWouldRemove);
    EXPECT_NE(out_.str().find("AAPL.TKR:9: repeats line 7:  3/14/24"), std::string::npos)
        << out_.str();
    // --check reports but must leave the file as it was.
    EXPECT_EQ(tmp_.read("tkr/AAPL.TKR"), once + prices);
    EXPECT_EQ(run({"--tidy", "tkr/AAPL.TKR"}), kBatchOk);
    // Tidying gives back the file from before the doubling, byte for byte, and the doubled text is
    // kept in the .BAK file.
    EXPECT_EQ(tmp_.read("tkr/AAPL.TKR"), once);
    EXPECT_EQ(tmp_.read("tkr/AAPL.TKR.BAK"), once + prices);
    EXPECT_EQ(run({"--tidy", "--check", "tkr/AAPL.TKR"}), kBatchOk);
    EXPECT_EQ(run({"--tidy", "tkr/NONE.TKR"}), kBatchFileError);
}

TEST_F(BatchExchangeTest, OptionsThatDoNotGoTogether) {
    // The fixture creates no A.LOG or A.TKR. The refusal must come from the options alone, as a
    // missing file gives kBatchFileError instead.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--import-csv", "down/aapl.csv"}, "--import-csv FILE.csv needs --issue SYMBOL"},
        {{"--import-csv", "down", "--issue", "X"},
         "--import-csv DIR names each issue by its file: no --issue or --name"},
        {{"--import-csv", "down/aapl.csv", "--issue", "X", "A.LOG"},
         "--import-csv takes no FILE and no --tidy"},
        {{"--issue", "X", "A.LOG"}, "--issue and --name go with --import-csv"},
        {{"--check", "A.TKR"}, "--check goes with --tidy"},
        {{"--tidy", "A.LOG"}, "--tidy takes TKR files only"},
        {{"--tidy", "--csv", "lists", "A.TKR"}, "--tidy produces no listings"},
    };
    for (const auto& [args, message] : cases) {
        EXPECT_EQ(run(args), kBatchRefused) << message;
        // Compares the whole text, so a second message after the first would fail too.
        EXPECT_EQ(err_.str(), "tally-batch: " + message + "\n");
    }
    // For contrast, options that do go together but name a missing file: a file error, not a
    // refusal.
    EXPECT_EQ(run({"--import-csv", "down/none.csv", "--issue", "X", "--tkr-dir", "tkr"}),
              kBatchFileError);
}

const std::string kColumnRule = "--------- ------------   ----------  ----------  ----------";

// `day` must be a single digit, as the zero before it is fixed: 2 gives " 1/02/91". Volume, high
// and low are the same for all lines, so tests tell them apart by day and close.
std::string Price(int day, std::string_view close) {
    return quotes::testing::ColumnLine(" 1/0" + std::to_string(day) + "/91", "1,000", "2", "1",
                                       std::string(close));
}

// One issue as it stands in a LOG: its heading, the column rule, a single price line and the
// closing "Prices A".
std::string Issue(std::string_view ticker, int day, std::string_view close) {
    return "Cusip: 1  Name: " + std::string(ticker) + "\r\n  Date  Volume\r\n" + kColumnRule +
           "\r\n" + Price(day, close) + "\r\nPrices A\r\n";
}

// A run stopped by a signal in its second issue: the first issue's listings
// are written whole, the stopped one's leave its earlier listings as they
// were (nothing of it goes in) and its PRN listing goes, as after Esc; the
// next run then gives each issue once.
TEST_F(BatchExchangeTest, AStoppedIssueLeavesNothingInTheListings) {
    const std::vector<std::string> args = {"--tkr-dir", "tkr",    "--prn=close", "--prn-dir",
                                           "prn",       "--xlsx", "books",       "--csv",
                                           "lists",     "A.LOG"};
    // A complete first run gives both issues their files. The images taken next are what the
    // stopped run is measured against.
    tmp_.write("A.LOG", "hello\r\n" + Issue("AAA", 2, "3") + Issue("BBB", 2, "3") + "bye\r\n");
    ASSERT_EQ(run(args), kBatchOk) << err_.str();
    std::map<std::string, tally_test::FolderImage> before;
    for (const char* d : {"tkr", "prn", "books", "lists"}) {
        before[d] = tally_test::ImageOf(tmp_.path() / d);
    }
    ASSERT_EQ(before["lists"].size(), 2u);

    // Another day and other closes, so a line of this LOG cannot be mistaken for one of the first
    // run.
    tmp_.write("A.LOG", "hello\r\n" + Issue("AAA", 3, "4") + Issue("BBB", 3, "5") + "bye\r\n");
    volatile std::sig_atomic_t stop = 0;
    int draws = 0;
    env_.interrupted = &stop;
    env_.progressTerminal = true;
    // The clock serves as a hook into the run: it is asked at each progress draw, which is why
    // progressTerminal is switched on. The third call sets the flag as a signal handler would, and
    // the constant time keeps the test independent of real time.
    env_.monotonicSeconds = [&] {
        if (++draws == 3) stop = SIGTERM;  // the file, its first issue, its second
        return 0.0;
    };
    EXPECT_EQ(run(args), 128 + SIGTERM);
    // No further draw follows the one that set the flag, so the run went no further than the
    // second issue.
    EXPECT_EQ(draws, 3);
    EXPECT_EQ(tmp_.read("tkr/BBB.TKR"), before["tkr"]["BBB.TKR"]);
    // The first issue was finished before the stop, so its TKR file must have taken the new line.
    EXPECT_NE(tmp_.read("tkr/AAA.TKR"), before["tkr"]["AAA.TKR"]);
    EXPECT_EQ(tmp_.read("lists/BBB.csv"), before["lists"]["BBB.csv"]);
    EXPECT_EQ(tmp_.read("books/BBB.xlsx"), before["books"]["BBB.xlsx"]);
    // The line of 2 January from the first run is gone: the listing holds the prices read from
    // this LOG, not the whole TKR history.
    EXPECT_EQ(tmp_.read("lists/AAA.csv"),
              "Date,Volume,High,Low,Close\r\n1991-01-03,1000,2.00,1.00,4.00\r\n");
    EXPECT_FALSE(fs::exists(tmp_.path() / "prn/BBB.PRN"));
    EXPECT_EQ(tally_test::ImageOf(tmp_.path() / "lists").size(), 2u);  // no temporary left
    EXPECT_EQ(tally_test::ImageOf(tmp_.path() / "books").size(), 2u);

    // `stop` still holds SIGTERM, so the pointer has to be taken away or the next run would be
    // stopped as well.
    env_.interrupted = nullptr;
    env_.progressTerminal = false;
    ASSERT_EQ(run(args), kBatchOk) << err_.str();
    const std::string bbb = tmp_.read("tkr/BBB.TKR");
    // The stopped run stored nothing for BBB, so the rerun adds its line of 3 January exactly
    // once.
    EXPECT_EQ(bbb, before["tkr"]["BBB.TKR"] + Price(3, "5") + "\r\n");
    EXPECT_EQ(tmp_.read("lists/BBB.csv"),
              "Date,Volume,High,Low,Close\r\n1991-01-03,1000,2.00,1.00,5.00\r\n");
}

// "--csv -" writes the listing of one issue to standard output, alone: the
// score card or the summary goes to standard error; a second issue's
// listing is refused.
TEST_F(BatchExchangeTest, ACsvListingOnStandardOutput) {
    ASSERT_EQ(run({"--import-csv", "down/aapl.csv", "--issue", "AAPL", "--tkr-dir", "tkr"}),
              kBatchOk)
        << err_.str();
    // The same listing with the text score card and with the JSON summary; the listing must not
    // differ.
    for (const bool json : {false, true}) {
        std::vector<std::string> args = {"--no-tkr", "--csv", "-", "tkr/AAPL.TKR"};
        if (json) args.insert(args.begin(), "--summary=json");
        ASSERT_EQ(run(args), kBatchOk) << err_.str();
        // Equality, not a search: one line of the score card on standard output would spoil a
        // listing piped to another program.
        EXPECT_EQ(out_.str(),
                  "Date,Volume,High,Low,Close\r\n2024-03-14,60000000,172.50,170.01,171.13\r\n"
                  "2024-03-15,121000000,172.62,170.25,172.62\r\n");
        // The JSON summary names standard output "-", as the option does.
        EXPECT_NE(err_.str().find(json ? "\"listings\":[\"-\"]" : "Issues 1  Files 1"),
                  std::string::npos)
            << err_.str();
        // "-" must not be taken for a folder or file name.
        EXPECT_FALSE(fs::exists(tmp_.path() / "-"));
    }
    // The same download under a second symbol gives another TKR file for the refusal below.
    ASSERT_EQ(run({"--import-csv", "down/aapl.csv", "--issue", "MSFT", "--tkr-dir", "tkr"}),
              kBatchOk);
    EXPECT_EQ(run({"--no-tkr", "--csv", "-", "tkr/AAPL.TKR", "tkr/MSFT.TKR"}), kBatchFileError);
    const std::string listed = out_.str();
    // The header line and the two price lines of AAPL make 3 line ends. The first listing stays
    // whole, and nothing of MSFT follows it although the run ends with an error.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 3) << listed;
    EXPECT_NE(err_.str().find("--csv -: the listing of MSFT not written"), std::string::npos)
        << err_.str();
}

}  // namespace
}  // namespace app
