// What tally-procomm shows while a script runs: the session as a terminal
// program shows it, with a status line at the bottom of a terminal, or plain
// text when the output is not a terminal.
#pragma once

#include <iosfwd>
#include <memory>
#include <string_view>

namespace modem {

class SessionView {
  public:
    virtual ~SessionView() = default;
    // Bytes the other side sent. Control characters other than CR, LF, BS
    // and TAB are not shown (escape sequences of a remote host included).
    virtual void received(std::string_view bytes) = 0;
    // A line of the runner's own (DIALING, CONNECT, NO CARRIER, ...).
    virtual void note(std::string_view line) = 0;
    // The status line: what the script is doing.
    virtual void status(std::string_view text) = 0;
    virtual void bell() = 0;
};

// Plain text: CR dropped, notes on lines of their own, no status line.
std::unique_ptr<SessionView> MakePlainView(std::ostream& out);

// A terminal of `rows` x `columns`: the session scrolls in rows 1 to rows - 1,
// the status line is the last row. The terminal is put back when the view
// goes.
std::unique_ptr<SessionView> MakeTerminalView(std::ostream& out, int rows, int columns);

}  // namespace modem
