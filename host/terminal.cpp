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
#include "host/terminal_signals.h"

namespace host {

namespace {

using namespace terminal_signals;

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

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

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

bool TerminalScrollsRegions(std::string_view term) {
    // DEC's terminals from the VT100 on, and the kinds that follow them.
    constexpr std::string_view kKinds[] = {"xterm", "screen",    "tmux",  "rxvt",   "linux",
                                           "vt1",   "vt2",       "vt3",   "vt4",    "vt5",
                                           "foot",  "alacritty", "kitty", "st-",    "konsole",
                                           "gnome", "putty",     "iterm", "wezterm"};
    if (term == "st") return true;
    if (term == "vt52") return false;  // before the VT100: no margins
    for (std::string_view kind : kKinds) {
        if (term.rfind(kind, 0) == 0) return true;
    }
    return false;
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
    options.scrollRegions = TerminalScrollsRegions(term);
    // The Linux console takes no DECSCUSR.
    options.cursorShapes = term.rfind("linux", 0) != 0;
    return std::make_unique<TerminalBackend>(options);
}

}  // namespace host
