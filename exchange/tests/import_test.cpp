// Downloads imported into TKR files, read back through the capture parser
// alone and together with captured sessions processed before or after.
#include "exchange/import.h"

#include <gtest/gtest.h>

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

class ImportTest : public quotes::testing::CaptureTest {
  protected:
    ImportTest() {
        options_.OutputTkr = true;
        writeLog("COLUMN.LOG", ColumnLog());
        writeLog("DECIMAL.LOG", DecimalLog());
        csv_ = tmp_.write("down/ibm.csv", kDownload);
    }
    fs::path tkr() const { return host("TKR/IBM.TKR"); }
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
    EXPECT_TRUE(text.starts_with("\r\n\r\nCusip: n/a  Intl Business Machines  Ticker: IBM\r\n\r\n"))
        << text;
    EXPECT_EQ(text.find('.'), std::string::npos) << "column form: " << text;
    EXPECT_EQ(ReadBack(tkr()), Joined(kDownloadRows));

    // Processed as a marked TKR file, it lists the download's values.
    options_.OutputTkr = false;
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
    const std::string once = read("TKR/IBM.TKR");
    const ImportResult again = import();
    EXPECT_FALSE(again.created);
    EXPECT_EQ(again.added, 0u);
    EXPECT_EQ(again.alreadyThere, 2u);
    EXPECT_EQ(read("TKR/IBM.TKR"), once);
}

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
        fs::remove(tkr());
        process(c.log);
        const std::string captured = read("TKR/IBM.TKR");
        const ImportResult result = import();
        EXPECT_EQ(result.added, 2u) << c.log;
        const std::string text = read("TKR/IBM.TKR");
        ASSERT_TRUE(text.starts_with(captured)) << c.log;
        EXPECT_EQ(text.substr(captured.size()).find('.') != std::string::npos, c.decimalLines)
            << text;
        EXPECT_EQ(ReadBack(tkr()),
                  Joined(std::vector<std::string>(c.logRows, c.logRows + 2), kDownloadRows))
            << c.log;
    }
}

TEST_F(ImportTest, DatesCapturedAlreadyAreNotAddedAgain) {
    process("COLUMN.LOG");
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
    tmp_.write("TKR/NOTES.TKR", "just some notes\r\n");
    EXPECT_FALSE(ImportCsvFile(csv_, host("TKR"), "NOTES", "", result));
    EXPECT_EQ(result.error, host("TKR/NOTES.TKR").string() +
                                ": does not read as a TKR file (it needs an issue header and a "
                                "column rule)");
    EXPECT_EQ(read("TKR/NOTES.TKR"), "just some notes\r\n");

    import();
    const std::string before = read("TKR/IBM.TKR");
    fs::rename(tkr(), host("TKR/real.tkr"));
    fs::create_symlink(host("TKR/real.tkr"), tkr());
    EXPECT_FALSE(ImportCsvFile(csv_, host("TKR"), "IBM", "", result));
    EXPECT_EQ(result.error, tkr().string() + ": is a symbolic link (not followed)");
    EXPECT_EQ(read("TKR/real.tkr"), before);

    EXPECT_FALSE(ImportCsvFile(csv_, host("TKR"), "I B M", "", result));
    EXPECT_FALSE(ImportCsvFile(host("down/none.csv"), host("TKR"), "X", "", result));
    EXPECT_TRUE(result.error.starts_with(host("down/none.csv").string() + ": cannot be read"))
        << result.error;
}

TEST_F(ImportTest, FolderImportsOneIssuePerFile) {
    tmp_.write("many/aapl.CSV", kDownload);
    tmp_.write("many/brk.b.csv", kDownload);
    tmp_.write("many/bad.csv", "Date,High\n");
    tmp_.write("many/readme.txt", "not a download");
    std::vector<ImportResult> results;
    EXPECT_FALSE(ImportCsvFolder(host("many"), host("TKR"), results));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].tkrFile, host("TKR/AAPL.TKR"));
    EXPECT_NE(results[1].error.find("bad.csv:1: the header row has no column low, close, volume"),
              std::string::npos)
        << results[1].error;
    EXPECT_EQ(results[2].tkrFile, host("TKR/BRK_B.TKR"));
    EXPECT_EQ(ReadBack(host("TKR/AAPL.TKR")), Joined(kDownloadRows));
    EXPECT_EQ(ReadBack(host("TKR/BRK_B.TKR")), Joined(kDownloadRows));
    EXPECT_FALSE(exists("TKR/BAD.TKR"));
}

}  // namespace
}  // namespace exchange
