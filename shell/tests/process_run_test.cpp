// F10 on the main screen: the refusals and their order, the score card, the
// stop after Esc or a drive error, the summary, and output equal to the
// batch tool's.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/batch_tool.h"
#include "console/painter.h"
#include "host/dos_fs.h"
#include "host/exit.h"
#include "host/headless.h"
#include "host/machine.h"
#include "shell/main_screen.h"
#include "shell/program.h"
#include "shell/tests/session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_machine.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
using tally_test::TempDir;

// ---------------------------------------------------------------------------
// LOG files

const std::string kHeadings = "  Date          Volume        High          Low         Close";
const std::string kRule = "--------- ------------   ----------  ----------  ----------";

// A column-form price line: date in columns 1-9, volume right-aligned in
// 10-21, high in 25-34, low in 37-46 and close in 49-58.
std::string ColumnLine(const std::string& date, const std::string& volume, const std::string& high,
                       const std::string& low, const std::string& close) {
    auto right = [](const std::string& text, size_t width) {
        return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
    };
    std::string line = date;
    line.resize(9, ' ');
    return line + right(volume, 12) + "   " + right(high, 10) + "  " + right(low, 10) + "  " +
           right(close, 10);
}

std::string DateOf(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%2d/%02d/91", 1 + (i / 28) % 12, 1 + i % 28);
    return buf;
}

std::vector<std::string> IssueHeader(const std::string& ticker) {
    return {"Cusip: 000000  " + ticker + " Corp  Ticker: " + ticker,
            "Exchange: NYSE   Daily prices", "", kHeadings, kRule};
}

// The price lines of a column-form table whose closes are all `price`.
std::vector<std::string> ColumnPrices(int quotes, int price) {
    std::vector<std::string> lines;
    for (int i = 0; i < quotes; ++i) {
        lines.push_back(ColumnLine(DateOf(i), "1,000", std::to_string(price) + " 1/2",
                                   std::to_string(price - 1) + " 3/4", std::to_string(price)));
    }
    return lines;
}

// An issue in the column form, ended by its "Prices A" line.
std::vector<std::string> ColumnIssue(const std::string& ticker, int quotes, int price) {
    std::vector<std::string> lines = IssueHeader(ticker);
    for (auto& l : ColumnPrices(quotes, price)) lines.push_back(l);
    lines.push_back("Prices Adjusted for splits and dividends");
    lines.push_back("Enter choice !");
    return lines;
}

// An issue in the decimal form; it runs to the end of the file.
std::vector<std::string> DecimalIssue(const std::string& ticker, int quotes) {
    std::vector<std::string> lines = IssueHeader(ticker);
    for (int i = 0; i < quotes; ++i) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s  %8d  %4d.%02d  %4d.%02d  %4d.%02d", DateOf(i).c_str(),
                      1000 + 17 * i, 40 + i % 7, (i * 13) % 100, 39 + i % 7, (i * 7) % 100,
                      39 + i % 9, (i * 29) % 100);
        lines.push_back(buf);
    }
    return lines;
}

std::string Joined(const std::vector<std::vector<std::string>>& parts) {
    std::string text = "Welcome to the quotes service\r\nEnter choice !\r\n";
    for (const auto& part : parts)
        for (const auto& line : part) text += line + "\r\n";
    return text;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every file of a folder, by name, with its content.
std::map<std::string, std::string> FolderContent(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::directory_iterator(dir))
        files[e.path().filename().string()] = ReadFile(e.path());
    return files;
}

// ---------------------------------------------------------------------------
// The program on the headless machine

// Hands out the given times of day first (the run's start and end), then
// the virtual clock's.
class ClockedBackend : public host::HeadlessBackend {
  public:
    explicit ClockedBackend(Options o) : HeadlessBackend(o) {}
    double secondsSinceMidnight() override {
        if (timesOfDay.empty()) return HeadlessBackend::secondsSinceMidnight();
        const double t = timesOfDay.front();
        timesOfDay.pop_front();
        return t;
    }
    std::deque<double> timesOfDay;
};

// The main screen over a temporary data folder (drive C:) with the folders
// LOG, TKR and PRN, and the program's own commands.
class RunSession {
  public:
    explicit RunSession(host::Adapter adapter = host::Adapter::ColourEga) {
        testing::MakeDataFolders(folder);
        host::HeadlessBackend::Options o;
        o.adapter = adapter;
        auto b = std::make_unique<ClockedBackend>(o);
        backend = b.get();
        machine = tally_test::MakeHeadlessMachine(folder.path(), std::move(b));
        program = std::make_unique<Program>(*machine);
        testing::SetUpProgram(*program, adapter);
    }

    fs::path host(const std::string& rel) const { return folder.path() / rel; }
    void write(const std::string& rel, const std::string& content) const {
        folder.write(rel, content);
    }
    std::string read(const std::string& rel) const { return folder.read(rel); }
    bool exists(const std::string& rel) const { return folder.exists(rel); }

    // Runs the main screen until the program ends; the exit code.
    int run() {
        try {
            RunMainScreen(*program);
        } catch (const host::EndProgram& end) {
            return end.exitCode;
        }
    }
    // Adds Esc and y (end the program) to the script and runs it.
    int runAndExit() {
        backend->keys({"esc", "y"});
        return run();
    }

    std::string row(int r) const { return host::RowText(machine->screen(), 0, r); }
    std::string text(int r, int c, int length) const {
        return host::TextAt(machine->screen(), 0, r, c, length);
    }
    uint8_t attr(int r, int c) const { return machine->screen().attr(0, r - 1, c - 1); }
    bool shows(int r, const std::string& what) const {
        return row(r).find(what) != std::string::npos;
    }
    // The key line of the main screen (stored screen 25) is on show.
    bool mainScreenShown() const { return shows(25, "F1 - Menu   F10 - Process"); }
    int beeps() const {
        int n = 0;
        for (const auto& s : backend->sounds()) n += s.kind == host::Sound::Beep;
        return n;
    }

    TempDir folder;
    ClockedBackend* backend = nullptr;
    std::unique_ptr<host::Machine> machine;
    std::unique_ptr<Program> program;
};

// ---------------------------------------------------------------------------
// Refusals

TEST(ProcessRefusal, EachCheckShowsItsBoxInOrderAndTouchesNoFile) {
    struct Case {
        const char* what;
        std::vector<std::string_view> keys;  // from the LOG panel to F10
        int firstRow;
        std::string line1, line2;
    } const cases[] = {
        // LOG file marked, TKR output switched off.
        {"no output kind",
         {"space", "tab", "tab", "space", "F10"},
         14,
         "You must choose at least one type of",
         "file to produce (TKR or PRN)."},
        // PRN output without a layout wins over a marked TKR file with TKR on.
        {"no layout",
         {"space", "tab", "space", "tab", "tab", "space", "F10"},
         9,
         "You did not decide which kind of",
         "PRN file you want to produce."},
        // A TKR file of the first page marked with TKR output on, LOG file too.
        {"TKR from TKR",
         {"space", "tab", "space", "F10"},
         13,
         "You cannot produce a TKR file",
         "from another TKR file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunSession s;
        s.write("LOG/A.LOG", Joined({ColumnIssue("IBM", 3, 100)}));
        s.write("TKR/OLD.TKR", Joined({ColumnIssue("OLD", 3, 100)}));
        const std::string oldTkr = s.read("TKR/OLD.TKR");
        bool boxSeen = false, backSeen = false;
        for (size_t i = 0; i + 1 < c.keys.size(); ++i) s.backend->key(c.keys[i]);
        s.backend->then([&] { s.backend->clearSounds(); }).key(c.keys.back());
        s.backend->then([&] {
            boxSeen = true;
            EXPECT_TRUE(s.shows(c.firstRow, c.line1)) << s.row(c.firstRow);
            EXPECT_TRUE(s.shows(c.firstRow + 1, c.line2)) << s.row(c.firstRow + 1);
            EXPECT_FALSE(s.shows(16, "S C O R E"));  // no score card
            EXPECT_EQ(s.beeps(), 1);
        });
        s.backend->key("x").then([&] {
            backSeen = true;
            EXPECT_TRUE(s.mainScreenShown());
            EXPECT_FALSE(s.shows(c.firstRow, c.line1));
            // The main screen started afresh: marks and options at their defaults.
            EXPECT_EQ(s.program->list(PanelLog).marks[1], 0);
            EXPECT_TRUE(s.program->mainScreen.OutputTkr);
            EXPECT_FALSE(s.program->mainScreen.OutputPrn);
        });
        EXPECT_EQ(s.runAndExit(), 0);
        EXPECT_TRUE(boxSeen && backSeen);
        EXPECT_FALSE(s.exists("TKR/IBM.TKR"));
        EXPECT_EQ(s.read("TKR/OLD.TKR"), oldTkr);
        EXPECT_TRUE(fs::is_empty(s.host("PRN")));
    }
}

TEST(ProcessRefusal, MessageStaysForWaitSecondsWithoutAKey) {
    RunSession s;
    s.write("LOG/A.LOG", Joined({ColumnIssue("IBM", 3, 100)}));
    s.program->startup.WaitSeconds = 3;
    double shownAt = 0;
    bool backSeen = false;
    // TKR output off: the first refusal.
    s.backend->keys({"space", "tab", "space", "F10"});
    s.backend->then([&] {
        shownAt = s.backend->elapsed();
        EXPECT_TRUE(s.shows(14, "You must choose at least one type of"));
    });
    // Comes due while the box would still be there, had the wait no limit.
    s.backend->after(3500).then([&] {
        backSeen = true;
        EXPECT_TRUE(s.mainScreenShown());
        EXPECT_FALSE(s.shows(14, "You must choose"));
        EXPECT_GE(s.backend->elapsed() - shownAt, 3.0);
    });
    EXPECT_EQ(s.runAndExit(), 0);
    EXPECT_TRUE(backSeen);
}

// ---------------------------------------------------------------------------
// Which files, in which order

TEST(ProcessRun, NothingMarkedShowsTheMessage) {
    RunSession s;
    s.write("LOG/A.LOG", Joined({ColumnIssue("IBM", 3, 100)}));
    bool seen = false;
    s.backend->then([&] { s.backend->clearSounds(); }).key("F10");
    s.backend->then([&] {
        seen = true;
        EXPECT_TRUE(s.shows(9, "You did not chose a LOG or TKR")) << s.row(9);
        EXPECT_TRUE(s.shows(10, "file to process.  Try again.")) << s.row(10);
        EXPECT_EQ(s.beeps(), 1);
    });
    s.backend->key("x").then([&] { EXPECT_TRUE(s.mainScreenShown()); });
    EXPECT_EQ(s.runAndExit(), 0);
    EXPECT_TRUE(seen);
    EXPECT_TRUE(fs::is_empty(s.host("TKR")));
}

TEST(ProcessRun, LogFilesInPanelOrderThenTkrFiles) {
    RunSession s;
    // IBM.PRN is written by both LOG files, MSFT.PRN by a LOG file and the
    // TKR file: the last one read wins.
    s.write("LOG/A.LOG", Joined({ColumnIssue("IBM", 3, 111), ColumnIssue("MSFT", 3, 111)}));
    s.write("LOG/B.LOG", Joined({ColumnIssue("IBM", 3, 222)}));
    s.write("TKR/X.TKR", Joined({ColumnIssue("MSFT", 3, 333)}));
    const std::string tkrBefore = s.read("TKR/X.TKR");
    bool summarySeen = false;
    // B marked before A; the TKR file marked before leaving for the options;
    // TKR output off, PRN output on with the first layout.
    s.backend->keys({"down", "space", "space", "tab", "space", "tab", "space", "tab", "space",
                     "tab", "space", "F10"});
    s.backend->then([&] {
        summarySeen = true;
        EXPECT_TRUE(s.shows(25, "Press Any Key to Continue"));
        EXPECT_EQ(s.text(18, 68, 3), "  3");  // files
    });
    s.backend->key("x");
    EXPECT_EQ(s.runAndExit(), 0);
    EXPECT_TRUE(summarySeen);
    const std::string ibm = s.read("PRN/IBM.PRN");
    const std::string msft = s.read("PRN/MSFT.PRN");
    EXPECT_NE(ibm.find("222"), std::string::npos) << ibm;
    EXPECT_EQ(ibm.find("111"), std::string::npos) << ibm;
    EXPECT_NE(msft.find("333"), std::string::npos) << msft;
    EXPECT_EQ(msft.find("111"), std::string::npos) << msft;
    // No TKR output at all.
    EXPECT_EQ(s.read("TKR/X.TKR"), tkrBefore);
    EXPECT_FALSE(s.exists("TKR/IBM.TKR"));
}

TEST(ProcessRun, TkrFileBeyondTheFirstPageIsReadWithTkrOutputOff) {
    RunSession s;
    s.write("LOG/A.LOG", Joined({ColumnIssue("IBM", 4, 100)}));
    for (int i = 1; i <= 29; ++i) s.write("TKR/" + testing::Session::Numbered(i, "TKR"), "x\r\n");
    s.write("TKR/" + testing::Session::Numbered(30, "TKR"), Joined({ColumnIssue("ZZZ", 5, 50)}));
    const std::string tkr30 = s.read("TKR/F0030.TKR");
    bool summarySeen = false;
    // The LOG file; in the TKR panel the last file (30, on the second page);
    // then PRN output with the first layout, TKR output staying on.
    s.backend->keys({"space", "tab", "end", "space", "tab", "tab", "space", "tab", "space", "F10"});
    s.backend->then([&] {
        summarySeen = true;
        EXPECT_FALSE(s.program->mainScreen.TkrMarked);
        EXPECT_TRUE(s.shows(25, "Press Any Key to Continue"));
        EXPECT_EQ(s.text(18, 68, 3), "  2");
        EXPECT_EQ(s.text(19, 56, 4), "   9");
    });
    s.backend->key("x");
    EXPECT_EQ(s.runAndExit(), 0);
    ASSERT_TRUE(summarySeen);
    // The LOG file with TKR output, the TKR file without.
    EXPECT_TRUE(s.exists("TKR/IBM.TKR"));
    EXPECT_TRUE(s.exists("PRN/IBM.PRN"));
    EXPECT_TRUE(s.exists("PRN/ZZZ.PRN"));
    EXPECT_FALSE(s.exists("TKR/ZZZ.TKR"));
    EXPECT_EQ(s.read("TKR/F0030.TKR"), tkr30);
}

// ---------------------------------------------------------------------------
// Stopping

TEST(ProcessRun, EscDiscardsTheIssueBeingReadAndStopsTheRun) {
    RunSession s;
    const auto first = ColumnIssue("AAA", 10, 100);
    s.write("LOG/A.LOG",
            Joined({first, ColumnIssue("BBB", 3000, 200), ColumnIssue("CCC", 5, 300)}));
    s.write("LOG/B.LOG", Joined({ColumnIssue("DDD", 5, 400)}));
    bool backSeen = false, messageSeen = false;
    // Esc reaches the keyboard while the long table of BBB is read.
    s.backend->keys({"space", "space", "F10"}).typeAhead("esc");
    s.backend->then([&] {
        backSeen = true;
        // Straight back to the main screen: no time, no prompt.
        EXPECT_TRUE(s.mainScreenShown());
        EXPECT_FALSE(s.shows(20, "Seconds"));
        EXPECT_FALSE(s.program->run.RunHalted);  // cleared by the fresh start
    });
    // Nothing is marked any more.
    s.backend->key("F10").then([&] {
        messageSeen = true;
        EXPECT_TRUE(s.shows(9, "You did not chose a LOG or TKR")) << s.row(9);
    });
    s.backend->key("x");
    EXPECT_EQ(s.runAndExit(), 0);
    EXPECT_TRUE(backSeen && messageSeen);
    // The issue finished before Esc stays whole; the one being read is gone,
    // and nothing after it was read.
    const std::string aaa = s.read("TKR/AAA.TKR");
    for (size_t i = 5; i < 15; ++i)
        EXPECT_NE(aaa.find(first[i] + "\r\n"), std::string::npos) << first[i];
    EXPECT_FALSE(s.exists("TKR/BBB.TKR"));
    EXPECT_FALSE(s.exists("TKR/CCC.TKR"));
    EXPECT_FALSE(s.exists("TKR/DDD.TKR"));
}

TEST(ProcessRun, DriveNotRespondingWhileAnIssuesFilesAreOpened) {
    struct Case {
        const char* answer;
        bool ends;
    } const cases[] = {{"x", false}, {"enter", false}, {"a", true}, {"A", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        RunSession s;
        s.write("LOG/A.LOG", Joined({ColumnIssue("IBM", 3, 100), ColumnIssue("MSFT", 3, 100)}));
        s.write("LOG/B.LOG", Joined({ColumnIssue("ORCL", 3, 100)}));
        const fs::path driveD = s.host("DRIVED");
        const fs::path away = s.host("DRIVED.AWAY");
        fs::create_directories(driveD);
        s.machine->fs().mapDrive('D', driveD);
        s.program->config.tkrPath = "D:\\";
        bool boxSeen = false, backSeen = false;
        // Both LOG files; PRN output with the first layout; then drive D:
        // stops answering.
        s.backend->keys({"space", "space", "tab", "tab", "space", "tab", "space"});
        s.backend->then([&] {
            fs::rename(driveD, away);
            s.backend->clearSounds();
        });
        s.backend->key("F10").then([&] {
            boxSeen = true;
            EXPECT_EQ(s.text(11, 27, 25), "Drive not responding.    ");
            EXPECT_EQ(s.text(12, 27, 25), "Correct problem and press");
            EXPECT_EQ(s.text(13, 27, 25), "any key to continue.     ");
            EXPECT_EQ(s.text(14, 27, 25), "Press \"A\" to abort.      ");
            EXPECT_EQ(s.attr(12, 27), 0x6E);
            EXPECT_EQ(s.attr(12, 59), 0x1E);  // painted without the shadow
            EXPECT_TRUE(testing::IsAlertTone(s.backend->sounds(), 0));
            fs::rename(away, driveD);
        });
        s.backend->key(c.answer);
        if (!c.ends) {
            s.backend->then([&] {
                backSeen = true;
                EXPECT_TRUE(s.mainScreenShown());
                EXPECT_FALSE(s.shows(20, "Seconds"));
            });
            EXPECT_EQ(s.runAndExit(), 0);
            EXPECT_TRUE(backSeen);
        } else {
            EXPECT_EQ(s.run(), 0);
            // The screen is cleared.
            for (int r = 1; r <= host::kRows; ++r) EXPECT_EQ(s.row(r), std::string(80, ' '));
            EXPECT_EQ(s.attr(12, 30), 0x07);
        }
        EXPECT_TRUE(boxSeen);
        // The run stopped at the first issue: no file of any issue.
        EXPECT_TRUE(fs::is_empty(s.host("PRN")));
        EXPECT_TRUE(fs::is_empty(driveD));
    }
}

TEST(ProcessRun, AFileThatCannotBeReadOrCreatedIsReported) {
    struct Case {
        const char* what;
        std::string breakIt;  // removed before F10, put back while the message shows
        std::string message;
        bool summary;  // the run goes on to the summary
    } const cases[] = {
        {"LOG file gone", "LOG/A.LOG", "Error 2 reading C:\\LOG\\A.LOG", true},
        {"TKR folder gone", "TKR", "Error 3 opening C:\\TKR\\IBM.TKR", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunSession s;
        s.write("LOG/A.LOG", Joined({ColumnIssue("IBM", 3, 100)}));
        const fs::path broken = s.host(c.breakIt);
        const fs::path away = s.host("AWAY");
        bool messageSeen = false, afterSeen = false;
        s.backend->key("space").then([&] {
            fs::rename(broken, away);
            s.backend->clearSounds();
        });
        s.backend->key("F10").then([&] {
            messageSeen = true;
            EXPECT_EQ(s.row(25), c.message + std::string(80 - c.message.size(), ' '));
            EXPECT_EQ(s.attr(25, 1), 0x71);
            EXPECT_EQ(s.beeps(), 1);
            fs::rename(away, broken);
        });
        s.backend->key("x").then([&] {
            afterSeen = true;
            EXPECT_EQ(s.shows(25, "Press Any Key to Continue"), c.summary);
            EXPECT_EQ(s.mainScreenShown(), !c.summary);
        });
        if (c.summary) s.backend->key("x");
        EXPECT_EQ(s.runAndExit(), 0);
        EXPECT_TRUE(messageSeen && afterSeen);
        EXPECT_FALSE(s.exists("TKR/IBM.TKR"));
    }
}

// ---------------------------------------------------------------------------
// The score card and the summary

TEST(ScoreCard, CountsInTheirColumnsAndThePrompt) {
    struct Case {
        host::Adapter adapter;
        uint8_t promptAttr;  // the normal colours reversed
    } const cases[] = {{host::Adapter::ColourEga, 0x71}, {host::Adapter::Mono, 0x70}};
    for (const Case& c : cases) {
        RunSession s(c.adapter);
        s.write("LOG/A.LOG", Joined({ColumnIssue("AAA", 1000, 100), ColumnIssue("BBB", 234, 100)}));
        bool seen = false;
        s.backend->keys({"space"});
        s.backend->then([&] { s.backend->clearSounds(); }).key("F10");
        s.backend->then([&] {
            seen = true;
            EXPECT_TRUE(s.shows(16, "S C O R E   C A R D"));
            EXPECT_EQ(s.text(18, 47, 26), " Issues     2  Files   1  ");
            EXPECT_EQ(s.text(19, 56, 4), "1234");
            for (int col : {56, 59, 68, 70}) EXPECT_EQ(s.attr(18, col), 0x0F) << col;
            for (int col : {56, 59}) EXPECT_EQ(s.attr(19, col), 0x0F) << col;
            EXPECT_EQ(s.text(25, 1, 78),
                      std::string(27, ' ') + "Press Any Key to Continue" + std::string(26, ' '));
            for (int col : {1, 28, 78}) EXPECT_EQ(s.attr(25, col), c.promptAttr) << col;
            ASSERT_FALSE(s.backend->sounds().empty());
            EXPECT_EQ(s.backend->sounds().back().kind, host::Sound::Beep);
        });
        s.backend->key("x").then([&] { EXPECT_TRUE(s.mainScreenShown()); });
        EXPECT_EQ(s.runAndExit(), 0);
        EXPECT_TRUE(seen);
    }
}

TEST(ScoreCard, CountsOfEarlierFilesStayOnTheCardOfTheNext) {
    RunSession s;
    s.write("LOG/A.LOG", Joined({ColumnIssue("AAA", 7, 100), ColumnIssue("BBB", 5, 100)}));
    s.write("LOG/B.LOG", "A session without any issue\r\n");
    bool seen = false;
    s.backend->keys({"space", "space", "F10"});
    s.backend->then([&] {
        seen = true;
        EXPECT_EQ(s.text(18, 56, 4), "   2");
        EXPECT_EQ(s.text(18, 68, 3), "  2");
        EXPECT_EQ(s.text(19, 56, 4), "  12");
    });
    s.backend->key("x");
    EXPECT_EQ(s.runAndExit(), 0);
    EXPECT_TRUE(seen);
}

TEST(ScoreCard, ACountWiderThanItsColumnsRunsOnToTheRightInsideTheCard) {
    RunSession s;
    s.write("LOG/A.LOG", Joined({ColumnIssue("AAA", 12345, 100)}));
    bool seen = false;
    s.backend->keys({"space", "F10"});
    s.backend->then([&] {
        seen = true;
        EXPECT_EQ(s.text(19, 46, 28), "\xBA Quotes  12345            \xBA");
        EXPECT_EQ(s.attr(19, 60), 0x0F);
    });
    s.backend->key("x");
    EXPECT_EQ(s.runAndExit(), 0);
    EXPECT_TRUE(seen);
}

// The screen is shown by the machine's throttled look during long work, not
// by the run's own drawing: with the virtual clock standing still during the
// run, a run of many issues and lines shows it hardly at all.
TEST(ScoreCard, TheRunDoesNotShowTheScreenForEveryIssueOrLine) {
    RunSession s;
    std::vector<std::vector<std::string>> issues;
    for (int i = 0; i < 90; ++i) issues.push_back(ColumnIssue("I" + std::to_string(i), 40, 100));
    s.write("LOG/A.LOG", Joined(issues));
    uint64_t before = 0;
    bool seen = false;
    s.backend->key("space").then([&] { before = s.backend->presentCount(); }).key("F10");
    s.backend->then([&] {
        seen = true;
        EXPECT_EQ(s.text(19, 56, 4), "3600");
        // The summary's own wait shows it once or twice.
        EXPECT_LE(s.backend->presentCount() - before, 4u);
    });
    s.backend->key("x");
    EXPECT_EQ(s.runAndExit(), 0);
    EXPECT_TRUE(seen);
}

TEST(ScoreCard, ElapsedSecondsFromRoundedTimesOfDay) {
    struct Case {
        double start, end;
        std::string shown;  // row 20 from column 56
    } const cases[] = {
        {10.3, 10.6, " 1 "},  // 10 and 11
        {10.2, 10.4, " 0 "},
        {3600.0, 3725.49, " 125 "},
        {86399.4, 0.4, " 1 "},  // past midnight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        RunSession s;
        s.write("LOG/A.LOG", Joined({ColumnIssue("AAA", 2, 100)}));
        bool seen = false;
        s.backend->key("space").then([&] { s.backend->timesOfDay = {c.start, c.end}; }).key("F10");
        s.backend->then([&] {
            seen = true;
            EXPECT_EQ(s.text(20, 56, c.shown.size() + 8), c.shown + " Seconds");
            EXPECT_EQ(s.attr(20, 56), 0x0F);
            EXPECT_EQ(s.attr(20, 56 + static_cast<int>(c.shown.size()) - 1), 0x0F);
            EXPECT_EQ(s.attr(20, 56 + static_cast<int>(c.shown.size())), 0x07);
            EXPECT_EQ(s.attr(20, 56 + static_cast<int>(c.shown.size()) + 7), 0x07);
        });
        s.backend->key("x");
        EXPECT_EQ(s.runAndExit(), 0);
        EXPECT_TRUE(seen);
    }
}

// ---------------------------------------------------------------------------
// The same output as the batch tool

TEST(ProcessRun, TkrAndPrnFilesEqualTheBatchToolsByteForByte) {
    struct Case {
        const char* layout;  // the batch tool's name
        int layoutTabs;      // tabs from the PRN output field to the layout
    } const cases[] = {{"close", 1}, {"hlc", 2}, {"vhlc", 3}};
    // Column-form issues (one with holidays and a line without trading), an
    // issue already in a TKR file, and a decimal-form issue to the end.
    std::vector<std::string> odd = IssueHeader("ODD");
    odd.push_back("");
    odd.push_back(ColumnLine(" 1/02/91", "1,234,500", "113 1/2", "111 3/4", "112 7/8"));
    odd.push_back(ColumnLine(" 1/01/91", "HOLIDAY", "", "", ""));
    odd.push_back(ColumnLine(" 1/03/91", "0", "0", "0", "0"));
    odd.push_back("");
    odd.push_back(ColumnLine(" 1/07/91", "987,000", "1250", "113 5/8", "113"));
    odd.push_back("Prices Adjusted for splits and dividends");
    const std::string log = Joined(
        {ColumnIssue("IBM", 40, 120), odd, ColumnIssue("OLD", 7, 80), DecimalIssue("DEC", 60)});
    const std::string oldTkr = Joined({ColumnIssue("OLD", 3, 70)});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        RunSession s;
        s.write("LOG/S1.LOG", log);
        s.write("TKR/OLD.TKR", oldTkr);
        // The LOG file; past the TKR panel; PRN output on and the layout.
        s.backend->keys({"space", "tab", "tab", "tab", "space"});
        for (int i = 0; i < c.layoutTabs; ++i) s.backend->key("tab");
        s.backend->keys({"space", "F10", "x"});
        EXPECT_EQ(s.runAndExit(), 0);

        TempDir batch;
        batch.write("S1.LOG", log);
        batch.write("TKR/OLD.TKR", oldTkr);
        batch.mkdir("PRN");
        app::BatchEnvironment env;
        env.settings.dataFolder = batch.path();
        env.currentDirectory = batch.path();
        env.secondsSinceMidnight = [] { return 0.0; };
        std::ostringstream out, err;
        ASSERT_EQ(app::RunBatch({std::string("--prn=") + c.layout, "--tkr-dir", "TKR", "--prn-dir",
                                 "PRN", "S1.LOG"},
                                out, err, env),
                  app::kBatchOk)
            << err.str();

        const auto screenTkr = FolderContent(s.host("TKR"));
        const auto screenPrn = FolderContent(s.host("PRN"));
        EXPECT_EQ(screenTkr.size(), 4u);
        EXPECT_EQ(screenPrn.size(), 4u);
        EXPECT_EQ(screenTkr, FolderContent(batch.path() / "TKR"));
        EXPECT_EQ(screenPrn, FolderContent(batch.path() / "PRN"));
    }
}

}  // namespace
}  // namespace shell
