// The `source` entry of the dialing directory, the port check of tcp
// entries, and the tables a source's prices make.
#include <gtest/gtest.h>

#include "modem/calendar.h"
#include "modem/dial_dir.h"
#include "modem/source_prices.h"

namespace modem {
namespace {

TEST(SourceEntry, NamesTheSourceForTheService) {
    std::vector<DialEntry> e;
    std::string error;
    // The braces in the URL are ordinary text to the parser: {symbol} has to come through
    // unreplaced.
    ASSERT_TRUE(
        ParseDialDir("4 source stooq --source-url https://q.example/?s={symbol}\n", e, error))
        << error;
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].kind, DialEntry::Source);
    // The arguments are option and value pairs in this order. The entry number 4 and the word
    // source are not among them.
    EXPECT_EQ(e[0].args, (std::vector<std::string>{"--source", "stooq", "--source-url",
                                                   "https://q.example/?s={symbol}"}));
}

TEST(SourceEntry, BadEntriesAreRefusedWithTheirLine) {
    // A port is written either after a colon or as a word of its own, and both forms get the same
    // check. The message quotes the port as it was typed, so -5 and telnet are reported like
    // 99999.
    const std::pair<const char*, const char*> cases[] = {
        {"1 source\n", "1: source takes the name of a quote source"},
        {"; x\n2 tcp quotes.example.net 99999\n", "2: the port 99999 is not one of 1 to 65535"},
        {"1 tcp 127.0.0.1:0\n", "1: the port 0 is not one of 1 to 65535"},
        {"1 tcp h -5\n", "1: the port -5 is not one of 1 to 65535"},
        {"1 tcp h telnet\n", "1: the port telnet is not one of 1 to 65535"},
    };
    for (const auto& [text, expected] : cases) {
        std::vector<DialEntry> e;
        std::string error;
        EXPECT_FALSE(ParseDialDir(text, e, error)) << text;
        EXPECT_EQ(error, expected);
    }
    std::vector<DialEntry> e;
    std::string error;
    // Both ends of the range are accepted, one in each way of writing a port.
    EXPECT_TRUE(ParseDialDir("1 tcp h 65535\n2 tcp h:1\n", e, error)) << error;
}

TEST(SourceTable, ColumnFormExactlyElseRoundedAndCounted) {
    const std::vector<quotes::PriceRow> rows = {
        {0, 1500, 17125, 16850, 17000, 2},     // hundredths
        {0, 9, 1043750, 1040000, 1041250, 4},  // eighths given with four decimals
        {0, 7, 1103710, 1100000, 1102345, 5},  // 11.0371 and 11.02345: rounded
    };
    std::vector<quotes::PriceRow> dated = rows;
    // Consecutive days from 1 October 2026 replace the zeros, so the three rows print as 10/01/26
    // to 10/03/26.
    int32_t day = DayOf({2026, 10, 1});
    for (quotes::PriceRow& r : dated) r.day = day++;
    // Day numbers of quotes/ and of this service agree (both Julian).
    const SourceTable t = SourceTableLines("stooq", "aapl.us", Frequency::Weekly, dated);
    // Prices are counted, not rows: 11.0371 and 11.02345 share one row and make 2. The 11.00000
    // beside them is exact, and 104.3750 is not counted because it prints exactly as 104 3/8.
    EXPECT_EQ(t.rounded, 2u);
    ASSERT_EQ(t.lines.size(), 12u);
    EXPECT_EQ(t.lines[0], "Cusip: n/a  AAPL.US  Ticker: AAPL.US");
    EXPECT_EQ(t.lines[1], "Exchange: stooq     Weekly prices");
    // With 2 decimals 17125 is 171.25, printed as 171 1/4.
    EXPECT_EQ(t.lines[6], "10/01/26        1,500      171 1/4     168 1/2         170");
    EXPECT_EQ(t.lines[7], "10/02/26            9      104 3/8         104     104 1/8");
    // Rounding gives 11.04 and 11.02, whose 4/100 and 2/100 are reduced to 1/25 and 1/50.
    EXPECT_EQ(t.lines[8], "10/03/26            7      11 1/25          11     11 1/50");
    EXPECT_EQ(t.lines[10], "Prices As Given by stooq");
    EXPECT_EQ(t.lines[11], "2 prices rounded to hundredths");
}

}  // namespace
}  // namespace modem
