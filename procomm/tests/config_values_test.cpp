// What the configuration screen makes of its fields: the texts it starts
// from, the cleaned values, the Procomm kind and the directory check.
#include "procomm/config_values.h"

#include <gtest/gtest.h>

#include <string>

#include "host/dos_fs.h"
#include "tests/support/temp_dir.h"

namespace procomm {
namespace {

// Gives the text a field of 20 characters holds: shorter text gets blanks on the right, longer
// text would be cut.
std::string Padded(std::string s) {
    s.resize(20, ' ');
    return s;
}

TEST(ConfigFieldTexts, SetupAndNormalStartingValues) {
    const ConfigFieldTexts setup = SetupFieldTexts();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(setup[i], "C:\\") << i;
    // An account not yet set shows as five blanks, the comma and four blanks, not as an empty
    // string.
    EXPECT_EQ(setup[6], "     ,    ");
    EXPECT_EQ(setup[7], "");
    EXPECT_EQ(setup[8], " 1");

    Config c;
    c.logPath = "C:\\LOG\\";
    c.tkrPath = "C:\\A23456789012345678901234\\";  // longer than the field
    c.procommDir = "C:\\PCPLUS\\";
    c.procommProgram = "PCPLUS";
    c.cisPassword = "ABC";
    const ConfigFieldTexts normal = NormalFieldTexts(c);
    EXPECT_EQ(normal[0], Padded("C:\\LOG\\"));
    EXPECT_EQ(normal[1], "C:\\A2345678901234567");
    // Directory and program are stored apart but edited as one text, so they are joined again
    // here.
    EXPECT_EQ(normal[3], Padded("C:\\PCPLUS\\PCPLUS"));
    EXPECT_EQ(normal[5], Padded(""));
    EXPECT_EQ(normal[6], "     ,    ");  // an empty account as in setup
    EXPECT_EQ(normal[7], Padded("ABC"));

    struct Dial {
        const char* stored;
        const char* shown;
    } const dials[] = {{"", "3 "}, {" 1", "1"}, {"12", "12"}, {"  ", "3 "}};
    // The leading blank goes, so " 1" is shown as "1"; an entry that is empty or all blanks gives
    // "3 " instead.
    for (const Dial& d : dials) {
        c.dialEntry = d.stored;
        EXPECT_EQ(NormalFieldTexts(c)[8], d.shown) << '"' << d.stored << '"';
    }
}

TEST(ConfigFieldTexts, CleaningTheForm) {
    ConfigFieldTexts f = {"c:\\log",
                          "C:\\MY LOG",
                          "C:\\PRN\\",
                          "c:\\pc plus\\pcplus",
                          "C:\\WP 51\\WP",
                          "c:\\lotus\\123 x   ",
                          "12345,6789",
                          "secret",
                          "12"};
    // Cleaning depends on the field. MY LOG, pc plus and WP 51 lose their inner blanks, while the
    // spreadsheet loses only those at its end. The first three also get a closing backslash when
    // they lack one, so c:\log becomes C:\LOG\.
    const Config c = CleanFieldTexts(f);
    EXPECT_EQ(c.logPath, "C:\\LOG\\");
    EXPECT_EQ(c.tkrPath, "C:\\MYLOG\\");
    EXPECT_EQ(c.prnPath, "C:\\PRN\\");  // no second backslash
    EXPECT_EQ(c.procommDir, "C:\\PCPLUS\\");
    EXPECT_EQ(c.procommProgram, "PCPLUS");
    EXPECT_EQ(c.wordProcessor, "C:\\WP51\\WP");
    EXPECT_EQ(c.spreadsheet, "C:\\LOTUS\\123 X");  // inner blank kept, trailing ones gone
    EXPECT_EQ(c.cisAccount, "12345,6789");
    // The password is stored in capitals and filled with blanks to 20 characters.
    EXPECT_EQ(c.cisPassword, "SECRET              ");
    EXPECT_EQ(c.dialEntry, "12");

    // Back into the fields after a refusal: cleaned, programs in full.
    const ConfigFieldTexts back = RefusedFieldTexts(c);
    EXPECT_EQ(back[1], Padded("C:\\MYLOG\\"));
    EXPECT_EQ(back[3], Padded("C:\\PCPLUS\\PCPLUS"));
    EXPECT_EQ(back[5], Padded("C:\\LOTUS\\123 X"));
    EXPECT_EQ(back[8], "12");
}

class ConfigFilesTest : public testing::Test {
  protected:
    ConfigFilesTest()
        : fs({{'C', data.path()}, {'D', empty.path()}, {'E', data.path() / "gone"}}, 'C') {}

    tally_test::TempDir empty;

    // data must stay declared before fs: members are built in declaration order, and fs takes its
    // drive paths from data.
    tally_test::TempDir data;
    host::DosFs fs;
};

TEST_F(ConfigFilesTest, ProcommKindFromTheProgramNameAndItsFileSize) {
    // The limit is 200000 bytes: 199999 gives KindPlus, 200000 gives KindPlusProc. A missing file
    // falls back to KindPlus, and PROCOMM stays KindProcomm even at 300000 bytes.
    struct Case {
        const char* what;
        const char* hostFile;  // created in PCPLUS with `size` bytes; nullptr: none
        size_t size;
        const char* program;
        int16_t kind;
    } const cases[] = {
        {"small program", "PCPLUS.EXE", 199999, "PCPLUS", KindPlus},
        {"large program", "PCPLUS.EXE", 200000, "PCPLUS", KindPlusProc},
        {"no program file", nullptr, 0, "PCPLUS", KindPlus},
        {"name given with .EXE", "PCPLUS.EXE", 200000, "PCPLUS.EXE", KindPlusProc},
        {"host name in lower case", "pcplus.exe", 250000, "PCPLUS", KindPlusProc},
        {"bare program file, no .EXE", "pcplus", 200000, "PCPLUS", KindPlusProc},
        {"other Procomm, whatever its size", "PROCOMM.EXE", 300000, "PROCOMM", KindProcomm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case keeps the program file of an earlier case from being found in
        // a later one.
        tally_test::TempDir fresh;
        fresh.mkdir("PCPLUS");
        if (c.hostFile) fresh.write(std::string("PCPLUS/") + c.hostFile, std::string(c.size, 'x'));
        host::DosFs freshFs({{'C', fresh.path()}}, 'C');
        EXPECT_EQ(ProcommKindOf(freshFs, "C:\\PCPLUS\\", c.program), c.kind);
    }
}

TEST_F(ConfigFilesTest, CheckDirectoryDecides) {
    data.mkdir("LOG/SUB");
    data.write("FILE", "x");
    struct Case {
        const char* directory;
        bool accepted;
        const char* why;
    } const cases[] = {
        {"C:\\LOG\\", true, "exists"},
        {"C:\\LOG", true, "exists, no backslash"},
        {"C:\\log\\sub\\", true, "names match regardless of case"},
        {"C:\\", true, "the root of a drive that answers"},
        {"C:\\NOPE\\", false, "missing in a folder that exists"},
        {"C:\\NOPE\\SUB\\", false, "a folder on the way is missing, on a drive that answers"},
        {"C:\\FILE\\SUB\\", false, "a file on the way"},
        {"E:\\NOPE\\", false, "on a drive whose host folder is not there"},
        {"E:\\", false, "the root of a drive whose host folder is not there"},
        {"D:\\", true, "the root of an empty drive"},
        {"D:\\NOPE\\", false, "missing on an empty drive"},
        {"F:\\LOG\\", false, "path not found on a drive that does not exist"},
        {"C:\\FILE\\", true, "a file of that name"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckDirectory(fs, c.directory), c.accepted) << c.directory << ": " << c.why;
}

// The result is the number of the field counted from 1, or 0 when none is refused. The changes
// below pile up: the spreadsheet is still bad when the word processor is spoiled, so 5 shows that
// the lower field wins, and then 2 wins over both.
TEST_F(ConfigFilesTest, TheFirstRefusedDirectoryInFieldOrder) {
    for (const char* dir : {"LOG", "TKR", "PRN", "PCPLUS", "WP51", "123"}) data.mkdir(dir);
    Config c;
    c.logPath = "C:\\LOG\\";
    c.tkrPath = "C:\\TKR\\";
    c.prnPath = "C:\\PRN\\";
    c.procommDir = "C:\\PCPLUS\\";
    c.wordProcessor = "C:\\WP51\\WP";
    c.spreadsheet = "C:\\123\\123";
    EXPECT_EQ(FirstRefusedDirectory(fs, c), 0);
    c.spreadsheet = "C:\\LOTUS\\123";
    EXPECT_EQ(FirstRefusedDirectory(fs, c), 6);
    c.wordProcessor = "C:\\WP\\WP";  // only its directory is checked, not the program
    EXPECT_EQ(FirstRefusedDirectory(fs, c), 5);
    c.tkrPath = "C:\\NOPE\\";
    EXPECT_EQ(FirstRefusedDirectory(fs, c), 2);
}

}  // namespace
}  // namespace procomm
