// tally-batch --fetch against the tests' quote service on the loopback.
#include "app/batch_fetch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "app/batch_tool.h"
#include "tests/support/quote_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using tally_test::ScopedEnv;

// A made-up key, distinct enough to search for: run() looks for it in both output streams after
// each call, so a message that prints a request URL with its key filled in fails the test that
// caused it.
constexpr char kKey[] = "S3CRET-KEY";

// Gives each test its own configuration and cache folders, a local quote service and a TKR folder.
// The members are built in the order they are declared, so tmp_ has to stay ahead of the ScopedEnv
// members, whose values are paths inside it.
class BatchFetchTest : public ::testing::Test {
  protected:
    BatchFetchTest()
        : config_("XDG_CONFIG_HOME", (tmp_.path() / "config").string()),
          cache_("XDG_CACHE_HOME", (tmp_.path() / "cache").string()),
          stooqKey_("TALLY_KEY_STOOQ", std::nullopt),
          avKey_("TALLY_KEY_ALPHAVANTAGE", kKey) {
        env_.settings.dataFolder = tmp_.path();
        env_.settings.homeDir = "C:\\";
        env_.currentDirectory = tmp_.path();
        // The tool is run with relative folder names, so these are made beforehand below the
        // current directory: tkr for histories, lists for listing() and config/tally for the
        // user's sources and keys files.
        for (const char* d : {"tkr", "lists", "config/tally"}) tmp_.mkdir(d);
    }
    // Template with the tool's placeholders left in. For 2026-10-26 the tool fills {from} with
    // 20261026, and {key} becomes empty because the fixture unsets the stooq key. The path can be
    // changed so that a test can play a source that moved.
    std::string stooqUrl(const std::string& path = "/q/d/l/") const {
        return server_.base() + path + "?s={symbol}&d1={from}&d2={to}&i={frequency}&apikey={key}";
    }
    // This template has no place for dates, so the range given with --from and --to has to be
    // applied to the answer. The key comes last, which lets a test check it with ends_with.
    std::string avUrl() const {
        return server_.base() +
               "/query?function={frequency}&symbol={symbol}&datatype=csv&apikey={key}";
    }
    // Runs the tool on the fixture's environment and returns its exit code. The streams are
    // emptied first, so out_ and err_ hold the text of the latest run alone.
    int run(std::vector<std::string> args) {
        out_.str("");
        err_.str("");
        args.insert(args.end(), {"--tkr-dir", "tkr"});
        const int code = RunBatch(args, out_, err_, env_);
        EXPECT_EQ(out_.str().find(kKey), std::string::npos) << out_.str();
        EXPECT_EQ(err_.str().find(kKey), std::string::npos) << err_.str();
        return code;
    }
    nlohmann::json summary() const { return nlohmann::json::parse(out_.str()); }
    // The TKR file's prices as the CSV listing gives them (the values its
    // lines hold).
    std::string listing(const std::string& issue) {
        // Local streams keep this second run out of out_ and err_, so a test can still check the
        // messages of its own run after taking a listing.
        std::ostringstream out, err;
        EXPECT_EQ(RunBatch({"--no-tkr", "--csv", "lists", "tkr/" + issue + ".TKR"}, out, err, env_),
                  kBatchOk)
            << err.str();
        return tmp_.read("lists/" + issue + ".csv");
    }

    tally_test::TempDir tmp_;
    ScopedEnv config_, cache_, stooqKey_, avKey_;
    tally_test::QuoteServer server_;
    BatchEnvironment env_;
    std::ostringstream out_, err_;
};

TEST_F(BatchFetchTest, StooqHistoryIsImportedExactlyWithinTheRange) {
    ASSERT_EQ(run({"--fetch", "aapl.us", "--source", "stooq", "--source-url", stooqUrl(), "--from",
                   "2026-10-26", "--to", "2026-10-30", "--summary=json"}),
              kBatchOk)
        << err_.str();
    const auto s = summary();
    ASSERT_EQ(s["fetched"].size(), 1u);
    // The issue name comes from the symbol when none is given: aapl.us becomes AAPL, which also
    // names the TKR file. October 26 to 30 is Monday to Friday, hence five lines added.
    EXPECT_EQ(s["fetched"][0], nlohmann::json({{"symbol", "aapl.us"},
                                               {"issue", "AAPL"},
                                               {"outcome", "ok"},
                                               {"added", 5},
                                               {"message", ""}}));
    EXPECT_EQ(s["written"], nlohmann::json::array({(tmp_.path() / "tkr/AAPL.TKR").string()}));
    // The fixture's rows of those days, as the service gave them.
    EXPECT_EQ(listing("AAPL"),
              "Date,Volume,High,Low,Close\r\n"
              "2026-10-26,1308625,156.50,152.50,155.25\r\n"
              "2026-10-27,1320970,170.75,166.75,169.50\r\n"
              "2026-10-28,1333315,162.00,158.00,160.75\r\n"
              "2026-10-29,1345660,152.25,148.25,151.00\r\n"
              "2026-10-30,1358005,166.50,162.50,165.25\r\n");
    EXPECT_EQ(server_.requests().back(), "/q/d/l/?s=aapl.us&d1=20261026&d2=20261030&i=d&apikey=");

    // Without --from: from the day after the history's last date.
    ASSERT_EQ(run({"--fetch", "aapl.us", "--source", "stooq", "--source-url", stooqUrl(), "--to",
                   "2026-11-04", "--no-cache"}),
              kBatchOk)
        << err_.str();
    // The history now ends on 2026-10-30, so the request starts at 20261031. That is a Saturday,
    // and up to Wednesday November 4 there are three weekdays, which gives the three price lines
    // expected below.
    EXPECT_EQ(server_.requests().back(), "/q/d/l/?s=aapl.us&d1=20261031&d2=20261104&i=d&apikey=");
    EXPECT_NE(out_.str().find("stooq: aapl.us: 3 price lines added to"), std::string::npos)
        << out_.str();
}

// "ibm=IBMW" asks the service for ibm and stores the result as issue IBMW. Though weekly bars are
// wanted, the request still says TIME_SERIES_DAILY, and the tool combines the daily rows itself.
TEST_F(BatchFetchTest, AlphavantageDailyMadeWeeklyWithItsKeyFromTheEnvironment) {
    ASSERT_EQ(run({"--fetch", "ibm=IBMW", "--source", "alphavantage", "--source-url", avUrl(),
                   "--from", "2026-09-30", "--to", "2026-10-14", "--frequency", "w"}),
              kBatchOk)
        << err_.str();
    EXPECT_NE(out_.str().find("bars made from daily prices"), std::string::npos) << out_.str();
    EXPECT_EQ(server_.requests().back(), std::string("/query?function=TIME_SERIES_DAILY&symbol=ibm"
                                                     "&datatype=csv&apikey=") +
                                             kKey);
    // First day of each week in the range, highest high, lowest low, last
    // close, summed volume.
    EXPECT_EQ(listing("IBMW"),
              "Date,Volume,High,Low,Close\r\n"
              "2026-09-30,3296280,171.3125,154.0625,161.375\r\n"
              "2026-10-05,5740700,172.5625,149.8125,162.625\r\n"
              "2026-10-12,3592560,168.3125,151.0625,158.375\r\n");
}

TEST_F(BatchFetchTest, EachFailureIsRefusedAndNothingOfItImported) {
    // Each symbol draws a different answer from the test service. The good aapl.us stands last, so
    // its success also shows that the failures before it did not stop the run.
    const std::vector<std::string> symbols = {"quota",  "html",   "auth",   "gone",
                                              "busy",   "jammed", "cut",    "slow",
                                              "nodata", "empty",  "broken", "aapl.us"};
    // Twelve requests at once: the shipped pace of ten a minute would make
    // the test wait a minute (the pace has a test of its own).
    tmp_.write("config/tally/sources", "[stooq]\nper-minute = 0\n");
    std::vector<std::string> args = {"--fetch"};
    args.insert(args.end(), symbols.begin(), symbols.end());
    // One retry means two tries in all, which is where "after 2 tries" for jammed comes from; busy
    // gets through within the same allowance. The one-second timeout keeps the wait for slow
    // short.
    args.insert(args.end(),
                {"--source", "stooq", "--source-url", stooqUrl(), "--from", "2026-10-01", "--to",
                 "2026-10-02", "--timeout", "1", "--retries", "1", "--summary=json"});
    // One failed symbol is enough for the failing exit code, even though busy and aapl.us are
    // imported.
    EXPECT_EQ(run(args), kBatchFileError);
    // Plain auto makes a copy here. A reference would point into the temporary object that
    // summary() returns, which is gone at the end of this statement.
    const auto fetched = summary()["fetched"];
    ASSERT_EQ(fetched.size(), symbols.size());
    const std::map<std::string, std::pair<std::string, std::string>> expected = {
        {"quota", {"quota exceeded", "Exceeded the daily hits limit"}},
        {"html", {"refused", "an HTML page, not CSV"}},
        {"auth", {"refused", "HTTP 401"}},
        {"gone", {"refused", "not found (HTTP 404)"}},
        {"busy", {"ok", ""}},
        {"jammed", {"quota exceeded", "HTTP 429 after 2 tries"}},
        {"cut", {"refused", "cut short"}},
        {"slow", {"refused", "no answer within the timeout"}},
        {"nodata", {"no data", "No data"}},
        {"empty", {"refused", "an empty answer"}},
        {"broken", {"refused", "no date column \"Date\""}},
        {"aapl.us", {"ok", ""}},
    };
    for (const auto& entry : fetched) {
        const std::string symbol = entry["symbol"];
        // A symbol outside the table makes at() throw, which fails the test instead of passing
        // unnoticed.
        const auto& [outcome, reason] = expected.at(symbol);
        EXPECT_EQ(entry["outcome"], outcome) << symbol;
        const std::string message = entry["message"];
        if (reason.empty()) {
            EXPECT_EQ(message, "") << symbol;
            // October 1 and 2, 2026 are a Thursday and a Friday, so a complete import adds two
            // lines.
            EXPECT_EQ(entry["added"], 2) << symbol;
        } else {
            EXPECT_TRUE(message.starts_with("stooq: " + symbol + ": ")) << message;
            EXPECT_NE(message.find(reason), std::string::npos) << message;
            // The reason has to reach the user by both ways: in the JSON entry and on standard
            // error, with the same words.
            EXPECT_NE(err_.str().find(message), std::string::npos) << symbol;
            EXPECT_FALSE(fs::exists(tmp_.path() / "tkr" / (DefaultIssue(symbol) + ".TKR")))
                << symbol;
        }
    }
    EXPECT_TRUE(fs::exists(tmp_.path() / "tkr/BUSY.TKR"));
}

TEST_F(BatchFetchTest, ARefusedConnectionAndAMissingKey) {
    EXPECT_EQ(
        run({"--fetch", "aapl.us", "--source", "stooq", "--source-url",
             "http://127.0.0.1:" + std::to_string(tally_test::RefusedPort()) + "/?s={symbol}"}),
        kBatchFileError);
    // Comparing the whole text shows that the refused connection gives one line, with nothing
    // about retries or a second failure.
    EXPECT_EQ(err_.str(), "tally-batch: stooq: aapl.us: the connection was refused\n");
    // Hides the key that the fixture put in the environment until the end of this test.
    ScopedEnv noKey("TALLY_KEY_ALPHAVANTAGE", std::nullopt);
    EXPECT_EQ(run({"--fetch", "ibm", "--source", "alphavantage", "--source-url", avUrl()}),
              kBatchFileError);
    EXPECT_NE(err_.str().find("needs a key"), std::string::npos) << err_.str();
    // The first run went to another port and the second stopped for want of a key before sending
    // anything, so the service has seen no request.
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(BatchFetchTest, AKeyFileOthersCanReadIsRefused) {
    // With the variable unset, the keys file is left as the source of the key, so its permissions
    // decide the result.
    ScopedEnv noKey("TALLY_KEY_ALPHAVANTAGE", std::nullopt);
    const fs::path keys =
        tmp_.write("config/tally/keys", std::string("alphavantage ") + kKey + "\n");
    ::chmod(keys.c_str(), 0644);
    EXPECT_EQ(run({"--fetch", "ibm", "--source", "alphavantage", "--source-url", avUrl()}),
              kBatchFileError);
    EXPECT_NE(err_.str().find(keys.string() + ": can be read by its group"), std::string::npos)
        << err_.str();
    EXPECT_TRUE(server_.requests().empty());
    ::chmod(keys.c_str(), 0600);
    // The same command passes once the mode is 0600. The request then ends in the key, which shows
    // that it was read from the file.
    EXPECT_EQ(run({"--fetch", "ibm", "--source", "alphavantage", "--source-url", avUrl()}),
              kBatchOk)
        << err_.str();
    EXPECT_TRUE(server_.requests().back().ends_with(std::string("apikey=") + kKey));
}

// A source whose URL moved and whose close column was renamed: the user
// file alone mends it.
TEST_F(BatchFetchTest, AMovedSourceIsMendedInTheUserFile) {
    // There is no --source-url here, since it would stand in for the url line of the user file
    // that this test is about.
    const std::vector<std::string> args = {"--fetch", "aapl.us",    "--source", "stooq",
                                           "--from",  "2026-10-01", "--to",     "2026-10-02"};
    tmp_.write("config/tally/sources", "[stooq]\nurl = " + stooqUrl("/old/") + "\n");
    EXPECT_EQ(run(args), kBatchFileError);
    EXPECT_NE(err_.str().find("has the source's URL moved?"), std::string::npos) << err_.str();
    tmp_.write("config/tally/sources", "[stooq]\nurl = " + stooqUrl("/moved/") + "\n");
    EXPECT_EQ(run(args), kBatchFileError);
    EXPECT_NE(err_.str().find("no close column \"Close\""), std::string::npos) << err_.str();
    // Neither failed run may leave a history behind. It also means that the last run below starts
    // from nothing, so its listing holds just the two days fetched.
    EXPECT_FALSE(fs::exists(tmp_.path() / "tkr/AAPL.TKR"));
    tmp_.write("config/tally/sources",
               "# moved in 2026\n[stooq]\nurl = " + stooqUrl("/moved/") + "\nclose = Schluss\n");
    ASSERT_EQ(run(args), kBatchOk) << err_.str();
    EXPECT_EQ(listing("AAPL"),
              "Date,Volume,High,Low,Close\r\n"
              "2026-10-01,1098760,171.25,167.25,170.00\r\n"
              "2026-10-02,1111105,162.50,158.50,161.25\r\n");
}

TEST_F(BatchFetchTest, RefusedChoices) {
    // Each case pairs a command line with a part of its message. February 30 has the right form
    // but is not in the calendar, so the date has to be checked as a day and not just as digits.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--fetch", "ibm"}, "--fetch needs --source NAME"},
        {{"--fetch", "ibm", "--source", "nowhere"},
         "no source nowhere (sources: alphavantage, stooq)"},
        {{"--fetch", "ibm", "--source", "stooq", "--from", "2026-02-30"},
         "--from 2026-02-30 is no date"},
        {{"--source", "stooq"}, "go with --fetch"},
        {{"--fetch", "ibm", "--source", "stooq", "--import-csv", "x.csv"}, "--fetch takes no FILE"},
        {{"--fetch", "ibm", "--source", "stooq", "--source-url", "https://x/"},
         "--source-url has no {symbol}"},
    };
    for (const auto& [args, text] : cases) {
        // These are mistakes in the command line, so they give kBatchRefused, not the
        // kBatchFileError of a fetch that was tried and failed.
        EXPECT_EQ(run(args), kBatchRefused) << text;
        EXPECT_NE(err_.str().find(text), std::string::npos) << err_.str();
    }
    EXPECT_TRUE(server_.requests().empty());
}

}  // namespace
}  // namespace app
