// tally-chart: price histories in the terminal and as SVG pictures.
#include <sys/ioctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "app/chart_tool.h"
#include "app/main_guard.h"
#include "app/version.h"
#include "host/terminal.h"

namespace {

// Shared by the handler, which stores into it, and RunChart, which reads it through
// env.interrupted; volatile sig_atomic_t is a type a handler may write at any moment.
volatile std::sig_atomic_t g_signal = 0;

// The first signal is kept: if 2 arrives and then 15, the exit code is still 128 + 2.
void OnEndingSignal(int sig) {
    if (g_signal == 0) g_signal = sig;
}

}  // namespace

namespace {

// The program, run by main under GuardedMain.
int Main(int argc, char** argv) {
    app::ChartEnvironment env;
    env.interrupted = &g_signal;
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : app::kChartEndingSignals) sigaction(sig, &action, nullptr);
    // With an error code passed, a failure gives an empty path instead of throwing, and relative
    // names stay relative.
    std::error_code ec;
    env.currentDirectory = std::filesystem::current_path(ec);
    if (isatty(STDOUT_FILENO) == 1) {
        winsize ws{};
        // Keeps its default size when the ioctl fails or reports zero columns or rows.
        chart::TerminalSize size;
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
            size = {ws.ws_col, ws.ws_row};
        }
        env.terminal = size;
    }
    const char* term = std::getenv("TERM");
    // NO_COLOR counts as soon as it is set, even to nothing.
    env.noColor =
        std::getenv("NO_COLOR") != nullptr || term == nullptr || std::strcmp(term, "dumb") == 0;
    // Drawn in UTF-8 where the main screen would be, in ASCII elsewhere.
    env.utf8 = host::CharsetFor(host::LocaleCodeset(), term ? term : "") == host::Charset::Utf8;
    env.version = std::string(app::kVersion);
    return app::RunChart(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr,
                         env);
}

}  // namespace

int main(int argc, char** argv) {
    return app::GuardedMain("tally-chart", std::cerr, [&] { return Main(argc, argv); });
}
