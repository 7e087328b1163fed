// The simulated quotes service, driven over a socket pair as a script would.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "modem/calendar.h"
#include "modem/price_series.h"
#include "modem/quotes_service.h"
#include "quotes/parallel_capture.h"
#include "quotes/prn_file.h"
#include "quotes/proclogs.h"
#include "tests/support/temp_dir.h"

namespace modem {
namespace {

// The caller's end of the line: send answers, wait for prompts (bounded).
class Caller {
  public:
    // Runs ServeSession on a thread of its own, with the other end of the pair as both its input
    // and its output. The lambda copies the options, so the thread does not depend on the argument
    // living on.
    explicit Caller(const ServiceOptions& options) {
        int sv[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        fd_ = sv[0];
        service_ = std::async(std::launch::async, [fd = sv[1], options] {
            // The result is held while the descriptor closes. The close lets a waiting expect fail
            // at once, where a line left open would use up its five seconds.
            const SessionEnd end = ServeSession(fd, fd, options);
            ::close(fd);
            return end;
        });
    }
    // This end is closed before the members go: the future from std::async blocks in its
    // destructor until the session's thread returns, so a test that never calls end() still waits
    // here for its session.
    ~Caller() {
        if (fd_ >= 0) ::close(fd_);
    }

    void send(std::string_view text) {
        ASSERT_EQ(::write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    // What came up to and including `text`; fails after five seconds.
    std::string expect(std::string_view text) {
        for (;;) {
            // The buffer is searched before any read, since one read may bring several prompts.
            // What follows the match stays for the next call: with "ab!!cd" waiting, expect("!")
            // returns "ab!" and leaves "!cd".
            if (size_t at = buf_.find(text); at != std::string::npos) {
                std::string got = buf_.substr(0, at + text.size());
                buf_.erase(0, at + text.size());
                return got;
            }
            // The five seconds start again with each chunk that arrives, so they limit silence on
            // the line and not the whole wait.
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 5000) != 1) {
                ADD_FAILURE() << "no \"" << text << "\" in: " << buf_;
                return "";
            }
            char b[4096];
            const ssize_t n = ::read(fd_, b, sizeof b);
            if (n <= 0) {
                ADD_FAILURE() << "line closed waiting for \"" << text << "\" after: " << buf_;
                return "";
            }
            buf_.append(b, static_cast<size_t>(n));
        }
    }
    // Only the sending side is shut, so the session reads end of input but can still write. Call
    // it once: get() waits for the thread and leaves the future empty.
    SessionEnd end() {
        ::shutdown(fd_, SHUT_WR);
        return service_.get();
    }
    // Does not wait for an answer to the password, so the same steps serve an accepted and a
    // refused login.
    void logIn(std::string_view password = "DEMOPASS") {
        send("\x03");
        expect("ID:");
        send("12345,6789\r");
        expect("ord:");
        send(std::string(password) + "\r");
    }
    // Logs in, enters MMM-34 and asks for the issues; returns the answer up
    // to the prompt after the tables.
    std::string request(std::string_view issues, std::string_view freq, std::string_view from,
                        std::string_view to) {
        logIn();
        expect("!!");
        send("GO MMM-34\r");
        expect("Issue:");
        send("/s\r");
        expect("Issue:");
        send(std::string(issues) + "\r");
        expect("onthly? :");
        send(std::string(freq) + "\r");
        // expect removes what it matched, so the second wait for "date?" needs a second prompt and
        // cannot be met by the first.
        expect("date?");
        send(std::string(from) + "\r");
        expect("date?");
        send(std::string(to) + "\r");
        // The answer ends at the first exclamation mark, so one inside a table would cut it short.
        return expect("!");
    }

  private:
    int fd_ = -1;
    std::string buf_;
    std::future<SessionEnd> service_;
};

ServiceOptions Options() {
    ServiceOptions o;
    o.account = "12345,6789";
    o.password = "DEMOPASS";
    o.latestDay = DayOf({1991, 3, 28});
    o.idleSeconds = 10;
    return o;
}

// The price lines of a table in the answer.
std::vector<std::string> PriceLines(const std::string& answer) {
    std::vector<std::string> lines;
    size_t start = 0;
    bool inTable = false;
    for (size_t end; (end = answer.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = answer.substr(start, end - start);
        // rfind with position 0 tests the start of the line. The dashes open a table and "Prices
        // A" closes it, so the lines of several tables in one answer end up in one list.
        if (line.rfind("---------", 0) == 0)
            inTable = true;
        else if (line.rfind("Prices A", 0) == 0)
            inTable = false;
        else if (inTable && !line.empty())
            lines.push_back(line);
    }
    return lines;
}

TEST(QuotesService, TheScriptsDialogueEndsWithLogOff) {
    Caller c(Options());
    const std::string answer = c.request("acme", "D", "12 17 90", "01 04 91");
    EXPECT_NE(answer.find("Cusip: 004573102  ACME INDUSTRIES  Ticker: ACME"), std::string::npos);
    EXPECT_NE(answer.find("Exchange: NYSE     Daily prices"), std::string::npos);
    const auto lines = PriceLines(answer);
    ASSERT_EQ(lines.size(), 15u);  // 15 weekdays, two of them holidays
    EXPECT_EQ(lines[0].substr(0, 9), " 12/17/90");
    // December 17 to 21 take indexes 0 to 4 and the 24th takes 5, so Christmas is 6; December 31
    // is 10 and New Year's Day 11.
    EXPECT_EQ(lines[6], " 12/25/90      HOLIDAY");
    EXPECT_EQ(lines[11].substr(0, 9), "  1/01/91");
    EXPECT_NE(lines[11].find("HOLIDAY"), std::string::npos);
    EXPECT_EQ(lines[14].substr(0, 9), "  1/04/91");
    c.send("\r");
    c.expect("Issue:");
    c.send("/m\r");
    c.expect("!");
    c.send("bye\r");
    // Seen before end() shuts the sending side, this text shows that "bye" ended the session and
    // not the end of input.
    c.expect("Connect time");
    EXPECT_EQ(c.end(), SessionEnd::LoggedOff);
}

TEST(QuotesService, AWrongPasswordIsRefusedWithoutData) {
    Caller c(Options());
    c.logIn("WRONG");
    const std::string refusal = c.expect("access denied");
    // The refusal holds everything since the password prompt, so without an exclamation mark in it
    // no command prompt came first.
    EXPECT_EQ(refusal.find("!"), std::string::npos);
    EXPECT_EQ(c.end(), SessionEnd::Refused);
}

TEST(QuotesService, AnUnknownSymbolIsNotFoundAndTheOthersFollow) {
    Caller c(Options());
    const std::string answer = c.request("XYZQ hrb", "D", "03 01 91", "03 05 91");
    EXPECT_NE(answer.find("Issue XYZQ not found\r\nIssues on file: ACME BRP CWID EVGR HRB IBM KMT "
                          "NWT PGL SUN TXR ZEN\r\n"),
              std::string::npos)
        << answer;
    EXPECT_NE(answer.find("Ticker: HRB"), std::string::npos);
    EXPECT_EQ(PriceLines(answer).size(), 3u);  // Friday, Monday, Tuesday
}

TEST(QuotesService, WeeklyAndMonthlyTablesAndTheLatestDate) {
    // A weekly or monthly line bears the first trading day of its period within the range.
    // December 1, 1990 is a Saturday, which gives Monday the 3rd, and January 1 is a holiday,
    // which gives the 2nd.
    struct Case {
        const char* freq;
        const char* from;
        const char* to;
        std::vector<std::string> dates;
    } cases[] = {
        // Wednesday Jan 2 starts the first week; then the Mondays.
        {"W", "01 02 91", "01 23 91", {"  1/02/91", "  1/07/91", "  1/14/91", "  1/21/91"}},
        {"m", "11 15 90", "02 10 91", {" 11/15/90", " 12/03/90", "  1/02/91", "  2/01/91"}},
        // Empty end date: up to the latest date on record (Thursday Mar 28).
        {"D", "03 25 91", "", {"  3/25/91", "  3/26/91", "  3/27/91", "  3/28/91"}},
        // An end date beyond it is cut back to it.
        {"W", "03 18 91", "12 31 91", {"  3/18/91", "  3/25/91"}},
    };
    for (const Case& k : cases) {
        Caller c(Options());
        const auto lines = PriceLines(c.request("BRP", k.freq, k.from, k.to));
        std::vector<std::string> dates;
        for (const auto& l : lines) dates.push_back(l.substr(0, 9));
        EXPECT_EQ(dates, k.dates) << k.freq << " " << k.from;
    }
    // A weekly line sums the week's volumes and takes its extremes.
    const Issue& brp = *FindIssue("brp");
    const auto days = PriceTable(brp, DayOf({1991, 1, 7}), DayOf({1991, 1, 11}), Frequency::Daily);
    const auto week = PriceTable(brp, DayOf({1991, 1, 7}), DayOf({1991, 1, 11}), Frequency::Weekly);
    ASSERT_EQ(days.size(), 5u);
    ASSERT_EQ(week.size(), 1u);
    int64_t volume = 0;
    // One starts below and the other above real prices, so the first day sets both.
    int32_t high = 0, low = 1 << 30;
    for (const auto& d : days) {
        volume += d.volume;
        high = std::max(high, d.high);
        low = std::min(low, d.low);
    }
    EXPECT_EQ(week[0].volume, volume);
    EXPECT_EQ(week[0].high, high);
    EXPECT_EQ(week[0].low, low);
    EXPECT_EQ(week[0].close, days.back().close);
}

TEST(QuotesService, PriceTexts) {
    // Prices are counted in eighths: 849 is 106 and 1/8. The fraction is reduced, 6/8 to 3/4, and
    // left out when it is zero.
    EXPECT_EQ(FractionText(8 * 106 + 1), "106 1/8");
    EXPECT_EQ(FractionText(8 * 107), "107");
    EXPECT_EQ(FractionText(8 * 58 + 6), "58 3/4");
    EXPECT_EQ(FractionText(8 * 12 + 4), "12 1/2");
    EXPECT_EQ(VolumeText(1395380), "1,395,380");
    EXPECT_EQ(VolumeText(575), "575");
    PriceRow row{DayOf({1990, 12, 17}), false, 575683, 8 * 106 + 1, 8 * 105 + 5, 8 * 106 + 1};
    EXPECT_EQ(RowLine(row), " 12/17/90     575,683      106 1/8     105 5/8     106 1/8");
}

// What the engine makes of a capture with `jobs` threads and pieces cut as
// small as they may be: the TKR and PRN files.
std::map<std::string, std::string> ReadCapture(const std::string& capture, int jobs) {
    tally_test::TempDir tmp;
    tmp.write("LOG/S.LOG", capture);
    tmp.mkdir("TKR");
    tmp.mkdir("PRN");
    host::DosFs fs({{'C', tmp.path()}});
    quotes::RunOptions options;
    options.LogMarked = true;
    options.OutputTkr = true;
    options.OutputPrn = true;
    options.LayoutVolumeHighLowClose = true;
    options.Jobs = jobs;
    options.PieceBytes = 1;
    const quotes::OutputPaths paths{"C:\\TKR\\", "C:\\PRN\\"};
    quotes::RunState state;
    quotes::RunHooks hooks;
    quotes::Engine engine{fs, options, paths, state, hooks};
    quotes::ProcessCaptureFile(engine, "C:\\LOG\\S.LOG");
    std::map<std::string, std::string> files;
    for (const char* dir : {"TKR", "PRN"}) {
        for (const auto& entry : std::filesystem::directory_iterator(tmp.path() / dir)) {
            std::ifstream in(entry.path(), std::ios::binary);
            files[std::string(dir) + "/" + entry.path().filename().string()] =
                std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return files;
}

// A session of several requests, as a script would make it and the
// communications program capture it: between the tables of two requests
// stands the echo of the second. The engine cuts it into pieces at every
// table all the same (the log-in before the first another piece), and
// gives the files one thread gives.
TEST(QuotesService, ACaptureIsReadInPiecesCutAtEveryTable) {
    Caller c(Options());
    std::string input =
        "\x03"
        "12345,6789\rDEMOPASS\rGO MMM-34\r";
    for (const char* issues : {"acme", "/s\rbrp ibm zen", "kmt", "/s\rsun none txr", "hrb"}) {
        input += std::string(issues) + "\rD\r12 03 90\r02 15 91\r\r";
    }
    c.send(input + "/m\rbye\r");
    const std::string capture = c.expect("Connect time = 0:01\r\n");
    EXPECT_EQ(c.end(), SessionEnd::LoggedOff);
    size_t tables = 0;
    for (size_t at = 0; (at = capture.find("\r\nCusip", at)) != std::string::npos; ++at) ++tables;
    ASSERT_EQ(tables, 8u);
    const auto straight = ReadCapture(capture, 1);
    ASSERT_EQ(straight.size(), 16u);
    for (int jobs : {3, 4}) {
        EXPECT_EQ(ReadCapture(capture, jobs), straight) << jobs << " jobs";
        const quotes::ParallelStats stats = quotes::LastParallelStats();
        EXPECT_EQ(stats.piecesCommitted, static_cast<int>(tables) + 1);
        EXPECT_FALSE(stats.fellBack);
    }
}

// Every price line the service prints is listed straight from its text, as
// its record would be listed; so is the same line with its prices at the
// left of their columns and its trailing blanks dropped.
TEST(QuotesService, EveryPriceLineIsListedStraightFromItsText) {
    std::vector<std::string> lines;
    for (const char* symbol :
         {"ACME", "BRP", "CWID", "EVGR", "HRB", "IBM", "KMT", "NWT", "PGL", "SUN", "TXR", "ZEN"}) {
        const Issue* issue = FindIssue(symbol);
        ASSERT_NE(issue, nullptr) << symbol;
        for (Frequency freq : {Frequency::Daily, Frequency::Weekly, Frequency::Monthly}) {
            for (const PriceRow& row :
                 PriceTable(*issue, DayOf({1989, 1, 2}), DayOf({1991, 3, 28}), freq)) {
                std::string line = RowLine(row);
                lines.push_back(line);
                for (size_t from : {size_t{24}, size_t{36}, size_t{48}}) {
                    if (line.size() < from + 10) break;
                    std::string field = line.substr(from, 10);
                    field.erase(0, field.find_first_not_of(' '));
                    field.resize(10, ' ');
                    line.replace(from, 10, field);
                }
                while (line.back() == ' ') line.pop_back();
                lines.push_back(line);
            }
        }
    }
    ASSERT_GT(lines.size(), size_t{10000});
    for (quotes::PrnLayout layout : {quotes::PrnLayout::Close, quotes::PrnLayout::HighLowClose,
                                     quotes::PrnLayout::VolumeHighLowClose}) {
        quotes::DirectListing direct(layout);
        for (const std::string& line : lines) {
            char out[quotes::kPrnLineRoom];
            const int n = direct.column(line, out);
            ASSERT_NE(n, quotes::kNotDirect) << line;
            quotes::QuoteRecord record;
            quotes::ColumnRecord(line, record);
            std::string general;
            if (!quotes::LeftOutOfListing(record, line, quotes::TableForm::Column)) {
                quotes::FormatPrnLine(general, layout, quotes::TableForm::Column, record);
            }
            ASSERT_EQ(std::string(out, static_cast<size_t>(n)), general) << line;
        }
    }
}

}  // namespace
}  // namespace modem

namespace modem {
namespace {

// The README and the manual list the service's issues as it has them, in
// its order, so a user can ask for one that is there.
TEST(QuotesService, TheDocumentsListItsIssues) {
    const char* source = std::getenv("TALLY_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    std::string list;
    const std::vector<std::string_view> symbols = IssueSymbols();
    for (size_t i = 0; i < symbols.size(); ++i) {
        list += (i == 0 ? "" : i + 1 == symbols.size() ? " and " : ", ") + std::string(symbols[i]);
    }
    for (const char* document : {"README.md", "man/tally-mmm34.1"}) {
        std::ifstream in(std::string(source) + "/" + document);
        ASSERT_TRUE(in) << document;
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Line breaks and indents of the text count as one blank.
        std::string flat;
        for (char c : text) {
            if (c == '\n') c = ' ';
            if (c != ' ' || flat.empty() || flat.back() != ' ') flat += c;
        }
        EXPECT_NE(flat.find("issues: " + list + ";"), std::string::npos)
            << document << ": " << list;
    }
}

}  // namespace
}  // namespace modem
