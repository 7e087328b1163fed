// The Procomm script generator: the built-in script in its three dialects,
// the template tkr.dat, and how the script file is written.
#include "procomm/script.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <vector>

#include "console/painter.h"
#include "host/dos_fs.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_machine.h"

namespace procomm {
namespace {

namespace fs = std::filesystem;

// Checks the script generator at two levels: first the text that BuiltInScriptText and
// ExpandTemplateLine return, then the file that GenerateScript leaves on a temporary drive C:.
// Fixed inputs come from DemoConfig and DemoParams, and a test changes only the value it is about.
// SplitCrLf cuts a text into lines for comparison and fails the running test when the last line is
// not closed. The file tests share the fixture's config, wait time, pending key and script name,
// which Generate() passes on and the tests read back afterwards.
std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    // Bytes after the last CR LF are missing from the result, so comparing lines alone would not
    // notice them. "A\r\nB" leaves start at 3 with a size of 4 and fails; an empty text gives no
    // lines and passes.
    EXPECT_EQ(start, text.size()) << "text does not end with CR LF";
    return lines;
}

// Only the dialect varies, so two scripts made from this differ by kind alone.
Config DemoConfig(int16_t kind) {
    Config c;
    c.logPath = "C:\\LOG\\";
    c.procommDir = "C:\\PCPLUS\\";
    c.procommProgram = "PCPLUS";
    c.procommKind = kind;
    c.cisAccount = "12345,6789";
    // Padded with blanks; the expected script sends SECRET^M, so the trimming is exercised
    // wherever the built-in script is compared in full.
    c.cisPassword = "SECRET              ";
    c.dialEntry = " 1";
    return c;
}

// Filled by position: log file, first and last date, frequency, issue list, dial entry. All are
// strings, so a reordered struct would still compile and put values in the wrong answers.
ScriptParams DemoParams() {
    return {"C:\\LOG\\010991.LOG", "01 02 91", "01 07 91", "D", "IBM HRB", " 1"};
}

TEST(BuiltInScript, KindPlusCarriesOutTheDialogue) {
    // The whole vector is compared, so order and count matter as well as wording. LOG OPEN, for
    // example, must stay behind the account and password lines.
    const std::vector<std::string> expected = {
        "DIAL \"1\"",
        "TRANSMIT \"^C\"",
        "PAUSE 1",
        "WAITFOR \"ID:\"",
        "TRANSMIT \"12345,6789^M\"",
        "WAITFOR \"ord:\"",
        "TRANSMIT \"SECRET^M\"",
        "WAITFOR \"!\" FOREVER",
        "TRANSMIT \"GO MMM-34^M\"",
        "LOG OPEN \"C:\\LOG\\010991.LOG\"",
        "WAITFOR \"Issue:\" FOREVER",
        "TRANSMIT \"/s^M\"",
        "WAITFOR \"Issue:\" FOREVER",
        "TRANSMIT \"IBM HRB^M\"",
        "WAITFOR \"onthly? :\"",
        "TRANSMIT \"D^M\"",
        "WAITFOR \"date?\"",
        "TRANSMIT \"01 02 91^M\"",
        "WAITFOR \"date?\"",
        "TRANSMIT \"01 07 91^M\"",
        "WAITFOR \"!\"",
        "TRANSMIT \"^M\"",
        "WAITFOR \"Issue:\" FOREVER",
        "TRANSMIT \"/m^M\"",
        "WAITFOR \"!\"",
        "TRANSMIT \"bye^M\"",
        "ALARM 1",
        "QUIT",
    };
    EXPECT_EQ(SplitCrLf(BuiltInScriptText(DemoConfig(KindPlus), DemoParams())), expected);
}

TEST(BuiltInScript, DialectsDifferInWrappingAndWaits) {
    const std::string plus = BuiltInScriptText(DemoConfig(KindPlus), DemoParams());
    const auto plusLines = SplitCrLf(plus);

    const auto proc = SplitCrLf(BuiltInScriptText(DemoConfig(KindPlusProc), DemoParams()));
    // Stops the test here on a wrong size, because the iterator range below needs at least two
    // lines. 30 is the 28 lines of the plus dialect and the two that wrap them.
    ASSERT_EQ(proc.size(), 30u);
    EXPECT_EQ(proc.front(), "proc main");
    EXPECT_EQ(proc.back(), "endproc");
    EXPECT_EQ(std::vector<std::string>(proc.begin() + 1, proc.end() - 1), plusLines);

    const auto old = SplitCrLf(BuiltInScriptText(DemoConfig(KindProcomm), DemoParams()));
    ASSERT_EQ(old.size(), 28u);
    EXPECT_EQ(old[7], "WAITFOR \"!!\" 500");
    EXPECT_EQ(old[10], "WAITFOR \"Issue:\" 500");
    EXPECT_EQ(old[12], "WAITFOR \"Issue:\" 500");
    EXPECT_EQ(old[22], "WAITFOR \"Issue:\" 500");
    // The skipped indexes count from 0 and are the four waits that end in FOREVER in the plus
    // dialect; here they carry 500 instead. Every other line must be identical.
    for (size_t i = 0; i < old.size(); ++i) {
        if (i == 7 || i == 10 || i == 12 || i == 22) continue;
        EXPECT_EQ(old[i], plusLines[i]) << "line " << i + 1;
    }
}

TEST(BuiltInScript, ValuesAsTransmitted) {
    struct Case {
        const char* what;
        std::function<void(Config&, ScriptParams&)> set;
        size_t line;  // 1-based, KindPlus
        const char* expected;
    } cases[] = {
        {"password loses its trailing blanks",
         [](Config& c, ScriptParams&) { c.cisPassword = "ABCDEFGHIJKLMNO     "; }, 7,
         "TRANSMIT \"ABCDEFGHIJKLMNO^M\""},
        {"account keeps its comma and blanks",
         [](Config& c, ScriptParams&) { c.cisAccount = "  345, 67  "; }, 5,
         "TRANSMIT \"  345, 67  ^M\""},
        {"account never set", [](Config& c, ScriptParams&) { c.cisAccount = "     ,    "; }, 5,
         "TRANSMIT \"     ,    ^M\""},
        {"empty end date is an empty answer", [](Config&, ScriptParams& p) { p.endDate = ""; }, 20,
         "TRANSMIT \"^M\""},
        {"dial entry keeps trailing blanks", [](Config&, ScriptParams& p) { p.dialEntry = "3 "; },
         1, "DIAL \"3 \""},
        {"dial entry loses leading blanks", [](Config&, ScriptParams& p) { p.dialEntry = "  12"; },
         1, "DIAL \"12\""},
        {"weekly frequency", [](Config&, ScriptParams& p) { p.frequency = "W"; }, 16,
         "TRANSMIT \"W^M\""},
    };
    // Each case starts from fresh demo values, so no change carries over into the next one.
    for (const Case& c : cases) {
        Config config = DemoConfig(KindPlus);
        ScriptParams params = DemoParams();
        c.set(config, params);
        const auto lines = SplitCrLf(BuiltInScriptText(config, params));
        ASSERT_GE(lines.size(), c.line) << c.what;
        EXPECT_EQ(lines[c.line - 1], c.expected) << c.what;
    }
}

// The first word beginning with % decides: if it is known, it is replaced wherever it stands in
// that same spelling, and other placeholders stay as they are. An unknown first one, as in "%XYZ
// %DATE1", leaves the line alone. The ^M comes with the placeholder, not the command, since SET
// gets it too.
TEST(TemplateLine, PlaceholdersAndComments) {
    struct Case {
        const char* line;
        // No value means the line adds nothing to the script, not even an empty line.
        std::optional<std::string> expected;
    } cases[] = {
        {"TRANSMIT %ISSLIST ; the issues", "TRANSMIT \"IBM HRB^M\""},
        {"    DIAL %dialdir", "DIAL \" 1\""},  // leading blanks of the entry kept
        {"TRANSMIT %DATE1 %DATE2", "TRANSMIT \"01 02 91^M\" %DATE2"},
        {"%XYZ %DATE1", "%XYZ %DATE1"},
        {"TRANSMIT %FREQ", "TRANSMIT \"D^M\""},
        {"TRANSMIT %DATE2", "TRANSMIT \"01 07 91^M\""},
        {"LOG OPEN %FILNAME   ", "LOG OPEN \"C:\\LOG\\010991.LOG\""},
        {"TRANSMIT %FREQ,", "TRANSMIT %FREQ,"},  // glued: a longer word
        {"SET %Date1 %Date1 %DATE1", "SET \"01 02 91^M\" \"01 02 91^M\" %DATE1"},
        {"WAITFOR \"Issue:\" FOREVER", "WAITFOR \"Issue:\" FOREVER"},
        {"   ", std::nullopt},
        {"; a comment only", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExpandTemplateLine(c.line, DemoConfig(KindPlus), DemoParams()), c.expected)
            << c.line;
    }
}

// Inserted text must not be searched again: expanding until no placeholder is left would put
// %ISSLIST back on every pass and never end.
TEST(TemplateLine, AnIssueListHoldingItsPlaceholderTerminates) {
    ScriptParams params = DemoParams();
    params.issues = "IBM %ISSLIST";
    EXPECT_EQ(ExpandTemplateLine("TRANSMIT %ISSLIST", DemoConfig(KindPlus), params),
              "TRANSMIT \"IBM %ISSLIST^M\"");
}

// The generator on the headless machine: drive C: is a temporary folder
// holding PCPLUS\ and, for some tests, tkr.dat.
class GenerateScriptTest : public testing::Test {
  protected:
    GenerateScriptTest() : config(DemoConfig(KindPlus)) { t.data().mkdir("PCPLUS"); }

    // Reads config at the time of the call, so a test can change the dialect or directory between
    // two runs.
    int16_t Generate() {
        ScriptContext context{t.machine(), painter, "C:\\", waitSeconds, pendingKey};
        return GenerateScript(context, config, DemoParams(), scriptName);
    }

    // Holds for KindPlus; KindProcomm writes mmm34.cmd instead.
    fs::path ScriptFile() const { return t.data().path() / "PCPLUS" / "mmm34.asp"; }

    // Names in PCPLUS\ other than `keep`.
    std::vector<std::string> Others(const std::string& keep) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(t.data().path() / "PCPLUS")) {
            if (e.path().filename() != keep) names.push_back(e.path().filename().string());
        }
        return names;
    }

    tally_test::TestMachine t;
    console::Painter painter;
    Config config;
    float waitSeconds = 0;
    // Starts with a recognisable value, so that an untouched key ("old") can be told from a
    // cleared one ("").
    std::string pendingKey = "old";
    std::string scriptName;
};

TEST_F(GenerateScriptTest, BuiltInScriptIsOwnerOnlyAndReplacesTheOldOne) {
    t.data().write("PCPLUS/mmm34.asp", "old content that is longer than nothing\r\n");
    // Wider rights on the old file make sure that the 0600 checked below comes from the generator
    // and is not inherited. The script holds the password in plain text.
    fs::permissions(ScriptFile(), fs::perms(0644));
    ASSERT_EQ(Generate(), 0);
    EXPECT_EQ(scriptName, "mmm34.asp");
    EXPECT_EQ(t.data().read("PCPLUS/mmm34.asp"), BuiltInScriptText(config, DemoParams()));
    struct stat st {};
    ASSERT_EQ(::stat(ScriptFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_TRUE(Others("mmm34.asp").empty());
    EXPECT_EQ(pendingKey, "old");  // no notice without a template
    EXPECT_EQ(t.backend().elapsed(), 0);

    config.procommKind = KindProcomm;
    ASSERT_EQ(Generate(), 0);
    EXPECT_EQ(scriptName, "mmm34.cmd");
    EXPECT_EQ(SplitCrLf(t.data().read("PCPLUS/mmm34.cmd")).size(), 28u);
}

TEST_F(GenerateScriptTest, TemplateIsExpandedAfterTheOneSecondNotice) {
    // Mixes CR LF with a bare LF, comments and blank lines; only four lines may remain, each
    // closed by CR LF.
    t.data().write("tkr.dat",
                   "; retrieval through my own entry\r\n"
                   "DIAL %DIALDIR\r\n"
                   "  TRANSMIT %ISSLIST ; the issues\n"
                   "LOG OPEN %FILNAME\r\n"
                   "QUIT\r\n"
                   "\r\n"
                   "   ; trailing comment\r\n"
                   "\r\n");
    // Starts false, so the test also fails if the callback never runs. The notice has to be looked
    // at from there, while Generate() is still busy.
    bool noticeShown = false;
    t.backend().then([&] {
        noticeShown = t.rowText(12).find("Building alternate file") != std::string::npos &&
                      t.rowText(13).find("based on TKR.DAT") != std::string::npos;
    });
    ASSERT_EQ(Generate(), 0);
    EXPECT_TRUE(noticeShown);
    EXPECT_GE(t.backend().elapsed(), 1.0);
    EXPECT_LT(t.backend().elapsed(), 1.5);
    EXPECT_EQ(pendingKey, "");
    EXPECT_EQ(waitSeconds, 0);
    EXPECT_EQ(t.data().read("PCPLUS/mmm34.asp"),
              "DIAL \" 1\"\r\nTRANSMIT \"IBM HRB^M\"\r\nLOG OPEN \"C:\\LOG\\010991.LOG\"\r\n"
              "QUIT\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(ScriptFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(GenerateScriptTest, AKeyCutsTheNoticeShortAndIsPending) {
    t.data().write("tkr.dat", "QUIT\r\n");
    t.backend().after(200).key("x");
    ASSERT_EQ(Generate(), 0);
    // The full notice takes at least 1.0, so a value below 0.5 shows that the key ended it.
    EXPECT_LT(t.backend().elapsed(), 0.5);
    EXPECT_EQ(pendingKey, "x");
}

TEST_F(GenerateScriptTest, AnUnreadableTemplateIsReportedAndWritesNothing) {
    t.data().mkdir("tkr.dat");  // found by the existence check, cannot be read
    EXPECT_NE(Generate(), 0);
    EXPECT_FALSE(t.data().exists("PCPLUS/mmm34.asp"));
    // An empty name excludes nothing, so the folder must be completely empty, temporary files
    // included.
    EXPECT_TRUE(Others("").empty());
}

TEST_F(GenerateScriptTest, AFailedWriteLeavesTheOldScriptAndNothingElse) {
    const std::string old = "old script\r\n";
    struct Case {
        const char* what;
        std::function<bool()> setup;  // false: the case cannot be made here
        std::function<void()> undo;
    } cases[] = {
        {"procomm directory not writable",
         [&] {
             fs::permissions(t.data().path() / "PCPLUS", fs::perms(0555));
             // Root writes anyway; then this case cannot be made.
             return ::access((t.data().path() / "PCPLUS").c_str(), W_OK) != 0;
         },
         [&] { fs::permissions(t.data().path() / "PCPLUS", fs::perms(0755)); }},
        {"the disk takes no more bytes", [] { return tally_test::StopFileGrowth(); },
         [] { tally_test::AllowFileGrowth(); }},
    };
    int made = 0;
    for (const Case& c : cases) {
        // Written before the setup, since both setups are there to make writing fail.
        t.data().write("PCPLUS/mmm34.asp", old);
        if (!c.setup()) {
            // Needed even for a case that was not made: the setup may have changed the permissions
            // before it returned false.
            c.undo();
            std::cout << "[ info ] not made here: " << c.what << "\n";
            continue;
        }
        ++made;
        const int16_t code = Generate();
        // Undone before the checks, so that they and the next case run under normal conditions.
        c.undo();
        EXPECT_NE(code, 0) << c.what;
        EXPECT_EQ(t.data().read("PCPLUS/mmm34.asp"), old) << c.what;
        EXPECT_TRUE(Others("mmm34.asp").empty()) << c.what;
    }
    // Without this the test would pass having checked nothing if neither case could be made.
    EXPECT_GT(made, 0);
}

TEST_F(GenerateScriptTest, AMissingProcommDirectoryIsAPathNotFound) {
    config.procommDir = "C:\\NOWHERE\\";
    EXPECT_EQ(Generate(), host::dos::kPathNotFound);
    // The missing folder must not be created along the way.
    EXPECT_FALSE(t.data().exists("NOWHERE"));
}

}  // namespace
}  // namespace procomm
