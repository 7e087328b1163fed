// The script request form on the headless machine: what it opens with, the
// checks and their screens, the script it has written and the run question.
#include "procomm/script_request.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

#include "console/helpers.h"
#include "console/painter.h"
#include "console/ui.h"
#include "host/headless.h"
#include "tests/support/test_machine.h"

namespace procomm {
namespace {

namespace fs = std::filesystem;

host::HeadlessBackend::Options On(host::CalendarDate today,
                                  host::Adapter adapter = host::Adapter::ColourEga) {
    host::HeadlessBackend::Options o;
    o.startDate = today;
    o.adapter = adapter;
    return o;
}

// Holds one machine with the settings of the form. A test first queues keys and checks through
// keys() and set(), then calls run(), which plays them; nothing queued happens before that.
// Afterwards the script file, the config and the recorded Procomm runs can be looked at. The
// destructor fails the test if queued steps are left over.
class RequestForm {
  public:
    explicit RequestForm(host::HeadlessBackend::Options options = On({1991, 12, 21}))
        : t(options), colourDisplay(options.adapter != host::Adapter::Mono) {
        t.data().mkdir("LOG");
        t.data().mkdir("PCPLUS");
        config.logPath = "C:\\LOG\\";
        config.procommDir = "C:\\PCPLUS\\";
        config.procommProgram = "PCPLUS";
        config.procommKind = KindPlus;
        config.cisAccount = "12345,6789";
        config.cisPassword = "SECRET";
        config.dialEntry = "7";
        console::ShadowOn(painter, 0, 0x07);  // as start-up leaves it
    }
    // Every scripted key and check must have been used: a form that ended
    // early would skip the checks in the then() steps.
    ~RequestForm() {
        EXPECT_TRUE(t.backend().scriptDone())
            << "steps not taken: " << t.backend().describeStepsLeft();
    }

    host::HeadlessBackend& keys() { return t.backend(); }

    // Goes from field `from` to field `to` with Enter and types `text` over
    // the field's value (digits only for the dates: the blanks are fixed).
    RequestForm& set(int from, int to, std::string_view text) {
        // Enter moves one field on, and after the last field comes the first. From 1 to 3 sends
        // two Enters; equal numbers send none and stay in the field.
        for (int f = from; f != to; f = f % kRequestFields + 1) keys().key("enter");
        // Ctrl-End clears the old value, so an empty text leaves the field empty.
        keys().key("ctrl-end").type(text);
        return *this;
    }

    void run() {
        // The form reports back through the context: textFore, textBack and pendingKey of this
        // fixture can hold new values after the run.
        ScriptRequestContext context{ui,          display,    "C:\\",   colourDisplay,
                                     waitSeconds, pendingKey, textFore, textBack};
        // The callback only notes the script name, so a yes to the run question can be checked
        // without starting a program.
        ScriptRequest(context, config,
                      [this](const std::string& name) { procommRuns.push_back(name); });
    }

    std::string text(int row, int col, int length) const { return t.textAt(row, col, length); }
    bool scriptWritten() const { return t.data().exists("PCPLUS/mmm34.asp"); }
    std::string script() const {
        // Binary mode keeps the CR LF line ends that scriptHas looks for. If the file is missing,
        // the result is an empty string.
        std::ifstream in(t.data().path() / "PCPLUS" / "mmm34.asp", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool scriptHas(std::string_view line) const {
        return script().find(std::string(line) + "\r\n") != std::string::npos;
    }
    bool alertToneSounded() {
        const auto& s = t.backend().sounds();
        // The alert is the low tone directly followed by the high one. Comparing i + 1 with the
        // size, not i with size() - 1, keeps an empty list from wrapping round to a huge count.
        for (size_t i = 0; i + 1 < s.size(); ++i)
            if (s[i].hertz == console::kAlertLowHertz && s[i + 1].hertz == console::kAlertHighHertz)
                return true;
        return false;
    }
    // The cursor as the user sees it, 1-based.
    std::pair<int, int> cursor() {
        const host::Cursor& c = t.backend().shownCursor();
        return {c.row + 1, c.col + 1};
    }

    // ui is built from t, painter and colours, so those three must stay declared above it.
    tally_test::TestMachine t;
    bool colourDisplay;
    Config config;
    console::Painter painter;
    console::TextColours colours;
    console::Ui ui{t.machine(), painter, colours};
    console::DisplayParams display;
    float waitSeconds = 0;
    std::string pendingKey;
    int16_t textFore = 7, textBack = 1;
    std::vector<std::string> procommRuns;
    int checks = 0;  // then() checks that ran
};

TEST(ScriptRequestForm, OpensWithTodaysDefaultsAndWritesThemOnF10) {
    RequestForm f;
    f.keys().then([&] {
        ++f.checks;
        // The six characters are followed by \xB1 fill because this field is being edited; the
        // others below show blanks.
        EXPECT_EQ(f.text(7, 27, 8), "122191\xB1\xB1");  // the field being edited
        EXPECT_EQ(f.text(9, 27, 8), "12 18 91");
        EXPECT_EQ(f.text(11, 27, 8), "12 19 91");
        EXPECT_EQ(f.text(13, 20, 4), "hrb ");
        EXPECT_EQ(f.text(7, 65, 1), "7");
        EXPECT_EQ(f.text(9, 55, 1), "W");
        EXPECT_EQ(f.text(5, 15, 34), "[Generate Script for Procomm Plus]");
        EXPECT_EQ(f.t.attrAt(9, 27), 0x2F);  // bright white on green
        EXPECT_EQ(f.cursor(), std::make_pair(7, 27));
    });
    f.keys().key("F10").then([&] {
        ++f.checks;
        EXPECT_EQ(f.text(10, 28, 22), "Run Procomm now? (y/N)");
        // The script is already on disk when the question appears, so the answer only decides
        // whether Procomm runs.
        EXPECT_TRUE(f.scriptWritten());
    });
    f.keys().key("n");
    f.run();
    EXPECT_EQ(f.checks, 2);
    EXPECT_TRUE(f.procommRuns.empty());
    EXPECT_FALSE(f.alertToneSounded());
    EXPECT_EQ(f.config.dialEntry, "7");
    // 15 on 2 is the field colour seen above: 2 * 16 + 15 = 0x2F.
    EXPECT_EQ(std::make_pair(f.textFore, f.textBack), std::make_pair(int16_t{15}, int16_t{2}));
    for (const char* line :
         {"DIAL \"7\"", "LOG OPEN \"C:\\LOG\\122191.LOG\"", "TRANSMIT \"hrb^M\"",
          "TRANSMIT \"W^M\"", "TRANSMIT \"12 18 91^M\"", "TRANSMIT \"12 19 91^M\""}) {
        EXPECT_TRUE(f.scriptHas(line)) << line;
    }
    struct stat st {};
    ASSERT_EQ(::stat((f.t.data().path() / "PCPLUS" / "mmm34.asp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(ScriptRequestForm, DefaultsComeFromTheDateAcrossMonthAndYearEnds) {
    // The start date lies three days before today and the end date two. Going back from 1 March
    // 2000 passes 29 February and gives the 27th and 28th; the same day in 1991 gives the 26th and
    // 27th.
    struct Case {
        host::CalendarDate today;
        const char* logName;
        const char* start;
        const char* end;
    } const cases[] = {
        {{1991, 12, 21}, "122191", "12 18 91", "12 19 91"},
        {{2000, 1, 2}, "010200", "12 30 99", "12 31 99"},
        {{2000, 3, 1}, "030100", "02 27 00", "02 28 00"},  // 2000 is a leap year
        {{1991, 3, 1}, "030191", "02 26 91", "02 27 91"},
    };
    for (const Case& c : cases) {
        Config config;
        config.dialEntry = " 3";
        const auto fields = RequestFields(c.today, config);
        EXPECT_EQ(fields[0].value, c.logName);
        EXPECT_EQ(fields[1].value, c.start);
        EXPECT_EQ(fields[2].value, c.end);
        EXPECT_EQ(fields[3].value, "hrb");
        EXPECT_EQ(fields[4].value, " 3");
        EXPECT_EQ(fields[5].value, "W");
    }
}

TEST(ScriptRequestForm, WritesTheValuesTypedAndRunsProcommOnYes) {
    // Enter counts as the capital N of the prompt. Shift-F6 is here because a test of the code
    // alone, blind to its being an extended key, would take it for a yes.
    struct Case {
        const char* answer;
        bool runs;
    } const cases[] = {{"y", true},
                       {"Y", true},
                       {"n", false},
                       {"enter", false},
                       {"shift-F6", false}};  // its scan code is the code of "Y"
    for (const Case& c : cases) {
        RequestForm f;
        f.set(1, 1, "IBMRUN").set(1, 2, "010291").set(2, 3, "060791");
        f.set(3, 4, "IBM HRB").set(4, 5, "12").set(5, 6, "m");
        f.keys().key("F10").key(c.answer);
        f.run();
        EXPECT_EQ(f.procommRuns,
                  c.runs ? std::vector<std::string>{"mmm34.asp"} : std::vector<std::string>{})
            << c.answer;
        // The number typed is kept in the config even when Procomm is not run.
        EXPECT_EQ(f.config.dialEntry, "12") << c.answer;
        for (const char* line :
             {"DIAL \"12\"", "LOG OPEN \"C:\\LOG\\IBMRUN.LOG\"", "TRANSMIT \"IBM HRB^M\"",
              "TRANSMIT \"M^M\"", "TRANSMIT \"01 02 91^M\"", "TRANSMIT \"06 07 91^M\""}) {
            EXPECT_TRUE(f.scriptHas(line)) << line;
        }
    }
}

TEST(ScriptRequestForm, LatestDateOnRecordLeavesTheEndDateEmpty) {
    RequestForm f;
    // Before the start date, but "*" skips the range checks.
    f.set(1, 3, "*").set(3, 6, "d");
    f.keys().key("F10").key("n");
    f.run();
    EXPECT_FALSE(f.alertToneSounded());
    // The start date is still sent, while the prompt for the end date gets a bare Enter.
    EXPECT_TRUE(f.scriptHas("TRANSMIT \"12 18 91^M\""));
    EXPECT_TRUE(f.scriptHas("WAITFOR \"date?\"\r\nTRANSMIT \"^M\""));
    EXPECT_TRUE(f.scriptHas("TRANSMIT \"D^M\""));
}

// Each refusal: its screen and tone, the field and cursor the form comes
// back with, and the change it made; nothing is written.
TEST(ScriptRequestForm, RefusalsShowTheirScreenAndReturnToTheField) {
    // With today at 21 December 1991, a start date of today is refused and the end date becomes
    // "*", whether it was 25 December or "*" already. An end date of today is refused but stays as
    // typed. A bad or empty frequency is replaced by D. After a refused date the cursor lands on
    // column 30, the first digit of the day, as the field starts at column 27.
    struct Case {
        const char* what;
        std::vector<std::pair<int, const char*>> typed;  // field, text (fields in order)
        int row, col;                                    // the refusal's message
        const char* message;
        std::pair<int, int> cursor;  // where editing goes on
        int fieldRow, fieldCol;      // a field the refusal changed, and its text
        const char* fieldText;
    } const cases[] = {
        {"frequency X", {{6, "X"}}, 8, 27, "Frequency must be either:", {9, 55}, 9, 55, "D"},
        {"empty frequency", {{6, ""}}, 8, 27, "Frequency must be either:", {9, 55}, 9, 55, "D"},
        {"end before start",
         {{2, "121991"}, {3, "121891"}},
         12,
         23,
         "The \"End\" date must be",
         {9, 30},
         11,
         27,
         "12 18 91"},
        {"same dates",
         {{2, "121891"}, {3, "121891"}},
         9,
         28,
         "The \"Start\" and \"End\" date",
         {9, 30},
         9,
         27,
         "12 18 91"},
        {"end today",
         {{3, "122191"}},
         8,
         23,
         "The \"End\" date must be several days",
         {11, 30},
         11,
         27,
         "12 21 91"},
        {"start today, end later",
         {{2, "122191"}, {3, "122591"}},
         9,
         28,
         "The \"Start\" and \"End\" date",
         {9, 30},
         11,
         27,
         "*       "},
        {"start today, end *",
         {{2, "122191"}, {3, "*"}},
         9,
         28,
         "The \"Start\" and \"End\" date",
         {9, 30},
         11,
         27,
         "*       "},
        {"no issue",
         {{4, ""}},
         8,
         31,
         "You did not choose an",
         {13, 20},
         13,
         20,
         "\xB1\xB1\xB1\xB1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RequestForm f;
        int at = 1;
        for (const auto& [field, text] : c.typed) {
            f.set(at, field, text);
            at = field;
        }
        f.keys().key("F10").then([&] {
            ++f.checks;
            EXPECT_EQ(f.text(c.row, c.col, static_cast<int>(std::string_view(c.message).size())),
                      c.message);
            EXPECT_TRUE(f.alertToneSounded());
        });
        // Space ends the message, and the form must then go on editing rather than leave. The same
        // key stays in pendingKey, which is checked after the run.
        f.keys().key("space").then([&] {
            ++f.checks;
            EXPECT_EQ(f.cursor(), c.cursor);
            EXPECT_EQ(f.text(c.fieldRow, c.fieldCol,
                             static_cast<int>(std::string_view(c.fieldText).size())),
                      c.fieldText);
            // Row 12, column 23 is where the end-before-start message stood, so blanks there show
            // that it is gone.
            EXPECT_EQ(f.text(12, 23, 5), "     ");  // the form is shown again
        });
        // Esc leaves without checking the fields again, which would still refuse some of these
        // entries, such as the two equal dates.
        f.keys().key("esc");
        f.run();
        EXPECT_EQ(f.checks, 2);
        EXPECT_EQ(f.pendingKey, " ");  // the key that ended the message
        EXPECT_FALSE(f.scriptWritten());
        EXPECT_TRUE(f.procommRuns.empty());
    }
}

// Ranges are compared by day, two-digit years through the century window
// (00-49 are 20xx, 50-99 are 19xx); an end date after today is accepted.
TEST(ScriptRequestForm, DateRangesAreComparedInOrderAcrossTheCentury) {
    // 122899 to 010500 is 28 December 1999 to 5 January 2000 and passes, although the typed digits
    // compare the other way round. 010149 to 010150 runs from 2049 to 1950, so the end lies before
    // the start.
    struct Case {
        host::CalendarDate today;
        const char* start;
        const char* end;
        bool accepted;
    } const cases[] = {
        {{2000, 1, 10}, "122899", "010500", true},
        {{2000, 1, 10}, "010500", "122899", false},
        {{2000, 1, 10}, "123199", "010100", true},
        {{2000, 1, 10}, "010149", "010150", false},  // 2049 and 1950: the window's ends
        {{1991, 12, 21}, "121891", "122591", true},  // ends after today
        {{1991, 12, 21}, "121891", "013192", true},  // rolls over the year
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " to " + c.end);
        RequestForm f(On(c.today));
        f.set(1, 2, c.start).set(2, 3, c.end);
        f.keys().key("F10");
        if (c.accepted) {
            f.keys().key("n");
        } else {
            f.keys().then([&] {
                ++f.checks;
                EXPECT_EQ(f.text(12, 23, 22), "The \"End\" date must be");
            });
            f.keys().key("space").key("esc");
        }
        f.run();
        EXPECT_EQ(f.scriptWritten(), c.accepted);
        EXPECT_EQ(f.checks, c.accepted ? 0 : 1);
        if (c.accepted) {
            // The later blank goes in first, so that position 2 is not shifted: 010500 becomes
            // 0105 00, then 01 05 00.
            std::string start = std::string(c.start).insert(4, " ").insert(2, " ");
            std::string end = std::string(c.end).insert(4, " ").insert(2, " ");
            EXPECT_TRUE(f.scriptHas("TRANSMIT \"" + start + "^M\""));  // as typed
            EXPECT_TRUE(f.scriptHas("TRANSMIT \"" + end + "^M\""));
        }
    }
}

// The script quotes the LOG file's name and the issues; a quote typed into
// either buzzes and is not taken.
TEST(ScriptRequestForm, AQuoteIsRefusedInTheQuotedFields) {
    struct Case {
        int field;
        const char* typed;
        const char* line;
    } const cases[] = {
        {1, "ab\"c", "LOG OPEN \"C:\\LOG\\abc.LOG\""},
        {4, "ab\"c", "TRANSMIT \"abc^M\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        RequestForm f;
        f.set(1, c.field, c.typed);
        f.keys().key("F10").key("n");
        f.run();
        int buzzes = 0;
        for (const host::Sound& s : f.t.backend().sounds())
            if (s.hertz == console::kBuzzHighHertz) ++buzzes;
        EXPECT_EQ(buzzes, 1);
        EXPECT_TRUE(f.scriptHas(c.line)) << f.script();
        EXPECT_EQ(f.script().find("ab\""), std::string::npos);
    }
}

// The frequency's mask makes capitals of what is typed; the check compares
// in lower case, so d, w and m are all accepted.
TEST(ScriptRequestForm, LowerCaseFrequenciesAreAccepted) {
    for (const char* typed : {"d", "w", "m", "D"}) {
        SCOPED_TRACE(typed);
        RequestForm f;
        f.set(1, 6, typed);
        f.keys().key("F10").key("n");
        f.run();
        EXPECT_FALSE(f.alertToneSounded());
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(typed[0])));
        EXPECT_TRUE(f.scriptHas("TRANSMIT \"" + std::string(1, upper) + "^M\""));
    }
}

TEST(ScriptRequestForm, EscAndF2LeaveWithoutWriting) {
    for (const char* key : {"esc", "F2"}) {
        SCOPED_TRACE(key);
        RequestForm f;
        f.set(1, 5, "99").set(5, 6, "X");  // a refusal, had the entries been checked
        f.keys().key(key);
        f.run();
        EXPECT_FALSE(f.scriptWritten());
        // 99 was typed into the dial field, but leaving this way does not carry it into the
        // config.
        EXPECT_EQ(f.config.dialEntry, "7");
        EXPECT_FALSE(f.alertToneSounded());
        EXPECT_TRUE(f.procommRuns.empty());
    }
}

// The message names the file that failed, the template or the script, by
// its DOS path, in the words of the configuration screen's.
TEST(ScriptRequestForm, AFileThatFailsIsReportedAndNoRunOffered) {
    struct Case {
        const char* what;
        std::function<void(RequestForm&)> make;
        bool notice;  // the template's notice comes first: a key ends it
        const char* message;
    } const cases[] = {
        {"no Procomm directory", [](RequestForm& f) { f.config.procommDir = "C:\\NOWHERE\\"; },
         false, "Error  3  writing C:\\NOWHERE\\mmm34.asp."},
        {"a template that is a folder", [](RequestForm& f) { f.t.data().mkdir("tkr.dat"); }, true,
         "Error  5  reading C:\\tkr.dat."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RequestForm f;
        c.make(f);
        const std::string message = c.message;
        f.keys().key("F10");
        if (c.notice) f.keys().key("enter");
        f.keys().then([&] {
            ++f.checks;
            EXPECT_EQ(f.text(14, 12, static_cast<int>(message.size()) + 1), message + " ");
            EXPECT_NE(f.text(10, 28, 22), "Run Procomm now? (y/N)");
            EXPECT_TRUE(f.alertToneSounded());
        });
        f.keys().key("y");  // only ends the message
        f.run();
        EXPECT_EQ(f.checks, 1);
        EXPECT_TRUE(f.procommRuns.empty());
        EXPECT_FALSE(f.scriptWritten());
    }
}

TEST(ScriptRequestForm, OlderProcommAndMonochromeDisplay) {
    RequestForm f(On({1991, 12, 21}, host::Adapter::Mono));
    // KindProcomm changes two things seen here: the title loses Plus, and the script is named
    // mmm34.cmd instead of mmm34.asp.
    f.config.procommKind = KindProcomm;
    f.keys().then([&] {
        ++f.checks;
        EXPECT_EQ(f.text(5, 15, 29), "[Generate Script for Procomm]");
        EXPECT_EQ(f.t.attrAt(9, 27), 0x07);
        EXPECT_TRUE(f.painter.monoMapping);
    });
    f.keys().key("F10").key("n");
    f.run();
    EXPECT_EQ(f.checks, 1);
    EXPECT_EQ(std::make_pair(f.textFore, f.textBack), std::make_pair(int16_t{7}, int16_t{0}));
    EXPECT_TRUE(f.t.data().exists("PCPLUS/mmm34.cmd"));
}

}  // namespace
}  // namespace procomm
