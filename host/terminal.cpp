#include "host/terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/cp437.h"
#include "host/narrow_glyphs.h"
#include "host/settings.h"

namespace host {

// ---------------------------------------------------------------------------
// Putting the terminal back from a signal handler or exit(). A handler can
// reach only static storage, so the one terminal that has the handlers keeps
// what restoring needs here, ready to write with async-signal-safe calls.

namespace {

// Meta and Alt as Esc before the key (xterm's modes 1036 and 1039), so that
// Alt+1 arrives as Esc 1 and not as the 8-bit character 0xB1. The terminal's
// own setting is saved (XTSAVE) on the way in; on the way out the modes are
// reset, for a terminal that cannot restore them, and then restored (XTRESTORE)
// where it can.
constexpr char kEnter[] =
    "\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[0m\x1b[H\x1b[2J"
    "\x1b[?1036s\x1b[?1039s\x1b[?1036h\x1b[?1039h";
constexpr char kLeave[] =
    "\x1b(B\x1b[0m\x1b[?25h\x1b[?7h"
    "\x1b[?1036l\x1b[?1039l\x1b[?1036r\x1b[?1039r\x1b[?1049l";
constexpr char kShapeReset[] = "\x1b[0 q";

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
RestoreState g_restore;
const TerminalBackend* g_owner = nullptr;  // the backend the handlers serve

constexpr int kEndingSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ};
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

double Monotonic() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

}  // namespace

// ---------------------------------------------------------------------------

MonoLook MonoLookOf(uint8_t attr) {
    MonoLook look;
    const int fg = attr & 0x07;
    const int bg = (attr >> 4) & 0x07;
    look.blink = (attr & 0x80) != 0;
    look.bright = (attr & 0x08) != 0;
    // A light background is reverse video, whatever the foreground: the
    // bar (78h) and an entered option (7Fh) must not vanish into it.
    if (bg == 7) {
        look.reverse = true;
        return look;
    }
    if (fg == 0) {
        look = MonoLook{};
        look.visible = false;
        look.blink = (attr & 0x80) != 0;
        return look;
    }
    look.underline = fg == 1;
    return look;
}

Charset CharsetFor(std::string_view codeset, std::string_view term) {
    if (codeset == "UTF-8" || codeset == "utf8") return Charset::Utf8;
    if (term.empty() || term == "dumb") return Charset::Ascii;
    return Charset::LineDrawing;
}

bool TerminalHasColours(std::string_view term, std::string_view colorterm) {
    if (!colorterm.empty()) return true;
    if (term.empty() || term == "dumb") return false;
    if (EndsWith(term, "-m") || EndsWith(term, "-mono")) return false;
    // DEC's terminals and their emulations without colour.
    constexpr std::string_view kMonoTerms[] = {"vt52",  "vt100", "vt102", "vt220", "vt320",
                                               "vt420", "vt510", "vt520", "vt525"};
    for (std::string_view t : kMonoTerms) {
        if (term == t) return false;
    }
    return true;
}

ColourDepth ColourDepthFor(std::string_view term, std::string_view colorterm) {
    if (colorterm == "truecolor" || colorterm == "24bit") return ColourDepth::Direct;
    if (term.find("256col") != std::string_view::npos) return ColourDepth::Cube256;
    return ColourDepth::Ansi16;
}

// The cube's levels are 0, 95, 135, 175, 215 and 255 on each axis; the
// nearest colour has the nearest level on each.
uint8_t NearestCubeColour(uint32_t rgb) {
    auto level = [](uint32_t v) {
        if (v < 48) return 0u;
        if (v < 115) return 1u;
        return std::min(5u, (v - 35) / 40);
    };
    return static_cast<uint8_t>(16 + 36 * level((rgb >> 16) & 0xFF) + 6 * level((rgb >> 8) & 0xFF) +
                                level(rgb & 0xFF));
}

TerminalBackend::TerminalBackend(TerminalOptions options) : options_(options) {
    if (options_.handleSignals && g_owner == nullptr) {
        g_owner = this;
        if (::pipe2(wakePipe_, O_NONBLOCK | O_CLOEXEC) != 0) wakePipe_[0] = wakePipe_[1] = -1;
    } else {
        options_.handleSignals = false;
    }
    querySize();
    if (options_.takeOver) takeOver();
    if (options_.handleSignals) {
        g_restore.wakeFd = wakePipe_[1];
        struct sigaction sa {};
        sigemptyset(&sa.sa_mask);
        sa.sa_handler = OnEndingSignal;
        for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
            ::sigaction(kEndingSignals[i], &sa, &g_previous[i]);
        }
        struct sigaction winch {};
        sigemptyset(&winch.sa_mask);
        winch.sa_handler = OnWinch;
        winch.sa_flags = SA_RESTART;
        ::sigaction(SIGWINCH, &winch, &g_previousWinch);
    }
}

TerminalBackend::~TerminalBackend() {
    restore();
    if (options_.handleSignals && g_owner == this) {
        for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
            ::sigaction(kEndingSignals[i], &g_previous[i], nullptr);
        }
        ::sigaction(SIGWINCH, &g_previousWinch, nullptr);
        g_restore.wakeFd = -1;
        g_owner = nullptr;
    }
    for (int fd : wakePipe_) {
        if (fd >= 0) ::close(fd);
    }
}

// Raw mode (every key as it is typed, Ctrl-C and Ctrl-S included, as the PC
// keyboard gives them), the alternate screen, no automatic wrap at the right
// edge (so the last cell of the screen can be written), no cursor until the
// first frame places it.
void TerminalBackend::takeOver() {
    termios raw{};
    if (!haveSaved_ && ::tcgetattr(options_.inFd, &saved_) == 0) haveSaved_ = true;
    if (haveSaved_) {
        raw = saved_;
        raw.c_iflag &=
            ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | IXON | IXOFF);
        raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
        raw.c_cflag |= CS8;
        raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN | ISIG);
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        ::tcsetattr(options_.inFd, TCSANOW, &raw);
    }
    out_ += kEnter;
    forgetTerminalState();
    flush();

    active_ = true;
    if (!options_.handleSignals) return;

    // Ready for the signal handlers and exit().
    std::string leave = kLeave;
    if (options_.cursorShapes) leave = kShapeReset + leave;
    g_restore.fd = options_.outFd;
    g_restore.termiosFd = options_.inFd;
    g_restore.haveTermios = haveSaved_;
    g_restore.saved = saved_;
    g_restore.length = std::min(leave.size(), sizeof g_restore.bytes);
    std::memcpy(g_restore.bytes, leave.data(), g_restore.length);
    static const bool registered = (std::atexit(RestoreAtExit), true);
    (void)registered;
    g_restore.armed = 1;
}

void TerminalBackend::restore() {
    if (!active_) return;
    active_ = false;
    if (options_.handleSignals) g_restore.armed = 0;
    out_.clear();
    if (options_.cursorShapes) out_ += kShapeReset;
    out_ += kLeave;
    flush();
    if (haveSaved_) ::tcsetattr(options_.inFd, TCSANOW, &saved_);
}

// The title goes on the terminal's title stack (xterm's window operations
// 22 and 23), so the one from before comes back; a terminal without the stack
// keeps showing ours.
void TerminalBackend::suspend(std::string_view title, bool cleared) {
    if (suspended_) return;
    restore();
    suspended_ = true;
    if (cleared && !outputBroken_) {
        out_ += "\x1b[H\x1b[2J";
        flush();
    }
    std::string shown;
    for (char c : title) {
        const auto code = static_cast<uint8_t>(c);
        if (code >= 0x20 && code != 0x7f) shown += Cp437ToUtf8(code);
    }
    if (!shown.empty() && !outputBroken_) {
        out_ += "\x1b[22;2t\x1b]2;" + shown + "\x07";
        titlePushed_ = true;
        flush();
    }
}

// The child may have drawn over everything and changed any mode: the
// terminal is taken over afresh and the last frame drawn in full.
void TerminalBackend::resume() {
    if (!suspended_) return;
    suspended_ = false;
    if (titlePushed_) out_ += "\x1b[23;2t";
    titlePushed_ = false;
    querySize();
    if (options_.takeOver) takeOver();
    showsFront_ = false;
    noticeShown_ = false;
    if (tooSmall()) {
        drawNotice();
    } else if (haveFrame_) {
        const auto frame = front_;
        drawCells(frame.data(), true);
        placeCursor(shownCursor_);
    }
    flush();
}

void TerminalBackend::querySize() {
    winsize ws{};
    if ((::ioctl(options_.outFd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) ||
        (::ioctl(options_.inFd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)) {
        columns_ = ws.ws_col;
        rows_ = ws.ws_row;
    } else {
        columns_ = options_.columns;
        rows_ = options_.rows;
    }
}

void TerminalBackend::resized() {
    querySize();
    if (suspended_) return;
    if (tooSmall()) {
        noticeShown_ = false;
        drawNotice();
        return;
    }
    // Redraw the last frame (the program may not present again for a while).
    if (haveFrame_) {
        const auto frame = front_;
        drawCells(frame.data(), true);
        placeCursor(shownCursor_);
        flush();
    }
}

// ---------------------------------------------------------------------------
// Drawing

void TerminalBackend::forgetTerminalState() {
    pen_ = Pen{};
    curRow_ = curCol_ = -1;
    cursorVisible_ = 0;  // the enter sequence hid it
    cursorBlock_ = -1;
    lineSet_ = -1;
}

void TerminalBackend::present(const TextScreen& screen) {
    if (suspended_) return;
    if (wakePipe_[0] >= 0) wakeDrain();
    if (tooSmall()) drawNotice();
    const uint8_t* page = screen.bytes() + screen.activePage() * kPageBytes;
    const Cursor& cursor = screen.cursor();
    if (tooSmall()) {
        // Kept for when the terminal is large enough again.
        std::memcpy(front_.data(), page, front_.size());
        shownCursor_ = cursor;
        haveFrame_ = true;
        return;
    }
    const bool cellsSame = showsFront_ && std::memcmp(page, front_.data(), front_.size()) == 0;
    const bool cursorSame = cursor.row == shownCursor_.row && cursor.col == shownCursor_.col &&
                            cursor.visible == shownCursor_.visible &&
                            cursor.startLine == shownCursor_.startLine &&
                            cursor.endLine == shownCursor_.endLine;
    if (cellsSame && cursorSame && cursorVisible_ >= 0) return;
    if (!cellsSame) drawCells(page, !showsFront_);
    placeCursor(cursor);
    flush();
}

void TerminalBackend::drawCells(const uint8_t* page, bool all) {
    // Hide the cursor while it runs over the screen.
    if (cursorVisible_ != 0) {
        out_ += "\x1b[?25l";
        cursorVisible_ = 0;
    }
    if (all) {
        out_ += "\x1b[0m\x1b[H\x1b[2J";
        pen_ = Pen{};  // default colours, which are no PC colour; all modes off
        pen_.blink = pen_.bright = pen_.underline = pen_.reverse = 0;
        curRow_ = curCol_ = 0;
    }
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kColumns; ++col) {
            const size_t at = (static_cast<size_t>(row) * kColumns + col) * 2;
            const uint8_t ch = page[at];
            const uint8_t attr = page[at + 1];
            if (!all && front_[at] == ch && front_[at + 1] == attr) continue;
            moveTo(row, col);
            setPen(attr);
            const bool hidden = options_.mono && !MonoLookOf(attr).visible;
            putGlyph(hidden ? ' ' : ch);
            front_[at] = ch;
            front_[at + 1] = attr;
            // At the right edge the terminal's cursor stays put (no wrap), and
            // where exactly differs among terminals.
            if (col + 1 < kColumns)
                curCol_ = col + 1;
            else
                curRow_ = curCol_ = -1;
        }
    }
    haveFrame_ = showsFront_ = true;
    noticeShown_ = false;
}

void TerminalBackend::putGlyph(uint8_t ch) {
    if (options_.charset == Charset::Utf8) {
        out_ += Cp437ToUtf8(ch);
        return;
    }
    const NarrowGlyph g = Cp437ToNarrow(ch, options_.charset == Charset::LineDrawing);
    selectLineSet(g.lineDrawing);
    out_ += g.ch;
}

void TerminalBackend::selectLineSet(bool on) {
    if (lineSet_ == (on ? 1 : 0)) return;
    out_ += on ? "\x1b(0" : "\x1b(B";
    lineSet_ = on ? 1 : 0;
}

// The shortest of: nothing, forward on the row, to a column of the row, to
// row and column.
void TerminalBackend::moveTo(int row, int col) {
    if (row == curRow_ && col == curCol_) return;
    std::string best = "\x1b[";
    AppendNumber(best, row + 1);
    best += ';';
    AppendNumber(best, col + 1);
    best += 'H';
    if (row == curRow_ && curCol_ >= 0) {
        std::string alt = "\x1b[";
        if (col > curCol_) {
            if (col - curCol_ > 1) AppendNumber(alt, col - curCol_);
            alt += 'C';
        } else {
            AppendNumber(alt, col + 1);
            alt += 'G';
        }
        if (alt.size() < best.size()) best = alt;
    }
    out_ += best;
    curRow_ = row;
    curCol_ = col;
}

void TerminalBackend::setPen(uint8_t attr) {
    if (options_.mono)
        setMonoPen(attr);
    else
        setColourPen(attr);
}

namespace {
// Adds one SGR parameter when the state differs; -1 means unknown.
void Param(std::string& params, int& state, int want, int on, int off) {
    if (state == want) return;
    if (!params.empty()) params += ';';
    AppendNumber(params, want ? on : off);
    state = want;
}
}  // namespace

// The SGR parameters of PC colour c as the foreground (38) or background (48).
void TerminalBackend::appendColour(std::string& params, int c, bool background) const {
    if (!params.empty()) params += ';';
    const uint32_t rgb = kVgaPalette[static_cast<size_t>(c)];
    switch (options_.colours) {
        case ColourDepth::Direct:
            params += background ? "48;2;" : "38;2;";
            AppendNumber(params, static_cast<int>((rgb >> 16) & 0xFF));
            params += ';';
            AppendNumber(params, static_cast<int>((rgb >> 8) & 0xFF));
            params += ';';
            AppendNumber(params, static_cast<int>(rgb & 0xFF));
            return;
        case ColourDepth::Cube256:
            params += background ? "48;5;" : "38;5;";
            AppendNumber(params, NearestCubeColour(rgb));
            return;
        case ColourDepth::Ansi16:
            break;
    }
    const int base = background ? 40 : (c < 8 ? 30 : 90);
    AppendNumber(params, base + kAnsiOfPc[static_cast<size_t>(c & 7)]);
}

void TerminalBackend::setColourPen(uint8_t attr) {
    const int fg = attr & 0x0F;
    const int bg = (attr >> 4) & 0x07;
    const int blink = (attr & 0x80) ? 1 : 0;
    std::string params;
    if (pen_.fg != fg) {
        appendColour(params, fg, false);
        pen_.fg = fg;
    }
    if (pen_.bg != bg) {
        appendColour(params, bg, true);
        pen_.bg = bg;
    }
    Param(params, pen_.blink, blink, 5, 25);
    if (!params.empty()) out_ += "\x1b[" + params + "m";
}

void TerminalBackend::setMonoPen(uint8_t attr) {
    MonoLook look = MonoLookOf(attr);
    if (!look.visible) look = MonoLook{};  // shown as a blank in normal video
    std::string params;
    Param(params, pen_.bright, look.bright, 1, 22);
    Param(params, pen_.underline, look.underline, 4, 24);
    Param(params, pen_.reverse, look.reverse, 7, 27);
    Param(params, pen_.blink, look.blink, 5, 25);
    if (!params.empty()) out_ += "\x1b[" + params + "m";
}

// Cursor shape: a tall cursor (the insert cursor of the field editors) is a
// block, a short one an underline.
void TerminalBackend::placeCursor(const Cursor& cursor) {
    const bool onScreen =
        cursor.row >= 0 && cursor.row < kRows && cursor.col >= 0 && cursor.col < kColumns;
    const bool visible = cursor.visible && onScreen;
    if (visible) {
        moveTo(cursor.row, cursor.col);
        const int block = (cursor.endLine - cursor.startLine >= 3) ? 1 : 0;
        if (options_.cursorShapes && cursorBlock_ != block) {
            out_ += block ? "\x1b[1 q" : "\x1b[3 q";  // blinking, as a PC's
            cursorBlock_ = block;
        }
        if (cursorVisible_ != 1) out_ += "\x1b[?25h";
    } else if (cursorVisible_ != 0) {
        out_ += "\x1b[?25l";
    }
    cursorVisible_ = visible ? 1 : 0;
    shownCursor_ = cursor;
}

void TerminalBackend::drawNotice() {
    if (noticeShown_) return;
    out_ += "\x1b(B\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
    const std::string size =
        "This is " + std::to_string(columns_) + " x " + std::to_string(rows_) + ".";
    const std::string_view lines[] = {kTooSmallNotice, size, kTooSmallHint};
    int row = 1;
    for (std::string_view line : lines) {
        if (row > rows_) break;
        out_ += "\x1b[" + std::to_string(row++) + ";1H";
        out_ += line.substr(0, static_cast<size_t>(std::max(columns_, 0)));
    }
    forgetTerminalState();
    showsFront_ = false;  // the next frame after the notice draws everything
    noticeShown_ = true;
    flush();
}

void TerminalBackend::flush() {
    size_t done = 0;
    while (done < out_.size() && !outputBroken_) {
        const ssize_t n = ::write(options_.outFd, out_.data() + done, out_.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd p{options_.outFd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            outputBroken_ = true;  // the terminal is gone
        }
    }
    out_.clear();
}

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

    const double deadline = Monotonic() + waitMillis / 1000.0;
    for (;;) {
        const double now = Monotonic();
        double until = deadline;
        if (decoder_.holding()) until = std::min(until, holdingSince_ + kLoneEscMillis / 1000.0);
        const int timeout = std::max(0, static_cast<int>((until - now) * 1000.0 + 0.999));
        pollfd fds[2];
        nfds_t count = 0;
        int input = -1, wake = -1;
        if (!inputClosed_) input = count, fds[count++] = pollfd{options_.inFd, POLLIN, 0};
        if (wakePipe_[0] >= 0) wake = count, fds[count++] = pollfd{wakePipe_[0], POLLIN, 0};
        const int r = ::poll(fds, count, timeout);
        if (r < 0 && errno != EINTR) break;
        if (r > 0 && wake >= 0 && fds[wake].revents) wakeDrain();
        if (r > 0 && input >= 0 && fds[input].revents) readInput();
        deliver(kb);
        if (kb.size() > before) return true;
        if (Monotonic() >= deadline) break;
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

// ---------------------------------------------------------------------------

std::string LocaleCodeset() {
    std::string codeset;
    if (locale_t locale = ::newlocale(LC_CTYPE_MASK, "", locale_t{}); locale != locale_t{}) {
        codeset = ::nl_langinfo_l(CODESET, locale);
        ::freelocale(locale);
        return codeset;
    }
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* v = std::getenv(name);
        const std::string_view value = v ? std::string_view(v) : std::string_view();
        if (value.empty()) continue;
        const bool utf8 = value.find("UTF-8") != std::string_view::npos ||
                          value.find("utf8") != std::string_view::npos ||
                          value.find("utf-8") != std::string_view::npos;
        if (utf8) codeset = "UTF-8";
        break;
    }
    return codeset;
}

std::unique_ptr<Backend> MakeTerminalBackend(const Settings& settings) {
    auto env = [](const char* name) -> std::string_view {
        const char* v = std::getenv(name);
        return v ? std::string_view(v) : std::string_view();
    };
    TerminalOptions options;
    const std::string_view term = env("TERM");
    const std::string_view colorterm = env("COLORTERM");
    options.mono =
        settings.mono || !env("NO_COLOR").empty() || !TerminalHasColours(term, colorterm);
    options.colours = ColourDepthFor(term, colorterm);
    options.charset = CharsetFor(LocaleCodeset(), term);
    // The Linux console takes no DECSCUSR.
    options.cursorShapes = term.rfind("linux", 0) != 0;
    return std::make_unique<TerminalBackend>(options);
}

}  // namespace host
