// Workbooks and CSV listings from the records the PRN writer gets; the
// workbook is unzipped and its sheet read.
#include "exchange/listings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "exchange_fixture.h"

namespace exchange {
namespace {

namespace fs = std::filesystem;
using testing::ColumnLine;

quotes::IssueHistory Issue() {
    // A column-form table with a holiday and a day without trading (left out
    // as the PRN listing leaves them out), years on both sides of 2000.
    const char* const kLines[][5] = {
        {"12/31/99", "1,234,500", "113 1/2", "111 3/4", "112 7/8"},
        {" 1/03/00", "HOLIDAY", "", "", ""},
        {" 1/04/00", "0", "0", "0", "0"},
        {" 1/05/49", "987,000", "1250", "113 5/8", "113"},
        {"1/06/50", "5", "1", "1", "1"},
    };
    quotes::IssueHistory issue{"IBM", "IBM", {}};
    for (const auto& l : kLines) {
        quotes::HistoryQuote q;
        q.line = ColumnLine(l[0], l[1], l[2], l[3], l[4]);
        quotes::ColumnRecord(q.line, q.record);
        issue.quotes.push_back(q);
    }
    return issue;
}

std::string Unzipped(const fs::path& workbook, const std::string& member) {
    const std::string command = "unzip -p '" + workbook.string() + "' " + member;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    std::string text;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    ::pclose(pipe);
    return text;
}

TEST(Listings, CsvHasIsoDatesThroughTheCenturyWindow) {
    // The prices the lines hold: 112 7/8 is 112.875, not the PRN's 112.88.
    EXPECT_EQ(CsvListing(ListingRows(Issue())), quotes::testing::Lines({
                                                    "Date,Volume,High,Low,Close",
                                                    "1999-12-31,1234500,113.50,111.75,112.875",
                                                    "2049-01-05,987000,1250.00,113.625,113.00",
                                                    "1950-01-06,5,1.00,1.00,1.00",
                                                }));
    // A date that is no date stays as it is, quoted as RFC 4180 wants.
    quotes::IssueHistory odd{"X", "X", {}};
    odd.quotes.push_back({{"Jan 2, \"91\"", "        7", 1.5f, 1.25f, 1.125f}, "7", {}});
    EXPECT_EQ(CsvListing(ListingRows(odd)),
              "Date,Volume,High,Low,Close\r\n\"Jan 2, \"\"91\"\"\",7,1.50,1.25,1.125\r\n");
}

TEST(Listings, WorkbookHoldsTypedDateAndNumberCells) {
    tally_test::TempDir tmp;
    std::string error;
    ASSERT_TRUE(WriteWorkbook(Issue(), tmp.path(), error)) << error;
    const fs::path book = tmp.path() / "IBM.xlsx";
    const std::string sheet = Unzipped(book, "xl/worksheets/sheet1.xml");
    if (sheet.empty()) GTEST_SKIP() << "unzip is not available";

    // Row 2: 1999-12-31 is serial 36525; every cell of a data row is a number
    // (no t="s" string), with a style for its number format.
    const std::regex row2(
        "<row r=\"2\"[^>]*>"
        "<c r=\"A2\" s=\"(\\d+)\"><v>36525</v></c>"
        "<c r=\"B2\" s=\"(\\d+)\"><v>1234500</v></c>"
        "<c r=\"C2\" s=\"(\\d+)\"><v>113.5</v></c>"
        "<c r=\"D2\" s=\"\\d+\"><v>111.75</v></c>"
        "<c r=\"E2\" s=\"\\d+\"><v>112.875</v></c></row>");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(sheet, m, row2)) << sheet;
    EXPECT_NE(sheet.find("<c r=\"A3\" s=\"" + m[1].str() + "\"><v>54428</v></c>"),
              std::string::npos);  // 2049-01-05
    EXPECT_NE(sheet.find("<c r=\"D3\" s=\"" + m[3].str() + "\"><v>113.625</v></c>"),
              std::string::npos)
        << sheet;  // 113 5/8 exactly
    EXPECT_NE(sheet.find("<c r=\"A4\" s=\"" + m[1].str() + "\"><v>18269</v></c>"),
              std::string::npos);                          // 1950-01-06
    EXPECT_EQ(sheet.find("r=\"A5\""), std::string::npos);  // the holiday and the idle day left out
    EXPECT_NE(sheet.find("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
                         "state=\"frozen\"/>"),
              std::string::npos)
        << sheet;
    EXPECT_NE(sheet.find("<col min=\"1\" max=\"1\" width=\"12.7109375\""), std::string::npos)
        << sheet;

    // The styles: the date cells show yyyy-mm-dd, volumes #,##0, prices
    // #,##0.00 with the further decimals a value has.
    const std::string styles = Unzipped(book, "xl/styles.xml");
    const std::regex numFmt("<numFmt numFmtId=\"(\\d+)\" formatCode=\"yyyy-mm-dd\"/>");
    ASSERT_TRUE(std::regex_search(styles, m, numFmt)) << styles;
    EXPECT_NE(styles.find("formatCode=\"#,##0.00######\""), std::string::npos) << styles;
    const std::string cellXfs = styles.substr(styles.find("<cellXfs"));
    std::vector<std::string> xfs;
    for (size_t p = cellXfs.find("<xf "); p != std::string::npos; p = cellXfs.find("<xf ", p + 1)) {
        xfs.push_back(cellXfs.substr(p, cellXfs.find('>', p) - p));
    }
    std::smatch a2;
    ASSERT_TRUE(std::regex_search(sheet, a2, std::regex("<c r=\"A2\" s=\"(\\d+)\"")));
    const size_t index = std::stoul(a2[1].str());
    ASSERT_LT(index, xfs.size());
    EXPECT_NE(xfs[index].find("numFmtId=\"" + m[1].str() + "\""), std::string::npos) << xfs[index];

    // The heading row is text, written into the sheet as it goes (the
    // workbook is written row by row, not held whole).
    for (const char* heading : {"Date", "Volume", "High", "Low", "Close"}) {
        EXPECT_NE(sheet.find(std::string("<t>") + heading + "</t>"), std::string::npos) << sheet;
    }
}

TEST(Listings, ListingsReplaceOldOnesWhole) {
    tally_test::TempDir tmp;
    tmp.write("IBM.csv", "old");
    std::string error;
    ASSERT_TRUE(WriteCsvListing(Issue(), tmp.path(), error)) << error;
    EXPECT_TRUE(tmp.read("IBM.csv").starts_with("Date,Volume"));
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(tmp.path())) ++files;
    EXPECT_EQ(files, 1u);  // no temporary file left behind

    fs::create_symlink(tmp.path() / "IBM.csv", tmp.path() / "LINK.csv");
    quotes::IssueHistory link = Issue();
    link.fileName = "LINK";
    EXPECT_FALSE(WriteCsvListing(link, tmp.path(), error));
    EXPECT_EQ(error, (tmp.path() / "LINK.csv").string() + ": is a symbolic link (not followed)");
}

}  // namespace
}  // namespace exchange
