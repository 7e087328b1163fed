// CPU a program costs while it waits for a key at a menu, on the terminal
// backend (a pseudo terminal that nobody types on).
//
// The program's key loops call Machine::pollIdle until a key comes; it lets
// the backend sleep in poll() between looks. The baseline, measured in the
// same run, is a loop that only looks (Machine::keyWaiting) and never waits:
// it takes a whole processor. Reported: CPU seconds of each, their share of
// the wall-clock time, and the ratio idle / busy.
//
// TALLY_IDLE_SECONDS sets the length of the idle wait (default 10 seconds).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "host/dos_fs.h"
#include "host/machine.h"
#include "host/printer.h"
#include "host/terminal.h"

namespace {

double CpuSeconds() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec +
           u.ru_stime.tv_usec / 1e6;
}

void DrainQuietly(int fd) {
    char buf[4096];
    while (::read(fd, buf, sizeof buf) > 0) {
    }
}

struct Share {
    double cpu = 0, wall = 0;
};

// Runs `look` on a machine for `seconds` of wall-clock time.
template <typename Look>
Share Measure(host::Machine& machine, double seconds, Look look) {
    const double wall0 = machine.monotonicSeconds();
    const double cpu0 = CpuSeconds();
    while (machine.monotonicSeconds() - wall0 < seconds) {
        benchmark::DoNotOptimize(look(machine));
    }
    return {CpuSeconds() - cpu0, machine.monotonicSeconds() - wall0};
}

void BM_IdleWaitForKey(benchmark::State& state) {
    const char* env = std::getenv("TALLY_IDLE_SECONDS");
    const double idleSeconds = env ? std::atof(env) : 10.0;

    int master = -1, slave = -1;
    winsize ws{};
    ws.ws_col = 80;
    ws.ws_row = 25;
    if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
        state.SkipWithError("no pseudo terminal");
        return;
    }
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    host::TerminalOptions options;
    options.inFd = options.outFd = slave;
    options.handleSignals = false;
    host::Machine machine(std::make_unique<host::TerminalBackend>(options), nullptr, nullptr);
    machine.present();
    DrainQuietly(master);

    Share busy, idle;
    for (auto _ : state) {
        busy = Measure(machine, 1.0, [](host::Machine& m) { return m.keyWaiting(); });
        idle = Measure(machine, idleSeconds, [](host::Machine& m) { return m.pollIdle(); });
    }
    state.counters["busy_cpu_s"] = busy.cpu;
    state.counters["busy_share"] = busy.cpu / busy.wall;
    state.counters["idle_wall_s"] = idle.wall;
    state.counters["idle_cpu_s"] = idle.cpu;
    state.counters["idle_share"] = idle.cpu / idle.wall;
    state.counters["idle_vs_busy"] = (idle.cpu / idle.wall) / (busy.cpu / busy.wall);
    ::close(master);
    ::close(slave);
}

BENCHMARK(BM_IdleWaitForKey)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
