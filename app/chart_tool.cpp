/*
 * Turns a command line into one chart, written either as lines of text or as an SVG picture.
 * RunChart lets the parser fill a ChartArgs, reads each TKR file into a series clipped to the
 * dates, joins the series into one set of chart data and then draws it. Input errors and a signal
 * seen by then end the run before any part of the chart is written. The parser's callbacks write
 * through references into the ChartArgs, which must therefore outlive the parser.
 */
#include "app/chart_tool.h"

#include <cstdio>
#include <ostream>

#include "app/cli.h"
#include "chart/series.h"
#include "chart/svg_chart.h"
#include "host/dos_fs.h"
#include "host/replace_file.h"
#include "quotes/history.h"
#include "quotes/quote_date.h"

namespace app {

namespace {

namespace fs = std::filesystem;
constexpr std::string_view kProgram = "tally-chart";

enum class ColourChoice { Auto, Always, Never };

// An empty optional means the option was not given: no bound for the dates, the terminal's or the
// default size for `size`, and drawing as text for `svg`.
struct ChartArgs {
    std::optional<int32_t> from, to;
    std::optional<chart::TerminalSize> size;
    std::optional<std::string> svg;  // "-": standard output
    chart::SvgSize svgSize;
    ColourChoice colour = ColourChoice::Auto;
    std::vector<std::string> files;
};

// The last %c is there to catch text after the second number: "80x24" fills three fields and
// passes, "80x24a" fills four and "80x" two, and both are refused. The numbers go straight into
// `a` and `b`, so these may have changed even when the result is false.
bool ParseSize(const std::string& text, int& a, int& b) {
    char x = 0;
    char rest = 0;
    return std::sscanf(text.c_str(), "%d%c%d%c", &a, &x, &b, &rest) == 3 &&
           (x == 'x' || x == 'X') && a > 0 && b > 0 && a <= 10000 && b <= 10000;
}

constexpr std::string_view kDescription =
    R"(Draws the price history of TKR files: the close as a line over the day's
high-low range, the volume below it, a price axis and a date axis. Several
files are compared on one scale: each close as a percentage of the issue's
first close in the chart (100 is where each starts), each issue with its own
mark. The files are read as the program reads a marked TKR file; holidays and
days without trading are left out, as in the PRN listings.)";

constexpr std::string_view kFooter =
    R"(Where the locale's character set is not UTF-8 (LANG=C) the chart is drawn in
ASCII.

Two-digit years are read as 2000-2049 for 00-49 and 1950-1999 for 50-99.

Exit codes: 0 drawn; 1 a file could not be read or written (a message names
it and says why); 2 a usage error; 3 nothing to draw (no price in the files
and dates given).)";

// The command line's definitions: the parser and --help both come from here.
std::unique_ptr<CLI::App> MakeParser(ChartArgs& a, std::string_view version) {
    auto cli = MakeCommandLine(kProgram, kDescription, version,
                               "Usage: tally-chart [OPTION]... FILE.TKR...");
    cli->footer(std::string(kFooter));
    // Makes the callback for one date option. It copies the option's name, which would be gone by
    // the time of parsing, but refers to the caller's optional; that is assigned once the date has
    // proved good.
    auto date = [](const std::string& option, std::optional<int32_t>& day) {
        return [option, &day](const std::string& v) {
            int32_t d = 0;
            if (!quotes::IsoDateDay(v, d)) {
                throw CLI::ValidationError(option,
                                           "\"" + v + "\" is not a date of the form YYYY-MM-DD");
            }
            day = d;
        };
    };
    cli->add_option_function<std::string>("--from", date("--from", a.from),
                                          "First day drawn (YYYY-MM-DD)")
        ->type_name("DATE");
    cli->add_option_function<std::string>("--to", date("--to", a.to), "Last day drawn (YYYY-MM-DD)")
        ->type_name("DATE");
    cli->add_option_function<std::string>(
           "--size",
           [&a](const std::string& v) {
               // Parsed into a local first, so a refused text leaves a.size unset.
               chart::TerminalSize size;
               if (!ParseSize(v, size.columns, size.rows)) {
                   throw CLI::ValidationError("--size",
                                              "\"" + v + "\" is not COLUMNSxROWS (such as 80x24)");
               }
               a.size = size;
           },
           "The chart's size in the terminal (default: the terminal's size, else 80x24; at "
           "least 40x12)")
        ->type_name("COLSxROWS");
    cli->add_option_function<std::string>(
           "--color",
           [&a](const std::string& v) {
               if (v == "auto") {
                   a.colour = ColourChoice::Auto;
               } else if (v == "always") {
                   a.colour = ColourChoice::Always;
               } else if (v == "never") {
                   a.colour = ColourChoice::Never;
               } else {
                   throw CLI::ValidationError("--color",
                                              "\"" + v + "\" is not auto, always or never");
               }
           },
           "Colour in the terminal: auto (a terminal, NO_COLOR unset), always or never; the "
           "chart reads the same without it")
        ->type_name("WHEN");
    cli->add_option("--svg", a.svg,
                    "Write the chart as an SVG picture instead of drawing it (-: to standard "
                    "output)")
        ->type_name("OUT.svg");
    cli->add_option_function<std::string>(
           "--svg-size",
           [&a](const std::string& v) {
               // Here the numbers land in a.svgSize itself, the defaults overwritten even by a
               // refused text; the exception ends the run before they could be used. 200x150 is
               // the smallest size that passes, and ParseSize caps each side at 10000.
               if (!ParseSize(v, a.svgSize.width, a.svgSize.height) || a.svgSize.width < 200 ||
                   a.svgSize.height < 150) {
                   throw CLI::ValidationError(
                       "--svg-size", "\"" + v + "\" is not WIDTHxHEIGHT of at least 200x150");
               }
           },
           "Its size in pixels (default 800x600)")
        ->type_name("WxH");
    cli->add_option("FILE", a.files, "TKR file")->type_name("FILE.TKR");
    // A repeated option counts by its last value: --size 80x24 --size 100x30 draws 100x30. The
    // loop reaches just the options defined so far, so it has to follow the last add_option.
    for (CLI::Option* option : cli->get_options()) {
        option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    }
    // The loop above set FILE to TakeLast as well, which would keep one file name of several; this
    // must come after it.
    cli->get_option("FILE")->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    return cli;
}

}  // namespace

std::string ChartUsage() {
    // The parser needs something for its callbacks to refer to, though nothing is parsed here.
    ChartArgs unused;
    return MakeParser(unused, "")->help();
}

int RunChart(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             const ChartEnvironment& env) {
    ChartArgs parsed;
    {
        auto cli = MakeParser(parsed, env.version);
        // Help and version end the run here with 0, before the missing file name below could be
        // reported as an error.
        if (const std::optional<int> code = ParseCommandLine(*cli, args, out, err)) return *code;
    }
    if (parsed.files.empty()) {
        err << UsageErrorText(kProgram, "no TKR file given");
        return kChartUsage;
    }
    // The same day for both is accepted; an option left out is no bound and skips the check.
    if (parsed.from && parsed.to && *parsed.from > *parsed.to) {
        err << UsageErrorText(kProgram, "--from is after --to");
        return kChartUsage;
    }

    std::vector<chart::Series> series;
    for (const std::string& name : parsed.files) {
        // An absolute name replaces the current directory in this join, so both kinds of name
        // work.
        const fs::path file = env.currentDirectory / name;
        std::vector<quotes::IssueHistory> issues;
        // The first file that cannot be read ends the run, even if others were read before it: a
        // comparison is drawn with all its files or not at all.
        if (int16_t code = quotes::ReadHistoryFile(file, issues); code != 0) {
            err << kProgram << ": cannot read " << file.string() << ": "
                << host::SystemErrorText(code) << '\n';
            return kChartFileError;
        }
        if (issues.empty()) {
            err << kProgram << ": " << file.string() << ": no issue header in it\n";
            return kChartFileError;
        }
        // One file gives one series, that of its first issue; further issues in it are not drawn.
        // The check for an empty list above is what makes front() valid.
        chart::Series s = chart::SeriesOf(issues.front());
        // Clipped before MakeChartData sees it, so the chart data is made from the days asked for
        // and not from the whole history.
        chart::Clip(s, parsed.from, parsed.to);
        series.push_back(std::move(s));
    }
    chart::ChartData data;
    // The series are moved from here on and must not be used again. False has an exit code of its
    // own, 3, so that a script can tell an empty date range from an unreadable file.
    if (!chart::MakeChartData(std::move(series), data)) {
        err << kProgram << ": no price to draw in the files and dates given\n";
        return kChartNothing;
    }

    // A signal meanwhile: nothing is written, as the runs stop.
    if (const int sig = env.interrupted != nullptr ? *env.interrupted : 0; sig != 0) {
        // The signal was copied into `sig` once, so the message and the exit code name the same
        // one: SIGTERM, 15, gives 143. A null pointer counts as no signal.
        err << kProgram << ": stopped by signal " << sig << "; nothing written\n";
        return host::ExitAfterSignal(sig);
    }
    // An unset optional does not equal "-", so this is safe to ask first, and it has to be: the
    // next branch would take "-" for a file name.
    if (parsed.svg == "-") {
        out << chart::DrawSvgChart(data, parsed.svgSize);
        // Buffered output may fail only when it is flushed, so the flush comes before the test of
        // the stream.
        out.flush();
        if (!out) {
            err << kProgram << ": cannot write the picture to standard output\n";
            return kChartFileError;
        }
        return kChartOk;
    }
    if (parsed.svg) {
        std::string error;
        if (!host::ReplaceFileContent(env.currentDirectory / *parsed.svg,
                                      chart::DrawSvgChart(data, parsed.svgSize), error)) {
            err << kProgram << ": " << error << '\n';
            return kChartFileError;
        }
        return kChartOk;
    }
    // The size comes from --size, else from the terminal, else from the default. The row for the
    // prompt is taken off a measured size alone: an 80x24 terminal gets 23 rows, while --size
    // 80x24 keeps its 24.
    chart::TerminalSize size = parsed.size.value_or(env.terminal.value_or(chart::TerminalSize{}));
    if (!parsed.size && env.terminal) size.rows -= 1;  // the prompt's line stays on the screen
    // With "always", neither a pipe nor NO_COLOR matters; "auto" needs a terminal and noColor
    // unset.
    const bool colour = parsed.colour == ColourChoice::Always ||
                        (parsed.colour == ColourChoice::Auto && env.terminal && !env.noColor);
    const chart::ChartGlyphs glyphs =
        env.utf8 ? chart::ChartGlyphs::Utf8 : chart::ChartGlyphs::Ascii;
    for (const std::string& line : chart::DrawTerminalChart(data, size, colour, glyphs)) {
        out << line << '\n';
    }
    out.flush();
    // A failed write leaves its mark on the stream, so one test after the flush covers all the
    // lines above.
    return out ? kChartOk : kChartFileError;
}

}  // namespace app
