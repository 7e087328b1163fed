// A LOG file read in pieces on several threads gives the files, counters
// and hook calls of the straight reader, on generated sessions of every
// kind the reader meets.
#include "quotes/parallel_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "quotes/piece_cutter.h"
#include "quotes/process_run.h"
#include "quotes/proclogs.h"
#include "quotes_fixture.h"
#include "tests/support/file_size_limit.h"

namespace quotes {
namespace {

using testing::ColumnLine;
using testing::ReadFile;
using testing::RecordingHooks;
using testing::WriteFile;

// What the generated sessions hold.
struct SessionKind {
    const char* name;
    int issues;
    int longTableEvery;  // one table in that many is long (0: none)
    bool crlf;
    bool decimalAtEnd;     // the last issue switches to the decimal form (to the file's end)
    bool decimalEarly;     // an issue near the start switches (a line that fits no layout ends it)
    bool missingTableEnd;  // some tables lack their "Prices A" line
    bool endsWithoutLineEnd;
    int longRows = 0;  // rows of a long table at least (0: a few hundred)
};

const SessionKind kKinds[] = {
    {"many_short_crlf", 120, 0, true, false, false, false, false},
    {"long_tables_lf", 30, 3, false, false, false, false, true},
    {"decimal_at_end", 60, 5, true, true, false, false, false},
    {"decimal_early", 40, 0, false, false, true, false, false},
    {"missing_ends", 80, 7, true, false, false, true, true},
    // Tables of a hundred kilobytes and more, the last one (in the decimal
    // form) to the end of the file.
    {"very_long_tables", 13, 4, true, true, false, false, false, 1500},
};

// A session of chatter, issue headers, column-form tables with holidays,
// zero volumes, blank lines and junk, "Prices A" lines outside tables, and
// issue names that repeat (so later issues find the file of an earlier one).
std::string Session(const SessionKind& kind, unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const std::string end = kind.crlf ? "\r\n" : "\n";
    std::string text;
    auto line = [&](const std::string& l) { text += l + end; };
    auto price = [&] {
        static const char* kFractions[] = {"", " 1/8", " 1/4", " 3/8", " 1/2", " 5/8", " 7/8"};
        return std::to_string(5 + pick(200)) + kFractions[pick(7)];
    };
    line("Welcome to the quotes service");
    for (int i = 0; i < kind.issues; ++i) {
        if (pick(4) == 0) line("Prices Adjusted appears in chatter too");
        if (pick(3) == 0) line("Enter choice !");
        line("Cusip: 4592001" + std::to_string(i % 10) + "  Issue  Ticker: T" +
             std::to_string(pick(kind.issues / 2 + 1)));
        line("Exchange: NYSE   Daily prices");
        if (pick(2) == 0) line("");
        line("  Date          Volume        High          Low         Close");
        line("--------- ------------   ----------  ----------  ----------");
        if (pick(3) == 0) line("");
        const bool decimal =
            (kind.decimalAtEnd && i == kind.issues - 1) || (kind.decimalEarly && i == 3);
        const bool longTable = kind.longTableEvery != 0 && i % kind.longTableEvery == 0;
        const int rows = !longTable           ? 1 + pick(12)
                         : kind.longRows != 0 ? kind.longRows + pick(kind.longRows)
                                              : 300 + pick(400);
        bool decimalLines = false;  // the rest of the table in the decimal form
        for (int r = 0; r < rows; ++r) {
            const std::string date =
                " " + std::to_string(1 + pick(12)) + "/" + std::to_string(10 + pick(18)) + "/91";
            if (decimalLines) {
                // A line of the column form's shape, without a point, read
                // in the decimal form all the same (eleven words).
                if (pick(30) == 0) {
                    line(ColumnLine(date, "12", "113 1/2", "111", "112 1/4"));
                    continue;
                }
                line(date + "  " + std::to_string(pick(90000)) + "  " + std::to_string(pick(500)) +
                     "." + std::to_string(10 + pick(90)) + "  1" + std::to_string(pick(9)) +
                     ".50  " + std::to_string(pick(500)) + ".25");
                continue;
            }
            switch (pick(20)) {
                case 0:
                    line(ColumnLine(date, "HOLIDAY", "", "", ""));
                    break;
                case 1:
                    line(ColumnLine(date, "0", "0", "0", "0"));
                    break;
                case 2:
                    line("");
                    break;
                case 3:
                    line("  junk within the table");
                    break;
                default:
                    line(
                        ColumnLine(date, std::to_string(pick(9000000)), price(), price(), price()));
            }
            if (decimal && r == rows / 2) {
                line("01/02/91     12345    113.50   111.75   112.88");
                line("01/03/91  112.5");
                if (i != kind.issues - 1) {
                    line("01/04/91  1,234  113.50   111.75   112.88");  // fits no layout
                } else {
                    decimalLines = true;
                }
            }
        }
        if (!(kind.missingTableEnd && pick(5) == 0)) line("Prices Adjusted for splits");
    }
    line("Enter choice !");
    text += "Cusip: 000000000  Last  Ticker: LAST";  // the last line is never a header
    if (!kind.endsWithoutLineEnd) text += end;
    return text;
}

struct Outcome {
    std::map<std::string, std::string> files;  // relative path -> content
    int64_t issues = 0, quotes = 0, fileErrors = 0;
    uint64_t bytesRead = 0;
    bool halted = false;
    int beeps = 0, flushes = 0, escCalls = 0;
    int64_t quotesShown = 0, issuesShown = 0;  // by the last count hooks
    InputState endState = InputState::Running;
    size_t errors = 0;
    std::vector<std::string> written;
    std::vector<bool> finished;
    std::vector<std::string> fileEvents;
    ParallelStats stats;
    int readAhead = 0;  // files read ahead (LastFilesReadAhead)
};

struct OutputChoice {
    const char* name;
    bool tkr, prn;
    int layout;  // 0 close, 1 high low close, 2 volume high low close
};

const OutputChoice kChoices[] = {
    {"tkr_prn_vhlc", true, true, 2},
    {"prn_close", false, true, 0},
    {"tkr_prn_hlc", true, true, 1},
};

// The output folders under `root` and what the run counted and told.
Outcome OutcomeOf(const std::filesystem::path& root, const RunState& state,
                  const RecordingHooks& hooks) {
    Outcome out;
    out.stats = LastParallelStats();
    for (const char* dir : {"TKR", "PRN"}) {
        for (const auto& entry : std::filesystem::directory_iterator(root / dir)) {
            out.files[std::string(dir) + "/" + entry.path().filename().string()] =
                ReadFile(entry.path());
        }
    }
    out.issues = state.IssueCount;
    out.quotes = state.QuoteCount;
    out.fileErrors = state.FileErrors;
    out.bytesRead = state.BytesRead;
    out.halted = state.RunHalted;
    out.quotesShown = hooks.lastQuoteCount;
    out.issuesShown = hooks.lastIssueCount;
    out.written = hooks.written;
    out.finished = hooks.finished;
    out.beeps = hooks.beeps;
    out.flushes = hooks.flushes;
    out.escCalls = hooks.escCalls;
    out.endState = state.EndState;
    out.errors = hooks.errors.size();
    out.fileEvents = hooks.fileEvents;
    return out;
}

// A few TKR files of earlier runs, and a folder where a listing is to go:
// that issue's output cannot be finished, which halts the run.
void PrepareFolders(const std::filesystem::path& root, const char* blockedListing) {
    for (const char* earlier : {"T1", "T4", "T7"}) {
        WriteFile(root / "TKR" / (std::string(earlier) + ".TKR"), "earlier\r\n");
    }
    if (blockedListing != nullptr) std::filesystem::create_directory(root / "PRN" / blockedListing);
}

RunOptions OptionsFor(const OutputChoice& choice, int jobs, size_t pieceBytes) {
    RunOptions options;
    options.LogMarked = true;
    options.OutputTkr = choice.tkr;
    options.OutputPrn = choice.prn;
    options.LayoutClose = choice.layout == 0;
    options.LayoutHighLowClose = choice.layout == 1;
    options.LayoutVolumeHighLowClose = choice.layout == 2;
    options.Jobs = jobs;
    options.PieceBytes = pieceBytes;
    return options;
}

// Reads the session into a fresh folder (which holds a few TKR files of
// earlier runs) with `jobs` threads and pieces of `pieceBytes`.
Outcome ReadSession(const std::string& session, const OutputChoice& choice, int jobs,
                    size_t pieceBytes, int escAtCall = -1, const char* blockedListing = nullptr,
                    rlim_t fileSizeLimit = 0) {
    tally_test::TempDir tmp;
    for (const char* dir : {"LOG", "TKR", "PRN"})
        std::filesystem::create_directory(tmp.path() / dir);
    WriteFile(tmp.path() / "LOG" / "S.LOG", session);
    PrepareFolders(tmp.path(), blockedListing);
    host::DosFs fs({{'C', tmp.path()}});
    const RunOptions options = OptionsFor(choice, jobs, pieceBytes);
    OutputPaths paths{"C:\\TKR\\", "C:\\PRN\\"};
    RunState state;
    RecordingHooks hooks;
    hooks.escAtCall = escAtCall;
    // The output folders held and the journal, as a run has them.
    host::OutputFolders folders(fs);
    EXPECT_EQ(folders.hold(paths.tkrPath), 0);
    EXPECT_EQ(folders.hold(paths.prnPath), 0);
    TkrJournal journal;
    Engine engine{fs, options, paths, state, hooks, &journal, &folders};
    {
        // A full disk, for the output files only.
        std::optional<tally_test::FileSizeLimit> limit;
        if (fileSizeLimit != 0) limit.emplace(fileSizeLimit);
        ProcessCaptureFile(engine, "C:\\LOG\\S.LOG");
    }
    (void)journal.close();
    const Outcome out = OutcomeOf(tmp.path(), state, hooks);
    EXPECT_EQ(hooks.errors.empty(), blockedListing == nullptr && fileSizeLimit == 0);
    return out;
}

// `failed`: the run stopped at a failed file, which the writer thread
// finds while the reader has read on: Esc was looked for on those lines too.
void ExpectSame(const Outcome& straight, const Outcome& pieces, bool failed = false) {
    EXPECT_EQ(pieces.issues, straight.issues);
    EXPECT_EQ(pieces.quotes, straight.quotes);
    EXPECT_EQ(pieces.fileErrors, straight.fileErrors);
    EXPECT_EQ(pieces.halted, straight.halted);
    EXPECT_EQ(pieces.quotesShown, straight.quotesShown);
    EXPECT_EQ(pieces.issuesShown, straight.issuesShown);
    EXPECT_EQ(pieces.beeps, straight.beeps);
    EXPECT_EQ(pieces.flushes, straight.flushes);
    if (failed) {
        EXPECT_GE(pieces.escCalls, straight.escCalls);
    } else {
        EXPECT_EQ(pieces.escCalls, straight.escCalls);
    }
    EXPECT_EQ(pieces.endState, straight.endState);
    EXPECT_EQ(pieces.errors, straight.errors);
    EXPECT_EQ(pieces.written, straight.written);
    EXPECT_EQ(pieces.finished, straight.finished);
    ASSERT_EQ(pieces.files.size(), straight.files.size());
    for (const auto& [name, content] : straight.files) {
        auto it = pieces.files.find(name);
        ASSERT_NE(it, pieces.files.end()) << name;
        EXPECT_TRUE(it->second == content) << name << " differs";
    }
}

class PiecesGiveTheStraightOutput : public ::testing::TestWithParam<SessionKind> {};

TEST_P(PiecesGiveTheStraightOutput, ForEveryThreadCountAndPieceSize) {
    const SessionKind& kind = GetParam();
    for (unsigned seed : {1u, 2u}) {
        const std::string session = Session(kind, seed);
        for (const OutputChoice& choice : kChoices) {
            SCOPED_TRACE(std::string(choice.name) + " seed " + std::to_string(seed));
            const Outcome straight = ReadSession(session, choice, 1, 0);
            EXPECT_EQ(straight.stats.piecesCommitted, 0);
            EXPECT_FALSE(straight.stats.writerThread);
            ASSERT_GT(straight.quotes, 0);
            for (int jobs : {2, 4, 16}) {
                for (size_t pieceBytes : {size_t{1}, size_t{700}, size_t{16384}}) {
                    SCOPED_TRACE("jobs " + std::to_string(jobs) + " piece " +
                                 std::to_string(pieceBytes));
                    const Outcome pieces = ReadSession(session, choice, jobs, pieceBytes);
                    ExpectSame(straight, pieces);
                    EXPECT_EQ(pieces.bytesRead, straight.bytesRead);
                    EXPECT_TRUE(pieces.stats.writerThread);
                    // Many jobs: several threads write.
                    EXPECT_EQ(pieces.stats.writers > 1, jobs >= 8);
                    // Two jobs read straight and write on the other thread.
                    // Small pieces: several really were read apart.
                    if (jobs >= 3 && pieceBytes <= 700) {
                        EXPECT_GT(pieces.stats.piecesCommitted, 2);
                    }
                    // The last table runs to the end of the file, over the
                    // cut before the last header line: read straight.
                    if (jobs >= 3 && kind.decimalAtEnd && pieceBytes == 1) {
                        EXPECT_TRUE(pieces.stats.fellBack);
                    }
                    // A long table is read by the committing thread itself;
                    // the last one, over the cut, on to the end of the file.
                    // Its listing lines are made ahead on the other threads.
                    if (jobs >= 3 && kind.longRows != 0) {
                        EXPECT_GT(pieces.stats.piecesReadDirect, 1);
                        EXPECT_GT(pieces.stats.stretchesMade, pieces.stats.piecesReadDirect);
                        EXPECT_EQ(pieces.stats.fellBack, kind.decimalAtEnd);
                    }
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Sessions, PiecesGiveTheStraightOutput, ::testing::ValuesIn(kKinds),
                         [](const auto& p) { return std::string(p.param.name); });

// A session as the simulated quotes service writes it (modem/), its lines
// of the same texts and shapes: the log-in, then requests of one issue or
// of several, each echoed before its tables (so seven lines and more stand
// between one request's last "Prices A" line and the next one's first
// header), price lines in fixed columns with reduced fractions, holidays,
// issues not found. `tables` counts the issue headers.
std::string ServiceSession(unsigned seed, int requests, int& tables) {
    std::mt19937 rng(seed);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto right = [](std::string text, size_t width) {
        return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
    };
    auto fraction = [](int eighths) {
        static const char* const kParts[] = {"",     " 1/8", " 1/4", " 3/8",
                                             " 1/2", " 5/8", " 3/4", " 7/8"};
        return std::to_string(eighths / 8) + kParts[eighths % 8];
    };
    auto grouped = [](long v) {
        const std::string digits = std::to_string(v);
        std::string out;
        for (size_t i = 0; i < digits.size(); ++i) {
            if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
            out += digits[i];
        }
        return out;
    };
    std::string text;
    auto line = [&](const std::string& l) { text += l + "\r\n"; };
    tables = 0;
    line("");
    line("Host Name: CIS");
    line("User ID: 12345,6789");
    line("Password: ");
    line("");
    line("CompuServe Information Service (simulated)");
    line("10:15 EST");
    line("");
    line("!! GO MMM-34");
    line("");
    line("HISTORICAL STOCK QUOTES (simulated)");
    line("");
    line("Enter an issue symbol, /s for several issues, /m for the main menu");
    for (int r = 0; r < requests; ++r) {
        std::vector<std::string> symbols(pick(3) == 0 ? 2 + pick(3) : 1);
        for (std::string& symbol : symbols) symbol = "T" + std::to_string(pick(10));
        if (pick(9) == 0) symbols.push_back("NONE");
        std::string list;
        for (const std::string& symbol : symbols) list += (list.empty() ? "" : " ") + symbol;
        if (symbols.size() > 1) {
            line("Issue: /s");
            line("Enter the symbols, separated by blanks");
        }
        line("Issue: " + list);
        line("Daily, Weekly or Monthly? : D");
        line("Starting date? 01 02 91");
        line("Press <CR> at the ending date for the latest date on record.");
        line("Ending date? 02 15 91");
        for (const std::string& symbol : symbols) {
            line("");
            if (symbol == "NONE") {
                line("Issue NONE not found");
                continue;
            }
            ++tables;
            line("Cusip: 4592001" + std::to_string(symbol.back() - '0') + "1  ISSUE " + symbol +
                 "  Ticker: " + symbol);
            line("Exchange: NYSE     Daily prices");
            line("");
            line("                                                    Adjusted");
            line("  Date          Volume        High          Low         Close");
            line("--------- ------------   ----------  ----------  ----------");
            int price = 400 + pick(800);
            for (int day = 2, rows = 3 + pick(25); rows > 0; ++day, --rows) {
                const std::string date = right("1/" + std::to_string(day) + "/91", 9);
                if (pick(15) == 0) {
                    line(date + "      HOLIDAY");
                    continue;
                }
                price += pick(9) - 4;
                const int low = price - pick(8);
                line(date + right(grouped(pick(2000000)), 12) + "   " +
                     right(fraction(price + pick(8)), 10) + "  " + right(fraction(low), 10) + "  " +
                     right(fraction(low + pick(8)), 10));
            }
            line("");
            line("Prices Adjusted for Splits and Stock Dividends");
        }
        line("");
        line("Press <CR> to continue !");
    }
    line("Issue: /m");
    line("! BYE");
    line("");
    line("Thank you for using the simulated service.");
    line("Off at 10:15 EST");
    line("Connect time = 0:01");
    return text;
}

// Sessions of the service are cut at every header after a table's end,
// however long the request's echo between them: with pieces of a byte,
// every table is a piece of its own (the log-in before the first one
// another), none read straight after all; the output is the straight
// reader's.
TEST(PiecesOfServiceSessions, AreCutAtEveryTable) {
    for (unsigned seed : {1u, 2u}) {
        int tables = 0;
        const std::string session = ServiceSession(seed, 40, tables);
        ASSERT_GT(tables, 40);
        for (const OutputChoice& choice : kChoices) {
            SCOPED_TRACE(std::string(choice.name) + " seed " + std::to_string(seed));
            const Outcome straight = ReadSession(session, choice, 1, 0);
            ASSERT_EQ(straight.issues, tables);
            for (int jobs : {3, 4, 16}) {
                for (size_t pieceBytes : {size_t{1}, size_t{2000}}) {
                    SCOPED_TRACE("jobs " + std::to_string(jobs) + " piece " +
                                 std::to_string(pieceBytes));
                    const Outcome pieces = ReadSession(session, choice, jobs, pieceBytes);
                    ExpectSame(straight, pieces);
                    EXPECT_EQ(pieces.bytesRead, straight.bytesRead);
                    EXPECT_FALSE(pieces.stats.fellBack);
                    if (pieceBytes == 1) {
                        EXPECT_EQ(pieces.stats.piecesCommitted, tables + 1);
                    } else {
                        EXPECT_GT(pieces.stats.piecesCommitted, 4);
                    }
                }
            }
        }
    }
}

// A piece starts with the six lines before its cut as its history. A new TKR
// file whose table switches to the decimal form a few lines after its
// header starts afresh with the six lines before the switch: some of them
// come from before the cut (up to four: the header and the column rule are
// the piece's own). The table's decimal form ends at a line that fits no
// layout, or runs on over the next cut (a "Prices A" line and a header,
// which a decimal table passes over): the rest is then read straight, from
// the piece's start, with the same history.
TEST(PiecesAndHistory, ADecimalSwitchSoonAfterACutStartsTheFileWithTheLinesBefore) {
    const std::string rule = "--------- ------------   ----------  ----------  ----------\r\n";
    for (int between = 0; between <= 4; ++between) {  // lines between the header and the rule
        for (bool overTheCut : {false, true}) {
            std::string session = "Welcome\r\nCusip: 1  Ticker: FIRST\r\n" + rule;
            session += ColumnLine(" 1/02/91", "1,234", "113 1/2", "111", "112 1/4") + "\r\n";
            session += "Prices Adjusted for Splits\r\n";
            for (int i = 1; i <= 7; ++i) session += "before the cut " + std::to_string(i) + "\r\n";
            session += "Cusip: 2  Ticker: NEW\r\n";
            for (int i = 1; i <= between; ++i) session += "heading " + std::to_string(i) + "\r\n";
            session += rule;
            session += "01/02/91     1234    113.50   111.75   112.88\r\n";
            session += "01/03/91     1234    113.25   111.50   112.75\r\n";
            session += overTheCut ? "Prices Adjusted for Splits\r\n"
                                  : "01/04/91  1,234  113.50   111.75   112.88\r\n";  // no layout
            session += "Cusip: 3  Ticker: LAST\r\n" + rule;
            session += ColumnLine(" 1/03/91", "77", "1", "2", "3") + "\r\n";
            session += "Prices Adjusted for Splits\r\nGoodbye\r\n";
            SCOPED_TRACE("lines between " + std::to_string(between) +
                         (overTheCut ? ", over the cut" : ""));
            const Outcome straight = ReadSession(session, kChoices[0], 1, 0);
            // The six lines before the switch, as the straight reader takes them.
            const std::string& fresh = straight.files.at("TKR/NEW.TKR");
            EXPECT_EQ(fresh.find("before the cut 7") != std::string::npos, between <= 3);
            EXPECT_EQ(fresh.find("before the cut 4") != std::string::npos, between == 0);
            for (int jobs : {3, 4}) {
                const Outcome pieces = ReadSession(session, kChoices[0], jobs, 1);
                ExpectSame(straight, pieces);
                EXPECT_GE(pieces.stats.piecesCommitted, 2);
                EXPECT_EQ(pieces.stats.fellBack, overTheCut);
            }
        }
    }
}

// Esc is looked for between the same table lines, so a run stopped at the
// n-th look ends with the same files, earlier issues kept, the interrupted
// one taken back; in a long table read by the committing thread too.
TEST(PiecesAndEsc, StopAtTheSameLineAsTheStraightReader) {
    for (const SessionKind* kind : {&kKinds[1], &kKinds[5]}) {
        const std::string session = Session(*kind, 7);
        const Outcome whole = ReadSession(session, kChoices[0], 1, 0);
        for (int escAt : {1, 40, 333, 1500, static_cast<int>(whole.escCalls) / 2,
                          static_cast<int>(whole.escCalls)}) {
            SCOPED_TRACE(std::string(kind->name) + ": Esc at look " + std::to_string(escAt));
            const Outcome straight = ReadSession(session, kChoices[0], 1, 0, escAt);
            EXPECT_EQ(straight.endState, InputState::Interrupted);
            for (int jobs : {2, 4, 16}) {
                const Outcome threaded = ReadSession(session, kChoices[0], jobs, 500, escAt);
                EXPECT_TRUE(threaded.stats.writerThread);
                ExpectSame(straight, threaded);
            }
        }
    }
}

// An issue whose listing cannot be finished halts the run there: the issues
// after it, read already in later pieces, are not written.
TEST(PiecesAndFailures, AFileThatCannotBeFinishedStopsAtTheSameIssue) {
    const std::string session = Session(kKinds[0], 3);
    const Outcome whole = ReadSession(session, kChoices[1], 1, 0);
    const std::string blocked = "T3.PRN";
    ASSERT_TRUE(whole.files.contains("PRN/" + blocked));
    const Outcome straight = ReadSession(session, kChoices[1], 1, 0, -1, blocked.c_str());
    EXPECT_LT(straight.issues, whole.issues);
    for (int jobs : {2, 4, 16}) {
        for (size_t piece : {size_t{300}, size_t{8000}}) {
            const Outcome threaded =
                ReadSession(session, kChoices[1], jobs, piece, -1, blocked.c_str());
            EXPECT_TRUE(threaded.stats.writerThread);
            ExpectSame(straight, threaded, true);
        }
    }
}

// The disk fills up in the middle of a long table: the run stops at the line
// whose write failed, with the counters a single thread has there, the
// bytes read too (the table is read straight through: on the writer
// thread's reader, or by the committing thread itself).
TEST(PiecesAndFailures, AFullDiskInALongTableStopsAtTheSameLine) {
    const std::string session = Session(kKinds[5], 5);
    // Less than a write buffer: the first one written out fails.
    constexpr rlim_t kLimit = 50000;
    const Outcome straight = ReadSession(session, kChoices[0], 1, 0, -1, nullptr, kLimit);
    ASSERT_TRUE(straight.halted);
    ASSERT_EQ(straight.errors, 1u);
    ASSERT_GT(straight.quotes, 0);
    for (int jobs : {2, 4, 16}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        const Outcome threaded =
            ReadSession(session, kChoices[0], jobs, 16384, -1, nullptr, kLimit);
        ExpectSame(straight, threaded, true);
        EXPECT_EQ(threaded.bytesRead, straight.bytesRead);
        if (jobs >= 3) {
            EXPECT_GT(threaded.stats.piecesReadDirect, 0);
        }
    }
}

// Price lines longer than a write buffer's spare room, and one longer than
// the buffer itself, amid the usual ones: the files get them whole and in
// their places on the writer threads too.
TEST(PiecesAndLongLines, PriceLinesOfAnyLengthGoInWhole) {
    std::string session = "Welcome\r\n";
    for (int i = 0; i < 12; ++i) {
        session += "Cusip: 45920010" + std::to_string(i) + "  Issue  Ticker: L" +
                   std::to_string(i % 5) + "\r\nExchange: NYSE   Daily prices\r\n";
        session += "  Date          Volume        High          Low         Close\r\n";
        session += "--------- ------------   ----------  ----------  ----------\r\n";
        for (int r = 0; r < 40; ++r) {
            std::string line =
                ColumnLine(" 1/" + std::to_string(10 + r % 18) + "/91",
                           std::to_string(1000 + 37 * r), "113 1/2", "111", "112 1/4");
            if (r == 7) line += std::string(5000, ' ');
            if (r == 20 && i % 3 == 0) line += std::string(70000, ' ');
            session += line + "\r\n";
        }
        session += "Prices Adjusted for splits\r\n";
    }
    const Outcome straight = ReadSession(session, kChoices[0], 1, 0);
    ASSERT_GT(straight.files.at("TKR/L0.TKR").size(), size_t{70000});
    for (int jobs : {2, 4}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        const Outcome threaded = ReadSession(session, kChoices[0], jobs, 500);
        EXPECT_TRUE(threaded.stats.writerThread);
        ExpectSame(straight, threaded);
    }
}

// Several LOG files read in one run as the processing run reads them, one
// of them (GONE.LOG, third) not there.
Outcome ReadFiles(const std::vector<std::string>& sessions, const OutputChoice& choice, int jobs,
                  size_t pieceBytes, int escAtCall = -1, const char* blockedListing = nullptr) {
    tally_test::TempDir tmp;
    for (const char* dir : {"LOG", "TKR", "PRN"})
        std::filesystem::create_directory(tmp.path() / dir);
    std::vector<std::string> logs;
    for (size_t i = 0; i < sessions.size(); ++i) {
        const std::string name = "F" + std::to_string(i) + ".LOG";
        WriteFile(tmp.path() / "LOG" / name, sessions[i]);
        logs.push_back("C:\\LOG\\" + name);
        if (i == 1) logs.push_back("C:\\LOG\\GONE.LOG");
    }
    PrepareFolders(tmp.path(), blockedListing);
    host::DosFs fs({{'C', tmp.path()}});
    const RunOptions options = OptionsFor(choice, jobs, pieceBytes);
    const OutputPaths paths{"C:\\TKR\\", "C:\\PRN\\"};
    RunState state;
    RecordingHooks hooks;
    hooks.escAtCall = escAtCall;
    ProcessFiles(fs, options, paths, logs, {}, state, hooks);
    Outcome out = OutcomeOf(tmp.path(), state, hooks);
    out.readAhead = LastFilesReadAhead();
    return out;
}

// Sessions of every kind, one file each; their issue names repeat from file
// to file, so a later file's issue finds the TKR file of an earlier one.
std::vector<std::string> SessionFiles() {
    std::vector<std::string> sessions;
    for (unsigned i = 0; i < 9; ++i) sessions.push_back(Session(kKinds[i % 5], 20 + i));
    sessions.push_back(Session(kKinds[5], 3));  // long tables, to the end in the decimal form
    sessions.push_back(Session(kKinds[0], 40));
    return sessions;
}

// The files read ahead on the other threads are the ones no larger than a
// piece (and not empty); the files, counters and hook calls, in their order,
// are those of one thread, whether the larger files among them are read
// straight through in their turn or, larger still, in pieces of their own.
TEST(ReadAhead, SeveralFilesGiveTheOutputOfOneThread) {
    const std::vector<std::string> sessions = SessionFiles();
    std::vector<size_t> sizes;
    for (const std::string& s : sessions) sizes.push_back(s.size());
    std::vector<size_t> sorted = sizes;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_GT(sorted.back(), size_t{256} << 10);
    ASSERT_GT(sorted.back(), 4 * sorted[1]);
    for (const OutputChoice& choice : kChoices) {
        SCOPED_TRACE(choice.name);
        const Outcome straight = ReadFiles(sessions, choice, 1, 0);
        EXPECT_EQ(straight.readAhead, 0);
        ASSERT_EQ(straight.errors, 1u);  // GONE.LOG
        ASSERT_GT(straight.quotes, 0);
        for (int jobs : {2, 4, 16}) {
            for (size_t pieceBytes : {size_t{256} << 10, sorted[sorted.size() / 2], sorted[1]}) {
                SCOPED_TRACE("jobs " + std::to_string(jobs) + " piece " +
                             std::to_string(pieceBytes));
                const Outcome threaded = ReadFiles(sessions, choice, jobs, pieceBytes);
                ExpectSame(straight, threaded);
                EXPECT_EQ(threaded.bytesRead, straight.bytesRead);
                EXPECT_EQ(threaded.fileEvents, straight.fileEvents);
                const auto small = std::count_if(sizes.begin(), sizes.end(),
                                                 [&](size_t n) { return n <= pieceBytes; });
                EXPECT_EQ(threaded.readAhead, small);
            }
        }
    }
}

// Esc stops a run at the same line, and a file that cannot be finished
// halts it at the same issue, the files read ahead after it unwritten.
TEST(ReadAhead, StopsWhereOneThreadStops) {
    const std::vector<std::string> sessions = SessionFiles();
    const Outcome whole = ReadFiles(sessions, kChoices[0], 1, 0);
    for (int escAt : {1, 50, whole.escCalls / 3, whole.escCalls - 1}) {
        SCOPED_TRACE("Esc at look " + std::to_string(escAt));
        const Outcome straight = ReadFiles(sessions, kChoices[0], 1, 0, escAt);
        EXPECT_EQ(straight.endState, InputState::Interrupted);
        for (int jobs : {2, 4}) {
            const Outcome threaded =
                ReadFiles(sessions, kChoices[0], jobs, size_t{256} << 10, escAt);
            ExpectSame(straight, threaded);
            EXPECT_EQ(threaded.fileEvents, straight.fileEvents);
        }
    }
    const Outcome blocked = ReadFiles(sessions, kChoices[0], 1, 0, -1, "T2.PRN");
    ASSERT_TRUE(blocked.halted);
    ASSERT_LT(blocked.issues, whole.issues);
    for (int jobs : {2, 4}) {
        const Outcome threaded =
            ReadFiles(sessions, kChoices[0], jobs, size_t{256} << 10, -1, "T2.PRN");
        EXPECT_GT(threaded.readAhead, 0);
        // More jobs: the files are written on writer threads, which meet
        // the failure while the reader has read on.
        ExpectSame(blocked, threaded, /*failed=*/jobs > 2);
        EXPECT_EQ(threaded.fileEvents, blocked.fileEvents);
    }
}

// More files than the writers keep track of at once, each file's issues
// close together: the later issue of a file still waits for the earlier
// one when the files of finished issues are forgotten.
TEST(PiecesOfManyFiles, IssuesOfOneFileStayInOrderPastTheFilesForgotten) {
    std::mt19937 rng(7);
    std::string session = "Welcome to the quotes service\r\n";
    for (int i = 0; i < 3000; ++i) {
        // Pairs of issues of one file, a few issues apart.
        const int file = i / 2 * 2 + static_cast<int>(rng() % 3);
        session += "Cusip: 45920010  Issue  Ticker: M" + std::to_string(file) + "\r\n";
        session += "  Date          Volume        High          Low         Close\r\n";
        session += "--------- ------------   ----------  ----------  ----------\r\n";
        for (int r = 0; r < 3; ++r) {
            session += ColumnLine(" 1/" + std::to_string(10 + r + i % 15) + "/91",
                                  std::to_string(1000 + i), "113 1/2", "111", "112 1/4") +
                       "\r\n";
        }
        session += "Prices Adjusted for Splits and Stock Dividends\r\n";
    }
    const OutputChoice& both = kChoices[0];
    const Outcome straight = ReadSession(session, both, 1, 0);
    ASSERT_GT(straight.files.size(), size_t{2 * 1024});
    const Outcome pieces = ReadSession(session, both, 16, 4096);
    EXPECT_GT(pieces.stats.writers, 1);
    ExpectSame(straight, pieces);
}

// The cutter's look for a table's end, from the next header back, answers
// as the plain way does (the header before found first, then a "Prices A"
// line after it), at every header of every kind of session, for texts that
// start at the input's start or at any header (as pieces do).
bool TableEndedBeforeReference(std::string_view text, size_t lf, bool startOfInput) {
    const size_t header = lf == 0 ? std::string_view::npos : text.rfind("\nCusip", lf - 1);
    size_t start = header + 1;
    if (header == std::string_view::npos) {
        if (!IsIssueHeader(text)) return startOfInput;
        start = 0;
    }
    return text.substr(start, lf - start).find("\nPrices A") != std::string_view::npos;
}

TEST(PieceCuts, ATableEndIsFoundFromTheNextHeaderBackAsFromTheOneBefore) {
    std::vector<std::string> sessions;
    for (const SessionKind& kind : kKinds) sessions.push_back(Session(kind, 3));
    int tables = 0;
    sessions.push_back(ServiceSession(5, 12, tables));
    // A header with no table end anywhere before it, and one right at the start.
    sessions.push_back("chatter\r\nCusip: 1  Ticker: A\r\n 1/02/91  1  2  3  4\r\nCusip: 2\r\n");
    int compared = 0, ended = 0;
    for (const std::string& s : sessions) {
        std::vector<size_t> headers;
        for (size_t at = s.find("\nCusip"); at != std::string::npos; at = s.find("\nCusip", at + 1))
            headers.push_back(at);
        for (size_t from : {size_t{0}, headers.size() / 3, headers.size() / 2}) {
            const size_t begin = from == 0 ? 0 : headers[from] + 1;
            const std::string_view text = std::string_view(s).substr(begin);
            for (size_t h : headers) {
                if (h < begin) continue;
                for (bool startOfInput : {true, false}) {
                    const bool expected = TableEndedBeforeReference(text, h - begin, startOfInput);
                    ASSERT_EQ(pieces::TableEndedBefore(text, h - begin, startOfInput), expected)
                        << "header at " << h << " of a text from " << begin;
                    ++compared;
                    ended += expected;
                }
            }
        }
    }
    EXPECT_GT(compared, 1000);
    EXPECT_GT(ended, 100);
    EXPECT_LT(ended, compared);
}

}  // namespace
}  // namespace quotes
