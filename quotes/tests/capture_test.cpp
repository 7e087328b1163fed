// Whole LOG files through the capture parser, files and counters checked.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "host/exit.h"
#include "quotes/proclogs.h"
#include "quotes_fixture.h"

namespace quotes {
namespace {

using testing::CaptureTest;
using testing::ColumnLine;
using testing::Lines;

// The column rule opens the price lines of a table; the line just before it is copied as its
// heading.
const std::string kHeadings = "  Date          Volume        High          Low         Close";
const std::string kRule = "--------- ------------   ----------  ----------  ----------";
// The output files are named after the word that ends the header line, whatever label precedes it:
// "First: AAA" gives AAA.PRN just as this line gives IBM.TKR.
const std::string kIbmHeader = "Cusip: 459200101  Intl Business Machines  Ticker: IBM";

// A session with one column-form issue.
std::vector<std::string> ColumnSession() {
    // The tests pick expected lines out of this list by position: 0 and 1 stand before the header
    // (2), 5 and 6 are the heading pair, 7 to 10 and 12 the price lines. A line inserted here
    // shifts all of those numbers.
    return {
        "Welcome to the quotes service",
        "Enter choice !",
        kIbmHeader,
        "Exchange: NYSE   Daily prices",
        "",
        kHeadings,
        kRule,
        ColumnLine(" 1/02/91", "1,234,500", "113 1/2", "111 3/4", "112 7/8"),
        ColumnLine(" 1/01/91", "HOLIDAY", "", "", ""),
        ColumnLine(" 1/03/91", "0", "0", "0", "0"),
        ColumnLine(" 1/04/91", "0", "114", "113", "113 1/8"),
        "",
        ColumnLine(" 1/07/91", "987,000", "1250", "113 5/8", "113"),
        "Prices Adjusted for splits and dividends",
        "Enter choice !",
        "Thank you for using the service",
    };
}

// Runs the column session with both outputs on. SetUp turns on a single layout, so a test that
// wants another one clears LayoutVolumeHighLowClose before it sets its own.
class ColumnForm : public CaptureTest {
  protected:
    void SetUp() override {
        options_.OutputTkr = true;
        options_.OutputPrn = true;
        options_.LayoutVolumeHighLowClose = true;
        writeLog("S1.LOG", Lines(ColumnSession()));
    }
};

TEST_F(ColumnForm, CopiesPriceLinesAndWritesTheListing) {
    process("S1.LOG");
    const auto s = ColumnSession();
    // A new TKR file gets the two lines before the header, the header, an empty line, the heading
    // pair and the price lines. The "Exchange" line, the empty lines of the table and the "Prices"
    // line that ends it are left out.
    EXPECT_EQ(read("TKR/IBM.TKR"),
              Lines({s[0], s[1], s[2], "", s[5], s[6], s[7], s[8], s[9], s[10], s[12]}));
    // The holiday and the day with all zeros are dropped, but 1/04/91 stays: its volume is 0 and
    // its prices are not. Halves of a hundredth round up, so 112 7/8 (112.875) prints as 112.88
    // and 113 1/8 as 113.13. A price too wide for its six characters is printed whole behind a
    // "%", as 1250 shows.
    EXPECT_EQ(read("PRN/IBM.PRN"), Lines({
                                       "\"1/02/91\"     1234500   113.50   111.75   112.88 ",
                                       "\"1/04/91\"           0   114.00   113.00   113.13 ",
                                       "\"1/07/91\"      987000   %1250.00   113.63   113.00 ",
                                   }));
    EXPECT_EQ(state_.IssueCount, 1);
    EXPECT_EQ(state_.QuoteCount, 5);  // the holiday and the day without trading count
    EXPECT_EQ(hooks_.lastQuoteCount, 5);
    EXPECT_EQ(hooks_.lastIssueCount, 1);
    // "Prices Adjusted" closes the table before the file runs out, so the state never becomes
    // EndOfInput.
    EXPECT_EQ(state_.EndState, InputState::Running);
    EXPECT_EQ(hooks_.flushes, 1);
    EXPECT_TRUE(hooks_.errors.empty());
}

TEST_F(ColumnForm, ProcessingTwiceAppendsToTheTkrAndReplacesThePrn) {
    process("S1.LOG");
    const std::string tkr = read("TKR/IBM.TKR");
    const std::string prn = read("PRN/IBM.PRN");
    process("S1.LOG");
    const auto s = ColumnSession();
    // The second run adds the five price lines only, without header or headings, and does not look
    // for duplicates: the same dates now stand in the file twice.
    EXPECT_EQ(read("TKR/IBM.TKR"), tkr + Lines({s[7], s[8], s[9], s[10], s[12]}));
    EXPECT_EQ(read("PRN/IBM.PRN"), prn);
    // The counters run on from one file to the next: 5 lines from each pass.
    EXPECT_EQ(state_.QuoteCount, 10);
}

TEST_F(ColumnForm, BareLineFeedsReadLikeCrLf) {
    process("S1.LOG");
    const std::string tkr = read("TKR/IBM.TKR");
    const std::string prn = read("PRN/IBM.PRN");
    // Without this the second run would append to the TKR file and the comparison would fail. The
    // PRN file needs no such step, as each run replaces it.
    std::filesystem::remove(host("TKR/IBM.TKR"));
    writeLog("S1.LOG", Lines(ColumnSession(), "\n"));
    process("S1.LOG");
    EXPECT_EQ(read("TKR/IBM.TKR"), tkr);
    EXPECT_EQ(read("PRN/IBM.PRN"), prn);
}

TEST_F(ColumnForm, EachLayoutAndOutputAlone) {
    // One layout flag is set at a time: the old one is cleared before the next is set. The listing
    // is rewritten by the second run, so nothing has to be removed between the first two.
    options_.OutputTkr = false;
    options_.LayoutVolumeHighLowClose = false;
    options_.LayoutClose = true;
    process("S1.LOG");
    EXPECT_FALSE(exists("TKR/IBM.TKR"));
    EXPECT_EQ(read("PRN/IBM.PRN"),
              Lines({"\"1/02/91\"   112.88 ", "\"1/04/91\"   113.13 ", "\"1/07/91\"   113.00 "}));
    options_.LayoutClose = false;
    options_.LayoutHighLowClose = true;
    process("S1.LOG");
    EXPECT_EQ(read("PRN/IBM.PRN"), Lines({"\"1/02/91\"   113.50   111.75   112.88 ",
                                          "\"1/04/91\"   114.00   113.00   113.13 ",
                                          "\"1/07/91\"   %1250.00   113.63   113.00 "}));
    options_.OutputTkr = true;
    options_.OutputPrn = false;
    // The listing of the run before must go first, or the last check would find that file and say
    // nothing about this run.
    std::filesystem::remove(host("PRN/IBM.PRN"));
    process("S1.LOG");
    EXPECT_TRUE(exists("TKR/IBM.TKR"));
    EXPECT_FALSE(exists("PRN/IBM.PRN"));
}

TEST_F(ColumnForm, EscDuringAFirstRetrievalLeavesNoFiles) {
    // Esc is asked for once per table line, counted from the line after the header. The third call
    // falls on the headings, before the rule and before any price line.
    hooks_.escAtCall = 3;
    process("S1.LOG");
    EXPECT_EQ(state_.EndState, InputState::Interrupted);
    EXPECT_FALSE(exists("TKR/IBM.TKR"));
    EXPECT_FALSE(exists("PRN/IBM.PRN"));
    // The keyboard is flushed at the end of an interrupted table too.
    EXPECT_EQ(hooks_.flushes, 1);
}

TEST_F(ColumnForm, EscDuringALaterRetrievalKeepsTheTkrFile) {
    process("S1.LOG");
    const std::string tkr = read("TKR/IBM.TKR");
    // The first run has already used up calls, so the count starts again for the second.
    hooks_.escCalls = 0;
    // Four lines lie between the header and the prices (exchange, empty, headings, rule), so calls
    // 5 and 6 belong to 1/02/91 and the holiday, and the seventh comes with two lines already
    // taken.
    hooks_.escAtCall = 7;  // after two price lines
    process("S1.LOG");
    EXPECT_EQ(state_.EndState, InputState::Interrupted);
    ASSERT_TRUE(exists("TKR/IBM.TKR"));
    // The lines appended before Esc are taken out again; the listing goes,
    // the earlier one with it.
    EXPECT_EQ(read("TKR/IBM.TKR"), tkr);
    EXPECT_FALSE(exists("PRN/IBM.PRN"));
    // No working file may stay behind in the TKR folder once the appended lines are taken back.
    EXPECT_FALSE(exists("TKR/TKRJRNL.$$$"));
}

TEST_F(CaptureTest, HeaderOnTheFirstLineGivesTwoEmptyLines) {
    options_.OutputTkr = true;
    writeLog("A.LOG", Lines({kIbmHeader, kHeadings, kRule,
                             ColumnLine(" 1/02/91", "100", "1", "1", "1"), "Prices A", "bye"}));
    process("A.LOG");
    // A new TKR file has two lines ahead of the header in any case; where the input has none,
    // empty ones take their place. The third empty line is the usual one after the header.
    EXPECT_EQ(read("TKR/IBM.TKR"), Lines({"", "", kIbmHeader, "", kHeadings, kRule,
                                          ColumnLine(" 1/02/91", "100", "1", "1", "1")}));
}

TEST_F(CaptureTest, PriceLinesBeforeTheRuleAreNotUsedAndAnEmptyLineMayFollowIt) {
    options_.OutputTkr = true;
    // A well-formed price line, so that only its place before the rule can be the reason it is
    // passed over.
    const std::string early = ColumnLine(" 1/01/91", "5", "1", "1", "1");
    const std::string price = ColumnLine(" 1/02/91", "100", "2", "2", "2");
    writeLog("A.LOG",
             Lines({"x", "y", kIbmHeader, early, kHeadings, kRule, "", price, "Prices A", "z"}));
    process("A.LOG");
    // The early line is neither copied nor counted, and the empty line after the rule is dropped
    // without ending the table.
    EXPECT_EQ(read("TKR/IBM.TKR"), Lines({"x", "y", kIbmHeader, "", kHeadings, kRule, price}));
    EXPECT_EQ(state_.QuoteCount, 1);
}

TEST_F(CaptureTest, EveryColumnRuleAddsAHeadingPair) {
    options_.OutputTkr = true;
    const std::string p1 = ColumnLine(" 1/02/91", "100", "2", "2", "2");
    const std::string p2 = ColumnLine(" 2/01/91", "100", "3", "3", "3");
    writeLog("A.LOG", Lines({"x", "y", kIbmHeader, kHeadings, kRule, p1, "More", kRule, p2,
                             "Prices A", "z"}));
    process("A.LOG");
    // The pair is the rule and whatever line stands before it: "More" is copied although it holds
    // no headings. The empty line is written after the header only, not before the second pair.
    EXPECT_EQ(read("TKR/IBM.TKR"),
              Lines({"x", "y", kIbmHeader, "", kHeadings, kRule, p1, "More", kRule, p2}));
}

TEST_F(CaptureTest, ATableWithoutItsEndTakesTheNextIssuesLines) {
    options_.OutputTkr = true;
    options_.OutputPrn = true;
    options_.LayoutClose = true;
    const std::string p1 = ColumnLine(" 1/02/91", "100", "2", "2", "2");
    const std::string p2 = ColumnLine(" 1/02/91", "100", "3", "3", "3");
    // Neither an empty line nor another "Cusip" header ends a column table; only a "Prices" line
    // or the end of the input does here. The second header is therefore read as an ordinary table
    // line, and p2 goes to the first issue.
    writeLog("A.LOG", Lines({"x", "y", kIbmHeader, kHeadings, kRule, p1, "",
                             "Cusip: 1234  Other: OTHR", kHeadings, kRule, p2}));
    process("A.LOG");
    EXPECT_EQ(state_.IssueCount, 1);
    EXPECT_EQ(state_.QuoteCount, 2);
    EXPECT_FALSE(exists("TKR/OTHR.TKR"));
    EXPECT_EQ(read("PRN/IBM.PRN"), Lines({"\"1/02/91\"     2.00 ", "\"1/02/91\"     3.00 "}));
    // The last line of the file was a price line: the input ended in the table.
    EXPECT_EQ(state_.EndState, InputState::EndOfInput);
}

TEST_F(CaptureTest, SeveralIssuesInOneSession) {
    options_.OutputPrn = true;
    options_.LayoutClose = true;
    // The "Prices A" line matters here: it closes the first table, so that the next "Cusip" line
    // is seen as a header again.
    writeLog("A.LOG", Lines({"hello", "Cusip: 1  First: AAA", kHeadings, kRule,
                             ColumnLine(" 1/02/91", "1", "1", "1", "1"), "Prices A", "next",
                             "Cusip: 2  Second: BBB", kHeadings, kRule,
                             ColumnLine(" 1/02/91", "1", "2", "2", "2"), "Prices A", "bye"}));
    process("A.LOG");
    EXPECT_EQ(state_.IssueCount, 2);
    EXPECT_EQ(read("PRN/AAA.PRN"), Lines({"\"1/02/91\"     1.00 "}));
    EXPECT_EQ(read("PRN/BBB.PRN"), Lines({"\"1/02/91\"     2.00 "}));
}

TEST_F(CaptureTest, OnlyTheFirstIssueOfATkrFileWhenNoLogIsMarked) {
    options_.OutputPrn = true;
    options_.LayoutClose = true;
    // The marks decide, not the extension: the input is still called A.LOG and holds two complete
    // issues, yet reading stops after the first.
    options_.LogMarked = false;
    options_.TkrMarked = true;
    writeLog("A.LOG", Lines({"Cusip: 1  First: AAA", kHeadings, kRule,
                             ColumnLine(" 1/02/91", "1", "1", "1", "1"), "Prices A",
                             "Cusip: 2  Second: BBB", kHeadings, kRule,
                             ColumnLine(" 1/02/91", "1", "2", "2", "2"), "Prices A", "bye"}));
    process("A.LOG");
    EXPECT_EQ(state_.IssueCount, 1);
    EXPECT_FALSE(exists("PRN/BBB.PRN"));
}

TEST_F(CaptureTest, AHeaderOnTheLastLineIsNotUsed) {
    options_.OutputTkr = true;
    // With no line after it a header has no table, so the issue is not counted and no file is
    // created.
    writeLog("A.LOG", Lines({"x", kIbmHeader}));
    process("A.LOG");
    EXPECT_EQ(state_.IssueCount, 0);
    EXPECT_FALSE(exists("TKR/IBM.TKR"));
    writeLog("B.LOG", "x\r\n" + kIbmHeader);  // without a final line end too
    process("B.LOG");
    EXPECT_EQ(state_.IssueCount, 0);
}

TEST_F(CaptureTest, ATkrFileReadBackNamesThePrnAfterItsHeader) {
    options_.OutputTkr = true;
    writeLog("A.LOG", Lines({"x", "y", kIbmHeader, kHeadings, kRule,
                             ColumnLine(" 1/02/91", "100", "2", "2", "2"), "Prices A", "z"}));
    process("A.LOG");
    // The new name differs from the ticker in the header, which shows which of the two names the
    // listing.
    std::filesystem::rename(host("TKR/IBM.TKR"), host("TKR/RENAMED.TKR"));
    // The TKR file is input now, so TKR output is turned off and only the listing is written. The
    // file holds no "Prices" line; its table ends with the file.
    options_.OutputTkr = false;
    options_.OutputPrn = true;
    options_.LayoutClose = true;
    process("RENAMED.TKR", "C:\\TKR\\");
    EXPECT_EQ(read("PRN/IBM.PRN"), Lines({"\"1/02/91\"     2.00 "}));
    EXPECT_FALSE(exists("PRN/RENAMED.PRN"));
}

TEST_F(CaptureTest, NamesFromTheLogCannotLeaveTheDirectory) {
    options_.OutputTkr = true;
    options_.OutputPrn = true;
    options_.LayoutClose = true;
    writeLog("A.LOG", Lines({"Cusip: 1  Name: ../../x", kHeadings, kRule,
                             ColumnLine(" 1/02/91", "1", "1", "1", "1"), "Prices A", "bye"}));
    process("A.LOG");
    // Each of the six characters of "../../" becomes an underscore and the letter is put in upper
    // case, which gives ______X.
    EXPECT_TRUE(exists("TKR/______X.TKR"));
    EXPECT_TRUE(exists("PRN/______X.PRN"));
    EXPECT_FALSE(exists("x.TKR"));
    // Taken literally, the name would climb two levels, so the directory above the temporary one
    // is looked at as well.
    EXPECT_FALSE(std::filesystem::exists(tmp_.path().parent_path() / "X.TKR"));
}

// ---------------------------------------------------------------------------
// Decimal form

const std::string kMsftHeader = "Cusip: 594918104  Microsoft Corp  Ticker: MSFT";
const std::string kDecHeadings = "  Date       Volume      High       Low     Close";
const std::string kDecRule = "--------- ----------  --------  --------  --------";

// Covers the shapes a decimal line can have: all five words, a holiday, a date with the close
// alone, and a day of zeros. As in the column session, tests refer to the lines by position, with
// price lines at 5, 6, 8, 9 and 11.
std::vector<std::string> DecimalSession() {
    return {
        "Enter choice !",
        kMsftHeader,
        "Daily prices",
        kDecHeadings,
        kDecRule,
        "01/02/91     12345    113.50   111.75   112.88",
        "01/01/91     HOLIDAY",
        "",
        "01/03/91  112.5",
        "01/04/91        0      0.00     0.00     0.00",
        "Prices Adjusted",  // no table end in the decimal form: passed over
        "01/07/91  1250.00",
    };
}

// Same outputs and layout as ColumnForm, so the two forms can be compared. The input ends inside
// the table, as nothing in DecimalSession closes it.
class DecimalForm : public CaptureTest {
  protected:
    void SetUp() override {
        options_.OutputTkr = true;
        options_.OutputPrn = true;
        options_.LayoutVolumeHighLowClose = true;
        writeLog("D.LOG", Lines(DecimalSession()));
    }
};

TEST_F(DecimalForm, NewTkrFileStartsAfreshWithTheSixLinesBefore) {
    process("D.LOG");
    const auto s = DecimalSession();
    // The six lines ahead of the first price line are copied as they stand, without the empty line
    // the column form puts after the header. Only five exist here (0 to 4), so one empty line
    // fills up the front. The empty line and "Prices Adjusted" inside the table are skipped.
    EXPECT_EQ(read("TKR/MSFT.TKR"),
              Lines({"", s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[8], s[9], s[11]}));
    // A line with only a date and a close gets volume 0 and 0.00 for high and low. The date keeps
    // its leading zero, and 1250.00 fits its column without the "%" of the column form.
    EXPECT_EQ(read("PRN/MSFT.PRN"),
              Lines({"\"01/02/91\"      12345    113.50    111.75    112.88 ",
                     "\"01/03/91\"          0      0.00      0.00    112.50 ",
                     "\"01/07/91\"          0      0.00      0.00   1250.00 "}));
    EXPECT_EQ(state_.QuoteCount, 5);
    EXPECT_EQ(state_.EndState, InputState::EndOfInput);
}

// Also when the header lines written before the switch were long enough to
// go out to the file already.
TEST_F(DecimalForm, ANewTkrFileStartsAfreshAfterLongHeaderLinesToo) {
    auto s = DecimalSession();
    // This line stands just before the header, so it belongs to the lines written first. It must
    // appear once in the result, not once from the early write and again from the fresh start.
    s[0] = "Enter choice !" + std::string(70000, 'x');
    writeLog("D.LOG", Lines(s));
    process("D.LOG");
    EXPECT_EQ(read("TKR/MSFT.TKR"),
              Lines({"", s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[8], s[9], s[11]}));
    EXPECT_TRUE(hooks_.errors.empty());
}

TEST_F(DecimalForm, AnExistingTkrFileGetsPriceLinesOnly) {
    process("D.LOG");
    const std::string tkr = read("TKR/MSFT.TKR");
    process("D.LOG");
    const auto s = DecimalSession();
    // The six lines ahead of the prices belong to a new file only; an existing one gets the five
    // price lines again.
    EXPECT_EQ(read("TKR/MSFT.TKR"), tkr + Lines({s[5], s[6], s[8], s[9], s[11]}));
}

TEST_F(DecimalForm, CloseLayout) {
    options_.LayoutVolumeHighLowClose = false;
    options_.LayoutClose = true;
    process("D.LOG");
    // The close is right-justified in nine characters: 112.88 has three blanks before it, 1250.00
    // two.
    EXPECT_EQ(read("PRN/MSFT.PRN"), Lines({"\"01/02/91\"   112.88 ", "\"01/03/91\"   112.50 ",
                                           "\"01/07/91\"  1250.00 "}));
}

TEST_F(CaptureTest, SwitchToTheDecimalFormInsideAColumnTable) {
    options_.OutputTkr = true;
    options_.OutputPrn = true;
    options_.LayoutHighLowClose = true;
    const std::string c1 = ColumnLine(" 1/02/91", "100", "2 1/2", "2", "2");
    const std::string d1 = "01/03/91   200   3.25   3.00   3.125";
    writeLog("A.LOG", Lines({"a", "b", kIbmHeader, kHeadings, kRule, c1, d1}));
    process("A.LOG");
    // A price line had gone into the new file before the switch: it keeps
    // its header lines and the decimal lines follow.
    EXPECT_EQ(read("TKR/IBM.TKR"), Lines({"a", "b", kIbmHeader, "", kHeadings, kRule, c1, d1}));
    // The two forms space their columns differently within one listing: nine characters for each
    // price in the column form, nine and then ten and ten in the decimal form. 3.125 rounds to
    // 3.13.
    EXPECT_EQ(read("PRN/IBM.PRN"), Lines({"\"1/02/91\"     2.50     2.00     2.00 ",
                                          "\"01/03/91\"     3.25      3.00      3.13 "}));
}

TEST_F(CaptureTest, ADecimalLineThatFitsNoLayoutEndsTheIssue) {
    options_.OutputTkr = true;
    options_.OutputPrn = true;
    options_.LayoutClose = true;
    // The line that fits no layout has the usual five words, but commas in its volume. The valid
    // line after it shows that the issue is over by then, and the next "Cusip" line that headers
    // are looked for again.
    writeLog("A.LOG",
             Lines({"a", kMsftHeader, kDecHeadings, kDecRule, "01/02/91  1.50",
                    "01/03/91  1,234,567  1.50  1.25  1.50", "01/04/91  9.99",
                    "Cusip: 1  Next: NEXT", kDecHeadings, kDecRule, "01/02/91  7.25", "bye"}));
    process("A.LOG");
    EXPECT_EQ(hooks_.beeps, 1);
    EXPECT_EQ(state_.IssueCount, 2);
    // Ending this way is not a discard: what was accepted before the bad line stays in both files.
    // 9.99 comes too late to be listed.
    EXPECT_EQ(read("PRN/MSFT.PRN"), Lines({"\"01/02/91\"     1.50 "}));
    EXPECT_EQ(read("PRN/NEXT.PRN"), Lines({"\"01/02/91\"     7.25 "}));
    // Four lines precede the first price line, so two empty ones make up the six.
    EXPECT_EQ(read("TKR/MSFT.TKR"),
              Lines({"", "", "a", kMsftHeader, kDecHeadings, kDecRule, "01/02/91  1.50"}));
}

TEST_F(DecimalForm, EscDiscardsANewFile) {
    // The calls fall on "Daily prices", the headings, the rule, two price lines and the empty
    // line. By then the TKR file has been started afresh, and it must still count as new and be
    // removed.
    hooks_.escAtCall = 6;  // two lines after the switch to the decimal form
    process("D.LOG");
    EXPECT_EQ(state_.EndState, InputState::Interrupted);
    EXPECT_FALSE(exists("TKR/MSFT.TKR"));
    EXPECT_FALSE(exists("PRN/MSFT.PRN"));
}

// ---------------------------------------------------------------------------
// Unusual input

TEST_F(CaptureTest, EmptyAndBinaryFilesProduceNothing) {
    options_.OutputTkr = true;
    options_.OutputPrn = true;
    options_.LayoutClose = true;
    writeLog("E.LOG", "");
    process("E.LOG");
    std::string binary;
    // 7919 is odd, so every 256 steps run through all byte values once: zero bytes, line feeds and
    // control characters all occur, and the input breaks into many short lines.
    for (uint32_t i = 0; i < 300000; ++i) binary += static_cast<char>((i * 7919u) % 256u);
    writeLog("B.LOG", binary);
    process("B.LOG");
    EXPECT_EQ(state_.IssueCount, 0);
    EXPECT_TRUE(std::filesystem::is_empty(host("TKR")));
    EXPECT_TRUE(std::filesystem::is_empty(host("PRN")));
}

TEST_F(CaptureTest, LinesAreCopiedByteForByte) {
    options_.OutputTkr = true;
    // The length is given because the text starts with a zero byte; without it the string would
    // end there and the test would add nothing. The extra bytes follow the last column and must
    // not keep the line from being a price line.
    const std::string odd =
        ColumnLine(" 1/02/91", "1", "1", "1", "1") + std::string("\0\xff\xe9 x", 5);
    writeLog("A.LOG", Lines({std::string("\x01\x80", 2), "y", kIbmHeader, kHeadings, kRule, odd,
                             "Prices A", "z"}));
    process("A.LOG");
    EXPECT_EQ(read("TKR/IBM.TKR"),
              Lines({std::string("\x01\x80", 2), "y", kIbmHeader, "", kHeadings, kRule, odd}));
}

TEST_F(CaptureTest, AVeryLongLineDoesNotStopTheReader) {
    options_.OutputPrn = true;
    options_.LayoutClose = true;
    // 3 << 20 is 3,145,728 characters. The line stands once before the header and once after the
    // table, so it is met both while looking for an issue and after one has been closed.
    const std::string longLine(3 << 20, 'x');
    writeLog("A.LOG",
             Lines({longLine, kIbmHeader, kHeadings, kRule,
                    ColumnLine(" 1/02/91", "1", "1", "1", "4"), "Prices A", longLine, "z"}));
    process("A.LOG");
    EXPECT_EQ(read("PRN/IBM.PRN"), Lines({"\"1/02/91\"     4.00 "}));
}

// ---------------------------------------------------------------------------
// Failures

// Files of this process may not grow beyond `bytes` while it lives: writes
// past it fail as on a full disk.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        // The old limit is read first, because the destructor needs it to put things back.
        getrlimit(RLIMIT_FSIZE, &old_);
        // By default the signal for passing the limit ends the process. Ignored, it lets the write
        // return an error instead, which is what the tests want to see.
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again without privileges.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        // The limit goes back before the signal handler, so no write can meet the low limit with
        // the default action in force.
        setrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, previous_);
    }

  private:
    rlimit old_{};
    sighandler_t previous_;
};

TEST_F(CaptureTest, ADriveThatDoesNotRespondHaltsTheRun) {
    // The drive letter is mapped, but to a directory that does not exist; this is met as a drive
    // error, not as a missing file.
    fs_.mapDrive('D', tmp_.path() / "absent");
    paths_.tkrPath = "D:\\";
    options_.OutputTkr = true;
    options_.OutputPrn = true;
    options_.LayoutClose = true;
    writeLog("A.LOG", Lines(ColumnSession()));
    process("A.LOG");
    EXPECT_TRUE(state_.RunHalted);
    // An issue counts only once its files are open. The TKR file is opened first, so the single
    // error names it and the PRN file is never created.
    EXPECT_EQ(state_.IssueCount, 0);
    ASSERT_EQ(hooks_.driveErrors.size(), 1u);
    EXPECT_EQ(hooks_.driveErrors[0], "D:\\IBM.TKR");
    EXPECT_FALSE(exists("PRN/IBM.PRN"));
}

TEST_F(CaptureTest, AbortAtTheDriveErrorEndsTheProgram) {
    fs_.mapDrive('D', tmp_.path() / "absent");
    // Only the listing goes to the failing drive, so the TKR file opens normally before the error
    // comes.
    paths_.prnPath = "D:\\";
    options_.OutputTkr = true;
    options_.OutputPrn = true;
    options_.LayoutClose = true;
    hooks_.driveAnswer = DriveAnswer::Abort;
    writeLog("A.LOG", Lines(ColumnSession()));
    EXPECT_THROW(process("A.LOG"), host::EndProgram);
    ASSERT_EQ(hooks_.driveErrors.size(), 1u);
    EXPECT_EQ(hooks_.driveErrors[0], "D:\\IBM.PRN");
    // The TKR file was created before the PRN file failed; it goes again, so
    // that the next run gives it its header lines.
    EXPECT_FALSE(exists("TKR/IBM.TKR"));
}

TEST_F(CaptureTest, AFailedPrnOpenLeavesAnExistingTkrFileAlone) {
    fs_.mapDrive('D', tmp_.path() / "absent");
    options_.OutputTkr = true;
    // The first run writes the TKR file alone. It therefore exists before the failure, unlike in
    // the abort test above, and must be kept without any added line.
    writeLog("A.LOG", Lines(ColumnSession()));
    process("A.LOG");
    const std::string tkr = read("TKR/IBM.TKR");
    paths_.prnPath = "D:\\";
    options_.OutputPrn = true;
    options_.LayoutClose = true;
    process("A.LOG");
    EXPECT_TRUE(state_.RunHalted);
    EXPECT_EQ(read("TKR/IBM.TKR"), tkr);
}

TEST_F(CaptureTest, AMissingOutputDirectoryIsReported) {
    // Drive C: responds and only the folder is missing, so this goes to FileError with Open and
    // not to the drive question.
    paths_.tkrPath = "C:\\NOWHERE\\";
    options_.OutputTkr = true;
    writeLog("A.LOG", Lines(ColumnSession()));
    process("A.LOG");
    EXPECT_TRUE(state_.RunHalted);
    EXPECT_EQ(state_.FileErrors, 1);
    ASSERT_EQ(hooks_.errors.size(), 1u);
    EXPECT_EQ(hooks_.errors[0].path, "C:\\NOWHERE\\IBM.TKR");
    EXPECT_EQ(hooks_.errors[0].action, FileAction::Open);
    EXPECT_TRUE(hooks_.driveErrors.empty());
}

TEST_F(CaptureTest, AMissingInputFileIsReported) {
    options_.OutputTkr = true;
    process("NONE.LOG");
    // The path is reported in full, folder included, although `process` is given the bare name.
    ASSERT_EQ(hooks_.errors.size(), 1u);
    EXPECT_EQ(hooks_.errors[0].path, "C:\\LOG\\NONE.LOG");
    EXPECT_EQ(hooks_.errors[0].action, FileAction::Read);
    EXPECT_EQ(state_.FileErrors, 1);
}

TEST_F(CaptureTest, AFullDiskIsNeverReportedAsSuccess) {
    options_.OutputPrn = true;
    options_.LayoutClose = true;
    writeLog("A.LOG", Lines(ColumnSession()));
    {
        // Each listing line has 19 characters before its line end, so the second one passes 32
        // bytes. The log is larger than that too and has to be written before the limit is set;
        // the inner block lifts the limit again before the checks.
        FileSizeLimit limit(32);
        process("A.LOG");
    }
    EXPECT_TRUE(state_.RunHalted);
    ASSERT_EQ(hooks_.errors.size(), 1u);
    EXPECT_EQ(hooks_.errors[0].path, "C:\\PRN\\IBM.PRN");
    EXPECT_EQ(hooks_.errors[0].action, FileAction::Write);
    EXPECT_EQ(state_.FileErrors, 1);
}

TEST_F(CaptureTest, AFullDiskInTheMiddleOfALongTable) {
    options_.OutputTkr = true;
    std::vector<std::string> lines = {"x", "y", kIbmHeader, kHeadings, kRule};
    // 5000 lines would have to average under 20 bytes to fit into 100000, and a line of five
    // columns is longer. The limit still leaves room for the header lines, so the failure comes
    // among the prices.
    for (int i = 0; i < 5000; ++i) lines.push_back(ColumnLine(" 1/02/91", "1", "1", "1", "1"));
    lines.push_back("Prices A");
    lines.push_back("z");
    writeLog("A.LOG", Lines(lines));
    {
        FileSizeLimit limit(100000);
        process("A.LOG");
    }
    EXPECT_TRUE(state_.RunHalted);
    // One failure gives one report, however many lines were still to be written.
    ASSERT_EQ(hooks_.errors.size(), 1u);
    EXPECT_EQ(hooks_.errors[0].action, FileAction::Write);
    EXPECT_LT(state_.QuoteCount, 5000);  // the table stopped at the failure
}

}  // namespace
}  // namespace quotes
