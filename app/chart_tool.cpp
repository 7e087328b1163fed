#include "app/chart_tool.h"

#include <cstdio>
#include <ostream>

#include "chart/series.h"
#include "chart/svg_chart.h"
#include "exchange/replace_file.h"
#include "quotes/history.h"
#include "quotes/quote_date.h"

namespace app {

namespace {

namespace fs = std::filesystem;
constexpr std::string_view kProgram = "tally-chart";

enum class ColourChoice { Auto, Always, Never };

struct ChartArgs {
    bool help = false;
    bool version = false;
    std::optional<int32_t> from, to;
    std::optional<chart::TerminalSize> size;
    std::optional<fs::path> svg;
    chart::SvgSize svgSize;
    ColourChoice colour = ColourChoice::Auto;
    std::vector<fs::path> files;
};

bool ParseSize(const std::string& text, int& a, int& b) {
    char x = 0;
    char rest = 0;
    return std::sscanf(text.c_str(), "%d%c%d%c", &a, &x, &b, &rest) == 3 &&
           (x == 'x' || x == 'X') && a > 0 && b > 0 && a <= 10000 && b <= 10000;
}

bool ParseArgs(const std::vector<std::string>& args, const fs::path& cwd, ChartArgs& parsed,
               std::string& message) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string_view option, std::string& out) {
            if (a.size() > option.size() && a.compare(0, option.size(), option) == 0 &&
                a[option.size()] == '=') {
                out = a.substr(option.size() + 1);
                return true;
            }
            if (a == option) {
                if (i + 1 >= args.size()) {
                    message = std::string(option) + " needs a value";
                    return true;
                }
                out = args[++i];
                return true;
            }
            return false;
        };
        auto date = [&](std::string_view option, const std::string& v,
                        std::optional<int32_t>& day) {
            int32_t d = 0;
            if (!quotes::IsoDateDay(v, d)) {
                message =
                    std::string(option) + ": \"" + v + "\" is not a date of the form YYYY-MM-DD";
                return false;
            }
            day = d;
            return true;
        };
        std::string v;
        if (optionsEnded || a.size() < 2 || a[0] != '-') {
            parsed.files.push_back(cwd / a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
        } else if (a == "--help" || a == "-h") {
            parsed.help = true;
        } else if (a == "--version") {
            parsed.version = true;
        } else if (value("--from", v)) {
            if (!message.empty() || !date("--from", v, parsed.from)) return false;
        } else if (value("--to", v)) {
            if (!message.empty() || !date("--to", v, parsed.to)) return false;
        } else if (value("--size", v)) {
            chart::TerminalSize size;
            if (!message.empty()) return false;
            if (!ParseSize(v, size.columns, size.rows)) {
                message = "--size: \"" + v + "\" is not COLUMNSxROWS (such as 80x24)";
                return false;
            }
            parsed.size = size;
        } else if (value("--svg", v)) {
            if (!message.empty()) return false;
            parsed.svg = cwd / v;
        } else if (value("--svg-size", v)) {
            if (!message.empty()) return false;
            if (!ParseSize(v, parsed.svgSize.width, parsed.svgSize.height) ||
                parsed.svgSize.width < 200 || parsed.svgSize.height < 150) {
                message = "--svg-size: \"" + v + "\" is not WIDTHxHEIGHT of at least 200x150";
                return false;
            }
        } else if (value("--color", v)) {
            if (!message.empty()) return false;
            if (v == "auto") {
                parsed.colour = ColourChoice::Auto;
            } else if (v == "always") {
                parsed.colour = ColourChoice::Always;
            } else if (v == "never") {
                parsed.colour = ColourChoice::Never;
            } else {
                message = "--color: \"" + v + "\" is not auto, always or never";
                return false;
            }
        } else {
            message = "unknown option " + a + " (see --help)";
            return false;
        }
    }
    if (parsed.from && parsed.to && *parsed.from > *parsed.to) {
        message = "--from is after --to";
        return false;
    }
    return true;
}

}  // namespace

std::string ChartUsage() {
    return R"(Usage: tally-chart [OPTION]... FILE.TKR...

Draws the price history of TKR files: the close as a line over the day's
high-low range, the volume below it, a price axis and a date axis. Several
files are compared on one scale: each close as a percentage of the issue's
first close in the chart (100 is where each starts), each issue with its own
mark. The files are read as the program reads a marked TKR file; holidays and
days without trading are left out, as in the PRN listings.

  --from DATE       first day drawn (YYYY-MM-DD)
  --to DATE         last day drawn (YYYY-MM-DD)
  --size COLSxROWS  the chart's size in the terminal (default: the terminal's
                    size, else 80x24; at least 40x12)
  --color=WHEN      colour in the terminal: auto (a terminal, NO_COLOR unset),
                    always or never; the chart reads the same without it
  --svg OUT.svg     write the chart as an SVG picture instead of drawing it
  --svg-size WxH    its size in pixels (default 800x600)
  --help            this text
  --version         the version

Where the locale's character set is not UTF-8 (LANG=C) the chart is drawn in
ASCII.

Two-digit years are read as 2000-2049 for 00-49 and 1950-1999 for 50-99.

Exit codes: 0 drawn; 1 a file could not be read or written (a message names
it); 2 a usage error; 3 nothing to draw (no price in the files and dates given).
)";
}

int RunChart(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             const ChartEnvironment& env) {
    ChartArgs parsed;
    std::string problem;
    if (!ParseArgs(args, env.currentDirectory, parsed, problem)) {
        err << kProgram << ": " << problem << '\n';
        return kChartUsage;
    }
    if (parsed.help) {
        out << ChartUsage();
        return kChartOk;
    }
    if (parsed.version) {
        out << kProgram << " " << env.version << '\n';
        return kChartOk;
    }
    if (parsed.files.empty()) {
        err << kProgram << ": no TKR file given (see --help)\n";
        return kChartUsage;
    }

    std::vector<chart::Series> series;
    for (const fs::path& file : parsed.files) {
        std::vector<quotes::IssueHistory> issues;
        if (int16_t code = quotes::ReadHistoryFile(file, issues); code != 0) {
            err << kProgram << ": cannot read " << file.string() << " (error " << code << ")\n";
            return kChartFileError;
        }
        if (issues.empty()) {
            err << kProgram << ": " << file.string() << ": no issue header in it\n";
            return kChartFileError;
        }
        chart::Series s = chart::SeriesOf(issues.front());
        chart::Clip(s, parsed.from, parsed.to);
        series.push_back(std::move(s));
    }
    chart::ChartData data;
    if (!chart::MakeChartData(std::move(series), data)) {
        err << kProgram << ": no price to draw in the files and dates given\n";
        return kChartNothing;
    }

    // A signal meanwhile: nothing is written, as the runs stop.
    if (const int sig = env.interrupted != nullptr ? *env.interrupted : 0; sig != 0) {
        err << kProgram << ": stopped by signal " << sig << "; nothing written\n";
        return 128 + sig;
    }
    if (parsed.svg) {
        std::string error;
        if (!exchange::ReplaceFileContent(*parsed.svg, chart::DrawSvgChart(data, parsed.svgSize),
                                          error)) {
            err << kProgram << ": " << error << '\n';
            return kChartFileError;
        }
        return kChartOk;
    }
    chart::TerminalSize size = parsed.size.value_or(env.terminal.value_or(chart::TerminalSize{}));
    if (!parsed.size && env.terminal) size.rows -= 1;  // the prompt's line stays on the screen
    const bool colour = parsed.colour == ColourChoice::Always ||
                        (parsed.colour == ColourChoice::Auto && env.terminal && !env.noColor);
    const chart::ChartGlyphs glyphs =
        env.utf8 ? chart::ChartGlyphs::Utf8 : chart::ChartGlyphs::Ascii;
    for (const std::string& line : chart::DrawTerminalChart(data, size, colour, glyphs)) {
        out << line << '\n';
    }
    out.flush();
    return out ? kChartOk : kChartFileError;
}

}  // namespace app
