/*
 * Builds the tally-batch command line parser and holds the long texts that go with it.
 * MakeBatchParser ties the tool's options to fields of the caller's BatchArgs, either directly or
 * through a callback that turns a checked word into an enum or a letter. Parsing then fills that
 * object, so it must outlive the parser, which keeps references into it. Values are judged one at
 * a time here; fetch dates, source names and SYMBOL=ISSUE pairs stay plain text until RunFetch
 * examines them.
 */
#include "app/batch_args.h"

#include <algorithm>
#include <functional>

#include "app/batch_hooks.h"
#include "app/cli.h"
#include "app/version.h"

namespace app {

namespace {

namespace fs = std::filesystem;
using quotes::PrnLayout;

// Pairs a word accepted by --prn with the layout it selects.
struct LayoutName {
    std::string_view name;
    PrnLayout layout;
};

// The --prn callback searches this table, while its check and help text spell the same words out
// again. A new layout has to go into all of them: a word that passes the check but has no row here
// would leave BatchArgs::layout unset without a message.
constexpr LayoutName kLayoutNames[] = {
    {"close", PrnLayout::Close},
    {"hlc", PrnLayout::HighLowClose},
    {"vhlc", PrnLayout::VolumeHighLowClose},
};

// A raw string, so its line breaks and indentation reach the user exactly as typed here.
constexpr std::string_view kDescription =
    R"(Reads captured MMM-34 sessions (LOG files) and TKR files as the program's
processing run (F10) does: every issue's price lines are appended to its TKR
file and, with --prn, written to its PRN listing.

The LOG files (names ending in .LOG, any case) are read first, in the order
given, with TKR output unless --no-tkr; a folder stands for its LOG files in
sorted order. Then the TKR files (ending in .TKR) are read, with TKR output
off: a TKR file never produces another TKR file.)";

// The exit codes named in this text are fixed in the code: 3 is kBatchTidyWouldRemove in
// app/batch_exchange.h, and RunFetch, ImportCsv and Tidy return the 1 and 2 themselves. A change
// on either side needs the other.
constexpr std::string_view kFooter =
    R"(PRN layouts: close (Date, Close), hlc (Date, High, Low, Close),
vhlc (Date, Volume, High, Low, Close).

Without --tkr-dir or --prn-dir the folder comes from tkr.cfg in the data
folder (--data, else TALLY_DATA, else $XDG_DATA_HOME/tally, else
~/.local/share/tally) when there is one, else it is the current directory.
tkr.cfg is read as the program reads it: a file the program would refuse
ends the tool with exit code 1.

The last line on standard output is the score card:
  Issues N  Files N  Quotes N  Time N Seconds
or, with --summary=json, one JSON object with the same counts, the seconds,
the files written and the listings written. While it works, a progress bar
is drawn on standard error when that is a terminal. Ctrl-C (or SIGTERM,
SIGHUP, SIGQUIT, SIGPIPE, SIGXFSZ) stops the run the way Esc does: the output
of the issue being read is taken back (an existing TKR file cut back to what
it held, a new one and the listing gone).

Today's formats: --xlsx and --csv write, beside (or instead of) the PRN
listings, each issue's records as a workbook (Date as a date cell, Volume,
High, Low, Close) and as CSV with ISO dates; two-digit years are read as
2000-2049 for 00-49 and 1950-1999 for 50-99; prices are the values the TKR
lines hold (104 3/8 is 104.375). --import-csv FILE.csv --issue SYMBOL [--name
NAME] appends a download to the issue's TKR file in the TKR folder (- reads
it from standard input), a new file getting an issue header; dates the file
holds already are not added again; --import-csv DIR imports every *.csv in
it, each named by its file. The header row names the columns, any case, any
order: Date; Close, Close/Last, Last or Price; High and Low (without them the
close is both); Volume or Vol. (without it 0). Commas, semicolons or tabs;
decimal commas; currency signs, thousands separators, volumes like 82.49M.
Dates: ISO, YYYYMMDD, DD.MM.YYYY, MM/DD/YYYY or DD/MM/YYYY (a day above 12
decides for the file, else --date-order mdy|dmy|ymd), two-digit years as
above. Rows of null, - or empty prices are skipped and counted. --adjusted
takes Adj Close as the close, high and low scaled alike. A price a price line
cannot hold exactly (1.10371) refuses the file unless --round rounds it to
hundredths (counted). A row that cannot be used is named with its file and
line, and nothing of that file is imported. --tidy FILE.TKR... keeps every
repeated price line once and the old file as FILE.TKR.BAK; with --check it
only lists them.

Exit codes: 0 success; 1 a file could not be read or written or a folder of
LOG files listed (a message names it), or the TKR folder is in use by another
run; 2 a refused choice (no kind of output, TKR output from a TKR file) or a
usage error; 3 --tidy --check found repeated lines; 128 + N stopped by signal
N (130 for Ctrl-C). See tally-batch(1).)";

// A check that a value is one of a few words.
std::function<std::string(const std::string&)> OneOf(std::vector<std::string> words,
                                                     std::string what) {
    // The lambda owns its words and its description, because the option keeps the check long after
    // this call has returned.
    return [words = std::move(words), what = std::move(what)](const std::string& v) {
        // CLI11 takes an empty string from a check as acceptance and other text as the error
        // message. The comparison is exact, so "HLC" is refused where "hlc" passes.
        if (std::find(words.begin(), words.end(), v) != words.end()) return std::string();
        std::string list;
        for (size_t i = 0; i < words.size(); ++i) {
            // The first word gets no separator, the last gets " or ", those between get ", ".
            // Three words give "close, hlc or vhlc"; two give "text or json".
            list += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
        }
        return "unknown " + what + " \"" + v + "\" (" + list + ")";
    };
}

}  // namespace

// No option is bound to fetch.json or fetch.progress, so parsing leaves both as the caller set
// them.
std::unique_ptr<CLI::App> MakeBatchParser(BatchArgs& a) {
    auto cli = MakeCommandLine(kProgram, kDescription, kVersion);
    cli->footer(std::string(kFooter));
    cli->add_flag("-n,--no-tkr", a.noTkr, "Produce no TKR files");
    // A callback is used where the typed word is not itself the stored value. CLI11 runs the check
    // before the callback, so the callback sees only words from the OneOf list.
    cli->add_option_function<std::string>(
           "-p,--prn",
           [&a](const std::string& v) {
               for (const LayoutName& l : kLayoutNames) {
                   if (l.name == v) a.layout = l.layout;
               }
           },
           "Produce PRN listings in LAYOUT: close, hlc or vhlc")
        ->type_name("LAYOUT")
        ->check(OneOf({"close", "hlc", "vhlc"}, "PRN layout"));
    // The optional fields stay empty when their option is absent, which lets the caller tell "not
    // given" from a given value.
    cli->add_option("-t,--tkr-dir", a.tkrDir, "Folder of the TKR files")->type_name("DIR");
    cli->add_option("-P,--prn-dir", a.prnDir, "Folder of the PRN files")->type_name("DIR");
    cli->add_option("-d,--data", a.dataFolder, "Data folder whose tkr.cfg names the folders")
        ->type_name("DIR");
    // The range begins at 1, so the user cannot type the 0 that BatchArgs::jobs starts with; 0
    // still means that no number was given.
    cli->add_option("-j,--jobs", a.jobs,
                    "Threads for the LOG files: 1 reads and writes, 2 or more write the "
                    "files on a third of them, at least one, and read on the others "
                    "(default: the processors offered)")
        ->type_name("N")
        ->check(CLI::Range(1, 256));
    cli->add_flag("-q,--quiet", a.quiet, "No progress bar and no score card; messages only");
    // Testing for "json" alone is enough, since the check lets through just one other word,
    // "text".
    cli->add_option_function<std::string>(
           "--summary",
           [&a](const std::string& v) { a.summary = v == "json" ? Summary::Json : Summary::Text; },
           "The last line on standard output: text (the score card) or json")
        ->type_name("FORM")
        ->check(OneOf({"text", "json"}, "summary form"));
    cli->add_option("--xlsx", a.xlsxDir, "Also write each issue's listing as DIR/ISSUE.xlsx")
        ->type_name("DIR");
    // "-" is stored as an ordinary path here; ListingWriter::write compares against it to choose
    // standard output.
    cli->add_option("--csv", a.csvDir,
                    "Also write each issue's listing as DIR/ISSUE.csv (-: the listing of one "
                    "issue to standard output, the score card to standard error)")
        ->type_name("DIR");
    // "-" arrives as a plain path here too. ImportCsv reads it as standard input only when an
    // issue symbol comes with it.
    cli->add_option("--import-csv", a.importCsv,
                    "Append a CSV download (or each in a folder) to its TKR file")
        ->type_name("FILE|DIR");
    cli->add_option("--issue", a.issue, "The issue (symbol) of the CSV download")
        ->type_name("SYMBOL");
    cli->add_option("--name", a.fullName, "The issue's full name for a new TKR file")
        ->type_name("NAME");
    cli->add_flag("--adjusted", a.adjusted,
                  "Take Adj Close as the close, high and low scaled by the same factor");
    cli->add_flag("--round", a.round,
                  "Round prices a price line cannot hold exactly to hundredths (counted)");
    // dateOrder stays empty without this option, so "not given" remains distinct from a chosen
    // order. The last branch can stand for ymd because the check has already refused other words.
    cli->add_option_function<std::string>(
           "--date-order",
           [&a](const std::string& v) {
               a.dateOrder = v == "mdy"   ? exchange::DateOrder::Mdy
                             : v == "dmy" ? exchange::DateOrder::Dmy
                                          : exchange::DateOrder::Ymd;
           },
           "Slash and dotted dates of the download: mdy, dmy or ymd")
        ->type_name("ORDER")
        ->check(OneOf({"mdy", "dmy", "ymd"}, "date order"));
    // Each entry is kept as typed, "=ISSUE" included; RunFetch splits it.
    cli->add_option("--fetch", a.fetch.symbols,
                    "Fetch each symbol's history from --source into its TKR file (ISSUE: the "
                    "file's issue, by default the symbol up to its first dot)")
        ->type_name("SYMBOL[=ISSUE]...");
    cli->add_option("--source", a.fetch.source, "The quote service to fetch from (stooq, ...)")
        ->type_name("NAME");
    // The template is not examined here: RunFetch refuses one that lacks {symbol}, with exit code
    // 2.
    cli->add_option("--source-url", a.fetch.sourceUrl,
                    "The source's URL template for this run ({symbol}, {from}, {to}, "
                    "{frequency}, {key})")
        ->type_name("TEMPLATE");
    cli->add_option("--sources", a.fetch.sourcesFile,
                    "The user's source definitions (default $XDG_CONFIG_HOME/tally/sources)")
        ->type_name("FILE");
    // Kept as text, so a malformed date passes the parser and is refused by RunFetch, before
    // anything is fetched.
    cli->add_option("--from", a.fetch.from,
                    "First date to fetch (default: the day after the history's last)")
        ->type_name("YYYY-MM-DD");
    cli->add_option("--to", a.fetch.to, "Last date to fetch (default: today)")
        ->type_name("YYYY-MM-DD");
    // Taking v[0] relies on the check: it admits only one-letter words, so the string cannot be
    // empty.
    cli->add_option_function<std::string>(
           "--frequency", [&a](const std::string& v) { a.fetch.frequency = v[0]; },
           "Daily, weekly or monthly prices: d, w or m")
        ->type_name("d|w|m")
        ->check(OneOf({"d", "w", "m"}, "frequency"));
    // RunFetch uses this one number both for connecting and for the whole request.
    cli->add_option("--timeout", a.fetch.timeout, "Seconds a request may take (default 60)")
        ->type_name("S")
        ->check(CLI::Range(0.1, 3600.0));
    // 0 is allowed and means no further try after the first.
    cli->add_option("--retries", a.fetch.retries,
                    "Further tries after the service said it is busy (429, 503; default 3)")
        ->type_name("N")
        ->check(CLI::Range(0, 20));
    cli->add_flag("--no-cache", a.fetch.noCache,
                  "Ask the service even for a history fetched today");
    cli->add_flag("--tidy", a.tidy, "Remove the repeated price lines of TKR files");
    cli->add_flag("--check", a.check, "With --tidy: list them only (exit code 3 if any)");
    // A positional argument: words that belong to no option are collected here in the order given.
    cli->add_option("FILE", a.inputs, "LOG or TKR file, or a folder of LOG files")
        ->type_name("FILE|FOLDER");
    // A repeated option overrides the earlier one instead of being an error: "-j 2 -j 4" leaves 4.
    for (CLI::Option* option : cli->get_options()) {
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
    // FILE and --fetch fill lists, and TakeLast would keep only their last entry. These two lines
    // must follow the loop, which would otherwise overwrite them; another option that fills a list
    // needs the same line.
    cli->get_option("FILE")->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    cli->get_option("--fetch")->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    return cli;
}

}  // namespace app
