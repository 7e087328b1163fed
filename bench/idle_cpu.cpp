// CPU a program costs while it waits for a key at a menu, on the terminal
// backend (a pseudo terminal that nobody types on).
//
// The program's key loops look (Machine::keyWaiting) and then call
// Machine::pollIdle, which lets the backend sleep in poll() until a key comes
// or the loop's deadline (a timed wait) is reached; a wait for a key alone
// has none. The idle loop here is such a wait whose deadline is the end of
// the measurement. The baseline, measured in the same run, is a loop that
// only looks and never waits: it takes a whole processor. Reported: CPU
// seconds of each, their share of the wall-clock time, the ratio idle / busy,
// and the wake-ups a second of the idle wait (the times the process went to
// sleep and woke, its voluntary context switches; goal: under 10).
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

long VoluntarySwitches() {
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return u.ru_nvcsw;
}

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
    long sleeps = 0;
};

// Runs `look` (given the end of the measurement) on a machine for `seconds`
// of wall-clock time.
template <typename Look>
Share Measure(host::Machine& machine, double seconds, Look look) {
    const double wall0 = machine.monotonicSeconds();
    const double cpu0 = CpuSeconds();
    const long sleeps0 = VoluntarySwitches();
    while (machine.monotonicSeconds() - wall0 < seconds) {
        benchmark::DoNotOptimize(look(machine, wall0 + seconds));
    }
    return {CpuSeconds() - cpu0, machine.monotonicSeconds() - wall0, VoluntarySwitches() - sleeps0};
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
        busy = Measure(machine, 1.0, [](host::Machine& m, double) { return m.keyWaiting(); });
        idle = Measure(machine, idleSeconds, [](host::Machine& m, double end) {
            return m.keyWaiting() || m.pollIdle(end);
        });
    }
    state.counters["busy_cpu_s"] = busy.cpu;
    state.counters["busy_share"] = busy.cpu / busy.wall;
    state.counters["idle_wall_s"] = idle.wall;
    state.counters["idle_cpu_s"] = idle.cpu;
    state.counters["idle_share"] = idle.cpu / idle.wall;
    state.counters["idle_vs_busy"] = (idle.cpu / idle.wall) / (busy.cpu / busy.wall);
    state.counters["idle_wakeups_per_s"] = static_cast<double>(idle.sleeps) / idle.wall;
    ::close(master);
    ::close(slave);
}

BENCHMARK(BM_IdleWaitForKey)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
