// The PC the program runs on: text screen, keyboard buffer, clock, speaker,
// printer port and DOS file system, with a display backend at the edge.
//
// Everything above this layer talks to the machine through these objects only;
// nothing else touches the terminal or the host file system directly.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class DosFs;
class Printer;
class Backend;

// ---------------------------------------------------------------------------
// Text screen

inline constexpr int kColumns = 80;
inline constexpr int kRows = 25;
inline constexpr int kPages = 4;
inline constexpr uint32_t kPageBytes = 0x1000;  // page p starts p * 1000h into video memory

// The kind of display adapter, as the BIOS would report it.
enum class Adapter {
    Colour,     // colour adapter without EGA/VGA (CGA): text at B800h, snow avoidance possible
    ColourEga,  // colour EGA or VGA: text at B800h, never needs retrace waits
    Mono,       // monochrome adapter: text at B000h, equipment bits 4-5 both set
};

inline constexpr uint16_t kColourSegment = 0xB800;
inline constexpr uint16_t kMonoSegment = 0xB000;
// Segment -1 of the services: the program's own data segment (64 KB).
inline constexpr uint16_t kDataSegment = 0xFFFF;

struct Cursor {
    int row = 0;  // 0-based
    int col = 0;  // 0-based
    bool visible = true;
    uint8_t startLine = 6;  // cursor shape (scan lines)
    uint8_t endLine = 7;
};

// Video memory and the cursor. Cells are two bytes: CP437 code, then attribute.
class TextScreen {
  public:
    TextScreen();

    // Byte view of video memory: kPages pages of kPageBytes each.
    uint8_t* bytes() { return vram_.data(); }
    const uint8_t* bytes() const { return vram_.data(); }
    static constexpr size_t size() { return kPages * kPageBytes; }

    // Cell access on a page, 0-based row and column.
    uint8_t ch(int page, int row, int col) const;
    uint8_t attr(int page, int row, int col) const;
    void put(int page, int row, int col, uint8_t ch, uint8_t attr);

    int activePage() const { return activePage_; }
    void setActivePage(int page) { activePage_ = page; }

    Cursor& cursor() { return cursor_; }
    const Cursor& cursor() const { return cursor_; }

    // Bumped on every write; backends use it to skip rendering when nothing changed.
    uint64_t generation() const { return generation_; }
    void touch() { ++generation_; }

  private:
    std::array<uint8_t, kPages * kPageBytes> vram_{};
    int activePage_ = 0;
    Cursor cursor_;
    uint64_t generation_ = 0;
};

// ---------------------------------------------------------------------------
// Keyboard

// One entry of the BIOS type-ahead buffer.
struct Key {
    uint8_t scan = 0;  // scan code
    uint8_t ch = 0;    // character, 0 for extended keys
    bool operator==(const Key&) const = default;
};

class Keyboard {
  public:
    bool empty() const { return buffer_.empty(); }
    const Key& front() const { return buffer_.front(); }
    Key pop();
    void push(Key k);
    void clear() { buffer_.clear(); }
    size_t size() const { return buffer_.size(); }
    uint8_t shiftState = 0;  // BIOS shift flags

  private:
    std::deque<Key> buffer_;
};

// ---------------------------------------------------------------------------
// Sound

struct Sound {
    enum Kind { Tone, Beep } kind = Beep;
    int hertz = 0;
    int millis = 0;
    bool operator==(const Sound&) const = default;
};

// ---------------------------------------------------------------------------
// Calendar

// A date of the machine's clock, as DOS reports it.
struct CalendarDate {
    int year = 0;   // four digits
    int month = 0;  // 1-12
    int day = 0;    // 1-31
    bool operator==(const CalendarDate&) const = default;
};

// The host's local date.
CalendarDate HostLocalDate();

// ---------------------------------------------------------------------------
// Backends

// The edge of the machine: where cells become pixels (or stay in memory for
// tests) and where key presses come from.
// The wait values of pump: kUntilInput waits for as long as it takes (input,
// a signal or a resize ends it); kWorkCheck is the check during long work.
// kIdleWaitMillis is how much time a look that waits counts for on the
// virtual clock of tests.
inline constexpr int kUntilInput = std::numeric_limits<int>::max();
inline constexpr int kWorkCheck = -1;
inline constexpr int kIdleWaitMillis = 25;
// No deadline for pollIdle.
inline constexpr double kNoDeadline = std::numeric_limits<double>::infinity();

class Backend {
  public:
    virtual ~Backend() = default;

    // Shows the active page and cursor. Called when the program waits for a key
    // and, throttled, during long work. Must be cheap when nothing changed.
    virtual void present(const TextScreen& screen) = 0;

    // Moves pending input into the keyboard buffer. When none is pending, waits
    // at most `waitMillis` for some (0: do not wait; kUntilInput: however long).
    // It may return earlier without a key (a signal, a resize). Returns true
    // if a key arrived.
    // A negative `waitMillis` is the check during long work (kWorkCheck): it
    // never waits, and the program is not waiting for a key then.
    virtual bool pump(Keyboard& kb, int waitMillis) = 0;

    virtual void sound(const Sound& s) = 0;

    // Adapter kind this backend presents (monochrome for terminals without
    // colour or with NO_COLOR set).
    virtual Adapter adapter() const = 0;

    // Whether the display can hand back what was on it before the program
    // started (a real terminal cannot).
    virtual bool canReadStartScreen() const { return false; }

    // Clock. Backends for tests run a virtual clock so that timed waits take no
    // real time; the terminal backend uses the host clocks.
    virtual double secondsSinceMidnight() = 0;  // local time of day, with fractions
    virtual double monotonicSeconds() = 0;
    virtual void sleepMillis(int ms) = 0;
    // The date of the clock (the host's local date unless the backend keeps
    // a calendar of its own).
    virtual CalendarDate today() { return HostLocalDate(); }

    // The signal that asked the program to end (SIGTERM, SIGHUP, ...), 0
    // while there is none. Cheap: the processing run asks between lines.
    virtual int endingSignal() const { return 0; }

    // Hands the terminal to a child program and takes it back. While the child
    // runs, the display may show `title` where it does not disturb the child
    // (a terminal shows it as its window title). With `cleared` the child
    // starts on a cleared screen with the cursor at the top left, as the
    // program left its own; otherwise on what the terminal showed before the
    // program started. Resuming draws everything anew.
    virtual void suspend(std::string_view title, bool cleared) {
        (void)title;
        (void)cleared;
    }
    virtual void resume() {}
};

// ---------------------------------------------------------------------------
// The machine

struct Settings;

class Machine {
  public:
    Machine(std::unique_ptr<Backend> backend, std::unique_ptr<DosFs> fs,
            std::unique_ptr<Printer> printer);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    TextScreen& screen() { return screen_; }
    Keyboard& keyboard() { return keyboard_; }
    Backend& backend() { return *backend_; }
    DosFs& fs() { return *fs_; }
    Printer& printer() { return *printer_; }

    Adapter adapter() const { return backend_->adapter(); }
    // Segment of the text buffer for the adapter (B000h or B800h).
    uint16_t videoSegment() const;
    // BIOS equipment word as the adapter sets it (bits 4-5 = 11b for mono).
    uint16_t equipmentWord() const;
    // CRT controller base port from the BIOS data area (3B4h mono, 3D4h colour).
    uint16_t crtBasePort() const;

    // Far memory: video memory at its segment, blocks the program allocates
    // (off-screen buffers) and the data segment (kDataSegment). Returns nullptr
    // when seg:off .. +len is not mapped.
    uint8_t* memory(uint16_t segment, uint32_t offset, size_t len);
    // A zero-filled block of `bytes`, rounded up to 16-byte paragraphs; 0 when
    // no memory is left.
    uint16_t allocateSegment(size_t bytes);
    void releaseSegment(uint16_t segment);

    // The signal that asked the program to end, 0 while there is none.
    int endingSignal() const { return backend_->endingSignal(); }
    // Ends the program (host::EndProgram with 128 + the signal) once a
    // signal asked for it. Every wait for a key does this first.
    void endIfSignalled() const;

    // Looks for keys without blocking: pumps the backend (no wait) and reports
    // whether the buffer holds one. Presents the screen first so that what the
    // user sees is current whenever the program looks for input.
    bool keyWaiting();
    // Like keyWaiting, but when nothing is there waits in the backend until
    // input comes or the monotonic clock reaches `deadline` (a wait may also
    // end earlier, on a signal or a resize), so that a polling loop costs no
    // CPU and wakes only when there is something to do.
    bool pollIdle(double deadline = kNoDeadline);
    // Cheap check for the hot loop of long work: looks at the backend at most
    // every few milliseconds of work (by a counter, no system call per call)
    // and presents the screen at most about 30 times a second.
    bool keyWaitingDuringWork();

    void tone(int hertz, int millis) { backend_->sound({Sound::Tone, hertz, millis}); }
    void beep() { backend_->sound({Sound::Beep, 0, 0}); }

    double secondsSinceMidnight() { return backend_->secondsSinceMidnight(); }
    CalendarDate today() { return backend_->today(); }
    double monotonicSeconds() { return backend_->monotonicSeconds(); }
    void sleepMillis(int ms) { backend_->sleepMillis(ms); }

    // Presents now (used before waiting outside the keyboard helpers).
    void present();

    // While a frame is held (see HeldFrame), looks for keys that do not wait
    // (keyWaiting) leave the screen unshown, so the terminal never gets a
    // half-drawn frame; a wait for input (pollIdle) still shows it.
    void holdFrame(bool on) { frameHolds_ += on ? 1 : -1; }

  private:
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<DosFs> fs_;
    std::unique_ptr<Printer> printer_;
    TextScreen screen_;
    Keyboard keyboard_;
    struct Block {
        uint16_t segment;
        std::vector<uint8_t> bytes;
    };
    std::vector<Block> blocks_;  // in the order of their segments
    std::vector<uint8_t> dataSegment_;
    uint16_t nextSegment_ = 0x2000;
    int frameHolds_ = 0;
    uint32_t workCounter_ = 0;
    double lastWorkPresent_ = 0;
    double lastWorkPump_ = 0;
};

// Holds the frame for a scope: a screen that is cleared and drawn again (a
// viewer's page) goes to the terminal whole, as the difference of the two
// frames, when the program next waits.
class HeldFrame {
  public:
    explicit HeldFrame(Machine& machine) : machine_(machine) { machine_.holdFrame(true); }
    ~HeldFrame() { machine_.holdFrame(false); }
    HeldFrame(const HeldFrame&) = delete;
    HeldFrame& operator=(const HeldFrame&) = delete;

  private:
    Machine& machine_;
};

}  // namespace host
