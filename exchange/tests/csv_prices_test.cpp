// Downloads in the many shapes they come in, and the ones refused with their
// line named.
#include "exchange/csv_prices.h"

#include <gtest/gtest.h>

#include "quotes/quote_date.h"

namespace exchange {
namespace {

// Each row as "date volume high low close @line;", the prices in units of
// their decimals, "/places" behind them where they are not hundredths.
std::string Summary(const std::vector<CsvPriceRow>& rows) {
    // The whole result becomes one string, so a single comparison checks the number of rows, their
    // order, each value and the line each row came from. With two places 113.5 shows as 11350;
    // with three, 112.875 shows as "112875/3". No rows give an empty string.
    std::string s;
    for (const CsvPriceRow& r : rows) {
        s += quotes::IsoDate(r.prices.day) + " " + std::to_string(r.prices.volume) + " " +
             std::to_string(r.prices.high) + " " + std::to_string(r.prices.low) + " " +
             std::to_string(r.prices.close) +
             (r.prices.places == 2 ? "" : "/" + std::to_string(r.prices.places)) + " @" +
             std::to_string(r.line) + ";";
    }
    return s;
}

// Uses the short form of ReadCsvPrices, which takes no options and reports no skipped lines. The
// unused Open and Adj Close columns hold 1, so a reader that picked its columns by position would
// show a wrong price at once.
TEST(CsvPrices, ReadsTheShapesDownloadsComeIn) {
    // Four of the shapes must give exactly this text. Lines count from 1 with the header row
    // included, which is why the first day stands at @2. A price such as 114 is still written with
    // two places, 11400.
    const std::string twoDays =
        "1991-01-02 1234500 11350 11175 11288 @2;"
        "1991-01-03 987000 11400 11300 11363 @3;";
    struct Case {
        std::string_view what;
        std::string content;
        std::string rows;
    };
    // The number of places belongs to the row, not the file: 112.875 makes its whole row
    // thousandths, so 114.00 becomes 114000, while the row before it stays in hundredths. In the
    // last case the blank line still counts, which puts January 2 at @4, and the repeated January
    // 3 keeps its first line, @2, since 113.630 equals 113.63. The byte order mark is a literal of
    // its own because the D of "Date" is a hex digit and would otherwise be drawn into the \xBF
    // escape.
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
         "1991-01-03 987000 114000 113000 112875/3 @3;"},
        {"semicolons with decimal commas",
         "Date;Open;High;Low;Close;Volume\n"
         "1991-01-02;1;113,5;111,75;112,88;1234500\n"
         "1991-01-03;1;114;113;113,63;987000\n",
         twoDays},
        {"newest first, a blank line, a day given twice alike",
         "Date,High,Low,Close,Volume\n"
         "1991-01-03,114,113,113.63,987000\n\n"
         "1991-01-02,113.5,111.75,112.88,1234500\n"
         "1991-01-03,114.00,113,113.630,987000.0\n",
         "1991-01-02 1234500 11350 11175 11288 @4;"
         "1991-01-03 987000 11400 11300 11363 @2;"},
    };
    for (const Case& c : cases) {
        std::vector<CsvPriceRow> rows;
        CsvProblem problem;
        // A file that is refused ends the test here with the reader's own message, as its rows
        // would say nothing. A wrong value below only marks its case, and the later cases still
        // run.
        ASSERT_TRUE(ReadCsvPrices(c.content, "IBM.csv", rows, problem))
            << c.what << ": " << problem.message();
        EXPECT_EQ(Summary(rows), c.rows) << c.what;
    }
}

// The files as the price sites write them, a few rows each, read back value
// by value; rows without prices are skipped and their lines kept.
TEST(CsvPrices, TheLayoutsOfThePriceSites) {
    struct Case {
        std::string_view what;
        std::string content;
        std::string rows;
        // Lines of the rows that were passed over for having no prices, counted like the "@line"
        // of the others. Cases in which every row has prices leave it out and so expect an empty
        // list.
        std::vector<size_t> skipped = {};
    };
    // 16 in 01/16/2024 can only be a day, so 01/12/2024 in the same file is January 12. 180.934
    // lifts its row to three places, and 188.440002 keeps all six. 82.49M is 82490000 and 945.5K
    // is 945500; an empty or "-" volume is 0 and the row stays, unlike a row whose prices are null
    // or dashes. With decimal commas 12.345 is the volume 12345. "Datum" is not taken for the date
    // column. Its heading line is split after \xB6 because the letters ff are hex digits and would
    // extend the escape.
    const Case cases[] = {
        {"Date,Open,High,Low,Close,Adj Close,Volume with a null day and float digits",
         "Date,Open,High,Low,Close,Adj Close,Volume\n"
         "2024-01-02,187.149994,188.440002,183.889999,185.639999,184.938217,82488700\n"
         "2024-01-03,null,null,null,null,null,null\n"
         "2024-01-04,182.149994,183.089996,180.880005,181.910004,181.222336,71983600\n",
         "2024-01-02 82488700 188440002 183889999 185639999/6 @2;"
         "2024-01-04 71983600 183089996 180880005 181910004/6 @4;",
         {3}},
        {"Date,Close/Last,Volume,Open,High,Low: dollars, US dates, newest first",
         "Date,Close/Last,Volume,Open,High,Low\n"
         "01/16/2024,$183.63,65603040,$182.16,$184.26,$180.934\n"
         "01/12/2024,$185.92,40477780,$186.06,$186.74,$185.19\n",
         "2024-01-12 40477780 18674 18519 18592 @3;"
         "2024-01-16 65603040 184260 180934 183630/3 @2;"},
        {"\"Price\", \"Vol.\" with a suffix, \"Change %\"",
         "\"Date\",\"Price\",\"Open\",\"High\",\"Low\",\"Vol.\",\"Change %\"\n"
         "\"01/15/2024\",\"185.92\",\"182.16\",\"186.74\",\"180.93\",\"82.49M\",\"-1.23%\"\n"
         "\"01/16/2024\",\"1,185.92\",\"182.16\",\"1,186.74\",\"180.93\",\"945.5K\",\"0.2%\"\n"
         "\"01/17/2024\",\"185.00\",\"182.16\",\"186.00\",\"180.00\",\"\",\"0.2%\"\n"
         "\"01/18/2024\",\"185.00\",\"182.16\",\"186.00\",\"180.00\",\"-\",\"0.2%\"\n",
         "2024-01-15 82490000 18674 18093 18592 @2;"
         "2024-01-16 945500 118674 18093 118592 @3;"
         "2024-01-17 0 18600 18000 18500 @4;"
         "2024-01-18 0 18600 18000 18500 @5;"},
        {"semicolons, decimal commas, thousands stops, DD.MM.YYYY, euro signs",
         "Datum;Er\xC3\xB6"
         "ffnung;Date;High;Low;Close;Volume\n"
         "x;1;02.01.2024;1.234,50 \xE2\x82\xAC;1.200,25 \xE2\x82\xAC;1.210,125;12.345\n"
         "x;1;03.01.24;12,5;12;12,25;0\n",
         "2024-01-02 12345 1234500 1200250 1210125/3 @2;"
         "2024-01-03 0 1250 1200 1225 @3;"},
        {"semicolons with full stops as the decimal sign",
         "Date;High;Low;Close;Volume\n"
         "2024-01-02;114.5;113;113.63;500\n",
         "2024-01-02 500 11450 11300 11363 @2;"},
        {"tabs, YYYYMMDD",
         "DATE\tHIGH\tLOW\tCLOSE\tVOL\n"
         "20240102\t114.5\t113\t113.63\t1,500\n",
         "2024-01-02 1500 11450 11300 11363 @2;"},
        {"a fund: a close and no high, low or volume; a time behind the date",
         "Date,Close\n"
         "2024-01-02 00:00:00,1.10371\n"
         "2024-01-03T16:00:00Z,1.1\n",
         "2024-01-02 0 110371 110371 110371/5 @2;"
         "2024-01-03 0 110 110 110 @3;"},
        {"byte order mark, asterisks behind names, day-first slash dates, a row of dashes",
         "\xEF\xBB\xBF"
         "Date,Open,High,Low,Close*,Adj Close**,Volume\n"
         "15/01/2024,1,114,113,113.5,1,7\n"
         "16/01/2024,-,-,-,-,-,-\n"
         "02/01/2024,1,114,113,113.5,1,7\n",
         "2024-01-02 7 11400 11300 11350 @4;"
         "2024-01-15 7 11400 11300 11350 @2;",
         {3}},
        {"two-digit years through the century window",
         "Date,Close,Volume\n"
         "12/31/49,1,1\n"
         "01/13/50,2,2\n",
         "1950-01-13 2 200 200 200 @3;"
         "2049-12-31 1 100 100 100 @2;"},
    };
    for (const Case& c : cases) {
        std::vector<CsvPriceRow> rows;
        CsvReading reading;
        CsvProblem problem;
        // The empty braces leave the options at their defaults, so here the date order has to come
        // out of the file itself. The file name is only what messages begin with; the content is
        // handed over as a string.
        ASSERT_TRUE(ReadCsvPrices(c.content, "X.csv", {}, rows, reading, problem))
            << c.what << ": " << problem.message();
        // Rows come back oldest first whatever the order of the file, each still carrying its own
        // line. A lone close also serves as high and low with volume 0: 1.1 gives "0 110 110 110".
        // The years 49 and 50 land a century apart, in 2049 and 1950.
        EXPECT_EQ(Summary(rows), c.rows) << c.what;
        EXPECT_EQ(reading.withoutPrices, c.skipped) << c.what;
    }
}

// Slash dates are month first or day first for the whole file: a day above
// 12 decides, else the file names the option that does.
TEST(CsvPrices, TheFileDecidesTheDateOrderOrIsRefused) {
    // No part of these two dates but the year is above 12, so both orders give real dates: January
    // 2 and March 4, or February 1 and April 3. The cases below append a row to tip the balance
    // one way or the other.
    const std::string open = "Date,Close\n01/02/2024,1\n03/04/2024,2\n";
    // These three serve every call of the test, so the reader has to start them afresh each time.
    // A January 2 left over from the first case would otherwise still stand in front in the
    // second, which expects February 1.
    std::vector<CsvPriceRow> rows;
    CsvReading reading;
    CsvProblem problem;
    EXPECT_FALSE(ReadCsvPrices(open, "X.csv", {}, rows, reading, problem));
    EXPECT_EQ(problem.message(),
              "X.csv:2: the date \"01/02/2024\" can be month first or day first, and no day above "
              "12 in the file tells which: give --date-order mdy|dmy|ymd");

    struct Case {
        DateOrder order;
        std::string content;
        std::string firstDay;  // empty: refused with `message`
        std::string message = "";
    };
    const Case cases[] = {
        {DateOrder::Mdy, open, "2024-01-02"},
        {DateOrder::Dmy, open, "2024-02-01"},
        {DateOrder::Ymd, "Date,Close\n24/01/02,1\n", "2024-01-02"},
        {DateOrder::Unset, open + "01/13/2024,3\n", "2024-01-02"},
        {DateOrder::Unset, open + "13/01/2024,3\n", "2024-01-13"},
        {DateOrder::Unset, "Date,Close\n2024/01/02,1\n", "2024-01-02"},  // year first
        {DateOrder::Unset, open + "13/01/2024,3\n01/13/2024,4\n", "",
         "X.csv:5: the dates are month first on line 5 and day first on line 4: give "
         "--date-order mdy|dmy|ymd"},
        {DateOrder::Mdy, open + "13/01/2024,3\n", "",
         "X.csv:4: the date \"13/01/2024\" is no date when read month first (--date-order mdy)"},
    };
    for (const Case& c : cases) {
        const bool read =
            ReadCsvPrices(c.content, "X.csv", {c.order, false}, rows, reading, problem);
        // An empty firstDay marks a case that must be refused. The branch below goes by what
        // really happened, so a case that turns out the wrong way is still compared with
        // something, and its message is printed here.
        EXPECT_EQ(read, !c.firstDay.empty()) << c.content << problem.message();
        if (read) {
            // front() on an empty vector is undefined behaviour, so a read that yields no rows has
            // to end the test before the next line.
            ASSERT_FALSE(rows.empty());
            EXPECT_EQ(quotes::IsoDate(rows.front().prices.day), c.firstDay) << c.content;
        } else {
            EXPECT_EQ(problem.message(), c.message);
        }
    }
}

// The same file is read twice, first with the adjusted close ignored and then with it taken as the
// close, to show that only the option changes the prices.
TEST(CsvPrices, AdjustedCloseScalesHighAndLow) {
    const std::string file =
        "Date,Open,High,Low,Close,Adj Close,Volume\n"
        "2024-01-02,1,120,80,100,50.5,10\n";
    std::vector<CsvPriceRow> rows;
    CsvReading reading;
    CsvProblem problem;
    ASSERT_TRUE(ReadCsvPrices(file, "X.csv", {}, rows, reading, problem));
    EXPECT_EQ(Summary(rows), "2024-01-02 10 12000 8000 10000 @2;");
    ASSERT_TRUE(ReadCsvPrices(file, "X.csv", {DateOrder::Unset, true}, rows, reading, problem))
        << problem.message();
    // The factor is 50.5 / 100 = 0.505: the high 120 becomes 60.60, the low 80 becomes 40.40 and
    // the close is the adjusted 50.50 itself. The volume stays at 10.
    EXPECT_EQ(Summary(rows), "2024-01-02 10 6060 4040 5050 @2;");
    // One row counts 2 here, so this is no count of rows: it fits the high and the low, the close
    // being taken over rather than multiplied.
    EXPECT_EQ(reading.scaled, 2u);
    // Scaled beyond what a record holds.
    EXPECT_FALSE(
        ReadCsvPrices("Date,High,Low,Close,Adj Close\n2024-01-02,1188.44,9,185.64,"
                      "18843.35\n",
                      "X.csv", {DateOrder::Unset, true}, rows, reading, problem));
    // Neither 1188.44 nor 18843.35 is above the limit by itself. The factor 18843.35 / 185.64 is
    // about 101.5 and takes the high to roughly 120,600, so the limit has to be checked after
    // scaling too.
    EXPECT_EQ(problem.message(),
              "X.csv:2: the high price scaled by the adjusted close is above "
              "99999.99, more than a price record holds");
    EXPECT_FALSE(ReadCsvPrices("Date,Close\n2024-01-02,1\n", "X.csv", {DateOrder::Unset, true},
                               rows, reading, problem));
    EXPECT_EQ(problem.message(),
              "X.csv:1: the header row has no column Adj Close, which --adjusted takes as the "
              "close");
}

TEST(CsvPrices, RefusesNamingTheFileAndLine) {
    const std::string header = "Date,Open,High,Low,Close,Adj Close,Volume\n";
    const std::string good = "1991-01-02,1,113.5,111.75,112.88,1,1234500\n";
    struct Case {
        std::string content;
        std::string message;
    };
    // The header is judged before the rows: the second and third cases have a seven-field row
    // under a shorter header, yet the header is what gets named. High and low come as a pair or
    // not at all. Limits are tried just beyond their edge: 1.1234567890123 has 13 decimals,
    // 1000000000 has ten digits, and 1.5B is checked after its suffix is applied. A year of 1949
    // would be written as 49 and read back as 2049. A repeated day is refused only when its prices
    // differ, here by one hundredth.
    const Case cases[] = {
        {"", "IBM.csv: empty: no header row"},
        {"Date,Open,High,Close,Volume\n" + good,
         "IBM.csv:1: the header row has a column high but no low"},
        {"Date,Open,High,Low,Volume\n" + good,
         "IBM.csv:1: the header row has no column close (it needs Date and Close, Close/Last, "
         "Last or Price; High, Low and Volume as they come, in any order)"},
        {"Date,High,Low,Close,Volume,Close\n",
         "IBM.csv:1: two columns of the close (\"Close\" and \"Close\")"},
        {"Date,High,Low,Last,Volume,Price\n",
         "IBM.csv:1: two columns of the close (\"Last\" and \"Price\")"},
        {header + good + "1991-01-03,1,114,113,113.63,1\n",
         "IBM.csv:3: 6 fields where the header row has 7"},
        {header + "1991-02-30,1,113.5,111.75,112.88,1,1234500\n",
         "IBM.csv:2: the date \"1991-02-30\" is not a date (YYYY-MM-DD, MM/DD/YYYY, "
         "DD/MM/YYYY, DD.MM.YYYY or YYYYMMDD)"},
        {header + "Jan 2 1991,1,113.5,111.75,112.88,1,1234500\n",
         "IBM.csv:2: the date \"Jan 2 1991\" is not a date (YYYY-MM-DD, MM/DD/YYYY, "
         "DD/MM/YYYY, DD.MM.YYYY or YYYYMMDD)"},
        {header + "31.02.1991,1,113.5,111.75,112.88,1,1234500\n",
         "IBM.csv:2: the date \"31.02.1991\" is no date when read day first (--date-order "
         "dmy)"},
        {header + "1991-01-02,1,113.5,111.75,1.1234567890123,1,1234500\n",
         "IBM.csv:2: the close price 1.1234567890123 has more than 12 decimals"},
        {header + "1991-01-02,1,113.5,111.75,12.3.4,1,1234500\n",
         "IBM.csv:2: the close price \"12.3.4\" is not a number"},
        {header + "1991-01-02,1,113.5,111.75,112.88,1,12.5K5\n",
         "IBM.csv:2: the volume \"12.5K5\" is not a whole number"},
        {header + "1991-01-02,1,113.5,111.75,112.88,1,1.5B\n",
         "IBM.csv:2: the volume 1.5B has more than the nine digits a price line holds"},
        {header + "1991-01-02,1,113.5,-1,112.88,1,1234500\n",
         "IBM.csv:2: the low price \"-1\" is not a number"},
        {header + "1991-01-02,1,113.5,111.75,1e2,1,1234500\n",
         "IBM.csv:2: the close price \"1e2\" is not a number"},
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
        // The full text is compared, so a change of wording in the reader has to be made here as
        // well.
        EXPECT_EQ(problem.message(), c.message) << c.content;
    }
}

TEST(CsvPrices, HundredthsRoundHalfUpFromTheDigits) {
    // The third decimal decides: 9 in 113.369998 gives 11337, 5 in 0.005 gives 1, and 4 in 0.00499
    // gives 0 whatever follows it. 99.995 carries through both decimals to 10000. Most such
    // fractions have no exact binary form, so rounding a double could fall on either side of the
    // half. Blanks around the number are allowed.
    const std::pair<std::string_view, int64_t> cases[] = {{"113.369998", 11337}, {"0.005", 1},
                                                          {"0.00499", 0},        {"113", 11300},
                                                          {" 7.1 ", 710},        {"99.995", 10000}};
    for (const auto& [text, hundredths] : cases) {
        // No case expects -1, so a call that reported success without setting the value would be
        // noticed.
        int64_t value = -1;
        ASSERT_TRUE(ParseHundredths(text, '.', value)) << text;
        EXPECT_EQ(value, hundredths) << text;
    }
    int64_t value;
    // Refused are a text without a digit, a second decimal sign, a comma where the sign is a full
    // stop, a leading plus, and a letter behind the digits.
    for (std::string_view bad : {"", ".", "1.2.3", "1,5", "+1", "12a"}) {
        EXPECT_FALSE(ParseHundredths(bad, '.', value)) << bad;
    }
}

}  // namespace
}  // namespace exchange
