// The pieces the runner and the service read: script lines, the dialing
// directory, typed dates.
#include <gtest/gtest.h>

#include "modem/calendar.h"
#include "modem/dial_dir.h"
#include "modem/script_lang.h"
#include "procomm/script.h"

namespace modem {
namespace {

// Feeds the generator's own output for three dialects to the parser, so a change on one side that
// the other cannot follow fails here. The dialects differ in their waits but must come to the same
// number of commands.
TEST(ScriptLanguage, ReadsTheGeneratorsScriptsInEveryDialect) {
    procomm::ScriptParams params{"C:\\LOG\\010991.LOG", "01 02 91", "", "D", "IBM HRB", " 1"};
    for (int16_t kind : {procomm::KindProcomm, procomm::KindPlus, procomm::KindPlusProc}) {
        procomm::Config config;
        config.procommKind = kind;
        config.cisAccount = "12345,6789";
        // Padded with blanks, which must not be sent: the expected text below is SECRET and a
        // carriage return.
        config.cisPassword = "SECRET              ";
        std::vector<Command> commands;
        std::string error;
        ASSERT_TRUE(
            ParseScript(procomm::BuiltInScriptText(config, params), "mmm34", commands, error))
            << error;
        ASSERT_EQ(commands.size(), 28u) << "kind " << kind;
        EXPECT_EQ(commands[0].verb, Command::Dial);
        EXPECT_EQ(commands[0].text, "1");
        EXPECT_EQ(commands[4].text, "12345,6789\r");
        EXPECT_EQ(commands[6].text, "SECRET\r");
        // One dialect waits 500 seconds for "!!", the other two FOREVER for "!"; with FOREVER,
        // seconds keeps its -1.
        EXPECT_EQ(commands[7].forever, kind != procomm::KindProcomm);
        EXPECT_EQ(commands[7].seconds, kind == procomm::KindProcomm ? 500 : -1);
        EXPECT_EQ(commands[7].text, kind == procomm::KindProcomm ? "!!" : "!");
        EXPECT_EQ(commands[9].verb, Command::LogOpen);
        EXPECT_EQ(commands[9].text, "C:\\LOG\\010991.LOG");
        EXPECT_EQ(commands[14].verb, Command::WaitFor);
        EXPECT_EQ(commands[14].seconds, -1);  // WAITFOR without a time: the default
        EXPECT_FALSE(commands[14].forever);
        EXPECT_EQ(commands[19].text, "\r");  // the empty end date
        EXPECT_EQ(commands.back().verb, Command::Quit);
    }
}

TEST(ScriptLanguage, AnyCaseCommentsAndCaretNotation) {
    std::vector<Command> c;
    std::string error;
    ASSERT_TRUE(
        ParseScript("  transmit \"a;b^m^c^^^?x^\" ; the ; is quoted\n"
                    "; only a comment\r\n"
                    "\n"
                    "Waitfor \"ok\" 7\n"
                    "log Open c:\\log\\x.log\n"
                    "Log Close\n"
                    "alarm\n"
                    "pause 2\n"
                    "hangup\n",
                    "t.asp", c, error))
        << error;
    ASSERT_EQ(c.size(), 7u);
    // The last caret has nothing after it and stays; ^^ gives one caret, and the quoted semicolon
    // starts no comment.
    EXPECT_EQ(c[0].text, std::string("a;b\r\x03^\x7fx^"));
    EXPECT_EQ(c[0].line, 1);
    EXPECT_EQ(c[1].verb, Command::WaitFor);
    EXPECT_EQ(c[1].seconds, 7);
    // The comment line and the empty line before it are counted.
    EXPECT_EQ(c[1].line, 4);
    EXPECT_EQ(c[2].text, "c:\\log\\x.log");
    EXPECT_EQ(c[3].verb, Command::LogClose);
    EXPECT_EQ(c[4].seconds, 1);
    EXPECT_EQ(c[5].seconds, 2);
    EXPECT_EQ(c[6].verb, Command::Hangup);
}

// Each script breaks one rule, and the expected text includes the line number, so the counting is
// tested along with the message.
TEST(ScriptLanguage, ErrorsNameFileAndLine) {
    struct Case {
        const char* script;
        const char* error;  // the start of the message
    } cases[] = {
        {"DIAL \"1\"\nSENDSTR \"x\"\n", "s.cmd:2: unknown command SENDSTR"},
        {"TRANSMIT \"abc\n", "s.cmd:1: string without its closing quote"},
        {"QUIT\nPAUSE one\n", "s.cmd:2: PAUSE takes"},
        {"WAITFOR \"x\" SOON\n", "s.cmd:1: WAITFOR time"},
        {"WAITFOR\n", "s.cmd:1: WAITFOR takes"},
        {"TRANSMIT \"a\" \"b\"\n", "s.cmd:1: TRANSMIT takes one text"},
        {"LOG OPEN\n", "s.cmd:1: LOG takes"},
        {"endproc\n", "s.cmd:1: endproc without proc main"},
        {"proc main\nQUIT\n", "s.cmd:2: proc main without endproc"},
        {"proc main\nendproc\nQUIT\n", "s.cmd:3: command after endproc"},
        {"QUIT now\n", "s.cmd:1: QUIT takes nothing"},
        {"\"DIAL\"\n", "s.cmd:1: a command must come first"},
    };
    for (const Case& c : cases) {
        std::vector<Command> commands;
        std::string error;
        EXPECT_FALSE(ParseScript(c.script, "s.cmd", commands, error)) << c.script;
        // rfind from position 0 is a prefix test, so the cases need not spell out the whole
        // message.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.script << " gave " << error;
    }
}

// Covers the three kinds of entry, numbers with leading zeros, and the lookup, which gives a
// pointer into the vector or null.
TEST(DialDirectory, EntriesAndLookUp) {
    std::vector<DialEntry> e;
    std::string error;
    ASSERT_TRUE(
        ParseDialDir("# tally.dir\r\n"
                     "1  mmm34  --account 12345,6789 --password DEMOPASS\r\n"
                     "02 tcp    quotes.example.net 23\n"
                     "3  TCP    127.0.0.1:2323\n"
                     "  ; another comment\n"
                     "12 command  telnet  quotes.example.net\n",
                     e, error))
        << error;
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].args,
              (std::vector<std::string>{"--account", "12345,6789", "--password", "DEMOPASS"}));
    EXPECT_EQ(e[1].host, "quotes.example.net");
    EXPECT_EQ(e[1].port, "23");
    EXPECT_EQ(e[2].host, "127.0.0.1");
    EXPECT_EQ(e[2].port, "2323");
    // The command is kept as typed, its double blank included, and not split into arguments.
    EXPECT_EQ(e[3].command, "telnet  quotes.example.net");
    // Numbers are compared by value: a blank in front and leading zeros do not count, so 012 finds
    // entry 12 and 2 finds the one written 02.
    EXPECT_EQ(FindEntry(e, " 1"), &e[0]);
    EXPECT_EQ(FindEntry(e, "2"), &e[1]);
    EXPECT_EQ(FindEntry(e, "012"), &e[3]);
    EXPECT_EQ(FindEntry(e, "4"), nullptr);
    EXPECT_EQ(FindEntry(e, "x"), nullptr);

    // In order: no number, no kind, an unknown kind, tcp without a port, command without a
    // command, and a number used twice.
    for (const char* bad :
         {"x mmm34\n", "1\n", "1 modem\n", "1 tcp host\n", "1 command\n", "1 mmm34\n1 tcp h 1\n"}) {
        EXPECT_FALSE(ParseDialDir(bad, e, error)) << bad;
    }
}

// ParseTypedDate gives a day number, which DateOf turns back, so both directions are checked.
// Two-digit years fall in a window: 49 is 2049, 91 is 1991. So 02 29 00 passes, as 2000 is a leap
// year, while 02 29 91 names no real day.
TEST(Calendar, CenturyWindowAndTypedDates) {
    struct Case {
        const char* text;
        std::optional<Ymd> date;
    } cases[] = {
        {"01 02 91", Ymd{1991, 1, 2}},
        {"1/2/91", Ymd{1991, 1, 2}},
        {"12-31-1999", Ymd{1999, 12, 31}},
        {"02 29 00", Ymd{2000, 2, 29}},
        {"03 15 49", Ymd{2049, 3, 15}},
        {"02 29 91", std::nullopt},
        {"13 01 91", std::nullopt},
        {"01 02", std::nullopt},
        {"01 02 991", std::nullopt},
        {"ab cd ef", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto day = ParseTypedDate(c.text);
        ASSERT_EQ(day.has_value(), c.date.has_value()) << c.text;
        if (!day) continue;
        const Ymd d = DateOf(*day);
        EXPECT_EQ(d.year, c.date->year) << c.text;
        EXPECT_EQ(d.month, c.date->month) << c.text;
        EXPECT_EQ(d.day, c.date->day) << c.text;
    }
    // Days count from Monday as 0 to Sunday as 6.
    EXPECT_EQ(Weekday(DayOf({1991, 1, 7})), 0);  // a Monday
    EXPECT_EQ(Weekday(DayOf({2024, 6, 2})), 6);  // a Sunday
    EXPECT_TRUE(IsHoliday(DayOf({1990, 12, 25})));
    // The same date as the line above in another year: on a weekend it does not count as a
    // holiday.
    EXPECT_FALSE(IsHoliday(DayOf({1999, 12, 25})));  // a Saturday
    // The month loses its leading zero, the day keeps it.
    EXPECT_EQ(TableDate(DayOf({1991, 1, 2})), "1/02/91");
    EXPECT_EQ(TableDate(DayOf({2003, 11, 20})), "11/20/03");
}

}  // namespace
}  // namespace modem
