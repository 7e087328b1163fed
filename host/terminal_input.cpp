// The terminal backend's input (the keys read and decoded, the waits for
// them), sound and time.
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "host/cp437.h"
#include "host/narrow_glyphs.h"
#include "host/terminal.h"
#include "host/terminal_signals.h"

namespace host {

namespace {

using namespace terminal_signals;

double Monotonic() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

}  // namespace

// ---------------------------------------------------------------------------
// Input

bool TerminalBackend::readInput() {
    char buf[512];
    bool any = false;
    for (;;) {
        pollfd p{options_.inFd, POLLIN, 0};
        const int r = ::poll(&p, 1, 0);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        if (p.revents & (POLLERR | POLLNVAL)) {
            inputClosed_ = true;
            break;
        }
        if (!(p.revents & POLLIN)) {
            if (p.revents & POLLHUP) inputClosed_ = true;
            break;
        }
        const ssize_t n = ::read(options_.inFd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0 || errno != EAGAIN) inputClosed_ = true;
            break;
        }
        decoder_.feed(std::string_view(buf, static_cast<size_t>(n)));
        any = true;
    }
    if (any && decoder_.holding()) holdingSince_ = Monotonic();
    return any;
}

void TerminalBackend::wakeDrain() {
    char buf[64];
    bool woke = false;
    while (::read(wakePipe_[0], buf, sizeof buf) > 0) woke = true;
    if (woke) resized();
}

void TerminalBackend::deliver(Keyboard& kb) {
    if (decoder_.holding() && Monotonic() - holdingSince_ >= kLoneEscMillis / 1000.0) {
        decoder_.expire();
    }
    // While the notice shows, keys wait in the decoder: none acts unseen.
    if (tooSmall()) return;
    Key k;
    while (decoder_.next(k)) kb.push(k);
}

bool TerminalBackend::pump(Keyboard& kb, int waitMillis) {
    const size_t before = kb.size();
    if (!inputClosed_) readInput();
    deliver(kb);
    if (kb.size() > before || waitMillis <= 0) return kb.size() > before;

    // Sleeps until a key, a signal (the wake pipe), the end of a lone Esc's
    // short wait, or the deadline; with kUntilInput there is none.
    const bool forever = waitMillis == kUntilInput;
    const double deadline = Monotonic() + waitMillis / 1000.0;
    for (;;) {
        const double now = Monotonic();
        int timeout = -1;
        if (!forever || decoder_.holding()) {
            double until = forever ? now + 3600.0 : deadline;
            if (decoder_.holding())
                until = std::min(until, holdingSince_ + kLoneEscMillis / 1000.0);
            timeout = std::max(0, static_cast<int>((until - now) * 1000.0 + 0.999));
        }
        // No more input can come: a second at a time, for a program that
        // looks at its signals between waits.
        if (inputClosed_ && timeout < 0) timeout = 1000;
        pollfd fds[2];
        nfds_t count = 0;
        int input = -1, wake = -1;
        if (!inputClosed_) input = count, fds[count++] = pollfd{options_.inFd, POLLIN, 0};
        if (wakePipe_[0] >= 0) wake = count, fds[count++] = pollfd{wakePipe_[0], POLLIN, 0};
        const int r = ::poll(fds, count, timeout);
        if (r < 0 && errno != EINTR) break;
        bool woken = r < 0;  // a signal came
        if (r > 0 && wake >= 0 && fds[wake].revents) {
            wakeDrain();
            woken = true;
        }
        if (r > 0 && input >= 0 && fds[input].revents) readInput();
        deliver(kb);
        if (kb.size() > before) return true;
        // The program looks at what the signal asked for (the end, a new
        // size) before it waits again.
        if (woken) break;
        if (!forever && Monotonic() >= deadline) break;
    }
    return kb.size() > before;
}

// ---------------------------------------------------------------------------
// Sound and time

// Sounds become the bell; the tones of one signal (a double tone) ring once.
void TerminalBackend::sound(const Sound&) {
    if (suspended_) return;
    const double now = Monotonic();
    if (lastBell_ >= 0 && now - lastBell_ < 0.1) return;
    lastBell_ = now;
    out_ += '\a';
    flush();
}

double TerminalBackend::secondsSinceMidnight() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    tm local{};
    ::localtime_r(&ts.tv_sec, &local);
    return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + ts.tv_nsec / 1e9;
}

double TerminalBackend::monotonicSeconds() { return Monotonic(); }

int TerminalBackend::endingSignal() const {
    return options_.handleSignals && g_owner == this ? g_restore.ending : 0;
}

void TerminalBackend::sleepMillis(int ms) {
    if (ms <= 0) return;
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    timespec until = now;
    until.tv_sec += ms / 1000;
    until.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

}  // namespace host
