/*
 * Reads back the bytes a TerminalBackend sends and checks them as escape sequences, as visible
 * text or by replaying them on an emulated screen. Two setups carry the tests: a pipe, where only
 * drawing matters, and a pseudo-terminal, where modes, window size, typed keys and signals matter
 * too. Drain empties the channel, so a test drains after a step to see only what the next one
 * sends. Tests of how a program ends fork a child that holds the terminal, while the parent keeps
 * the other side and looks at what was left behind.
 */
#include "host/terminal.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/vt_screen.h"

namespace host {
namespace {

// Everything readable on fd, waiting up to `firstMillis` for the first byte.
std::string Drain(int fd, int firstMillis = 100) {
    // The first wait may be long, as the writer may still be at work; once bytes have come, 10 ms
    // of quiet end the read. A timeout gives what was read so far, so an empty result means
    // nothing was sent in that time.
    std::string out;
    int wait = firstMillis;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, wait) <= 0 || !(p.revents & POLLIN)) break;
        char buf[4096];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
        wait = 10;
    }
    return out;
}

// The text a terminal would show, without the escape sequences.
std::string Visible(std::string_view out) {
    // Drops sequences that start with Esc [ and run to a final byte from 0x40 to 0x7E: Esc[93;44mX
    // leaves X. Others, such as the charset switch Esc ( 0, stay in the text.
    std::string text;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
            i += 2;
            while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E)) ++i;
            continue;
        }
        text += out[i];
    }
    return text;
}

// Meta and Alt as Esc before the key while the program runs (xterm's modes
// 1036 and 1039, the terminal's own setting saved first), and the terminal's
// setting back afterwards: reset, then restored where the terminal can.
constexpr std::string_view kEscKeysOn = "\x1b[?1036s\x1b[?1039s\x1b[?1036h\x1b[?1039h";
constexpr std::string_view kEscKeysBack = "\x1b[?1036l\x1b[?1039l\x1b[?1036r\x1b[?1039r";

// The SGR parameters sent between the screen clear and the first glyph.
std::string FirstCellSgr(const std::string& out) {
    // Walks the sequences that follow the clear without a gap and joins the parameters of those
    // ending in m; a cursor move between them is passed over. For Esc[2J Esc[93;44mA the result is
    // 93;44. No clear at all gives "?", which no case expects.
    size_t i = out.find("\x1b[2J");
    if (i == std::string::npos) return "?";
    i += 4;
    std::string params;
    while (i + 1 < out.size() && out[i] == '\x1b' && out[i + 1] == '[') {
        const size_t end = out.find_first_of("ABCDGHJKfmlhq", i + 2);
        if (end == std::string::npos) break;
        if (out[end] == 'm') params += out.substr(i + 2, end - i - 2);
        i = end + 1;
    }
    return params;
}

// An end closed by a test must be set to -1, as the destructor closes whatever is still 0 or more.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fds), 0); }
    ~Pipe() {
        for (int fd : fds) {
            if (fd >= 0) ::close(fd);
        }
    }
    int read() const { return fds[0]; }
    int write() const { return fds[1]; }
};

// The test holds the master, where it types and reads; the backend gets the slave. The slave stays
// open here too, so its modes can be read after the backend is gone.
struct Pty {
    int master = -1, slave = -1;
    explicit Pty(int cols = 80, int rows = 25) {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, &ws), 0);
    }
    ~Pty() {
        ::close(master);
        ::close(slave);
    }
    // The new size is set on the pair, but it is not the controlling terminal of the test, so no
    // SIGWINCH comes of it: a test calls resized() or raises the signal itself.
    void resize(int cols, int rows) const {
        winsize ws{};
        ws.ws_col = static_cast<unsigned short>(cols);
        ws.ws_row = static_cast<unsigned short>(rows);
        ::ioctl(master, TIOCSWINSZ, &ws);
    }
    termios modes() const {
        termios t{};
        ::tcgetattr(slave, &t);
        return t;
    }
};

// Signals are left alone unless a test asks for them, since handlers belong to the whole process.
TerminalOptions OnPty(const Pty& p, bool mono = false) {
    TerminalOptions o;
    o.inFd = o.outFd = p.slave;
    o.handleSignals = false;
    o.mono = mono;
    return o;
}

// Rendering only: no terminal modes, output into a pipe.
TerminalOptions IntoPipe(const Pipe& p, bool mono = false) {
    TerminalOptions o;
    // Input is the same pipe's read end, so a pump would take the output for keys; the test that
    // pumps on a pipe sets another input.
    o.inFd = p.read();
    o.outFd = p.write();
    o.takeOver = false;
    o.handleSignals = false;
    o.mono = mono;
    return o;
}

// ---------------------------------------------------------------------------

TEST(Terminal, RawModeAndAlternateScreenUntilDestroyed) {
    Pty pty;
    ASSERT_TRUE(pty.modes().c_lflag & ECHO);
    {
        TerminalBackend t(OnPty(pty));
        const termios raw = pty.modes();
        // Without ISIG Ctrl-C arrives as a key and not as a signal; without ICRNL Enter stays CR,
        // and without IXON Ctrl-S and Ctrl-Q come through.
        EXPECT_FALSE(raw.c_lflag & (ECHO | ICANON | ISIG));
        EXPECT_FALSE(raw.c_iflag & (ICRNL | IXON));
        const std::string start = Drain(pty.master);
        EXPECT_NE(start.find("\x1b[?1049h"), std::string::npos);
        EXPECT_NE(start.find(kEscKeysOn), std::string::npos) << ::testing::PrintToString(start);
        EXPECT_EQ(start.find(kEscKeysBack), std::string::npos);
    }
    const termios back = pty.modes();
    EXPECT_TRUE(back.c_lflag & ECHO);
    EXPECT_TRUE(back.c_lflag & ICANON);
    const std::string out = Drain(pty.master);
    EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos);
    EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);
    EXPECT_NE(out.find(kEscKeysBack), std::string::npos) << ::testing::PrintToString(out);
    EXPECT_EQ(out.find(kEscKeysOn), std::string::npos);
}

TEST(Terminal, FirstFrameDrawsAllThenOnlyWhatChanged) {
    Pipe pipe;
    TerminalBackend t(IntoPipe(pipe));
    TextScreen s;
    // 0xC9 and 0xBC are double-line corners in code page 437; attribute 0x1E is bright yellow on
    // blue, 93;44 in ANSI colours.
    s.put(0, 0, 0, 0xC9, 0x1E);
    s.put(0, 24, 79, 0xBC, 0x1E);  // the last cell can be written
    t.present(s);
    const std::string first = Drain(pipe.read());
    EXPECT_NE(first.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(first.find("\x1b[93;44m\u2554"), std::string::npos);
    // The lower right corner is the last text of the frame, with no glyph behind it.
    EXPECT_EQ(Visible(first).find("\u255D"), Visible(first).size() - std::strlen("\u255D"));

    t.present(s);
    EXPECT_EQ(Drain(pipe.read(), 20), "") << "nothing changed, nothing sent";

    s.put(0, 10, 40, 'X', 0x1E);
    s.put(0, 10, 42, 'Y', 0x1E);
    t.present(s);
    const std::string diff = Drain(pipe.read());
    EXPECT_EQ(Visible(diff), "XY");
    // Row 10, column 40 counted from 0 is 11;41 counted from 1, as terminals do.
    EXPECT_NE(diff.find("\x1b[11;41H"), std::string::npos);
    EXPECT_EQ(diff.find("\x1b[2J"), std::string::npos);
    // one colour change for both cells, a short move between them
    EXPECT_EQ(diff.find("\x1b[93;44m"), diff.rfind("\x1b[93;44m"));
    EXPECT_NE(diff.find("X\x1b[CY"), std::string::npos);
}

// A file panel whose bar moves down one name: only the two names' cells are
// sent, their text once each, in a few dozen bytes.
TEST(Terminal, BarMoveSendsOnlyTheTwoNames) {
    Pipe pipe;
    TerminalBackend t(IntoPipe(pipe));
    TextScreen s;
    constexpr uint8_t kPanel = 0x1F, kBar = 0x70;
    constexpr int kLeft = 2, kWidth = 12;
    // F, four digits, .LOG and three blanks are 12 cells, as kWidth says: row 5 gives F1005.LOG.
    auto name = [](int row) { return "F" + std::to_string(1000 + row) + ".LOG   "; };
    auto paint = [&](int row, uint8_t attr) {
        const std::string text = name(row);
        for (int i = 0; i < kWidth; ++i) s.put(0, row, kLeft + i, text[i], attr);
    };
    for (int row = 3; row < 21; ++row) paint(row, row == 5 ? kBar : kPanel);
    for (int col = 0; col < 80; ++col) s.put(0, 24, col, ' ', kBar);  // the key line
    t.present(s);
    ASSERT_GT(Drain(pipe.read()).size(), 1000u);

    paint(5, kPanel);
    paint(6, kBar);
    t.present(s);
    const std::string diff = Drain(pipe.read());
    // Only the colours of these 24 cells differ; their text goes out again to carry them, in under
    // 200 bytes with the moves.
    EXPECT_EQ(Visible(diff), name(5) + name(6));
    EXPECT_EQ(diff.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(diff.find("\x1b[6;3H"), std::string::npos);
    EXPECT_NE(diff.find("\x1b[7;3H"), std::string::npos);
    EXPECT_LT(diff.size(), 200u) << diff;
}

// A frame of 25 distinct rows: text of its row number, a box-drawing
// character and colours that change from row to row.
TextScreen RowsFrame(int seed) {
    // Row r of frame seed starts with seed * 100 + r, so no two rows of the frames 1 and 2 are
    // alike and a row shown at the wrong place is found.
    TextScreen s;
    for (int row = 0; row < kRows; ++row) {
        const std::string text = "row " + std::to_string(seed * 100 + row) + " \xB3 " +
                                 std::string(static_cast<size_t>(row % 7) * 5, '=');
        // The background runs through 4 colours and the foreground through 1 to 14: seed 1, row 5
        // gives 0x10 + 1 + 6 = 0x17.
        const auto attr = static_cast<uint8_t>(0x10 * (row % 4) + 1 + (row + seed) % 14);
        for (int col = 0; col < kColumns; ++col) {
            const uint8_t ch = col < static_cast<int>(text.size())
                                   ? static_cast<uint8_t>(text[static_cast<size_t>(col)])
                                   : ' ';
            s.put(0, row, col, ch, col == 79 ? 0x4E : attr);
        }
    }
    return s;
}

// Whether the output sets scroll margins (DECSTBM with both of them).
bool SetsMargins(const std::string& out) {
    for (size_t i = out.find("\x1b["); i != std::string::npos; i = out.find("\x1b[", i + 1)) {
        // Wants digits before the r: Esc[1;24r sets margins, while a bare Esc[r resets them and is
        // not counted, nor is Esc[?1036r.
        size_t j = i + 2;
        while (j < out.size() &&
               (std::isdigit(static_cast<unsigned char>(out[j])) || out[j] == ';'))
            ++j;
        if (j < out.size() && out[j] == 'r' && j > i + 2) return true;
    }
    return false;
}

// What the terminal shows after `bytes`.
tally_test::VtScreen Replayed(const std::string& bytes) {
    tally_test::VtScreen vt;
    vt.feed(bytes);
    return vt;
}

// Rows top..bottom (0-based) of `from` moved by `lines` (up when > 0), the
// rows it uncovers taken from `fresh`.
TextScreen Moved(const TextScreen& from, const TextScreen& fresh, int top, int bottom, int lines) {
    TextScreen s = from;
    for (int row = top; row <= bottom; ++row) {
        // With rows 5 to 15 moved by 3, row 5 takes row 8 and row 12 takes row 15; rows 13 to 15
        // would take rows from outside the block and get their own row of fresh. A negative count
        // moves down: by -2 from row 0, row 2 takes row 0.
        const int source = row + lines;
        const TextScreen& src = (source < top || source > bottom) ? fresh : from;
        const int at = (source < top || source > bottom) ? row : source;
        for (int col = 0; col < kColumns; ++col)
            s.put(0, row, col, src.ch(0, at, col), src.attr(0, at, col));
    }
    return s;
}

// Rows that move as a block are scrolled by the terminal where it can, and
// the terminal then shows cell for cell what a full redraw shows, in fewer
// bytes than the difference alone; elsewhere (or on a terminal not known to
// scroll) the difference alone is sent.
TEST(Terminal, MovedRowsAreScrolledToTheSameCells) {
    const struct {
        const char* what;
        int top, bottom, lines;
    } kMoves[] = {
        {"a viewer's line down", 0, 23, 1}, {"a viewer's line up", 0, 23, -1},
        {"three up inside", 5, 15, 3},      {"two down from the top row", 0, 10, -2},
        {"the whole screen up", 0, 24, 1},  {"to the last row, two down", 10, 24, -2},
        {"half the screen up", 0, 24, 12},
    };
    const struct {
        const char* what;
        bool mono;
        Charset charset;
    } kLooks[] = {{"colour", false, Charset::Utf8},
                  {"mono", true, Charset::Utf8},
                  {"line-drawing set", false, Charset::LineDrawing}};
    for (const auto& look : kLooks) {
        for (const auto& move : kMoves) {
            SCOPED_TRACE(std::string(look.what) + ", " + move.what);
            const TextScreen before = RowsFrame(1);
            TextScreen after = Moved(before, RowsFrame(2), move.top, move.bottom, move.lines);
            after.put(0, 24, 3, '*', 0x1F);  // and a cell elsewhere
            std::string sent[2];             // without and with scrolling
            for (const bool scrolls : {false, true}) {
                Pipe pipe;
                TerminalOptions o = IntoPipe(pipe, look.mono);
                o.charset = look.charset;
                o.scrollRegions = scrolls;
                TerminalBackend t(o);
                t.present(before);
                // The first frame is read before the second is drawn, so sent holds the difference
                // alone, while first is still needed for the replay.
                const std::string first = Drain(pipe.read());
                t.present(after);
                sent[scrolls] = Drain(pipe.read());
                // A second backend draws the new frame from nothing; its replayed screen is the
                // measure.
                Pipe whole;
                TerminalOptions w = IntoPipe(whole, look.mono);
                w.charset = look.charset;
                TerminalBackend redraw(w);
                redraw.present(after);
                const tally_test::VtScreen shown = Replayed(first + sent[scrolls]);
                const tally_test::VtScreen full = Replayed(Drain(whole.read()));
                EXPECT_EQ(tally_test::VtScreen::FirstDifference(shown, full), "")
                    << (scrolls ? "scrolled" : "not scrolled");
                // A sequence the emulated screen does not know would make the comparison
                // worthless. The message is built only if the check fails, so front() is not
                // called on an empty list.
                EXPECT_TRUE(shown.unknown().empty()) << shown.unknown().front();
            }
            EXPECT_FALSE(SetsMargins(sent[0])) << "no margins without scrolling";
            EXPECT_TRUE(SetsMargins(sent[1]));
            EXPECT_NE(sent[1].find("\x1b[r"), std::string::npos) << "margins set back";
            EXPECT_LT(sent[1].size(), sent[0].size());
        }
    }
}

// Scrolling is on, yet a single changed cell is sent as a cell: one glyph and no margins.
TEST(Terminal, AChangeThatMovesNoRowsIsNoScroll) {
    Pipe pipe;
    TerminalOptions o = IntoPipe(pipe);
    o.scrollRegions = true;
    TerminalBackend t(o);
    TextScreen s = RowsFrame(1);
    t.present(s);
    Drain(pipe.read());
    s.put(0, 7, 9, 'Q', 0x1E);
    t.present(s);
    const std::string diff = Drain(pipe.read());
    EXPECT_EQ(Visible(diff), "Q");
    EXPECT_FALSE(SetsMargins(diff));
}

// The answer rests on the terminal's name alone. vt52, dumb, ansi and an empty name count as not
// able to scroll a region; names with something added, such as screen.xterm-256color, are still
// known.
TEST(Terminal, ScrollsRegionsByTerm) {
    const struct {
        const char* term;
        bool scrolls;
    } kCases[] = {{"xterm-256color", true},
                  {"tmux-256color", true},
                  {"screen.xterm-256color", true},
                  {"linux", true},
                  {"vt100", true},
                  {"rxvt-unicode", true},
                  {"st-256color", true},
                  {"vt52", false},
                  {"dumb", false},
                  {"", false},
                  {"ansi", false}};
    for (const auto& c : kCases) EXPECT_EQ(TerminalScrollsRegions(c.term), c.scrolls) << c.term;
}

TEST(Terminal, ShowsTheActivePage) {
    Pipe pipe;
    TerminalBackend t(IntoPipe(pipe));
    TextScreen s;
    s.put(0, 0, 0, 'A', 0x07);
    s.put(1, 0, 0, 'B', 0x07);
    s.setActivePage(1);
    t.present(s);
    const std::string text = Visible(Drain(pipe.read()));
    EXPECT_EQ(text.find('A'), std::string::npos);
    EXPECT_EQ(text[0], 'B');
}

TEST(Terminal, PcColoursBecomeAnsiColours) {
    // PC colours have blue as bit 0 and red as bit 2, ANSI the other way round: background 1
    // becomes 44 and 4 becomes 41. Bit 3 makes the foreground one of 90 to 97. Bit 7 is blink, not
    // a bright background, so 0xE0 is black on 43 with 5 added.
    const struct {
        uint8_t attr;
        const char* sgr;
    } cases[] = {
        {0x07, "37;40"}, {0x1E, "93;44"}, {0x4F, "97;41"},   {0x70, "30;47"},
        {0x02, "32;40"}, {0x03, "36;40"}, {0x05, "35;40"},   {0x06, "33;40"},
        {0x08, "90;40"}, {0x0C, "91;40"}, {0x9F, "97;44;5"}, {0xE0, "30;43;5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.attr));
        Pipe pipe;
        TerminalBackend t(IntoPipe(pipe));
        TextScreen s;
        s.put(0, 0, 0, 'A', c.attr);
        t.present(s);
        EXPECT_EQ(FirstCellSgr(Drain(pipe.read())), c.sgr);
    }
}

// Where the terminal takes more than 16 colours, the PC colours are sent as
// the VGA palette draws them (24-bit), or as the nearest colours of the
// 256-colour cube; blink stays SGR 5.
TEST(Terminal, PcColoursAsVgaColoursOnTerminalsWithMore) {
    const struct {
        const char* rgb;  // the VGA colour
        // 16 + 36 * red + 6 * green + blue, each a level from 0 to 5. 170 is nearest to 175, level
        // 3, and 85 to 95, level 1, so 170;85;0 gives 16 + 108 + 6 = 130.
        int cube;         // its nearest in the 256-colour cube
    } vga[16] = {
        {"0;0;0", 16},      {"0;0;170", 19},     {"0;170;0", 34},     {"0;170;170", 37},
        {"170;0;0", 124},   {"170;0;170", 127},  {"170;85;0", 130},   {"170;170;170", 145},
        {"85;85;85", 59},   {"85;85;255", 63},   {"85;255;85", 83},   {"85;255;255", 87},
        {"255;85;85", 203}, {"255;85;255", 207}, {"255;255;85", 227}, {"255;255;255", 231},
    };
    auto sgrOf = [&](ColourDepth depth, int fg, int bg) {
        if (depth == ColourDepth::Direct) {
            return std::string("38;2;") + vga[fg].rgb + ";48;2;" + vga[bg].rgb;
        }
        return "38;5;" + std::to_string(vga[fg].cube) + ";48;5;" + std::to_string(vga[bg].cube);
    };
    for (ColourDepth depth : {ColourDepth::Direct, ColourDepth::Cube256}) {
        struct Case {
            uint8_t attr;
            std::string sgr;
        };
        std::vector<Case> cases;
        // All 16 foregrounds on black, then the 7 other backgrounds under white; the background
        // has three bits, so 8 and up cannot occur.
        for (int c = 0; c < 16; ++c) cases.push_back({static_cast<uint8_t>(c), sgrOf(depth, c, 0)});
        for (int c = 1; c < 8; ++c) {
            cases.push_back({static_cast<uint8_t>(c << 4 | 0x0F), sgrOf(depth, 15, c)});
        }
        cases.push_back({0x9F, sgrOf(depth, 15, 1) + ";5"});
        cases.push_back({0xE0, sgrOf(depth, 0, 6) + ";5"});
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "depth " << static_cast<int>(depth) << " attr "
                                              << static_cast<int>(c.attr));
            Pipe pipe;
            TerminalOptions o = IntoPipe(pipe);
            o.colours = depth;
            TerminalBackend t(o);
            TextScreen s;
            s.put(0, 0, 0, 'A', c.attr);
            t.present(s);
            EXPECT_EQ(FirstCellSgr(Drain(pipe.read())), c.sgr);
        }
    }
    // The marked files and the bar of a panel, drawn by difference: only the
    // colour that changes is sent.
    Pipe pipe;
    TerminalOptions o = IntoPipe(pipe);
    o.colours = ColourDepth::Direct;
    TerminalBackend t(o);
    TextScreen s;
    // From 0x17 to 0x1F only the foreground changes, so B is sent with its 38;2 part alone; 0x78
    // changes both.
    s.put(0, 0, 0, 'A', 0x17);
    s.put(0, 0, 1, 'B', 0x1F);
    s.put(0, 0, 2, 'C', 0x78);
    t.present(s);
    const std::string out = Drain(pipe.read());
    EXPECT_NE(out.find("\x1b[38;2;170;170;170;48;2;0;0;170mA\x1b[38;2;255;255;255mB"
                       "\x1b[38;2;85;85;85;48;2;170;170;170mC"),
              std::string::npos)
        << ::testing::PrintToString(out);
}

TEST(Terminal, ColourDepthByTermAndColorterm) {
    // COLORTERM truecolor or 24bit wins over the name. Other values, such as yes and 1 here, say
    // nothing, and then 256color in TERM gives the cube and the rest 16 colours.
    const struct {
        const char* term;
        const char* colorterm;
        ColourDepth depth;
    } cases[] = {
        {"xterm", "truecolor", ColourDepth::Direct},
        {"xterm-256color", "24bit", ColourDepth::Direct},
        {"tmux-256color", "truecolor", ColourDepth::Direct},
        {"xterm-256color", "", ColourDepth::Cube256},
        {"screen-256color", "", ColourDepth::Cube256},
        {"xterm-256color", "yes", ColourDepth::Cube256},
        {"xterm", "", ColourDepth::Ansi16},
        {"linux", "", ColourDepth::Ansi16},
        {"xterm-color", "", ColourDepth::Ansi16},
        {"rxvt-unicode", "1", ColourDepth::Ansi16},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColourDepthFor(c.term, c.colorterm), c.depth) << c.term << " " << c.colorterm;
    }
}

TEST(Terminal, MonochromeShowsAttributesAsAMonoMonitor) {
    // Underline comes with foreground 1 on black, reverse with a background of 7, bold with bit 3
    // and blink with bit 7. 0x00 and 0x08 show a blank. Colours with no mono meaning are plain or
    // bold text, as 0x44 and 0x1F.
    const struct {
        uint8_t attr;
        const char* sgr;
        char shown;
    } cases[] = {
        {0x07, "", 'A'},    {0x0F, "1", 'A'}, {0x70, "7", 'A'}, {0x01, "4", 'A'},
        {0x09, "1;4", 'A'}, {0x00, "", ' '},  {0x87, "5", 'A'}, {0x78, "1;7", 'A'},
        {0x7F, "1;7", 'A'}, {0x71, "7", 'A'}, {0x1F, "1", 'A'}, {0x44, "", 'A'},
        {0x08, "", ' '},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.attr));
        Pipe pipe;
        TerminalBackend t(IntoPipe(pipe, true));
        EXPECT_EQ(t.adapter(), Adapter::Mono);
        TextScreen s;
        s.put(0, 0, 0, 'A', c.attr);
        t.present(s);
        const std::string out = Drain(pipe.read());
        EXPECT_EQ(FirstCellSgr(out), c.sgr);
        EXPECT_EQ(Visible(out)[0], c.shown);
    }
}

// Without UTF-8 the lines go through the line-drawing set, or become ASCII;
// no byte above 127 is ever sent.
TEST(Terminal, NarrowCharsetsSendOnlyAscii) {
    const struct {
        Charset charset;
        const char* expected;  // what the cells 0xC9 0xCD 'A' 0x82 0xB3 give
    } cases[] = {
        {Charset::LineDrawing, "\x1b(0lq\x1b(BAe\x1b(0x"},
        {Charset::Ascii, "+-Ae|"},
    };
    for (const auto& c : cases) {
        Pipe pipe;
        TerminalOptions o = IntoPipe(pipe);
        o.charset = c.charset;
        TerminalBackend t(o);
        TextScreen s;
        // Two double-line pieces, a letter, an e with an accent and a vertical line. In the
        // drawing set the lines become l, q and x between Esc(0 and Esc(B; the accent is dropped
        // in both charsets.
        const uint8_t cells[] = {0xC9, 0xCD, 'A', 0x82, 0xB3};
        for (int i = 0; i < 5; ++i) s.put(0, 0, i, cells[i], 0x07);
        t.present(s);
        std::string out = Drain(pipe.read());
        EXPECT_NE(out.find(c.expected), std::string::npos) << ::testing::PrintToString(out);
        t.restore();
        out += Drain(pipe.read());
        for (char ch : out) ASSERT_EQ(static_cast<unsigned char>(ch) & 0x80, 0) << out;
    }
    // Restoring the terminal leaves it in its ordinary set.
    Pty pty;
    TerminalOptions o = OnPty(pty);
    o.charset = Charset::LineDrawing;
    {
        TerminalBackend t(o);
        TextScreen s;
        s.put(0, 0, 0, 0xC4, 0x07);
        t.present(s);
    }
    const std::string out = Drain(pty.master);
    // The last switch must be back to ASCII. Had the drawing set not been used at all, rfind would
    // give npos, the largest value, and the check would fail.
    EXPECT_GT(out.rfind("\x1b(B"), out.rfind("\x1b(0")) << ::testing::PrintToString(out);
}

TEST(Terminal, CharsetByLocaleAndTerm) {
    EXPECT_EQ(CharsetFor("UTF-8", "xterm"), Charset::Utf8);
    EXPECT_EQ(CharsetFor("ANSI_X3.4-1968", "xterm-256color"), Charset::LineDrawing);
    EXPECT_EQ(CharsetFor("ISO-8859-1", "linux"), Charset::LineDrawing);
    EXPECT_EQ(CharsetFor("ANSI_X3.4-1968", "dumb"), Charset::Ascii);
    EXPECT_EQ(CharsetFor("", ""), Charset::Ascii);
}

// The locale's character set as the terminal and tally-chart take it: the
// variables in their order, a locale not installed by its name.
TEST(Terminal, LocaleCodesetFromTheEnvironment) {
    const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    // Copies, as the text getenv points to may change with the next setenv; no value means the
    // variable was not set, which differs from empty.
    std::optional<std::string> saved[3];
    for (int i = 0; i < 3; ++i) {
        if (const char* v = std::getenv(names[i])) saved[i] = v;
    }
    // LC_ALL goes before LC_CTYPE, and that before LANG; none set means C. The xx_YY names are
    // locales that are not installed: the part after the dot decides.
    const struct {
        const char* values[3];  // LC_ALL, LC_CTYPE, LANG; nullptr unset
        bool utf8;
    } cases[] = {
        {{"C", nullptr, nullptr}, false},
        {{nullptr, nullptr, "C"}, false},
        {{nullptr, nullptr, nullptr}, false},
        {{"C.UTF-8", nullptr, nullptr}, true},
        {{nullptr, nullptr, "C.UTF-8"}, true},
        {{"C", nullptr, "C.UTF-8"}, false},
        {{nullptr, "C.UTF-8", "C"}, true},
        {{nullptr, "C", "C.UTF-8"}, false},
        {{"xx_YY.UTF-8", nullptr, nullptr}, true},
        {{nullptr, nullptr, "xx_YY.utf8"}, true},
        {{"xx_YY.ISO-8859-1", nullptr, "C.UTF-8"}, false},
    };
    for (const auto& c : cases) {
        std::string label;
        for (int i = 0; i < 3; ++i) {
            if (c.values[i]) {
                ::setenv(names[i], c.values[i], 1);
                label += std::string(names[i]) + "=" + c.values[i] + " ";
            } else {
                ::unsetenv(names[i]);
            }
        }
        EXPECT_EQ(CharsetFor(LocaleCodeset(), "xterm") == Charset::Utf8, c.utf8) << label;
    }
    // The environment belongs to the process, so later tests get it back as it was.
    for (int i = 0; i < 3; ++i) {
        if (saved[i])
            ::setenv(names[i], saved[i]->c_str(), 1);
        else
            ::unsetenv(names[i]);
    }
}

TEST(Terminal, MonoLookTable) {
    // The five fields in order are shown, bold, underline, reverse and blink. A default MonoLook
    // is ordinary text, 0x07.
    EXPECT_EQ(MonoLookOf(0x07), (MonoLook{}));
    EXPECT_EQ(MonoLookOf(0x0F), (MonoLook{true, true, false, false, false}));
    EXPECT_EQ(MonoLookOf(0x70), (MonoLook{true, false, false, true, false}));
    EXPECT_EQ(MonoLookOf(0x01), (MonoLook{true, false, true, false, false}));
    EXPECT_EQ(MonoLookOf(0x00), (MonoLook{false, false, false, false, false}));
    EXPECT_EQ(MonoLookOf(0xF0), (MonoLook{true, false, false, true, true}));
    EXPECT_EQ(MonoLookOf(0x78), (MonoLook{true, true, false, true, false}));
    EXPECT_EQ(MonoLookOf(0x7F), (MonoLook{true, true, false, true, false}));
}

TEST(Terminal, CursorPositionAndShape) {
    Pipe pipe;
    TerminalBackend t(IntoPipe(pipe));
    TextScreen s;
    s.cursor().row = 5;
    s.cursor().col = 10;
    s.cursor().startLine = 6;
    s.cursor().endLine = 7;
    t.present(s);
    std::string out = Drain(pipe.read());
    // The last move places the cursor after the frame is drawn; shape and visibility must follow
    // it, so the search for them starts there.
    const size_t place = out.rfind("\x1b[6;11H");
    ASSERT_NE(place, std::string::npos);
    EXPECT_NE(out.find("\x1b[3 q", place), std::string::npos);  // underline
    EXPECT_NE(out.find("\x1b[?25h", place), std::string::npos);

    s.cursor().startLine = 4;  // the insert cursor
    t.present(s);
    out = Drain(pipe.read());
    EXPECT_NE(out.find("\x1b[1 q"), std::string::npos);  // block
    EXPECT_EQ(Visible(out), "");

    s.cursor().visible = false;
    t.present(s);
    EXPECT_EQ(Drain(pipe.read()), "\x1b[?25l");
}

// The field editors' cursors of both display kinds: the overwrite cursor is
// an underline, the insert cursor a block; the terminal's own cursor comes
// back when the program leaves.
TEST(Terminal, FieldCursorShapesOfBothDisplaysAndTheirReset) {
    struct Case {
        uint8_t start, end;
        const char* shape;
    };
    const Case cases[] = {
        {6, 7, "\x1b[3 q"},    // colour, overwrite
        {4, 7, "\x1b[1 q"},    // colour, insert
        {11, 13, "\x1b[3 q"},  // monochrome, overwrite
        {7, 13, "\x1b[1 q"},   // monochrome, insert
    };
    Pty pty;
    {
        TerminalBackend t(OnPty(pty));
        Drain(pty.master);
        TextScreen s;
        for (const Case& c : cases) {
            s.cursor().startLine = c.start;
            s.cursor().endLine = c.end;
            t.present(s);
            EXPECT_NE(Drain(pty.master).find(c.shape), std::string::npos)
                << int(c.start) << "-" << int(c.end);
        }
    }
    EXPECT_NE(Drain(pty.master).find("\x1b[0 q"), std::string::npos);
}

TEST(Terminal, KeysFromTheTerminal) {
    Pty pty;
    TerminalBackend t(OnPty(pty));
    Drain(pty.master);
    Keyboard kb;
    // Three keys in ten bytes: F1 as Esc O P, the letter a, and Ctrl-Left as Esc[1;5D. F1 and
    // Ctrl-Left have character 0 and are known by their scan codes 0x3B and 0x73.
    ASSERT_EQ(::write(pty.master, "\x1bOPa\x1b[1;5D", 10), 10);
    EXPECT_TRUE(t.pump(kb, 500));
    // The bytes may come in more than one read, so pump goes on until all three keys are there or
    // nothing comes for 100 ms.
    while (kb.size() < 3 && t.pump(kb, 100)) {
    }
    ASSERT_EQ(kb.size(), 3u);
    EXPECT_EQ(kb.pop(), (Key{0x3B, 0}));
    EXPECT_EQ(kb.pop(), (Key{0x1E, 'a'}));
    EXPECT_EQ(kb.pop(), (Key{0x73, 0}));

    EXPECT_FALSE(t.pump(kb, 10)) << "no input, no key";

    // A lone Esc is decided while the program waits.
    ASSERT_EQ(::write(pty.master, "\x1b", 1), 1);
    // Esc could be the start of a longer sequence. With nothing behind it, pump must make it a key
    // inside the wait of 1000 ms.
    EXPECT_TRUE(t.pump(kb, 1000));
    ASSERT_EQ(kb.size(), 1u);
    EXPECT_EQ(kb.pop(), (Key{0x01, 0x1B}));
}

// Something that ends a wait for a key if the wait does not end by itself
// in time: a byte typed, or a signal raised, after some seconds, so that a
// wait that would hang makes the test fail instead.
class Rescue {
  public:
    // The thread sleeps on the condition until the destructor sets over_, or acts after 3 seconds.
    // wait_for tests over_ under the mutex, so an end that comes before the thread starts to wait
    // is not lost.
    explicit Rescue(std::function<void()> act)
        : thread_([this, act] {
              std::unique_lock lock(mutex_);
              if (!done_.wait_for(lock, std::chrono::seconds(3), [this] { return over_; })) act();
          }) {}
    ~Rescue() {
        {
            std::lock_guard lock(mutex_);
            over_ = true;
        }
        done_.notify_all();
        // Joined before the members go, and before anything act refers to leaves its scope.
        thread_.join();
    }

  private:
    std::mutex mutex_;
    std::condition_variable done_;
    bool over_ = false;
    // Must stay last: members are built in this order, and the thread uses the three above from
    // its start.
    std::thread thread_;
};

// A wait for a key with no deadline sleeps until there is something to do:
// a key, a lone Esc once its short wait is over, or a signal (the program
// then looks at what it asked for).
TEST(Terminal, AnEndlessWaitEndsOnAKeyALoneEscOrASignal) {
    Pty pty;
    TerminalOptions o = OnPty(pty);
    o.handleSignals = true;
    TerminalBackend t(o);
    Drain(pty.master);
    Keyboard kb;
    // The action keeps only a view of the bytes, which must outlive the Rescue; the literals below
    // do.
    auto type = [&](std::string_view bytes) {
        return [&pty, bytes] {
            ASSERT_EQ(::write(pty.master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        };
    };
    {
        ASSERT_EQ(::write(pty.master, "\x1b[B", 3), 3);
        const Rescue rescue(type("x"));
        EXPECT_TRUE(t.pump(kb, kUntilInput));
    }
    {
        ASSERT_EQ(::write(pty.master, "\x1b", 1), 1);
        const Rescue rescue(type("x"));  // would make the Esc Alt-X
        EXPECT_TRUE(t.pump(kb, kUntilInput));
    }
    std::string keys;
    while (!kb.empty()) {
        const Key k = kb.pop();
        keys += std::to_string(k.scan) + ":" + std::to_string(k.ch) + " ";
    }
    // Scan code and character of each key: Down is 0x50, or 80, with no character. An x or Alt-X
    // here would mean a wait had to be rescued.
    EXPECT_EQ(keys, "80:0 1:27 ");  // Down, Esc
    {
        const Rescue rescue(type("x"));
        pty.resize(100, 30);
        ::kill(::getpid(), SIGWINCH);
        // The signal goes to the process, so either thread may handle it; pump has to return all
        // the same.
        EXPECT_FALSE(t.pump(kb, kUntilInput)) << "the resize ends the wait, with no key";
    }
    EXPECT_EQ(t.columns(), 100);
}

TEST(Terminal, LoneEscAlsoReachesAPollingLoop) {
    Pty pty;
    TerminalBackend t(OnPty(pty));
    Keyboard kb;
    ASSERT_EQ(::write(pty.master, "\x1b", 1), 1);
    // Looks without waiting, as a busy loop makes them, with short sleeps.
    for (int i = 0; i < 200 && kb.empty(); ++i) {
        // pump may not wait here, so the time since the Esc must be kept from call to call. 200
        // turns of at least 2 ms leave some 400 ms for it.
        t.pump(kb, 0);
        t.sleepMillis(2);
    }
    ASSERT_EQ(kb.size(), 1u);
    EXPECT_EQ(kb.pop(), (Key{0x01, 0x1B}));
}

TEST(Terminal, TooSmallTerminalGetsANoticeUntilEnlarged) {
    // Below 80 by 25 the screen does not fit; the notice takes its place and the frame is kept for
    // later.
    Pty pty(60, 20);
    TerminalBackend t(OnPty(pty));
    EXPECT_TRUE(t.tooSmall());
    TextScreen s;
    s.put(0, 3, 3, 'Q', 0x07);
    t.present(s);
    std::string out = Drain(pty.master);
    EXPECT_NE(out.find(kTooSmallNotice), std::string::npos);
    EXPECT_NE(out.find("60 x 20"), std::string::npos);
    EXPECT_EQ(Visible(out).find('Q'), std::string::npos);

    pty.resize(100, 30);
    t.resized();
    EXPECT_FALSE(t.tooSmall());
    out = Drain(pty.master);
    EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
    EXPECT_NE(Visible(out).find('Q'), std::string::npos) << "the kept frame is drawn";

    pty.resize(79, 25);
    t.resized();
    EXPECT_NE(Drain(pty.master).find(kTooSmallNotice), std::string::npos);
    // Keys typed while the notice shows act only once the screen is back.
    Keyboard kb;
    ASSERT_EQ(::write(pty.master, "\x1b[Bx", 4), 4);
    // No key is reported although four bytes are waiting; the later pump at 80 by 25 must give
    // both, in order.
    EXPECT_FALSE(t.pump(kb, 50));
    EXPECT_EQ(kb.size(), 0u);
    pty.resize(80, 25);
    t.resized();
    EXPECT_TRUE(t.pump(kb, 50));
    std::string keys;
    while (!kb.empty()) {
        const Key k = kb.pop();
        keys += std::to_string(k.scan) + ":" + std::to_string(k.ch) + " ";
    }
    EXPECT_EQ(keys, "80:0 45:120 ");  // Down, x
}

TEST(Terminal, SigwinchRedrawsForTheNewSize) {
    Pty pty;
    TerminalOptions o = OnPty(pty);
    o.handleSignals = true;
    TerminalBackend t(o);
    TextScreen s;
    t.present(s);
    Drain(pty.master);
    pty.resize(40, 10);
    ::raise(SIGWINCH);
    Keyboard kb;
    // raise returns once the handler has run; the notice is looked for after this pump, which
    // reports no key.
    EXPECT_FALSE(t.pump(kb, 50));
    EXPECT_TRUE(t.tooSmall());
    EXPECT_NE(Drain(pty.master).find(kTooSmallNotice), std::string::npos);
}

TEST(Terminal, EndOfInputIsNoBusyLoop) {
    Pipe in, out;
    TerminalOptions o = IntoPipe(out);
    o.inFd = in.read();
    TerminalBackend t(o);
    ::close(in.fds[1]);
    // Marks the end as closed, or the destructor would close that number again, by then perhaps
    // another file's.
    in.fds[1] = -1;
    Keyboard kb;
    EXPECT_FALSE(t.pump(kb, 0));
    EXPECT_TRUE(t.inputClosed());
    EXPECT_FALSE(t.pump(kb, 30));
    EXPECT_TRUE(kb.empty());
}

TEST(Terminal, SoundsCoalesceIntoOneBell) {
    Pipe pipe;
    TerminalBackend t(IntoPipe(pipe));
    // Three sounds close together ring once; after 120 ms without one the bell may ring again.
    t.sound({Sound::Tone, 896, 40});
    t.sound({Sound::Tone, 752, 40});
    t.sound({Sound::Beep, 0, 0});
    EXPECT_EQ(Drain(pipe.read()), "\a");
    t.sleepMillis(120);
    t.sound({Sound::Beep, 0, 0});
    EXPECT_EQ(Drain(pipe.read()), "\a");
}

TEST(Terminal, SuspendHandsTheTerminalBack) {
    Pty pty;
    TerminalBackend t(OnPty(pty));
    TextScreen s;
    s.put(0, 0, 0, 'Z', 0x07);
    t.present(s);
    Drain(pty.master);
    // The name becomes the window title while the child runs; false leaves the terminal's contents
    // alone.
    t.suspend("TALLY", false);
    EXPECT_TRUE(pty.modes().c_lflag & ECHO);
    const std::string handed = Drain(pty.master);
    EXPECT_EQ(handed.find("\x1b[2J"), std::string::npos) << "what the terminal showed stays";
    EXPECT_NE(handed.find("\x1b[?1049l"), std::string::npos);
    EXPECT_NE(handed.find("\x1b[?25h"), std::string::npos) << "cursor shown for the child";
    EXPECT_NE(handed.find(kEscKeysBack), std::string::npos) << "the child gets the keys as before";
    EXPECT_EQ(handed.find(kEscKeysOn), std::string::npos);
    // The title is the marker while the child runs, and the old one comes back.
    EXPECT_LT(handed.find("\x1b[?1049l"), handed.find("\x1b[22;2t\x1b]2;TALLY\x07"));
    t.present(s);
    EXPECT_EQ(Drain(pty.master), "") << "nothing drawn over the child";
    t.resume();
    EXPECT_FALSE(pty.modes().c_lflag & ECHO);
    // Redrawn at once and in full, although the screen has not changed.
    const std::string out = Drain(pty.master);
    EXPECT_NE(out.find("\x1b[23;2t"), std::string::npos);
    EXPECT_NE(out.find("\x1b[?1049h"), std::string::npos);
    EXPECT_NE(Visible(out).find('Z'), std::string::npos) << "redrawn in full";
    EXPECT_NE(out.find(kEscKeysOn), std::string::npos) << "and the keys with Esc again";
    EXPECT_EQ(out.find(kEscKeysBack), std::string::npos);
}

// A child handed a cleared screen starts on one, with the cursor at the top
// left, and not on what the terminal showed before the program started.
TEST(Terminal, SuspendCanHandOverAClearedScreen) {
    Pty pty;
    TerminalBackend t(OnPty(pty));
    TextScreen s;
    t.present(s);
    Drain(pty.master);
    t.suspend("TALLY", true);
    const std::string handed = Drain(pty.master);
    const size_t left = handed.find("\x1b[?1049l");
    ASSERT_NE(left, std::string::npos);
    // Searched from the switch back on: a clear sent before it would only have cleared the
    // alternate screen.
    EXPECT_NE(handed.find("\x1b[H\x1b[2J", left), std::string::npos) << "cleared after leaving";
    t.resume();
}

// The terminal is restored however the program ends: a signal that ends it,
// or exit() without the destructor.
enum class Ending { Terminate, HangUp, Interrupt, Quit, BrokenPipe, FileSize, Exit };

int SignalOf(Ending ending) {
    switch (ending) {
        case Ending::Terminate:
            return SIGTERM;
        case Ending::HangUp:
            return SIGHUP;
        case Ending::Interrupt:
            return SIGINT;
        case Ending::Quit:
            return SIGQUIT;
        case Ending::BrokenPipe:
            return SIGPIPE;
        case Ending::FileSize:
            return SIGXFSZ;
        case Ending::Exit:
            break;
    }
    return 0;
}

// Forks a child that sets up the terminal and reports on ready; the parent looks at the terminal,
// allows the end through go, then sends the signal or lets the child exit. What the child sent and
// the modes it left are checked through the parent's own pty ends.
void RunChildAndEnd(Ending ending) {
    Pty pty;
    int ready[2], go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TerminalOptions o;
        o.inFd = o.outFd = pty.slave;
        // A destructor would restore the terminal too and hide whether the signal or exit path
        // does.
        auto* t = new TerminalBackend(o);  // never destroyed
        // Only now are the handlers in place; a signal sent earlier could end the child
        // unrestored.
        [[maybe_unused]] ssize_t n = ::write(ready[1], "r", 1);
        char c;
        [[maybe_unused]] ssize_t m = ::read(go[0], &c, 1);
        if (ending == Ending::Exit) std::exit(3);
        // A program that looks for the ending signal, as the machine's
        // waits do, and ends with 128 + its number.
        for (;;) {
            // endingSignal() is 0 until a signal has come; the exit status then names it, 128 + 15
            // = 143 for SIGTERM.
            if (const int sig = t->endingSignal()) std::exit(128 + sig);
            ::usleep(1000);
        }
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    std::string out = Drain(pty.master);
    EXPECT_FALSE(pty.modes().c_lflag & ECHO);
    EXPECT_NE(out.find(kEscKeysOn), std::string::npos);
    const size_t started = out.size();
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    const int sig = SignalOf(ending);
    if (ending != Ending::Exit) ::kill(child, sig);
    int status = 0;
    // Waits for the end before reading the rest, so nothing the child sends can be missed.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), ending == Ending::Exit ? 3 : 128 + sig);
    out += Drain(pty.master);
    EXPECT_NE(out.find("\x1b[?1049l", started), std::string::npos);
    EXPECT_NE(out.find(kEscKeysBack, started), std::string::npos) << ::testing::PrintToString(out);
    EXPECT_TRUE(pty.modes().c_lflag & ECHO);
    EXPECT_TRUE(pty.modes().c_lflag & ICANON);
    for (int fd : {ready[0], ready[1], go[0], go[1]}) ::close(fd);
}

TEST(Terminal, RestoredOnSigterm) { RunChildAndEnd(Ending::Terminate); }
TEST(Terminal, RestoredOnSighup) { RunChildAndEnd(Ending::HangUp); }
TEST(Terminal, RestoredOnSigint) { RunChildAndEnd(Ending::Interrupt); }
TEST(Terminal, RestoredOnSigquit) { RunChildAndEnd(Ending::Quit); }
TEST(Terminal, RestoredOnSigpipe) { RunChildAndEnd(Ending::BrokenPipe); }
TEST(Terminal, RestoredOnSigxfsz) { RunChildAndEnd(Ending::FileSize); }
TEST(Terminal, RestoredOnExit) { RunChildAndEnd(Ending::Exit); }

// A program that does not notice the first signal is ended by the second,
// the terminal put back.
TEST(Terminal, ASecondSignalEndsAProgramThatDoesNotLook) {
    Pty pty;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TerminalOptions o;
        o.inFd = o.outFd = pty.slave;
        new TerminalBackend(o);  // never destroyed
        [[maybe_unused]] ssize_t n = ::write(ready[1], "r", 1);
        // pause returns after a handled signal and the loop calls it again, so the first SIGTERM
        // goes unnoticed here.
        for (;;) ::pause();
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    // The two signals below need the pause between them: equal signals that are still pending
    // become one, and the child would see just the first.
    Drain(pty.master);
    ::kill(child, SIGTERM);
    ::usleep(50 * 1000);
    ::kill(child, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Killed by the signal itself, not an exit with 128 + 15 as when the program looks.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
    const std::string out = Drain(pty.master);
    EXPECT_NE(out.find("\x1b[?1049l"), std::string::npos);
    EXPECT_NE(out.find(kEscKeysBack), std::string::npos);
    EXPECT_TRUE(pty.modes().c_lflag & ECHO);
    for (int fd : ready) ::close(fd);
}

TEST(Terminal, ColourOrNotByTerm) {
    // Decided by the name, where the vt models and the one with -mono have none; a COLORTERM of
    // truecolor overrules it, as the last case shows.
    const struct {
        const char* term;
        const char* colorterm;
        bool colours;
    } cases[] = {
        {"xterm-256color", "", true}, {"xterm", "", true},
        {"linux", "", true},          {"screen", "", true},
        {"tmux-256color", "", true},  {"rxvt-unicode", "", true},
        {"vt100", "", false},         {"vt220", "", false},
        {"dumb", "", false},          {"", "", false},
        {"xterm-mono", "", false},    {"vt100", "truecolor", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TerminalHasColours(c.term, c.colorterm), c.colours) << c.term;
    }
}

}  // namespace
}  // namespace host
