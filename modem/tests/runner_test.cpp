// tally-procomm against tally-mmm34 on a pseudo-terminal (and over loopback
// TCP), and the whole retrieval: generated script, runner, service, engine.
#include "modem/runner.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <iostream>
#include <sstream>

#include "app/batch_tool.h"
#include "app/procomm_args.h"
#include "host/dos_fs.h"
#include "modem/calendar.h"
#include "modem/price_series.h"
#include "modem/quotes_service.h"
#include "procomm/script.h"
#include "tests/support/temp_dir.h"

namespace modem {
namespace {

namespace fs = std::filesystem;

// Entry 1 of the dialing directory: the simulated service with the account and password that
// DemoConfig puts into the scripts. The latest date on record is fixed, so requests with an empty
// end date give the same table on any day.
const char kServiceEntry[] =
    "1 mmm34 --account 12345,6789 --password DEMOPASS --latest 03-28-1991\r\n";

// The configuration the scripts are generated from. The password has trailing blanks and the dial
// entry a leading one, while the directory has neither, so a retrieval also shows that such
// padding does no harm.
procomm::Config DemoConfig(int16_t kind) {
    procomm::Config c;
    c.logPath = "C:\\LOG\\";
    c.tkrPath = "C:\\TKR\\";
    c.prnPath = "C:\\PRN\\";
    c.procommDir = "C:\\PCPLUS\\";
    c.procommProgram = "PCPLUS";
    c.procommKind = kind;
    c.cisAccount = "12345,6789";
    c.cisPassword = "DEMOPASS            ";
    c.dialEntry = " 1";
    return c;
}

// Gives each test a temporary folder that stands for drive C:, with a dialing directory and a LOG
// folder in it. A test writes or generates a script there, calls run(), and then looks at the exit
// code, at out_ (the session as shown), at err_ (the messages) and at the files left behind.
class RunnerTest : public testing::Test {
  protected:
    RunnerTest() {
        data_.mkdir("PCPLUS");
        data_.mkdir("LOG");
        data_.write("PCPLUS/tally.dir", kServiceEntry);
        env_.settings.dataFolder = data_.path();
        env_.settings.homeDir = "C:\\";
        env_.serviceProgram = TALLY_MMM34;
    }
    ~RunnerTest() override {
        // The descriptors start at -1, so only a pipe that typeEsc() opened is closed.
        if (keys_[0] >= 0) ::close(keys_[0]);
        if (keys_[1] >= 0) ::close(keys_[1]);
    }

    // Runs one script through the same argument parser the program uses, with `extra` placed
    // before the /f argument. Both streams are emptied first, so after several runs in one test
    // they hold the output of the last one only.
    int run(std::string script, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = std::move(extra);
        args.push_back("/f" + script);
        RunnerOptions options;
        // Set before parsing, so that a --wait in `extra` would still win. One second keeps the
        // waits that are meant to time out short.
        options.defaultWaitSeconds = 1;
        std::ostringstream help, error;
        // A value from the parser is an exit code and means there is nothing to run; an empty
        // result means go on.
        if (app::ParseProcommArgs(args, options, help, error)) {
            ADD_FAILURE() << error.str();
            return -1;
        }
        out_.str("");
        err_.str("");
        auto view = MakePlainView(out_);
        return RunScript(options, env_, *view, err_);
    }
    // The built-in script of the kind, for `issues` from..to, written by the
    // generator into C:\PCPLUS.
    std::string writeScript(int16_t kind, const procomm::ScriptParams& params) {
        host::Settings s = env_.settings;
        auto dos = host::MakeDosFs(s);
        EXPECT_EQ(procomm::WriteBuiltInScript(*dos, DemoConfig(kind), params), 0);
        return "C:\\PCPLUS\\" + std::string(procomm::DialectOf(kind).scriptName);
    }
    // Esc typed before the run starts.
    void typeEsc() {
        // The byte waits in the pipe until the runner reads its keys. The write end stays open
        // until the fixture goes, so the runner does not meet an end of file on the key descriptor
        // during the run.
        ASSERT_EQ(::pipe(keys_), 0);
        ASSERT_EQ(::write(keys_[1], "\x1b", 1), 1);
        env_.keyFd = keys_[0];
    }

    tally_test::TempDir data_;
    RunnerEnvironment env_;
    std::ostringstream out_, err_;
    int keys_[2] = {-1, -1};
};

procomm::ScriptParams Params(std::string issues, std::string freq, std::string from,
                             std::string to) {
    // The order here differs from that of the parameters: the dates come before the frequency and
    // the issues. All are strings, so a swap would compile and ask for the wrong thing.
    return {"C:\\LOG\\TEST.LOG", from, to, freq, issues, " 1"};
}

TEST_F(RunnerTest, TheGeneratedScriptOfEveryDialectRetrievesTheTables) {
    for (int16_t kind : {procomm::KindProcomm, procomm::KindPlus, procomm::KindPlusProc}) {
        // Without this, a log left by the dialect before could satisfy the checks for this one.
        fs::remove(data_.path() / "LOG" / "TEST.LOG");
        // The script as the launcher names it, in another case than on disk.
        const std::string script = writeScript(kind, Params("brp", "M", "01 01 90", "06 30 90"));
        std::string lower = script;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(ch));
        ASSERT_EQ(run(lower), kRunOk) << err_.str() << out_.str();
        const std::string log = data_.read("LOG/TEST.LOG");
        EXPECT_NE(log.find("\r\nCusip: 096227107  BLUE RIVER POWER  Ticker: BRP\r\n"),
                  std::string::npos)
            << log;
        EXPECT_NE(log.find("\r\nExchange: NYSE     Monthly prices\r\n"), std::string::npos);
        EXPECT_NE(log.find("\r\n  6/01/90 "), std::string::npos);
        // The password must show neither in the capture nor, further down, on the screen, although
        // the script sends it.
        EXPECT_EQ(log.find("DEMOPASS"), std::string::npos);
        // Compares the first LF with the first CR LF pair: they must be the same line end. The
        // next two checks rule out doubled LFs and CRs, which a wrong translation of line ends
        // would leave.
        EXPECT_EQ(log.find('\n', 0), log.find("\r\n", 0) + 1);  // CR LF line ends
        EXPECT_EQ(log.find("\n\n"), std::string::npos);
        EXPECT_EQ(log.find("\r\r"), std::string::npos);
        EXPECT_EQ(out_.str().find("DEMOPASS"), std::string::npos);
        // No temporary capture is left.
        for (const auto& e : fs::directory_iterator(data_.path() / "LOG")) {
            EXPECT_EQ(e.path().filename(), "TEST.LOG");
        }
    }
}

// The older dialect's script for a weekly table up to the latest date on
// record (an empty end date), with a symbol the service does not know.
TEST_F(RunnerTest, AnUnknownSymbolAndTheLatestDateInAWeeklyRequest) {
    const std::string script =
        writeScript(procomm::KindProcomm, Params("XYZQ brp", "W", "03 04 91", ""));
    ASSERT_EQ(run(script), kRunOk) << err_.str() << out_.str();
    const std::string log = data_.read("LOG/TEST.LOG");
    EXPECT_NE(log.find("\r\nIssue XYZQ not found\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Weekly prices\r\n"), std::string::npos) << log;
    std::vector<std::string> dates;
    // Takes the nine characters after each line end that is followed by a March date, such as "
    // 3/04/91". Stepping on by two passes the CR LF just found, so the same line is not found
    // again.
    for (size_t at = 0; (at = log.find("\r\n  3/", at)) != std::string::npos; at += 2)
        dates.push_back(log.substr(at + 2, 9));
    // Mondays up to the latest date on record, Thursday 3/28/91.
    EXPECT_EQ(dates, (std::vector<std::string>{"  3/04/91", "  3/11/91", "  3/18/91", "  3/25/91"}))
        << log;
}

TEST_F(RunnerTest, AWrongPasswordLosesTheLineBeforeAnyCapture) {
    // Replaces the fixture's entry with one whose service expects another password than the
    // generated script sends.
    data_.write("PCPLUS/tally.dir",
                "1 mmm34 --account 12345,6789 --password OTHER --latest 03-28-1991\n");
    EXPECT_EQ(run(writeScript(procomm::KindPlus, Params("brp", "D", "01 02 91", ""))),
              kRunLineLost);
    EXPECT_NE(out_.str().find("access denied"), std::string::npos) << out_.str();
    // The service closes the line instead of giving the "!" prompt, so the error names the WAITFOR
    // that was pending, with its line in the script. The missing log file shows that the capture
    // had not been opened by then.
    EXPECT_NE(err_.str().find("mmm34.asp:8: WAITFOR \"!\""), std::string::npos) << err_.str();
    EXPECT_FALSE(data_.exists("LOG/TEST.LOG"));
}

TEST_F(RunnerTest, ScriptAndDialingErrors) {
    // Each case is a script, a directory and the exit code they must give, with a piece of the
    // message. A script that transmits without dialing counts as a lost line, not as a script
    // error.
    struct Case {
        const char* what;
        const char* script;
        const char* dir;  // nullptr: none
        int code;
        const char* message;
    } cases[] = {
        {"unknown command", "DIAL \"1\"\nGOSUB x\n", kServiceEntry, kRunError, "t.asp:2: unknown"},
        {"malformed line", "PAUSE\n", kServiceEntry, kRunError, "t.asp:1: PAUSE takes"},
        {"unknown entry", "; call\nDIAL \"7\"\nQUIT\n", kServiceEntry, kRunError,
         "t.asp:2: DIAL: entry \"7\" is not in"},
        {"no directory", "DIAL \"1\"\n", nullptr, kRunError, "t.asp:1: DIAL: no dialing directory"},
        {"bad directory", "DIAL \"1\"\n", "1 fax 555\n", kRunError, "tally.dir:1: unknown kind"},
        {"no connection", "TRANSMIT \"x\"\n", kServiceEntry, kRunLineLost, "the line is down"},
        {"log in a missing folder", "LOG OPEN \"C:\\NOPE\\X.LOG\"\n", kServiceEntry, kRunError,
         "t.asp:1: LOG OPEN C:\\NOPE\\X.LOG: path not found"},
    };
    for (const Case& c : cases) {
        // The directory is removed in every round, so that the case with a null `dir` really has
        // none and does not use the one written before it.
        fs::remove(data_.path() / "PCPLUS" / "tally.dir");
        if (c.dir) data_.write("PCPLUS/tally.dir", c.dir);
        data_.write("PCPLUS/t.asp", c.script);
        // The script is asked for in capitals but the messages name it "t.asp", as it is on disk.
        EXPECT_EQ(run("C:\\PCPLUS\\T.ASP"), c.code) << c.what;
        EXPECT_NE(err_.str().find(c.message), std::string::npos) << c.what << ": " << err_.str();
    }
    // A script that does not exist gives the same exit code as a faulty one; only the message
    // tells them apart.
    EXPECT_EQ(run("C:\\PCPLUS\\NONE.ASP"), kRunError);
    EXPECT_NE(err_.str().find("file not found"), std::string::npos) << err_.str();
}

TEST_F(RunnerTest, TheServicePasswordTravelsInTheEnvironmentNotOnTheCommandLine) {
    // A stand-in service that tells what it was given.
    data_.write(
        "fake-service",
        "#!/bin/sh\n"
        "printf 'args:%s\\r\\npassword:%s\\r\\ndone\\r\\n' \"$*\" \"$TALLY_MMM34_PASSWORD\"\n"
        "sleep 5\n");
    // The runner has to execute this file, so it needs the execute permission.
    fs::permissions(data_.path() / "fake-service", fs::perms::owner_all);
    env_.serviceProgram = data_.path() / "fake-service";
    // The script waits for the last line the service prints, so the arguments and the password
    // have both arrived when the checks read out_. The sleep keeps the service from dropping the
    // line before QUIT.
    data_.write("PCPLUS/t.asp",
                "DIAL \"1\"\n"
                "WAITFOR \"done\" 5\n"
                "QUIT\n");
    EXPECT_EQ(run("C:\\PCPLUS\\T.ASP"), kRunOk) << err_.str();
    EXPECT_NE(out_.str().find("args:--account 12345,6789 --latest 03-28-1991"), std::string::npos)
        << out_.str();
    EXPECT_NE(out_.str().find("password:DEMOPASS"), std::string::npos) << out_.str();
    // The directory entry does contain --password, so its absence here shows that the runner took
    // the option out of the arguments, not that it was never given.
    EXPECT_EQ(out_.str().find("--password"), std::string::npos) << out_.str();
}

TEST_F(RunnerTest, TimedOutWaitsGoOnAndPausesPass) {
    // A line that stays up and never answers: cat reads all that is sent and prints nothing, so
    // each WAITFOR must time out.
    data_.write("PCPLUS/tally.dir", "5 command exec cat >/dev/null\n");
    data_.write("PCPLUS/t.cmd",
                "DIAL \"5\"\n"
                "WAITFOR \"never\" 1\n"
                "WAITFOR \"never either\"\n"  // the default wait (1 second here)
                "PAUSE 0\n"
                "TRANSMIT \"still here^M\"\n"
                "ALARM 1\n");
    EXPECT_EQ(run(data_.path().string() + "/PCPLUS/t.cmd"), kRunOk) << err_.str();
    EXPECT_NE(out_.str().find("(WAITFOR \"never\" timed out)"), std::string::npos) << out_.str();
    EXPECT_NE(out_.str().find("(WAITFOR \"never either\" timed out)"), std::string::npos);
}

TEST_F(RunnerTest, EscHangsUpAndKeepsTheCapture) {
    typeEsc();
    data_.write("PCPLUS/t.asp",
                "DIAL \"1\"\n"
                "LOG OPEN \"C:\\LOG\\ESC.LOG\"\n"
                "TRANSMIT \"^C\"\n"
                "WAITFOR \"no such prompt\" FOREVER\n"
                "QUIT\n");
    // The limit is a safeguard: if Esc were ignored, the FOREVER wait would end after 20 seconds
    // with another exit code, and the test would fail instead of hanging.
    EXPECT_EQ(run("C:\\PCPLUS\\t.asp", {"--limit", "20"}), kRunUserHangUp);
    EXPECT_NE(err_.str().find("hung up by the user at line 4"), std::string::npos) << err_.str();
    EXPECT_TRUE(data_.exists("LOG/ESC.LOG"));
}

TEST_F(RunnerTest, ForeverEndsAtTheSessionLimit) {
    // The other side is silent, so nothing but the session limit can end the wait: FOREVER lifts
    // the limit of the one wait, not that of the session.
    data_.write("PCPLUS/tally.dir", "5 command exec cat >/dev/null\n");
    data_.write("PCPLUS/t.asp", "DIAL \"5\"\nWAITFOR \"x\" FOREVER\n");
    EXPECT_EQ(run("C:\\PCPLUS\\t.asp", {"--limit", "1"}), kRunTimeLimit);
    EXPECT_NE(err_.str().find("session time limit of 1 seconds ran out at line 2"),
              std::string::npos)
        << err_.str();
}

TEST_F(RunnerTest, LogCloseEndsTheCaptureOverTcp) {
    // The service on one loopback connection.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port is left at zero, so the system picks a free one; getsockname then reads it back
    // into `addr` for the directory entry below.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    // The service runs on a thread of its own, because run() below blocks until the script ends.
    // The socket already listens, so a call that comes before accept() waits in the queue.
    auto served = std::async(std::launch::async, [listener] {
        pollfd p{listener, POLLIN, 0};
        // If the script never dials, the thread gives up after ten seconds and returns Idle. The
        // check for LoggedOff then fails, where a bare accept() would leave served.get() waiting
        // for good.
        if (::poll(&p, 1, 10000) != 1) return SessionEnd::Idle;
        const int c = ::accept(listener, nullptr, nullptr);
        ServiceOptions o;
        o.account = "12345,6789";
        o.password = "DEMOPASS";
        o.latestDay = DayOf({1991, 3, 28});
        o.idleSeconds = 10;
        const SessionEnd end = ServeSession(c, c, o);
        ::close(c);
        return end;
    });
    data_.write("PCPLUS/tally.dir",
                "2 tcp 127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "\n");
    // Commands are in small letters on purpose, since the case must not matter. The capture is
    // closed after the "ID:" prompt, so the log holds that prompt but nothing of the password
    // dialogue that follows.
    data_.write("PCPLUS/t.asp",
                "dial \"2\"\n"
                "log open \"C:\\LOG\\TCP.LOG\"\n"
                "transmit \"^C\"\n"
                "waitfor \"ID:\"\n"
                "log close\n"
                "transmit \"12345,6789^M\"\n"
                "waitfor \"ord:\" 5\n"
                "transmit \"DEMOPASS^M\"\n"
                "waitfor \"!\" 5\n"
                "transmit \"bye^M\"\n"
                "waitfor \"Connect time\" 5\n"
                "quit\n");
    EXPECT_EQ(run("C:\\PCPLUS\\t.asp"), kRunOk) << err_.str();
    // Waits for the thread to finish, so the listener is not closed while it may still be in use
    // there.
    EXPECT_EQ(served.get(), SessionEnd::LoggedOff);
    ::close(listener);
    const std::string log = data_.read("LOG/TCP.LOG");
    EXPECT_NE(log.find("User ID:"), std::string::npos) << log;
    EXPECT_EQ(log.find("Password"), std::string::npos) << log;
}

// The forms a script may be named in: /f or -f in either case, joined to the path or apart from
// it, or the bare path. After "--" even "/fx.asp" is a file name. No script, two scripts, a wait
// of zero, a limit that is no number and an unknown option are usage errors.
TEST(RunnerArgs, TheLaunchersCommandLines) {
    struct Case {
        std::vector<std::string> args;
        const char* script;  // nullptr: a usage error
    } cases[] = {
        {{"/fC:\\PCPLUS\\mmm34.asp"}, "C:\\PCPLUS\\mmm34.asp"},
        {{"/f", "C:\\PCPLUS\\mmm34.cmd"}, "C:\\PCPLUS\\mmm34.cmd"},
        {{"/F/home/me/pcplus/mmm34.asp"}, "/home/me/pcplus/mmm34.asp"},
        {{"-FC:\\PCPLUS\\MMM34.ASP"}, "C:\\PCPLUS\\MMM34.ASP"},
        {{"-f", "x.asp"}, "x.asp"},
        {{"--wait", "5", "x.asp"}, "x.asp"},
        {{"--wait=5", "--limit", "60", "/fx.asp"}, "x.asp"},
        {{"--", "/fx.asp"}, "/fx.asp"},
        {{}, nullptr},
        {{"/f"}, nullptr},
        {{"/fa", "/fb"}, nullptr},
        {{"a", "/fb"}, nullptr},
        {{"--limit", "soon", "/fa"}, nullptr},
        {{"--wait", "0", "/fa"}, nullptr},
        {{"--bogus", "/fa"}, nullptr},
    };
    for (const Case& c : cases) {
        const std::string label = c.args.empty() ? "(none)" : c.args[0];
        RunnerOptions o;
        std::ostringstream out, err;
        const std::optional<int> code = app::ParseProcommArgs(c.args, o, out, err);
        // The parser must return a code exactly in the cases without an expected script.
        EXPECT_EQ(code.has_value(), c.script == nullptr) << label;
        if (!code) {
            EXPECT_EQ(o.script, c.script) << label;
        } else {
            EXPECT_EQ(*code, kRunUsage) << label;
            EXPECT_TRUE(err.str().ends_with("\nTry 'tally-procomm --help' for more information.\n"))
                << err.str();
        }
    }
    RunnerOptions o;
    ASSERT_FALSE(
        app::ParseProcommArgs({"--wait", "2.5", "--limit=9", "/fa"}, o, std::cout, std::cerr));
    EXPECT_EQ(o.defaultWaitSeconds, 2.5);
    EXPECT_EQ(o.sessionLimitSeconds, 9);
    std::ostringstream out, err;
    // Help also returns a code, so a value does not by itself mean an error: here it is kRunOk,
    // and the text goes to the first stream.
    EXPECT_EQ(app::ParseProcommArgs({"--help"}, o, out, err), std::optional<int>(kRunOk));
    EXPECT_NE(out.str().find("5 hung up by the user"), std::string::npos);
    EXPECT_EQ(out.str(), app::ProcommUsage());
}

// The whole retrieval: the generator's script for three months of daily
// prices of two issues, run against the service, processed by the engine.
TEST_F(RunnerTest, ARetrievalEndToEnd) {
    data_.mkdir("TKR");
    data_.mkdir("PRN");
    const int16_t kind = procomm::KindPlusProc;
    // The engine's configuration comes from the same values as the script, so it looks for its
    // folders where the retrieval expects them.
    data_.write("tkr.cfg", procomm::FormatConfig(DemoConfig(kind)));
    ASSERT_EQ(run(writeScript(kind, Params("ACME hrb", "D", "10 01 90", "12 31 90"))), kRunOk)
        << err_.str();

    app::BatchEnvironment env;
    env.settings = env_.settings;
    env.currentDirectory = data_.path();
    // A fixed clock, ten in the morning, so the run does not depend on the time of day.
    env.secondsSinceMidnight = [] { return 36000.0; };
    std::ostringstream out, err;
    ASSERT_EQ(
        app::RunBatch({(data_.path() / "LOG" / "TEST.LOG").string(), "--prn=vhlc"}, out, err, env),
        app::kBatchOk)
        << err.str();

    const int32_t from = DayOf({1990, 10, 1}), to = DayOf({1990, 12, 31});
    for (const char* symbol : {"ACME", "HRB"}) {
        // The expected rows are computed here again from the same price series the service prints
        // from, for the range the script asked for.
        const auto rows = PriceTable(*FindIssue(symbol), from, to, Frequency::Daily);
        // The TKR file holds the price lines exactly as the service printed them.
        const std::string tkr = data_.read(std::string("TKR/") + symbol + ".TKR");
        size_t at = 0;
        for (const PriceRow& row : rows) {
            // Each search starts where the last row was found, so the rows must also stand in the
            // file in the order of the table.
            at = tkr.find(RowLine(row) + "\r\n", at);
            ASSERT_NE(at, std::string::npos) << symbol << " " << RowLine(row);
        }
        // The PRN listing: a line per trading day (holidays have no prices),
        // dates in the range, the prices printed.
        std::vector<PriceRow> traded;
        for (const PriceRow& row : rows) {
            if (!row.holiday) traded.push_back(row);
        }
        // Makes sure the holiday case is really tested: with no holiday in the range, a listing
        // that wrongly kept them would pass.
        EXPECT_LT(traded.size(), rows.size()) << "the range holds a holiday";
        std::istringstream prn(data_.read(std::string("PRN/") + symbol + ".PRN"));
        std::string line;
        size_t n = 0;
        for (; std::getline(prn, line) && n < traded.size(); ++n) {
            const PriceRow& row = traded[n];
            // The line starts with the date in quotes. With the closing quote at position 9, the
            // eight characters from position 1 are the date; the fields after that quote are read
            // as numbers.
            const int32_t day = *ParseTypedDate(line.substr(1, line.find('"', 1) - 1));
            EXPECT_GE(day, from);
            EXPECT_LE(day, to);
            EXPECT_EQ(day, row.day) << line;
            std::istringstream fields(line.substr(line.find('"', 1) + 1));
            double volume = -1, high = -1, low = -1, close = -1;
            fields >> volume >> high >> low >> close;
            EXPECT_EQ(volume, static_cast<double>(row.volume)) << line;
            // The table holds prices in eighths: 849 is 106 1/8, or 106.125. The tolerance leaves
            // room for a listing rounded to hundredths.
            EXPECT_NEAR(high, row.high / 8.0, 0.005) << line;
            EXPECT_NEAR(low, row.low / 8.0, 0.005) << line;
            EXPECT_NEAR(close, row.close / 8.0, 0.005) << line;
        }
        EXPECT_EQ(n, traded.size()) << symbol;
        EXPECT_FALSE(std::getline(prn, line)) << "more PRN lines than rows: " << line;
        // The quarter has 66 weekdays, so this fails if the table came out nearly empty and the
        // loop had compared next to nothing.
        EXPECT_GT(n, 60u);
    }
}

}  // namespace
}  // namespace modem
