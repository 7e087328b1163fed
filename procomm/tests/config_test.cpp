#include "procomm/config.h"

#include <gtest/gtest.h>

namespace procomm {
namespace {

const char kOneLine[] =
    "\"C:\\LOG\\\",\"C:\\TKR\\\",\"C:\\PRN\\\",\"C:\\PCPLUS\\PCPLUS\",1,\"C:\\WP51\\WP\","
    "\"C:\\123\\123\",\"12345,6789\",\"SECRET              \",\"12\"\r\n";

void ExpectDemoValues(const Config& c) {
    EXPECT_EQ(c.logPath, "C:\\LOG\\");
    EXPECT_EQ(c.tkrPath, "C:\\TKR\\");
    EXPECT_EQ(c.prnPath, "C:\\PRN\\");
    EXPECT_EQ(c.procommDir, "C:\\PCPLUS\\");
    EXPECT_EQ(c.procommProgram, "PCPLUS");
    EXPECT_EQ(c.procommKind, KindPlus);
    EXPECT_EQ(c.wordProcessor, "C:\\WP51\\WP");
    EXPECT_EQ(c.spreadsheet, "C:\\123\\123");
    EXPECT_EQ(c.cisAccount, "12345,6789");
    EXPECT_EQ(c.cisPassword, "SECRET              ");
    EXPECT_EQ(c.dialEntry, "12");
}

TEST(ParseConfig, OneLineFormKeepsQuotedCommasAndTrailingBlanks) {
    Config c;
    // Starting from true proves that ParseConfig clears the flag itself on good input.
    bool bad = true;
    ASSERT_TRUE(ParseConfig(kOneLine, c, bad));
    EXPECT_FALSE(bad);
    ExpectDemoValues(c);
}

TEST(ParseConfig, ItemsOnSeparateLinesReadLikeOneLine) {
    for (const char* eol : {"\r\n", "\n"}) {
        std::string text;
        for (const char* item :
             {"\"C:\\LOG\\\"", "  \"C:\\TKR\\\"", "\"C:\\PRN\\\"", "\"C:\\PCPLUS\\PCPLUS\"", "1",
              "\"C:\\WP51\\WP\"", "\"C:\\123\\123\"", "\"12345,6789\"", "\"SECRET              \"",
              "\"12\""}) {
            text += item;
            text += eol;
        }
        Config c;
        bool bad = true;
        ASSERT_TRUE(ParseConfig(text, c, bad)) << "line end " << (eol[0] == '\r' ? "CRLF" : "LF");
        EXPECT_FALSE(bad);
        ExpectDemoValues(c);
    }
}

TEST(ParseConfig, UnquotedItemsEndAtCommaOrLineEnd) {
    Config c;
    bool bad = false;
    ASSERT_TRUE(
        ParseConfig("C:\\L\\,C:\\T\\,C:\\P\\,PCPLUS, 2 ,WP,123,acct,pw,3\r\nignored,x", c, bad));
    EXPECT_FALSE(bad);
    EXPECT_EQ(c.logPath, "C:\\L\\");
    EXPECT_EQ(c.procommDir, "");
    EXPECT_EQ(c.procommProgram, "PCPLUS");
    EXPECT_EQ(c.procommKind, 2);
    EXPECT_EQ(c.cisAccount, "acct");
    EXPECT_EQ(c.dialEntry, "3");
}

TEST(ParseConfig, ShortFilesAreRefused) {
    // Nine items, an empty file, and a file cut inside the last item's line end.
    std::string nine(kOneLine);
    // Cutting at the last ,"12" also drops the line end and leaves nine items; the comma added in
    // the last case does not count as an empty tenth.
    nine = nine.substr(0, nine.rfind(",\"12\""));
    for (const std::string& text : {nine, std::string(), std::string("\r\n\r\n"), nine + ","}) {
        Config c;
        bool bad = false;
        EXPECT_FALSE(ParseConfig(text, c, bad)) << text;
    }
}

TEST(ParseConfig, KindThatIsNoSixteenBitNumberIsFlagged) {
    // These return true because ten items are present; only the flag tells that the fifth is
    // unusable. 40000 is flagged since a signed 16-bit number ends at 32767, while -32768 below
    // still fits.
    for (const char* kind : {"x", "1x", "40000", "-40000", "", "99999999999999999999"}) {
        std::string text = std::string("a,b,c,d,") + kind + ",f,g,h,i,j\r\n";
        Config c;
        bool bad = false;
        ASSERT_TRUE(ParseConfig(text, c, bad)) << kind;
        EXPECT_TRUE(bad) << "kind '" << kind << "'";
    }
    Config c;
    bool bad = true;
    ASSERT_TRUE(ParseConfig("a,b,c,d,-32768,f,g,h,i,j", c, bad));
    EXPECT_FALSE(bad);
    EXPECT_EQ(c.procommKind, -32768);
}

TEST(ParseConfig, GarbageAndHugeValuesDoNotBreakTheReader) {
    std::string huge(100000, 'X');
    std::string text = "\"" + huge + "\",b,c,d,0,f,g,h,i,j";
    Config c;
    bool bad = true;
    ASSERT_TRUE(ParseConfig(text, c, bad));
    EXPECT_EQ(c.logPath, huge);

    std::string binary;
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 131 + 7) & 0xFF);
    Config g;
    (void)ParseConfig(binary, g, bad);  // any outcome but a crash is fine

    // An unterminated quote swallows the rest: too few items.
    EXPECT_FALSE(ParseConfig("\"C:\\LOG\\,b,c,d,1,f,g,h,i,j", g, bad));
    // Ctrl-Z ends a DOS text file.
    EXPECT_FALSE(ParseConfig("a,b,c,d,1\x1A,f,g,h,i,j", g, bad));
}

TEST(SplitProcommItem, SplitsAtTheLastBackslash) {
    struct Case {
        const char* item;
        const char* dir;
        const char* program;
    } cases[] = {
        {"PCPLUS", "", "PCPLUS"},
        {"C:\\PCPLUS\\PCPLUS", "C:\\PCPLUS\\", "PCPLUS"},
        {"C:\\PCPLUS\\PCPLUS.EXE", "C:\\PCPLUS\\", "PCPLUS.EXE"},
        {"C:\\", "C:\\", ""},
    };
    for (const auto& k : cases) {
        Config c;
        SplitProcommItem(k.item, c);
        EXPECT_EQ(c.procommDir, k.dir) << k.item;
        EXPECT_EQ(c.procommProgram, k.program) << k.item;
    }
}

TEST(FormatConfig, WritesOneLineThatReadsBack) {
    Config c;
    bool bad = false;
    ASSERT_TRUE(ParseConfig(kOneLine, c, bad));
    EXPECT_EQ(FormatConfig(c), kOneLine);
    Config back;
    ASSERT_TRUE(ParseConfig(FormatConfig(c), back, bad));
    ExpectDemoValues(back);
}

}  // namespace
}  // namespace procomm
