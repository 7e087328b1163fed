/*
 * Two ways to show a session on a stream. Both filter the remote side's bytes through one test,
 * remember enough of the cursor's place to start a note on a fresh line, and flush so that output
 * appears at once. The terminal view also keeps the last row for the status and gives the screen
 * back in its destructor.
 */
#include "modem/session_view.h"

#include <ostream>
#include <string>

namespace modem {

namespace {

bool Shown(char c, bool keepCr) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass. A remote escape sequence loses only its ESC, so its remaining
    // printable characters are shown.
    if (u >= 0x20 && u != 0x7f) return true;
    return c == '\n' || c == '\t' || (keepCr && (c == '\r' || c == '\b'));
}

class PlainView : public SessionView {
  public:
    explicit PlainView(std::ostream& out) : out_(out) {}
    void received(std::string_view bytes) override {
        for (char c : bytes) {
            if (!Shown(c, false)) continue;
            out_.put(c);
            last_ = c;
        }
        out_.flush();
    }
    void note(std::string_view line) override {
        if (last_ != '\n') out_.put('\n');
        out_ << line << '\n';
        last_ = '\n';
        out_.flush();
    }
    void status(std::string_view) override {}
    void bell() override { out_.flush(); }

  private:
    std::ostream& out_;
    char last_ = '\n';
};

class TerminalView : public SessionView {
  public:
    TerminalView(std::ostream& out, int rows, int columns)
        : out_(out), rows_(rows < 3 ? 24 : rows), columns_(columns < 20 ? 80 : columns) {
        // With 24 rows the scroll region is 1 to 23, so session text scrolls without moving the
        // status row.
        out_ << "\x1b[2J\x1b[1;" << rows_ - 1 << "r\x1b[H";
        out_.flush();
    }
    ~TerminalView() override {
        out_ << "\x1b[r\x1b[" << rows_ << ";1H\x1b[2K\r\n";
        out_.flush();
    }
    void received(std::string_view bytes) override {
        for (char c : bytes) {
            if (!Shown(c, true)) continue;
            out_.put(c);
            // Only zero or not matters to note; a tab or backspace adds one as well.
            column_ = (c == '\r' || c == '\n') ? 0 : column_ + 1;
        }
        out_.flush();
    }
    void note(std::string_view line) override {
        if (column_ != 0) out_ << "\r\n";
        out_ << line << "\r\n";
        column_ = 0;
        out_.flush();
    }
    void status(std::string_view text) override {
        std::string line(text.substr(0, static_cast<size_t>(columns_)));
        line.resize(static_cast<size_t>(columns_), ' ');
        // The literal is split because \x1b7 would be read as one hex escape. ESC 7 and ESC 8 save
        // and restore the cursor around the trip to the status row.
        out_ << "\x1b"
                "7\x1b["
             << rows_ << ";1H\x1b[7m" << line
             << "\x1b[0m\x1b"
                "8";
        out_.flush();
    }
    void bell() override {
        out_ << '\a';
        out_.flush();
    }

  private:
    std::ostream& out_;
    int rows_, columns_;
    int column_ = 0;
};

}  // namespace

std::unique_ptr<SessionView> MakePlainView(std::ostream& out) {
    return std::make_unique<PlainView>(out);
}

std::unique_ptr<SessionView> MakeTerminalView(std::ostream& out, int rows, int columns) {
    return std::make_unique<TerminalView>(out, rows, columns);
}

}  // namespace modem
