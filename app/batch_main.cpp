// tally-batch: the quote engine for scripts and scheduled jobs.
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "app/batch_tool.h"
#include "app/main_guard.h"
#include "host/settings.h"

namespace {

// The first signal that ends the tool; the run stops as Esc stops it.
volatile std::sig_atomic_t g_signal = 0;

void OnEndingSignal(int sig) {
    // Only a flag is stored, which a signal handler may do at any point; RunBatch polls it through
    // env.interrupted and turns it into the exit code.
    if (g_signal == 0) g_signal = sig;
}

double SecondsSinceMidnight() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    // Adds back the part of a second that to_time_t drops: 12:00:01.25 local time gives 43200 + 0
    // + 1 + 0.25 = 43201.25.
    const double fraction =
        std::chrono::duration<double>(now.time_since_epoch()).count() - static_cast<double>(t);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
}

double MonotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

namespace {

// The program, run by main under GuardedMain.
int Main(int argc, char** argv) {
    // Has to come before the first stream input or output to take effect reliably.
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv + 1, argv + argc);
    app::BatchEnvironment env;
    env.settings = host::Settings::FromEnvironment();
    std::error_code ec;
    // With an error code, a failure leaves the path empty instead of throwing.
    env.currentDirectory = std::filesystem::current_path(ec);
    env.progressTerminal = isatty(STDERR_FILENO) == 1;
    // A terminal may report zero columns; the default width then stays.
    if (winsize size{}; ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) {
        env.terminalColumns = size.ws_col;
    }
    env.secondsSinceMidnight = SecondsSinceMidnight;
    env.monotonicSeconds = MonotonicSeconds;
    env.interrupted = &g_signal;
    env.input = &std::cin;
    // Zeroed flags leave SA_RESTART off, so a signal can break a blocking read instead of having
    // it resumed.
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : app::kBatchEndingSignals) sigaction(sig, &action, nullptr);
    return app::RunBatch(args, std::cout, std::cerr, env);
}

}  // namespace

int main(int argc, char** argv) {
    return app::GuardedMain("tally-batch", std::cerr, [&] { return Main(argc, argv); });
}
