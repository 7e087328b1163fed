// The TKR and PRN file names odd issue names give, pinned so that no user's
// existing files would be looked for under another name: the name the
// processing run makes, the name the DOS file system creates and lists it
// under, and the batch tool reading the files back by those names.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "app/batch_tool.h"
#include "host/cp437.h"
#include "host/dos_fs.h"
#include "quotes/proclogs.h"
#include "quotes/tests/quotes_fixture.h"
#include "tests/support/temp_dir.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using quotes::testing::ColumnLine;
using quotes::testing::Lines;

struct NameCase {
    std::string issue;  // the issue name as the header gives it
    std::string base;   // its TKR and PRN files: base + ".TKR", base + ".PRN"
};

const NameCase kNames[] = {
    {"IBM", "IBM"},
    {"ibm", "IBM"},
    {"MiXeD", "MIXED"},
    {"X", "X"},
    {"LONGNAME123", "LONGNAME"},
    {"EIGHTCHR", "EIGHTCHR"},
    {"", "_"},
    {" LEAD", "_LEAD"},
    {"AB CD", "AB_CD"},
    {"        ", "________"},
    {"BRK.A", "BRK_A"},
    {"A/B", "A_B"},
    {"A\\B", "A_B"},
    {"..\\..\\X", "______X"},
    {"../../etc", "______ET"},
    {"C:X", "C_X"},
    {"WILD*?", "WILD__"},
    {"TAB\tX", "TAB_X"},
    {"ESC\x1b", "ESC_"},
    {"\x01\x02", "__"},
    {"DEL\x7f", "DEL_"},
    {"Q\"<>|", "Q____"},
    {"P+=;,[]", "P______"},
    {"$~!#%&'(", "$~!#%&'("},
    {")-@^_`{}", ")-@^_`{}"},
    {"\xe9t\xe9", "\xe9T\xe9"},
    {"\xff\x80z", "\xff\x80Z"},
};

TEST(DosNames, TheRunNamesAnIssuesFilesByTheFirstEightCharactersMadeSafe) {
    for (const NameCase& c : kNames) {
        SCOPED_TRACE("issue \"" + c.issue + "\"");
        EXPECT_EQ(quotes::IssueFileName(c.issue), c.base);
        // A valid 8.3 name: listed under its own spelling, never an alias.
        EXPECT_TRUE(host::IsShortName(c.base + ".TKR"));
        EXPECT_TRUE(host::IsShortName(c.base + ".PRN"));
    }
}

// The names of a host folder's files, byte for byte.
std::set<std::string> HostNames(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// The names a DOS search of the folder reports.
std::set<std::string> DosNames(const fs::path& dir) {
    host::DosFs dos({{'C', dir}});
    std::set<std::string> names;
    std::unique_ptr<host::DosFs::Search> search;
    host::DirEntry entry;
    for (int16_t code = dos.findFirst(search, "C:\\*.*", 0x27, entry); code == 0;
         code = dos.findNext(search, entry)) {
        names.insert(entry.name);
    }
    return names;
}

TEST(DosNames, TheBatchToolCreatesListsAndReadsBackTheFilesUnderThoseNames) {
    tally_test::TempDir tmp;
    const std::string rule = "--------- ------------   ----------  ----------  ----------";
    std::vector<std::string> log;
    std::set<std::string> tkr, prn;
    // On the host the names are in UTF-8.
    std::set<std::string> tkrHost, prnHost;
    int issues = 0;
    for (const NameCase& c : kNames) {
        // The header's name is what follows its last colon, blanks removed.
        if (c.issue.find_first_of(" :") != std::string::npos) continue;
        ++issues;
        for (const std::string& line :
             {"Cusip: 1  Name: " + c.issue, std::string("  Date  Volume"), rule,
              ColumnLine(" 1/02/91", "1,000", "2", "1", "1 1/2"), std::string("Prices A")}) {
            log.push_back(line);
        }
        tkr.insert(c.base + ".TKR");
        prn.insert(c.base + ".PRN");
        tkrHost.insert(host::Cp437TextToUtf8(c.base + ".TKR"));
        prnHost.insert(host::Cp437TextToUtf8(c.base + ".PRN"));
    }
    ASSERT_GT(issues, 20);
    tmp.write("ODD.LOG", Lines(log));
    tmp.mkdir("TKR");
    tmp.mkdir("PRN");
    tmp.mkdir("AGAIN");

    BatchEnvironment env;
    env.settings.dataFolder = tmp.path();
    env.currentDirectory = tmp.path();
    env.secondsSinceMidnight = [] { return 0.0; };
    std::ostringstream out, err;
    ASSERT_EQ(
        RunBatch({"--prn=close", "--tkr-dir", "TKR", "--prn-dir", "PRN", "ODD.LOG"}, out, err, env),
        kBatchOk)
        << err.str();
    EXPECT_EQ(HostNames(tmp.path() / "TKR"), tkrHost);
    EXPECT_EQ(HostNames(tmp.path() / "PRN"), prnHost);
    EXPECT_EQ(DosNames(tmp.path() / "TKR"), tkr);
    EXPECT_EQ(DosNames(tmp.path() / "PRN"), prn);

    // Every TKR file read back by the name it was given, into a listing of
    // the same name.
    std::vector<std::string> again = {"--no-tkr", "--prn=close", "--prn-dir", "AGAIN"};
    for (const std::string& name : tkr) again.push_back("TKR/" + name);
    out.str("");
    err.str("");
    ASSERT_EQ(RunBatch(again, out, err, env), kBatchOk) << err.str();
    EXPECT_EQ(HostNames(tmp.path() / "AGAIN"), prnHost);
    EXPECT_NE(out.str().find("Files " + std::to_string(prn.size()) + " "), std::string::npos)
        << out.str();
}

// TKR files written before names crossed as UTF-8 have their names in code
// page 437 bytes: a run still adds to that file, whichever spelling is there,
// and makes no second one beside it.
TEST(DosNames, ARunAddsToTheIssuesFileUnderEitherSpelling) {
    const std::string rule = "--------- ------------   ----------  ----------  ----------";
    auto logOf = [&](const char* date) {
        return Lines(
            {"Cusip: 1  Name: M\x9a"
             "NCH",
             "  Date  Volume", rule, ColumnLine(date, "1,000", "2", "1", "1 1/2"), "Prices A"});
    };
    const std::string utf8 =
        "M\xC3\x9C"
        "NCH.TKR";
    for (const std::string spelling : {"M\x9A"
                                       "NCH.TKR",
                                       "M\xC3\x9C"
                                       "NCH.TKR"}) {
        SCOPED_TRACE(spelling);
        tally_test::TempDir tmp;
        tmp.write("A.LOG", logOf(" 1/02/91"));
        tmp.write("B.LOG", logOf(" 1/03/91"));
        tmp.mkdir("TKR");
        tmp.mkdir("PRN");
        BatchEnvironment env;
        env.settings.dataFolder = tmp.path();
        env.currentDirectory = tmp.path();
        env.secondsSinceMidnight = [] { return 0.0; };
        std::ostringstream out, err;
        ASSERT_EQ(RunBatch({"--prn=close", "--tkr-dir", "TKR", "--prn-dir", "PRN", "A.LOG"}, out,
                           err, env),
                  kBatchOk)
            << err.str();
        // A new file is named in UTF-8; put it in the spelling of the case.
        ASSERT_EQ(HostNames(tmp.path() / "TKR"), std::set<std::string>{utf8});
        fs::rename(tmp.path() / "TKR" / utf8, tmp.path() / "TKR" / spelling);
        const std::string before = tmp.read("TKR/" + spelling);
        ASSERT_EQ(RunBatch({"--prn=close", "--tkr-dir", "TKR", "--prn-dir", "PRN", "B.LOG"}, out,
                           err, env),
                  kBatchOk)
            << err.str();
        EXPECT_EQ(HostNames(tmp.path() / "TKR"), std::set<std::string>{spelling});
        const std::string after = tmp.read("TKR/" + spelling);
        EXPECT_GT(after.size(), before.size());
        EXPECT_EQ(after.substr(0, before.size()), before);
    }
}

}  // namespace
}  // namespace app
