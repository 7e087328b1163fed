// Downloads in the many shapes they come in, and the ones refused with their
// line named.
#include "exchange/csv_prices.h"

#include <gtest/gtest.h>

#include "quotes/quote_date.h"

namespace exchange {
namespace {

std::string Summary(const std::vector<CsvPriceRow>& rows) {
    std::string s;
    for (const CsvPriceRow& r : rows) {
        s += quotes::IsoDate(r.prices.day) + " " + std::to_string(r.prices.volume) + " " +
             std::to_string(r.prices.high) + " " + std::to_string(r.prices.low) + " " +
             std::to_string(r.prices.close) + " @" + std::to_string(r.line) + ";";
    }
    return s;
}

TEST(CsvPrices, ReadsTheShapesDownloadsComeIn) {
    const std::string twoDays =
        "1991-01-02 1234500 11350 11175 11288 @2;"
        "1991-01-03 987000 11400 11300 11363 @3;";
    struct Case {
        std::string_view what;
        std::string content;
        std::string rows;
    };
    const Case cases[] = {
        {"plain, LF",
         "Date,Open,High,Low,Close,Adj Close,Volume\n"
         "1991-01-02,1,113.5,111.75,112.88,1,1234500\n"
         "1991-01-03,1,114,113,113.63,1,987000\n",
         twoDays},
        {"CR LF, no line end at the end",
         "Date,Open,High,Low,Close,Adj Close,Volume\r\n"
         "1991-01-02,1,113.5,111.75,112.88,1,1234500\r\n"
         "1991-01-03,1,114,113,113.63,1,987000",
         twoDays},
        {"byte order mark",
         "\xEF\xBB\xBF"
         "Date,High,Low,Close,Volume\n"
         "1991-01-02,113.5,111.75,112.88,1234500\n"
         "1991-01-03,114,113,113.63,987000\n",
         twoDays},
        {"quoted fields, columns in another order",
         "\"Volume\",\"Close\",\"date\",\"LOW\",\"High\"\n"
         "\"1234500\",\"112.88\",\"1991-01-02\",\"111.75\",\"113.5\"\n"
         "\"987000\",112.875,1991-01-03,113,\"114.00\"\n",
         "1991-01-02 1234500 11350 11175 11288 @2;"
         "1991-01-03 987000 11400 11300 11288 @3;"},
        {"semicolons with decimal commas",
         "Date;Open;High;Low;Close;Volume\n"
         "1991-01-02;1;113,5;111,75;112,88;1234500\n"
         "1991-01-03;1;114;113;113,63;987000\n",
         twoDays},
        {"newest first, a blank line, a day given twice alike",
         "Date,High,Low,Close,Volume\n"
         "1991-01-03,114,113,113.63,987000\n\n"
         "1991-01-02,113.5,111.75,112.88,1234500\n"
         "1991-01-03,114.00,113,113.625,987000.0\n",
         "1991-01-02 1234500 11350 11175 11288 @4;"
         "1991-01-03 987000 11400 11300 11363 @2;"},
    };
    for (const Case& c : cases) {
        std::vector<CsvPriceRow> rows;
        CsvProblem problem;
        ASSERT_TRUE(ReadCsvPrices(c.content, "IBM.csv", rows, problem))
            << c.what << ": " << problem.message();
        EXPECT_EQ(Summary(rows), c.rows) << c.what;
    }
}

TEST(CsvPrices, RefusesNamingTheFileAndLine) {
    const std::string header = "Date,Open,High,Low,Close,Adj Close,Volume\n";
    const std::string good = "1991-01-02,1,113.5,111.75,112.88,1,1234500\n";
    struct Case {
        std::string content;
        std::string message;
    };
    const Case cases[] = {
        {"", "IBM.csv: empty: no header row"},
        {"Date,Open,High,Close,Volume\n" + good,
         "IBM.csv:1: the header row has no column low (it needs Date, High, Low, Close and "
         "Volume, in any order)"},
        {"Date,High,Low,Close,Volume,Close\n", "IBM.csv:1: two columns named \"close\""},
        {header + good + "1991-01-03,1,114,113,113.63,1\n",
         "IBM.csv:3: 6 fields where the header row has 7"},
        {header + "01/02/1991,1,113.5,111.75,112.88,1,1234500\n",
         "IBM.csv:2: the date \"01/02/1991\" is not a date of the form YYYY-MM-DD"},
        {header + "1991-02-30,1,113.5,111.75,112.88,1,1234500\n",
         "IBM.csv:2: the date \"1991-02-30\" is not a date of the form YYYY-MM-DD"},
        {header + good + "1991-01-03,null,null,null,null,null,null\n",
         "IBM.csv:3: the high price \"null\" is not a number"},
        {header + "1991-01-02,1,113.5,,112.88,1,1234500\n", "IBM.csv:2: no low price"},
        {header + "1991-01-02,1,113.5,-1,112.88,1,1234500\n",
         "IBM.csv:2: the low price \"-1\" is not a number"},
        {header + "1991-01-02,1,113.5,111.75,1e2,1,1234500\n",
         "IBM.csv:2: the close price \"1e2\" is not a number"},
        {header + "1991-01-02,1,113.5,111.75,112.88,1,\n", "IBM.csv:2: no volume"},
        {header + "1991-01-02,1,113.5,111.75,112.88,1,12.5\n",
         "IBM.csv:2: the volume \"12.5\" is not a whole number"},
        {header + "1991-01-02,1,113.5,111.75,112.88,1,1000000000\n",
         "IBM.csv:2: the volume 1000000000 has more than the nine digits a price line holds"},
        {header + "1991-01-02,1,100000,111.75,112.88,1,1234500\n",
         "IBM.csv:2: the high price 100000 is above 99999.99, more than a price record holds"},
        {header + "1949-12-30,1,113.5,111.75,112.88,1,1234500\n",
         "IBM.csv:2: the date 1949-12-30 lies outside 1950-2049, which a price line's two-digit "
         "year cannot tell"},
        {header + good + "1991-01-02,1,113.5,111.75,112.89,1,1234500\n",
         "IBM.csv:3: the date 1991-01-02 is given again with other prices (first on line 2)"},
        {header + good + "1991-01-03,\"1,114,113,113.63,1,987000\n",
         "IBM.csv:3: cannot be read as CSV here (error parsing data while strict checking "
         "enabled): a quote that is not closed, or text after a closing quote"},
    };
    for (const Case& c : cases) {
        std::vector<CsvPriceRow> rows;
        CsvProblem problem;
        EXPECT_FALSE(ReadCsvPrices(c.content, "IBM.csv", rows, problem)) << c.content;
        EXPECT_EQ(problem.message(), c.message) << c.content;
    }
}

TEST(CsvPrices, HundredthsRoundHalfUpFromTheDigits) {
    const std::pair<std::string_view, int64_t> cases[] = {{"113.369998", 11337}, {"0.005", 1},
                                                          {"0.00499", 0},        {"113", 11300},
                                                          {" 7.1 ", 710},        {"99.995", 10000}};
    for (const auto& [text, hundredths] : cases) {
        int64_t value = -1;
        ASSERT_TRUE(ParseHundredths(text, '.', value)) << text;
        EXPECT_EQ(value, hundredths) << text;
    }
    int64_t value;
    for (std::string_view bad : {"", ".", "1.2.3", "1,5", "+1", "12a"}) {
        EXPECT_FALSE(ParseHundredths(bad, '.', value)) << bad;
    }
}

}  // namespace
}  // namespace exchange
