// The headless backend: the machine's display and keyboard for tests.
//
// Keys come from a script, cells and the cursor stay in memory, sounds are
// recorded, and the clock is virtual: when the program waits, the clock moves
// on by the time waited, so timed waits take no real time.
//
// The script is a queue of steps, taken in order:
//
//   key("F10"), key(Key{...}), keyText("\0H"), type("ABC")
//        keys the user presses, one at a time, once the program waits for
//        input with an empty keyboard buffer;
//   after(ms)
//        the next step comes `ms` of virtual time after the program begins
//        to wait for it (a type-ahead step: after the first look that finds
//        it next);
//   typeAhead("Esc")
//        a key that is already in the buffer at the program's next look,
//        even in the middle of long work (Esc during a processing run);
//   then(fn)
//        runs fn (to look at the screen, files, sounds) when the program
//        next waits for input, in order with the keys.
//
// "Waiting for input" is a look at the keyboard that may wait (pollIdle), or
// a look that may not (keyWaiting) repeated more than `busyLooks` times in a
// row without finding a key, as a polling loop does; such a repeated look
// counts as a wait of kIdleWaitMillis, and a look that may wait moves the
// clock on by at most as much (less when its deadline or the next step is
// nearer), however long it may wait. A few looks in a row, as a flush of
// the buffer or an Esc check between two lines make, take no step.
//
// When the script has run out and the program waits for a key for an hour of
// virtual time, the backend throws ScriptExhausted, so a test whose program
// waits for keys nobody scripted fails instead of hanging.
#pragma once

#include <array>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/machine.h"

namespace host {

// Thrown by the headless backend when the program waits for a key after the
// script has run out (see above).
class ScriptExhausted : public std::runtime_error {
  public:
    explicit ScriptExhausted(double virtualSeconds);
    // Virtual time (seconds since the backend was made) when it was thrown.
    double virtualSeconds() const { return virtualSeconds_; }

  private:
    double virtualSeconds_;
};

class HeadlessBackend : public Backend {
  public:
    struct Options {
        Adapter adapter = Adapter::ColourEga;
        // Whether the program can read what was on the screen at the start
        // (then the test fills the machine's screen before the program runs).
        bool readableStartScreen = false;
        // Time of day when the backend is made, seconds since midnight.
        double startTimeOfDay = 9 * 3600.0;
        // The date when the backend is made; it moves on a day each time the
        // virtual clock passes midnight.
        CalendarDate startDate{1991, 12, 21};
        // Looks without a wait in a row before the program counts as waiting.
        int busyLooks = 64;
        // Virtual seconds the program may wait with the script run out.
        double exhaustedSeconds = 3600.0;
    };

    HeadlessBackend();
    explicit HeadlessBackend(Options options);

    // --- The script -------------------------------------------------------
    HeadlessBackend& key(Key k);
    // A key by name (see KeyByName: "F1", "Enter", "Alt-X", "a", ...).
    // Throws std::invalid_argument for an unknown name.
    HeadlessBackend& key(std::string_view name);
    HeadlessBackend& keys(std::initializer_list<std::string_view> names);
    // A key by its key text: one character, or character 0 and a scan code.
    HeadlessBackend& keyText(std::string_view keyText);
    // Every character of the text as the key that types it.
    HeadlessBackend& type(std::string_view text);
    HeadlessBackend& after(int millis);
    HeadlessBackend& typeAhead(Key k);
    HeadlessBackend& typeAhead(std::string_view name);
    HeadlessBackend& then(std::function<void()> step);

    // Whether every step of the script has been taken.
    bool scriptDone() const { return script_.empty(); }
    size_t stepsLeft() const { return script_.size(); }
    // What was taken: keys (pressed and typed ahead) and then() calls run.
    int keysTaken() const { return keysTaken_; }
    int callsRun() const { return callsRun_; }
    // The steps not taken, for a test's failure message: "key F1, then(), ...".
    std::string describeStepsLeft() const;

    // --- What came out ----------------------------------------------------
    const std::vector<Sound>& sounds() const { return sounds_; }
    void clearSounds() { sounds_.clear(); }
    // The active page and cursor as last presented (row and column 1-based,
    // as the screens are described), and how often the program presented.
    uint8_t shownChar(int row, int col) const;
    uint8_t shownAttr(int row, int col) const;
    const Cursor& shownCursor() const { return shownCursor_; }
    uint64_t presentCount() const { return presentCount_; }
    // Virtual seconds since the backend was made.
    double elapsed() const { return now_; }
    // Times the terminal was handed to a child program and taken back, whether
    // a child has it now, and the title it was handed over with last.
    int suspendCount() const { return suspends_; }
    // Suspends that handed the child a cleared screen.
    int clearedSuspendCount() const { return clearedSuspends_; }
    int resumeCount() const { return resumes_; }
    bool suspended() const { return suspended_; }
    const std::string& suspendTitle() const { return suspendTitle_; }

    // --- Backend ----------------------------------------------------------
    void present(const TextScreen& screen) override;
    bool pump(Keyboard& kb, int waitMillis) override;
    void sound(const Sound& s) override { sounds_.push_back(s); }
    Adapter adapter() const override { return options_.adapter; }
    bool canReadStartScreen() const override { return options_.readableStartScreen; }
    double secondsSinceMidnight() override;
    double monotonicSeconds() override { return now_; }
    CalendarDate today() override;
    void sleepMillis(int ms) override;
    void suspend(std::string_view title, bool cleared) override;
    void resume() override;

  private:
    struct Step {
        enum Kind { Press, TypeAhead, Call } kind = Press;
        Key key;
        std::function<void()> call;
        double delay = 0;  // seconds, from when the program first looks for it
        double due = -1;   // virtual time it falls due; -1 until then
    };

    HeadlessBackend& push(Step step);
    bool frontDue();
    bool deliverTypeAhead(Keyboard& kb);
    bool takeSteps(Keyboard& kb);
    // Lets the program wait: moves the clock on by at most `seconds`, less when
    // the next step falls due sooner.
    void wait(double seconds);

    Options options_;
    std::deque<Step> script_;
    double pendingDelay_ = 0;  // set by after() for the next step
    double now_ = 0;
    double lastStepAt_ = 0;  // when the last step was taken
    int emptyLooks_ = 0;

    std::vector<Sound> sounds_;
    std::array<uint8_t, kPageBytes> shown_{};
    Cursor shownCursor_;
    uint64_t presentCount_ = 0;
    int suspends_ = 0;
    int clearedSuspends_ = 0;
    int keysTaken_ = 0;
    int callsRun_ = 0;
    int resumes_ = 0;
    bool suspended_ = false;
    std::string suspendTitle_;
};

// For checks in tests, with 1-based rows and columns: the 80 CP437 codes of a
// row of a page, and `length` characters from a row and column on.
std::string RowText(const TextScreen& screen, int page, int row);
std::string TextAt(const TextScreen& screen, int page, int row, int col, int length);

}  // namespace host
