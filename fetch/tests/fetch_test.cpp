/*
 * Tests the fetch library from its definitions up to whole fetches. The Sources and Keys tests
 * call the parsing, URL and key functions directly. The FetchTest cases run a real Fetcher against
 * a local QuoteServer, where the symbol asked for picks the kind of answer. Waiting is replaced by
 * a list of recorded seconds and the clock stands still, so the back-off and pacing tests can
 * compare exact numbers.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "fetch/fetcher.h"
#include "fetch/keys.h"
#include "fetch/source.h"
#include "fetch/url.h"
#include "tests/support/quote_server.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace {

using fetch::Outcome;

// Returns a copy, so a test may change its url or limits without touching another test. An unknown
// name makes at() throw.
fetch::SourceDef Shipped(const std::string& name) { return fetch::ShippedSources().at(name); }

TEST(Sources, ShippedDefinitionsHaveTheServicesShapes) {
    const fetch::Sources sources = fetch::ShippedSources();
    ASSERT_EQ(sources.size(), 2u);
    // The fields are symbol, first day, last day and frequency; the days must appear in stooq's
    // URL as 20240102 and 20240304.
    fetch::Request r{"aapl.us", fetch::Ymd{2024, 1, 2}, fetch::Ymd{2024, 3, 4},
                     fetch::Frequency::Weekly};
    // Weekly turns into stooq's own word "w", and the blank in the key into %20.
    EXPECT_EQ(fetch::BuildUrl(sources.at("stooq"), r, "k y"),
              "https://stooq.com/q/d/l/?s=aapl.us&d1=20240102&d2=20240304&i=w&apikey=k%20y");
    r.frequency = fetch::Frequency::Daily;
    EXPECT_EQ(fetch::BuildUrl(sources.at("alphavantage"), r, "K"),
              "https://www.alphavantage.co/query?function=TIME_SERIES_DAILY&symbol=aapl.us"
              "&outputsize=full&datatype=csv&apikey=K");
    // The shipped frequencies are "TIME_SERIES_DAILY - -", so the words for weekly and monthly are
    // empty.
    EXPECT_FALSE(fetch::Offers(sources.at("alphavantage"), fetch::Frequency::Monthly));
    EXPECT_EQ(sources.at("alphavantage").key, fetch::KeyUse::Required);
}

TEST(Sources, PlaceholdersArePercentEncoded) {
    fetch::SourceDef def;
    def.url = "https://x.example/?s={symbol}&k={key}";
    // Left as they are, the & and = of this symbol would add a parameter x to the request, and the
    // + of the key could be read as a blank.
    EXPECT_EQ(fetch::BuildUrl(def, {"BRK/B &x=1", {}, {}, fetch::Frequency::Daily}, "a+b"),
              "https://x.example/?s=BRK%2FB%20%26x%3D1&k=a%2Bb");
}

TEST(Sources, UserFileAddsAndMendsDefinitions) {
    fetch::Sources sources = fetch::ShippedSources();
    std::string error;
    ASSERT_TRUE(
        fetch::ParseSources("# mine\n[stooq]\nurl = https://new.example/?s={symbol}\n"
                            "close = Schluss\n\n[mine]\nurl = https://m.example/{symbol}\n"
                            "dates = none\nfrequencies = day - month\nquota-status = 402 429\n",
                            "sources", sources, error))
        << error;
    const fetch::SourceDef& stooq = sources.at("stooq");
    EXPECT_EQ(stooq.url, "https://new.example/?s={symbol}");
    EXPECT_EQ(stooq.columns[4], "Schluss");
    EXPECT_EQ(stooq.columns[2], "High");  // kept from the shipped definition
    // The file has no quota line for stooq, so the shipped texts must survive.
    EXPECT_EQ(stooq.quota.texts, Shipped("stooq").quota.texts);
    EXPECT_EQ(stooq.origin, "sources:2");
    const fetch::SourceDef& mine = sources.at("mine");
    EXPECT_EQ(mine.dates, fetch::DateForm::None);
    // The "-" in the middle of "day - month" takes weekly away.
    EXPECT_FALSE(fetch::Offers(mine, fetch::Frequency::Weekly));
    EXPECT_EQ(mine.quota.statuses, (std::vector<int>{402, 429}));
}

TEST(Sources, MalformedLinesAreRefusedWithFileAndLine) {
    // Each text breaks one rule. The last has no line number, since a missing url is noticed only
    // after all lines are read.
    const std::pair<const char*, const char*> cases[] = {
        {"url = https://x/{symbol}\n", "f:1: a setting before the first [NAME]"},
        {"[a]\nurl https://x/{symbol}\n", "f:2: a setting is NAME = VALUE"},
        {"[a]\nurl = https://x/\n", "f:2: the url has no {symbol}"},
        {"[a]\nurl = https://x/{symbol}\ndates = DD.MM.YYYY\n",
         "f:3: dates is YYYYMMDD, YYYY-MM-DD or none"},
        {"[a]\nurl = https://x/{symbol}\ncolour = red\n", "f:3: unknown setting colour"},
        {"[a]\nurl = https://x/{symbol}\nquota-status = 42\n",
         "f:3: a status code is a number from 100 to 599: 42"},
        {"[a b]\n", "f:1: a source's name is letters, digits, - _ and . only"},
        {"[a]\ndates = none\n", "f: the source a has no url"},
    };
    for (const auto& [text, expected] : cases) {
        // A new map for each case, so that [a] does not inherit the url an earlier case gave it.
        fetch::Sources sources;
        std::string error;
        EXPECT_FALSE(fetch::ParseSources(text, "f", sources, error)) << text;
        EXPECT_EQ(error, expected) << text;
    }
}

TEST(Keys, VariableFirstThenOwnerOnlyFile) {
    tally_test::TempDir dir;
    EXPECT_EQ(fetch::KeyVariable("alpha-vantage.2"), "TALLY_KEY_ALPHA_VANTAGE_2");
    const auto file = dir.write("keys", "# mine\nstooq S3CRET\nalphavantage  AV-KEY\n");
    ::chmod(file.c_str(), 0600);
    // A TALLY_KEY_STOOQ in the tester's own environment would win over the file and spoil the last
    // check, which expects no key at all.
    tally_test::ScopedEnv unset("TALLY_KEY_STOOQ", std::nullopt);
    std::string key, error;
    ASSERT_TRUE(fetch::FindKey("alphavantage", file, key, error)) << error;
    EXPECT_EQ(key, "AV-KEY");
    // A source without a line in the file is no error; the key is just empty.
    ASSERT_TRUE(fetch::FindKey("other", file, key, error));
    EXPECT_EQ(key, "");
    {
        // The variable is set only in this block, with the same file still holding S3CRET, which
        // shows which of the two wins.
        tally_test::ScopedEnv set("TALLY_KEY_STOOQ", "FROM-ENV");
        ASSERT_TRUE(fetch::FindKey("stooq", file, key, error));
        EXPECT_EQ(key, "FROM-ENV");
    }
    // A missing key file counts as having no keys, not as a failure.
    ASSERT_TRUE(fetch::FindKey("stooq", dir.path() / "none", key, error));
    EXPECT_EQ(key, "");
}

TEST(Keys, FileOthersMayReadIsRefusedWithTheReason) {
    tally_test::TempDir dir;
    const auto file = dir.write("keys", "stooq S3CRET\n");
    // With the variable set, FindKey would return before opening the file, and its mode would
    // never be checked.
    tally_test::ScopedEnv unset("TALLY_KEY_STOOQ", std::nullopt);
    // One mode opens the file to the group and the other to others only, as the message names the
    // group first when both apply.
    const std::pair<mode_t, const char*> cases[] = {{0640, "its group"}, {0604, "others"}};
    for (const auto& [mode, who] : cases) {
        ::chmod(file.c_str(), mode);
        std::string key, error;
        EXPECT_FALSE(fetch::FindKey("stooq", file, key, error));
        EXPECT_EQ(key, "");
        EXPECT_NE(error.find(std::string("can be read by ") + who), std::string::npos) << error;
        EXPECT_NE(error.find("chmod 600"), std::string::npos);
        // The reason is shown to the user, so it must not quote the file's content.
        EXPECT_EQ(error.find("S3CRET"), std::string::npos);
    }
}

TEST(Keys, MaskReplacesPlainAndEncodedForms) {
    // The text holds the key once plainly and once as "k%2Fy"; both must go.
    EXPECT_EQ(fetch::MaskKey("a=k/y&b=k%2Fy", "k/y"), "a=********&b=********");
    EXPECT_EQ(fetch::MaskKey("nothing", ""), "nothing");
}

// Holds what a test needs for whole fetches. GoogleTest builds a new one for each TEST_F, so the
// server's request list, the waits and the cache folder begin empty in each test.
class FetchTest : public ::testing::Test {
  protected:
    // The sleep function refers to this fixture, so a Fetcher made from these options must not
    // outlive the test.
    fetch::FetchOptions Options() {
        fetch::FetchOptions o;
        o.http.connectSeconds = 2;
        // A short total timeout keeps the "slow" case from holding up the run.
        o.http.totalSeconds = 1;
        // Two further tries after the first make the "3 tries" expected of the jammed case.
        o.retries = 2;
        o.longestWait = 5;
        o.cacheFolder = dir.path() / "cache";
        o.sleep = [this](double s) { waits.push_back(s); };
        o.clock = [] { return 0.0; };
        return o;
    }
    fetch::SourceDef Stooq() {
        fetch::SourceDef def = Shipped("stooq");
        def.url = server.base() + "/q/d/l/?s={symbol}&d1={from}&d2={to}&i={frequency}&apikey={key}";
        // Without a limit per minute no pacing waits are recorded, so `waits` holds the back-offs
        // alone.
        def.perMinute = 0;
        return def;
    }
    // The url leaves out the shipped outputsize=full, so the request expected from the server
    // lacks it as well.
    fetch::SourceDef Av() {
        fetch::SourceDef def = Shipped("alphavantage");
        def.url =
            server.base() + "/query?function={frequency}&symbol={symbol}&datatype=csv&apikey={key}";
        def.perMinute = 0;
        return def;
    }
    fetch::FetchResult Get(const fetch::SourceDef& def, const std::string& symbol,
                           const std::string& key = "S3CRET") {
        // A new Fetcher each time, so anything carried from one call to the next must have come
        // through the cache folder.
        fetch::Fetcher f(def, key, Options());
        fetch::Request r{symbol, fetch::Ymd{2026, 10, 1}, fetch::Ymd{2026, 10, 30},
                         fetch::Frequency::Daily};
        fetch::FetchResult result = f.fetch(r);
        // Kept for successful fetches too, so that a test can search all messages for the key.
        messages.push_back(f.message(r, result));
        return result;
    }

    tally_test::TempDir dir;
    tally_test::QuoteServer server;
    std::vector<double> waits;
    std::vector<std::string> messages;
};

TEST_F(FetchTest, GoodAnswersOfBothShapesComeWithTheReadersHeader) {
    const fetch::FetchResult s = Get(Stooq(), "aapl.us");
    ASSERT_EQ(s.outcome, Outcome::Ok) << s.reason;
    // The first row is from September although October was asked for: rows outside the range are
    // not dropped at this stage.
    EXPECT_TRUE(s.csv.starts_with("Date,Open,High,Low,Close,Volume\r\n2026-09-21,148.50,"));
    EXPECT_EQ(s.shownUrl.find("S3CRET"), std::string::npos);
    // The shown URL keeps its parameters, and stars stand where the key was.
    EXPECT_NE(s.shownUrl.find("apikey=********"), std::string::npos);
    const fetch::FetchResult a = Get(Av(), "ibm");
    ASSERT_EQ(a.outcome, Outcome::Ok) << a.reason;
    // The definition names these columns timestamp, open and so on; the layout step has renamed
    // them.
    EXPECT_TRUE(a.csv.starts_with("Date,Open,High,Low,Close,Volume\r\n2026-10-16,162.3125,"));
    // The key and dates reached the service as the templates have them.
    const std::vector<std::string> asked = server.requests();
    // Stops the test here if the count is wrong, as the next lines index into the list.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], "/q/d/l/?s=aapl.us&d1=20261001&d2=20261030&i=d&apikey=S3CRET");
    EXPECT_EQ(asked[1], "/query?function=TIME_SERIES_DAILY&symbol=ibm&datatype=csv&apikey=S3CRET");
}

TEST_F(FetchTest, EveryFailureIsRefusedWithItsReason) {
    struct Case {
        const char* symbol;
        bool av;
        Outcome outcome;
        const char* reason;
    };
    // The last two use the alphavantage definition, because the texts they expect are signs of
    // that source only.
    const Case cases[] = {
        {"quota", false, Outcome::Quota,
         "quota exceeded (the answer says \"Exceeded the daily hits limit\")"},
        {"html", false, Outcome::Refused, "an HTML page, not CSV"},
        {"auth", false, Outcome::Refused, "the service refused the request (HTTP 401)"},
        {"gone", false, Outcome::Refused, "not found (HTTP 404)"},
        {"jammed", false, Outcome::Quota, "quota exceeded (HTTP 429 after 3 tries)"},
        {"wait", false, Outcome::Quota, "asks to wait 3600 s, longer than the limit of 5 s"},
        {"cut", false, Outcome::Refused, "the answer was cut short"},
        {"slow", false, Outcome::Refused, "no answer within the timeout"},
        {"nodata", false, Outcome::NoData, "no data (the answer says \"No data\")"},
        {"empty", false, Outcome::Refused, "an empty answer"},
        {"broken", false, Outcome::Refused, "do not fit the layout: no date column \"Date\""},
        {"note", true, Outcome::Quota,
         "quota exceeded (the answer says \"Thank you for using Alpha Vantage\")"},
        {"invalid", true, Outcome::UnknownSymbol,
         "unknown symbol (the answer says \"Invalid API call\")"},
    };
    for (const Case& c : cases) {
        const fetch::FetchResult r = Get(c.av ? Av() : Stooq(), c.symbol);
        EXPECT_EQ(r.outcome, c.outcome) << c.symbol << ": " << r.reason;
        // Looks for a part of the reason, so a case need not repeat the whole sentence.
        EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.symbol << ": " << r.reason;
        // A refused answer must leave no text that a caller could import by mistake.
        EXPECT_EQ(r.csv, "") << c.symbol;
    }
    for (const std::string& m : messages) EXPECT_EQ(m.find("S3CRET"), std::string::npos) << m;
    // The first case is the quota one. Its message shows the full form: source, outcome, reason.
    EXPECT_EQ(messages[0],
              "stooq: quota: quota exceeded (the answer says \"Exceeded the daily hits limit\")");
    // jammed: two waits of its Retry-After 0; nothing waited an hour.
    EXPECT_EQ(waits, (std::vector<double>{0, 0}));
    // Refusals are never kept: a second ask reaches the server again.
    const size_t before = server.requests().size();
    (void)Get(Stooq(), "quota");
    // Exactly one more request: the refusal was not answered from the cache, and a quota text with
    // a good status is not tried again.
    EXPECT_EQ(server.requests().size(), before + 1);
}

TEST_F(FetchTest, BusyOnceThenAnswersAfterItsRetryAfter) {
    const fetch::FetchResult r = Get(Stooq(), "busy");
    ASSERT_EQ(r.outcome, Outcome::Ok) << r.reason;
    // The refused first try counts as well, so the good answer is the second, with a single wait
    // of 0 seconds between them.
    EXPECT_EQ(r.tries, 2);
    EXPECT_EQ(waits, (std::vector<double>{0}));
}

TEST_F(FetchTest, RefusedConnectionAndBarredUrls) {
    fetch::SourceDef def = Stooq();
    def.url = "http://127.0.0.1:" + std::to_string(tally_test::RefusedPort()) + "/?s={symbol}";
    EXPECT_EQ(Get(def, "aapl.us").reason, "the connection was refused");
    // Refused by the rules before a transfer starts, so the host name is never looked up.
    def.url = "http://quotes.invalid/?s={symbol}&k={key}";
    const fetch::FetchResult plain = Get(def, "aapl.us");
    EXPECT_EQ(plain.reason,
              "plain http is refused for quotes.invalid (a key would travel in clear): use https");
    // Being on the loopback does not help another scheme; the exception covers only http.
    def.url = "ftp://127.0.0.1/{symbol}";
    EXPECT_EQ(Get(def, "aapl.us").reason, "only https URLs are fetched, not ftp");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(FetchTest, MissingRequiredKeyIsNamedAndNothingIsAsked) {
    // The shipped alphavantage definition says the key is required, so an empty one must end the
    // fetch before anything is sent.
    const fetch::FetchResult r = Get(Av(), "ibm", "");
    EXPECT_EQ(r.outcome, Outcome::Refused);
    EXPECT_NE(r.reason.find("needs a key"), std::string::npos);
    // The reason names the variable to set, formed from the source's name as KeyVariable does it.
    EXPECT_NE(r.reason.find("TALLY_KEY_ALPHAVANTAGE"), std::string::npos);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(FetchTest, GoodAnswersAreKeptForADayUnderANameWithoutTheKey) {
    ASSERT_EQ(Get(Stooq(), "aapl.us").outcome, Outcome::Ok);
    const fetch::FetchResult again = Get(Stooq(), "aapl.us");
    // The second fetch comes from another Fetcher, so the answer must have been kept on disk.
    EXPECT_TRUE(again.fromCache);
    EXPECT_EQ(server.requests().size(), 1u);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path() / "cache")) {
        EXPECT_EQ(entry.path().filename().string().find("S3CRET"), std::string::npos);
    }
    fetch::FetchOptions o = Options();
    // With the cache off, the answer stored by the first fetch must be passed over, which brings
    // the server's count to 2.
    o.useCache = false;
    fetch::Fetcher f(Stooq(), "S3CRET", o);
    EXPECT_FALSE(f.fetch({"aapl.us", fetch::Ymd{2026, 10, 1}, fetch::Ymd{2026, 10, 30},
                          fetch::Frequency::Daily})
                     .fromCache);
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST_F(FetchTest, RequestsAMinuteArePaced) {
    fetch::SourceDef def = Stooq();
    // Four requests a minute leave 60 / 4 = 15 seconds between two of them.
    def.perMinute = 4;
    fetch::FetchOptions o = Options();
    // From the cache, the second and third fetch would reach no server and need no pacing.
    o.useCache = false;
    fetch::Fetcher f(def, "", o);
    for (int i = 0; i < 3; ++i) (void)f.fetch({"aapl.us", {}, {}, fetch::Frequency::Daily});
    // The first request goes out at once. The clock always says 0, so no time seems to have passed
    // before the other two and each waits the full 15 seconds.
    EXPECT_EQ(waits, (std::vector<double>{15, 15}));
}

}  // namespace
