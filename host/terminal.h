// The terminal backend: the machine's display and keyboard on a terminal.
//
// The active page is drawn on the alternate screen in UTF-8, by difference:
// only cells that changed are sent, with as few cursor moves and colour
// changes as will do. PC colours are sent as the VGA palette's colours where
// the terminal takes 24-bit colours, as the nearest colours of the 256-colour
// cube where it has 256, and else as the 16 ANSI colours (PC colour c is ANSI
// colour [0,4,2,6,1,5,3,7][c & 7], bright for c >= 8); attribute bit 7 is
// blink. A monochrome display shows attributes as a monochrome monitor does:
// 07h normal, 0Fh bright, 70h reverse, 01h underline (see MonoLookOf).
//
// Rows that moved up or down as a block (a viewer's one-line scroll) are
// moved by the terminal itself where it is known to scroll a region of rows
// (DECSTBM with index and reverse index): the block is scrolled, only the
// rows it uncovers are drawn and the region is set back to the whole screen,
// which leaves the same cells as drawing the difference would.
//
// Input is read in raw mode and decoded by KeyDecoder; the terminal is asked
// to send Alt and Meta as Esc before the key (xterm's modes 1036 and 1039),
// so Alt+1 comes as Esc 1 and not as an 8-bit character. Waiting for a key
// sleeps in poll(), so a program at a menu costs no CPU. A terminal smaller
// than 80 x 25 gets a notice until it is made larger, and the keys typed
// meanwhile wait until the screen shows again. The terminal is put
// back as it was on every way out: destruction, exit(), and the signals that
// end a program (SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ): the
// first of them is noted for the program (endingSignal), which ends in
// order; a second one restores the terminal and ends it at once.
//
// It works on any pair of file descriptors, so tests run it on a pipe or a
// pseudo terminal.
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/keydecode.h"
#include "host/machine.h"

namespace host {

struct Settings;

// How the cells' characters reach the terminal: UTF-8; or, when the
// locale's character set is not UTF-8, the line-drawing set and ASCII
// stand-ins (see narrow_glyphs.h), or ASCII alone.
enum class Charset { Utf8, LineDrawing, Ascii };

// How the PC colours reach a colour terminal: as the 16 ANSI colours (which
// the terminal draws from a palette of its own), as the nearest colours of the
// 256-colour cube (SGR 38;5;n), or as 24-bit colours (SGR 38;2;r;g;b).
enum class ColourDepth { Ansi16, Cube256, Direct };

struct TerminalOptions {
    int inFd = 0;
    int outFd = 1;
    // Monochrome display: settings, NO_COLOR, or a terminal without colours.
    bool mono = false;
    ColourDepth colours = ColourDepth::Ansi16;
    // Raw mode, the alternate screen and the restore on exit(); without it
    // the backend only reads and writes (tests on pipes).
    bool takeOver = true;
    // Signal handlers: restore on the ending signals, redraw on SIGWINCH.
    // Only one backend at a time may have them.
    bool handleSignals = true;
    // Cursor shapes (block or underline) through DECSCUSR.
    bool cursorShapes = true;
    Charset charset = Charset::Utf8;
    // The terminal scrolls a region of rows (DECSTBM, index, reverse index).
    bool scrollRegions = false;
    // The size when the terminal cannot tell it (not a terminal).
    int columns = kColumns;
    int rows = kRows;
};

// How a monochrome monitor shows an attribute: reverse video for background
// 7 (70h; also 78h and 7Fh, bright and reverse, so the bar and an entered
// field stay visible), nothing for foreground 0 on another background,
// underlined for foreground 1, bright with bit 3 and blinking with bit 7.
// Everything else is normal text.
struct MonoLook {
    bool visible = true;
    bool bright = false;
    bool underline = false;
    bool reverse = false;
    bool blink = false;
    bool operator==(const MonoLook&) const = default;
};
MonoLook MonoLookOf(uint8_t attr);

// ANSI colour index of a PC colour (0-7).
inline constexpr std::array<uint8_t, 8> kAnsiOfPc = {0, 4, 2, 6, 1, 5, 3, 7};

// The PC colours as the VGA palette draws them (0xRRGGBB).
inline constexpr std::array<uint32_t, 16> kVgaPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The colour of the 256-colour cube (16-231) nearest to a 0xRRGGBB colour.
uint8_t NearestCubeColour(uint32_t rgb);

// The character set of the user's locale (LC_ALL, LC_CTYPE, LANG), as
// nl_langinfo(CODESET) names it, asked without changing the program's own
// locale. A locale that is named but not installed tells it by its name
// ("UTF-8" for a name with UTF-8 in it, else empty).
std::string LocaleCodeset();

// The charset for a locale's character set (nl_langinfo(CODESET)) and TERM:
// UTF-8 when the locale has it, else the line-drawing set unless the
// terminal is a dumb one.
Charset CharsetFor(std::string_view codeset, std::string_view term);

// Whether a terminal of this TERM is known to scroll a region of rows: the
// VT100 and the terminals that follow it (xterm, the Linux console, screen,
// tmux, ...), not a dumb one nor one of an unknown kind.
bool TerminalScrollsRegions(std::string_view term);

// Whether a terminal of this TERM (and COLORTERM) shows colours.
bool TerminalHasColours(std::string_view term, std::string_view colorterm);

// The colours a colour terminal takes: 24-bit ones when COLORTERM is
// "truecolor" or "24bit", the 256 colours when TERM names them (such as
// xterm-256color), else the 16 ANSI colours.
ColourDepth ColourDepthFor(std::string_view term, std::string_view colorterm);

// Notice shown while the terminal is too small (short lines, so that they fit
// on a narrow one), with the present size between them.
inline constexpr std::string_view kTooSmallNotice = "TALLY needs 80 x 25.";
inline constexpr std::string_view kTooSmallHint = "Please make it larger.";

class TerminalBackend : public Backend {
  public:
    explicit TerminalBackend(TerminalOptions options);
    ~TerminalBackend() override;
    TerminalBackend(const TerminalBackend&) = delete;
    TerminalBackend& operator=(const TerminalBackend&) = delete;

    void present(const TextScreen& screen) override;
    bool pump(Keyboard& kb, int waitMillis) override;
    void sound(const Sound& s) override;
    Adapter adapter() const override { return options_.mono ? Adapter::Mono : Adapter::ColourEga; }
    double secondsSinceMidnight() override;
    double monotonicSeconds() override;
    void sleepMillis(int ms) override;
    int endingSignal() const override;
    void suspend(std::string_view title, bool cleared) override;
    void resume() override;

    // The terminal may have changed its size: asks it and redraws (what a
    // SIGWINCH leads to; tests call it directly).
    void resized();
    // Puts the terminal back as it was (also done on destruction).
    void restore();

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    bool tooSmall() const { return columns_ < kColumns || rows_ < kRows; }
    // Whether the input has ended (end of file or a hang-up).
    bool inputClosed() const { return inputClosed_; }

  private:
    // What the terminal draws with at the moment; -1 where unknown.
    struct Pen {
        int fg = -1, bg = -1, blink = -1;               // colour
        int bright = -1, underline = -1, reverse = -1;  // monochrome
    };

    void takeOver();
    void querySize();
    void drawCells(const uint8_t* page, bool all);
    // A block of rows top..bottom (0-based) whose content moves `lines` rows
    // up (> 0) or down (< 0); the rows it uncovers are drawn anew.
    struct Scroll {
        int top = 0, bottom = 0, lines = 0;
    };
    bool findScroll(const uint8_t* page, Scroll& scroll) const;
    void scrollRows(const Scroll& scroll);
    void drawNotice();
    void placeCursor(const Cursor& cursor);
    void moveTo(int row, int col);
    void setPen(uint8_t attr);
    void setColourPen(uint8_t attr);
    void appendColour(std::string& params, int c, bool background) const;
    void setMonoPen(uint8_t attr);
    void putGlyph(uint8_t ch);
    void selectLineSet(bool on);
    void forgetTerminalState();
    void flush();
    bool readInput();
    void wakeDrain();
    void deliver(Keyboard& kb);

    TerminalOptions options_;
    KeyDecoder decoder_;
    double holdingSince_ = 0;
    bool inputClosed_ = false;
    bool outputBroken_ = false;

    bool active_ = false;  // raw mode and the alternate screen are on
    bool suspended_ = false;
    bool titlePushed_ = false;  // the terminal keeps our title on its stack
    bool haveSaved_ = false;
    termios saved_{};
    int wakePipe_[2] = {-1, -1};

    int columns_ = kColumns;
    int rows_ = kRows;
    bool noticeShown_ = false;

    // What the terminal shows.
    std::array<uint8_t, kColumns * kRows * 2> front_{};  // the last frame
    bool haveFrame_ = false;
    bool showsFront_ = false;  // the terminal shows front_
    Pen pen_;
    int curRow_ = -1, curCol_ = -1;  // terminal cursor, -1 unknown
    Cursor shownCursor_;
    int cursorVisible_ = -1;  // -1 unknown
    int cursorBlock_ = -1;
    int lineSet_ = -1;  // the line-drawing set is selected; -1 unknown

    double lastBell_ = -1;
    std::string out_;
};

// The terminal backend on standard input and output.
std::unique_ptr<Backend> MakeTerminalBackend(const Settings& settings);

}  // namespace host
