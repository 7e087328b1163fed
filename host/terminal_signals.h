// Putting the terminal back from a signal handler or exit(), for
// host/terminal.cpp. A handler can reach only static storage, so the one
// terminal that has the handlers keeps what restoring needs here, ready to
// write with async-signal-safe calls.
#pragma once

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <iterator>

#include "host/terminal.h"

namespace host::terminal_signals {

struct RestoreState {
    volatile sig_atomic_t armed = 0;  // raw mode and the alternate screen are on
    int fd = -1;
    int termiosFd = -1;
    bool haveTermios = false;
    termios saved{};
    char bytes[128] = {};
    size_t length = 0;
    int wakeFd = -1;                   // write end of the SIGWINCH pipe
    volatile sig_atomic_t ending = 0;  // the first ending signal received
};
extern RestoreState g_restore;
extern const TerminalBackend* g_owner;  // the backend the handlers serve

inline constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ};
// What the handlers took the place of.
extern struct sigaction g_previous[std::size(kEndingSignals)];
extern struct sigaction g_previousWinch;

// Writes the bytes that put the terminal back, and its modes, once armed.
void RestoreNow();
// The handlers of the ending signals and of SIGWINCH, and of exit().
void OnEndingSignal(int sig);
void OnWinch(int);
void RestoreAtExit();

}  // namespace host::terminal_signals
