// Tidying a history that the same LOG was processed into more than once.
#include "exchange/tidy.h"

#include <gtest/gtest.h>

#include "exchange_fixture.h"

namespace exchange {
namespace {

using testing::ColumnLog;
using testing::DecimalLog;
namespace fs = std::filesystem;

// Holds one log of each form. Both feed the same TKR/IBM.TKR, and processing a log again appends
// its price lines, which is how the tests get their repeats.
class TidyTest : public quotes::testing::CaptureTest {
  protected:
    TidyTest() {
        options_.OutputTkr = true;
        writeLog("COLUMN.LOG", ColumnLog());
        writeLog("DECIMAL.LOG", DecimalLog());
    }
    fs::path tkr() const { return host("TKR/IBM.TKR"); }
};

TEST_F(TidyTest, ThreeRunsTidyToOneByteForByte) {
    for (const char* log : {"COLUMN.LOG", "DECIMAL.LOG"}) {
        SCOPED_TRACE(log);
        // The history and backup left by the previous log go first; otherwise `once` would hold
        // both logs' lines and the check that no backup exists would fail.
        fs::remove(tkr());
        fs::remove(host("TKR/IBM.TKR.BAK"));
        process(log);
        const std::string once = read("TKR/IBM.TKR");
        process(log);
        process(log);
        const std::string thrice = read("TKR/IBM.TKR");
        ASSERT_NE(thrice, once);

        TidyResult check;
        ASSERT_TRUE(TidyTkrFile(tkr(), false, check)) << check.error;
        // Each run adds two price lines, so three runs give six: two are kept and four repeat.
        ASSERT_EQ(check.repeated.size(), 4u);
        EXPECT_EQ(read("TKR/IBM.TKR"), thrice);  // the check changes nothing
        EXPECT_FALSE(exists("TKR/IBM.TKR.BAK"));

        TidyResult result;
        ASSERT_TRUE(TidyTkrFile(tkr(), true, result)) << result.error;
        EXPECT_EQ(read("TKR/IBM.TKR"), once);
        EXPECT_EQ(read("TKR/IBM.TKR.BAK"), thrice);
        // Counted before tidying, so it is six and not the two that remain.
        EXPECT_EQ(result.priceLines, 6u);

        TidyResult again;
        ASSERT_TRUE(TidyTkrFile(tkr(), true, again));
        EXPECT_TRUE(again.repeated.empty());
    }
}

TEST_F(TidyTest, ReportsEachRepeatWithTheLineItRepeats) {
    process("COLUMN.LOG");
    process("COLUMN.LOG");
    TidyResult result;
    ASSERT_TRUE(TidyTkrFile(tkr(), false, result));
    // Lines 1-2 empty, 3 the header, 4 empty, 5-6 headings and rule, 7-8 the
    // first run's prices, 9-10 the second's.
    ASSERT_EQ(result.repeated.size(), 2u);
    EXPECT_EQ(result.repeated[0].line, 9u);
    EXPECT_EQ(result.repeated[0].firstLine, 7u);
    EXPECT_EQ(result.repeated[1].line, 10u);
    EXPECT_EQ(result.repeated[1].firstLine, 8u);
    EXPECT_TRUE(result.repeated[0].text.starts_with(" 1/02/91")) << result.repeated[0].text;
}

TEST_F(TidyTest, KeepsADateWhoseValuesDifferAndHeaderLookalikes) {
    using quotes::testing::ColumnLine;
    using quotes::testing::Lines;
    // a and b agree in all but the close, 1.5 against 1.75, so their record keys differ and
    // neither repeats the other.
    const std::string a = ColumnLine(" 1/02/91", "1,000", "2", "1", "1 1/2");
    const std::string b = ColumnLine(" 1/02/91", "1,000", "2", "1", "1 3/4");
    // Under the rule the order is a, b, a, b, b. A repeat need not follow its first line directly:
    // the last three go and one of each stays.
    const std::string content = Lines(
        {"", "", testing::kIbmHeader, "", a, testing::kHeadings, testing::kRule, a, b, a, b, b});
    tmp_.write("TKR/IBM.TKR", content);
    TidyResult result;
    ASSERT_TRUE(TidyTkrFile(tkr(), true, result)) << result.error;
    // The line before the rule looks like a price line but is none: it stays.
    EXPECT_EQ(read("TKR/IBM.TKR"), Lines({"", "", testing::kIbmHeader, "", a, testing::kHeadings,
                                          testing::kRule, a, b}));
}

TEST_F(TidyTest, RefusesALink) {
    process("COLUMN.LOG");
    process("COLUMN.LOG");
    // The linked file holds real repeats and apply is set, so the link itself is what makes the
    // tidy refuse, before anything is read or written.
    fs::rename(tkr(), host("TKR/real"));
    fs::create_symlink(host("TKR/real"), tkr());
    TidyResult result;
    EXPECT_FALSE(TidyTkrFile(tkr(), true, result));
    EXPECT_EQ(result.error, tkr().string() + ": is a symbolic link (not followed)");
}

}  // namespace
}  // namespace exchange
