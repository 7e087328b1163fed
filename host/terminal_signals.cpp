#include "host/terminal_signals.h"

#include <unistd.h>

#include <cerrno>

namespace host::terminal_signals {

RestoreState g_restore;
const TerminalBackend* g_owner = nullptr;  // the backend the handlers serve

struct sigaction g_previous[std::size(kEndingSignals)];
struct sigaction g_previousWinch;

void RestoreNow() {
    if (!g_restore.armed) return;
    g_restore.armed = 0;
    size_t done = 0;
    while (done < g_restore.length) {
        const ssize_t n = ::write(g_restore.fd, g_restore.bytes + done, g_restore.length - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    if (g_restore.haveTermios) ::tcsetattr(g_restore.termiosFd, TCSANOW, &g_restore.saved);
}

// The first ending signal is noted for the program, which stops as after
// Esc (its output taken back) and ends with 128 + the signal; the wake pipe
// ends a wait for a key at once. A second one, should the program not
// notice the first, puts the terminal back and ends it there.
void OnEndingSignal(int sig) {
    const int saved = errno;
    if (g_restore.ending == 0) {
        g_restore.ending = sig;
        if (g_restore.wakeFd >= 0) {
            const char c = 's';
            [[maybe_unused]] ssize_t n = ::write(g_restore.wakeFd, &c, 1);
        }
        errno = saved;
        return;
    }
    RestoreNow();
    // Die of the signal, as the program would have without the handler.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
    errno = saved;
}

void OnWinch(int) {
    const int saved = errno;
    if (g_restore.wakeFd >= 0) {
        const char c = 'w';
        [[maybe_unused]] ssize_t n = ::write(g_restore.wakeFd, &c, 1);
    }
    errno = saved;
}

void RestoreAtExit() { RestoreNow(); }

}  // namespace host::terminal_signals
