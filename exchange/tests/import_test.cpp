// Downloads imported into TKR files, read back through the capture parser
// alone and together with captured sessions processed before or after.
#include "exchange/import.h"

#include <gtest/gtest.h>

#include <regex>

#include "exchange/listings.h"
#include "exchange_fixture.h"

namespace exchange {
namespace {

using testing::ColumnLog;
using testing::DecimalLog;
using testing::Joined;
using testing::kColumnLogRows;
using testing::kDecimalLogRows;
using testing::kDownload;
using testing::kDownloadRows;
using testing::ReadBack;
namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so the constructor's files are written again
// every time. The two captured logs only lie ready; they reach a TKR file when a test calls
// process(), which lets each test choose whether the import or the capture comes first.
class ImportTest : public quotes::testing::CaptureTest {
  protected:
    ImportTest() {
        options_.OutputTkr = true;
        writeLog("COLUMN.LOG", ColumnLog());
        writeLog("DECIMAL.LOG", DecimalLog());
        // Keeps the path that write() returns. Tests that need another download write to the same
        // name and import again.
        csv_ = tmp_.write("down/ibm.csv", kDownload);
    }
    fs::path tkr() const { return host("TKR/IBM.TKR"); }
    // For imports that must succeed: a failure is reported with its error, and the result is
    // returned either way. Tests that expect a refusal call ImportCsvFile themselves. The symbol
    // goes in as "ibm" although the file is IBM.TKR, so each call also checks the upper-casing.
    ImportResult import(const std::string& name = "") {
        ImportResult result;
        EXPECT_TRUE(ImportCsvFile(csv_, host("TKR"), "ibm", name, result)) << result.error;
        return result;
    }

    fs::path csv_;
};

TEST_F(ImportTest, NewFileReadsBackAsACapturedOneAndListsTheDownload) {
    const ImportResult result = import("Intl Business Machines");
    EXPECT_TRUE(result.created);
    EXPECT_EQ(result.added, 2u);
    EXPECT_EQ(result.tkrFile, tkr());
    const std::string text = read("TKR/IBM.TKR");
    // A download carries no Cusip, so the header says n/a, and the name is the one passed to
    // import(). The header is matched from the first byte, blank lines included.
    EXPECT_TRUE(text.starts_with("\r\n\r\nCusip: n/a  Intl Business Machines  Ticker: IBM\r\n\r\n"))
        << text;
    // The column form writes parts of a dollar as fractions, so a full stop anywhere in the text
    // would mean decimal lines.
    EXPECT_EQ(text.find('.'), std::string::npos) << "column form: " << text;
    // The download has 117.125 and the expected rows 117.13, because ReadBack shows prices in
    // hundredths. The exact third decimal is checked further down, through ListingOf.
    EXPECT_EQ(ReadBack(tkr()), Joined(kDownloadRows));

    // Processed as a marked TKR file, it lists the download's values.
    options_.OutputTkr = false;
    // With TKR output off and PRN output on, the imported file becomes the input of an ordinary
    // run, just as a captured one would.
    options_.OutputPrn = true;
    options_.LayoutVolumeHighLowClose = true;
    options_.LogMarked = false;
    options_.TkrMarked = true;
    process("IBM.TKR", "C:\\TKR\\");
    EXPECT_EQ(read("PRN/IBM.PRN"), quotes::testing::Lines({
                                       "\"1/04/91\"      500000   114.37   113.01   113.50 ",
                                       "\"1/09/91\"       77000   117.13   116.00   116.50 ",
                                   }));
}

TEST_F(ImportTest, RepeatedImportAddsNothing) {
    import();
    // Kept to compare the whole file byte for byte: the counts alone would not show a second
    // header or a blank line added by the repeated import.
    const std::string once = read("TKR/IBM.TKR");
    const ImportResult again = import();
    EXPECT_FALSE(again.created);
    EXPECT_EQ(again.added, 0u);
    EXPECT_EQ(again.alreadyThere, 2u);
    EXPECT_EQ(read("TKR/IBM.TKR"), once);
}

// Rows read back in the order they were written, not by date: the download's 1/04 and 1/09 stand
// before the captured 1/02 and 1/03. The second session then adds decimal lines to a file that
// began in the column form, and the earlier rows must still read the same.
TEST_F(ImportTest, ImportThenCapturedSessionsInBothForms) {
    import();
    process("COLUMN.LOG");
    EXPECT_EQ(ReadBack(tkr()), Joined(kDownloadRows, kColumnLogRows));
    process("DECIMAL.LOG");
    EXPECT_EQ(ReadBack(tkr()), Joined(kDownloadRows, kColumnLogRows, kDecimalLogRows));
}

TEST_F(ImportTest, CapturedSessionThenImport) {
    struct Case {
        const char* log;
        const std::string* logRows;
        bool decimalLines;  // the table has switched: the import follows it
    };
    for (const Case& c :
         {Case{"COLUMN.LOG", kColumnLogRows, false}, Case{"DECIMAL.LOG", kDecimalLogRows, true}}) {
        // Each case needs a file that holds its own session alone. In the first round there is
        // nothing to remove, which fs::remove does not treat as an error.
        fs::remove(tkr());
        process(c.log);
        // Taken between the capture and the import, so that the text can be split at this length
        // into what was there before and what the import appended.
        const std::string captured = read("TKR/IBM.TKR");
        const ImportResult result = import();
        EXPECT_EQ(result.added, 2u) << c.log;
        const std::string text = read("TKR/IBM.TKR");
        // The import may only append. This has to stop the test on failure, since substr below
        // throws when the text is shorter than the captured part.
        ASSERT_TRUE(text.starts_with(captured)) << c.log;
        EXPECT_EQ(text.substr(captured.size()).find('.') != std::string::npos, c.decimalLines)
            << text;
        // logRows is a bare pointer into an array of two rows, hence the + 2 that marks its end.
        EXPECT_EQ(ReadBack(tkr()),
                  Joined(std::vector<std::string>(c.logRows, c.logRows + 2), kDownloadRows))
            << c.log;
    }
}

// The CSV listing of what a TKR file holds, read back through the parser.
std::string ListingOf(const fs::path& tkr) {
    // A file that fails to read, or holds anything but one issue, gives the word "unreadable",
    // which equals no expected listing. The test then fails with that word shown, and front() is
    // reached only when there is an issue.
    std::vector<quotes::IssueHistory> issues;
    if (quotes::ReadHistoryFile(tkr, issues) != 0 || issues.size() != 1) return "unreadable";
    return CsvListing(ListingRows(issues.front()));
}

// Each layout of the sites imported into a new file and read back with the
// values of the file; a second import adds nothing.
TEST_F(ImportTest, EachLayoutReadsBackWithTheValuesOfItsFile) {
    struct Case {
        std::string_view what;
        std::string content;
        std::string listing;  // rows after the heading, LF ends
    };
    // 180.9375 has four decimals and still comes back whole, because it is 180 15/16 and fits a
    // fraction. The fund's null day leaves no line at all, so that import adds two rows, both with
    // volume 0.
    const Case cases[] = {
        {"Close/Last, dollars, newest first",
         "Date,Close/Last,Volume,Open,High,Low\n"
         "01/16/2024,$183.63,65603040,$182.16,$184.26,$180.9375\n"
         "01/12/2024,$185.92,40477780,$186.06,$186.74,$185.19\n",
         "2024-01-12,40477780,186.74,185.19,185.92\n"
         "2024-01-16,65603040,184.26,180.9375,183.63\n"},
        {"Price and Vol. with suffixes",
         "\"Date\",\"Price\",\"Open\",\"High\",\"Low\",\"Vol.\",\"Change %\"\n"
         "\"01/15/2024\",\"185.92\",\"182.16\",\"186.74\",\"180.93\",\"82.49M\",\"-1.23%\"\n",
         "2024-01-15,82490000,186.74,180.93,185.92\n"},
        {"semicolons and decimal commas",
         "Date;High;Low;Close;Volume\n02.01.2024;1.234,50;1.200,25;1.210,125;12.345\n",
         "2024-01-02,12345,1234.50,1200.25,1210.125\n"},
        {"a fund's close alone, a null day",
         "Date,Close\n2024-01-02,12.5\n2024-01-03,null\n20240104,12.625\n",
         "2024-01-02,0,12.50,12.50,12.50\n2024-01-04,0,12.625,12.625,12.625\n"},
    };
    for (const Case& c : cases) {
        fs::remove(tkr());
        csv_ = tmp_.write("down/ibm.csv", c.content);
        const ImportResult first = import();
        // The listing ends its lines with CR LF. The cases are written with LF for reading, and
        // converted here.
        EXPECT_EQ(ListingOf(tkr()), "Date,Volume,High,Low,Close\r\n" +
                                        std::regex_replace(c.listing, std::regex("\n"), "\r\n"))
            << c.what;
        const std::string once = read("TKR/IBM.TKR");
        const ImportResult again = import();
        EXPECT_EQ(again.added, 0u) << c.what;
        // The second import must find exactly as many rows as the first one added, so no case
        // needs a count of its own.
        EXPECT_EQ(again.alreadyThere, first.added) << c.what;
        EXPECT_EQ(read("TKR/IBM.TKR"), once) << c.what;
    }
}

// A price is stored as the file gives it, or the file is refused (rounded
// and counted with --round); never rounded without a word.
TEST_F(ImportTest, PricesAreHeldExactlyOrRefusedUnlessRounded) {
    csv_ = tmp_.write("down/ibm.csv",
                      "Date,High,Low,Close,Volume\n"
                      "2024-01-02,104.375,1.1,1.1,5\n"
                      "2024-01-03,1.10371,1.10002,1.1,5\n");
    ImportResult result;
    EXPECT_FALSE(ImportCsvFile(csv_, host("TKR"), "IBM", "", result));
    EXPECT_EQ(result.error, csv_.string() +
                                ":3: the high price 1.10371 has more decimals than a price line "
                                "holds (hundredths, a third decimal below 10000, or a fraction of "
                                "ten columns such as 104 3/8); --round rounds such prices to "
                                "hundredths");
    EXPECT_FALSE(exists("TKR/IBM.TKR"));

    ImportOptions round;
    round.round = true;
    ASSERT_TRUE(ImportCsvFile(csv_, host("TKR"), "IBM", "", round, result)) << result.error;
    EXPECT_EQ(result.added, 2u);
    // 1.10371 and 1.10002 both become 1.10, losing 0.00371 and 0.00002, so two prices are counted
    // and the larger loss is reported. 104.375 is not among them: rounding touches only prices
    // that cannot be held, and it is still written as 104 3/8.
    EXPECT_EQ(result.rounded, 2u);
    EXPECT_EQ(result.mostRounded, "0.00371");
    EXPECT_NE(read("TKR/IBM.TKR").find("   104 3/8"), std::string::npos) << read("TKR/IBM.TKR");
    EXPECT_EQ(ListingOf(tkr()), quotes::testing::Lines({"Date,Volume,High,Low,Close",
                                                        "2024-01-02,5,104.375,1.10,1.10",
                                                        "2024-01-03,5,1.10,1.10,1.10"}));
}

// Into an existing file whose table is in the decimal form, through the
// store's gate as any import: a third decimal is kept, a fourth refused.
TEST_F(ImportTest, AnExistingDecimalTableTakesThreeDecimalsExactly) {
    process("DECIMAL.LOG");
    const std::string captured = read("TKR/IBM.TKR");
    csv_ = tmp_.write("down/ibm.csv", "Date,Close\n1991-01-10,104.375\n");
    const ImportResult result = import();
    EXPECT_EQ(result.added, 1u);
    const std::string text = read("TKR/IBM.TKR");
    // Only the appended part is compared. The existing table is decimal, so the line follows that
    // form and keeps 104.375 instead of writing 104 3/8. The lone close fills all three price
    // columns, and the volume is 0.
    EXPECT_EQ(text.substr(captured.size()),
              " 1/10/91            0      104.375     104.375     "
              "104.375\r\n");
    EXPECT_NE(ListingOf(tkr()).find("1991-01-10,0,104.375,104.375,104.375\r\n"), std::string::npos)
        << ListingOf(tkr());

    csv_ = tmp_.write("down/ibm.csv", "Date,Close\n1991-01-11,104.3755\n");
    ImportResult refused;
    EXPECT_FALSE(ImportCsvFile(csv_, host("TKR"), "IBM", "", refused));
    EXPECT_NE(refused.error.find(":2: the close price 104.3755 has more decimals"),
              std::string::npos)
        << refused.error;
    // The refused download leaves the file as the previous import had left it.
    EXPECT_EQ(read("TKR/IBM.TKR"), text);
}

// A row whose prices fit no one form together (1111.51 too long for a
// fraction of ten columns, 0.7552 no price of a decimal line) is refused
// naming the price the decimal form cannot hold.
TEST_F(ImportTest, ARowOfMixedFormsNamesThePriceToRound) {
    // 1111.51 would need the eleven columns of 1111 51/100, so the row has to be decimal, and
    // there the four decimals of 0.7552 are the obstacle. Rounding that one price to 0.76 loses
    // 0.0048 and lets the row be stored, with the other two prices unchanged.
    csv_ = tmp_.write("down/ibm.csv", "Date,High,Low,Close\n2001-03-02,1111.51,0.7552,0.75\n");
    ImportResult result;
    EXPECT_FALSE(ImportCsvFile(csv_, host("TKR"), "IBM", "", result));
    EXPECT_NE(result.error.find(":2: the low price 0.7552 has more decimals"), std::string::npos)
        << result.error;
    ImportOptions round;
    round.round = true;
    ASSERT_TRUE(ImportCsvFile(csv_, host("TKR"), "IBM", "", round, result)) << result.error;
    EXPECT_EQ(result.rounded, 1u);
    EXPECT_EQ(result.mostRounded, "0.0048");
}

TEST_F(ImportTest, DatesCapturedAlreadyAreNotAddedAgain) {
    process("COLUMN.LOG");
    // January 3 is in the captured session already, with other prices. The date alone decides: the
    // row of ones is counted as already there, the captured prices stay, and only January 4 is
    // added.
    csv_ = tmp_.write("down/ibm.csv",
                      "Date,High,Low,Close,Volume\n"
                      "1991-01-03,1,1,1,1\n1991-01-04,114.37,113.01,113.5,500000\n");
    const ImportResult result = import();
    EXPECT_EQ(result.added, 1u);
    EXPECT_EQ(result.alreadyThere, 1u);
    EXPECT_EQ(ReadBack(tkr()), Joined(kColumnLogRows, std::vector<std::string>{kDownloadRows[0]}));
}

TEST_F(ImportTest, RefusalsWriteNothing) {
    ImportResult result;
    // An existing file without an issue header is refused instead of being appended to or
    // replaced, so its text must be the same afterwards.
    tmp_.write("TKR/NOTES.TKR", "just some notes\r\n");
    EXPECT_FALSE(ImportCsvFile(csv_, host("TKR"), "NOTES", "", result));
    EXPECT_EQ(result.error, host("TKR/NOTES.TKR").string() +
                                ": does not read as a TKR file (it needs an issue header and a "
                                "column rule)");
    EXPECT_EQ(read("TKR/NOTES.TKR"), "just some notes\r\n");

    import();
    const std::string before = read("TKR/IBM.TKR");
    // The real file moves aside and a link takes its name. The import has to stop at the link, and
    // reading the target under its own name shows that nothing was written through it.
    fs::rename(tkr(), host("TKR/real.tkr"));
    fs::create_symlink(host("TKR/real.tkr"), tkr());
    EXPECT_FALSE(ImportCsvFile(csv_, host("TKR"), "IBM", "", result));
    EXPECT_EQ(result.error, tkr().string() + ": is a symbolic link (not followed)");
    EXPECT_EQ(read("TKR/real.tkr"), before);

    // A symbol containing blanks is refused, and so is a download that does not exist.
    EXPECT_FALSE(ImportCsvFile(csv_, host("TKR"), "I B M", "", result));
    EXPECT_FALSE(ImportCsvFile(host("down/none.csv"), host("TKR"), "X", "", result));
    EXPECT_TRUE(result.error.starts_with(host("down/none.csv").string() + ": cannot be read"))
        << result.error;
}

TEST_F(ImportTest, FolderImportsOneIssuePerFile) {
    // The extension counts in either case, and readme.txt gets no result. The symbol comes from
    // the file name in upper case, with the inner full stop turned into an underscore: brk.b.csv
    // goes to BRK_B.TKR.
    tmp_.write("many/aapl.CSV", kDownload);
    tmp_.write("many/brk.b.csv", kDownload);
    tmp_.write("many/bad.csv", "Date,High\n");
    tmp_.write("many/readme.txt", "not a download");
    std::vector<ImportResult> results;
    // One bad download makes the whole call return false, yet the files before and after it are
    // still imported. The results follow the file names: aapl, bad, brk.b.
    EXPECT_FALSE(ImportCsvFolder(host("many"), host("TKR"), results));
    // Must stop the test when it fails, as the lines below index three results.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].tkrFile, host("TKR/AAPL.TKR"));
    EXPECT_NE(results[1].error.find("bad.csv:1: the header row has no column close"),
              std::string::npos)
        << results[1].error;
    EXPECT_EQ(results[2].tkrFile, host("TKR/BRK_B.TKR"));
    EXPECT_EQ(ReadBack(host("TKR/AAPL.TKR")), Joined(kDownloadRows));
    EXPECT_EQ(ReadBack(host("TKR/BRK_B.TKR")), Joined(kDownloadRows));
    EXPECT_FALSE(exists("TKR/BAD.TKR"));
}

}  // namespace
}  // namespace exchange
