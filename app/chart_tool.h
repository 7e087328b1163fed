// tally-chart: price histories drawn in the terminal or as an SVG picture.
//
//   tally-chart [--from DATE] [--to DATE] [--size COLSxROWS] [--color=WHEN]
//               [--svg OUT.svg|- [--svg-size WxH]] FILE.TKR...
#pragma once

#include <csignal>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "chart/terminal_chart.h"
#include "host/exit.h"

namespace app {

struct ChartEnvironment {
    std::filesystem::path currentDirectory;       // for relative names
    std::optional<chart::TerminalSize> terminal;  // standard output is a terminal of this size
    bool noColor = false;                         // NO_COLOR is set, or TERM is dumb
    bool utf8 = true;                             // the locale's character set is UTF-8
    std::string version;                          // the project's version
    // The signal that stopped the tool, 0 while none came (null: none can).
    const volatile std::sig_atomic_t* interrupted = nullptr;
};

// Exit codes.
inline constexpr int kChartOk = host::kExitOk;
inline constexpr int kChartFileError = host::kExitFailure;  // a file could not be read or written
inline constexpr int kChartUsage = host::kExitUsage;        // a usage error
inline constexpr int kChartNothing = 3;  // no price to draw in the files and dates given
// 128 + N: stopped by signal N before anything was written.
inline constexpr int kChartEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

int RunChart(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
             const ChartEnvironment& env);

std::string ChartUsage();

}  // namespace app
