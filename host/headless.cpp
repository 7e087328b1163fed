/*
 * Plays the machine's keyboard, screen and clock in memory, driven by a queue of steps that a test
 * fills beforehand. A look at the keyboard goes through pump, which first hands over type-ahead
 * keys that are due, then decides whether the look counts as waiting, and only then takes further
 * steps and moves the clock. The clock, now_, advances only there and in sleepMillis; step delays,
 * time of day and date are all reckoned from it. On the output side, present copies the active
 * page, which shownChar and shownAttr read back.
 */
#include "host/headless.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/keydecode.h"

namespace host {

ScriptExhausted::ScriptExhausted(double virtualSeconds)
    : std::runtime_error("the program waits for a key, but the key script has run out (after " +
                         std::to_string(virtualSeconds) + " virtual seconds)"),
      virtualSeconds_(virtualSeconds) {}

HeadlessBackend::HeadlessBackend() : HeadlessBackend(Options{}) {}

HeadlessBackend::HeadlessBackend(Options options) : options_(options) {
    // Until the first present, shownChar and shownAttr read the cells of a default TextScreen,
    // while presentCount is still 0.
    TextScreen blank;
    std::memcpy(shown_.data(), blank.bytes(), shown_.size());
}

// ---------------------------------------------------------------------------
// The script

HeadlessBackend& HeadlessBackend::push(Step step) {
    // The gathered delay goes to this one step and is then cleared, so after(200) before
    // type("AB") holds back A alone.
    step.delay = pendingDelay_;
    pendingDelay_ = 0;
    script_.push_back(std::move(step));
    return *this;
}

HeadlessBackend& HeadlessBackend::key(Key k) { return push(Step{Step::Press, k, {}, 0}); }

namespace {
Key NamedKey(std::string_view name) {
    if (auto k = KeyByName(name)) return *k;
    throw std::invalid_argument("no key is named \"" + std::string(name) + "\"");
}
}  // namespace

HeadlessBackend& HeadlessBackend::key(std::string_view name) { return key(NamedKey(name)); }

HeadlessBackend& HeadlessBackend::keys(std::initializer_list<std::string_view> names) {
    for (std::string_view n : names) key(n);
    return *this;
}

HeadlessBackend& HeadlessBackend::keyText(std::string_view text) {
    if (auto k = KeyFromText(text)) return key(*k);
    throw std::invalid_argument("not a key text");
}

HeadlessBackend& HeadlessBackend::type(std::string_view text) {
    for (char c : text) key(CharKey(static_cast<uint8_t>(c)));
    return *this;
}

HeadlessBackend& HeadlessBackend::after(int millis) {
    // Calls add up: after(200).after(300) delays the next step by 0.5 seconds.
    pendingDelay_ += millis / 1000.0;
    return *this;
}

HeadlessBackend& HeadlessBackend::typeAhead(Key k) { return push(Step{Step::TypeAhead, k, {}, 0}); }

HeadlessBackend& HeadlessBackend::typeAhead(std::string_view name) {
    return typeAhead(NamedKey(name));
}

HeadlessBackend& HeadlessBackend::then(std::function<void()> step) {
    return push(Step{Step::Call, {}, std::move(step), 0});
}

// ---------------------------------------------------------------------------
// Delivery

// The delay of a step runs from the first time it is next and the program
// looks for it.
bool HeadlessBackend::frontDue() {
    Step& front = script_.front();
    // Stamped once, so later looks do not restart the delay: a step after 500 ms, first looked for
    // at 2.0, falls due at 2.5. The script must not be empty here.
    if (front.due < 0) front.due = now_ + front.delay;
    return now_ >= front.due;
}

bool HeadlessBackend::deliverTypeAhead(Keyboard& kb) {
    bool any = false;
    // Stops at the first step of another kind, so a type-ahead key never overtakes a key press or
    // call queued before it.
    while (!script_.empty() && script_.front().kind == Step::TypeAhead && frontDue()) {
        kb.push(script_.front().key);
        script_.pop_front();
        ++keysTaken_;
        lastStepAt_ = now_;
        any = true;
    }
    return any;
}

// Takes the steps that are due, up to and including the next key.
bool HeadlessBackend::takeSteps(Keyboard& kb) {
    while (!script_.empty()) {
        if (!frontDue()) return false;
        // The step leaves the queue before its call runs, so a call that adds steps to the script
        // cannot disturb the one in progress.
        Step step = std::move(script_.front());
        script_.pop_front();
        lastStepAt_ = now_;
        if (step.kind == Step::Call) {
            ++callsRun_;
            step.call();
            // A call may itself have left keys in the buffer; the program reads those before the
            // next scripted key is pressed.
            if (!kb.empty()) return true;
            continue;
        }
        kb.push(step.key);
        ++keysTaken_;
        return true;
    }
    return false;
}

std::string HeadlessBackend::describeStepsLeft() const {
    std::string out;
    for (const Step& step : script_) {
        if (!out.empty()) out += ", ";
        if (step.kind == Step::Call) {
            out += "then()";
            continue;
        }
        out += step.kind == Step::TypeAhead ? "typeAhead " : "key ";
        char buf[40];
        if (step.key.ch >= 0x20 && step.key.ch < 0x7F)
            std::snprintf(buf, sizeof buf, "'%c'", step.key.ch);
        else
            std::snprintf(buf, sizeof buf, "(char %u, scan %u)", step.key.ch, step.key.scan);
        out += buf;
    }
    return out;
}

void HeadlessBackend::wait(double seconds) {
    double until = now_ + seconds;
    // Stops the clock exactly on the due time, so the look that follows finds the step due. With
    // the clock at 2.0 and a step due at 2.01, a wait of 0.05 ends at 2.01.
    if (!script_.empty() && !frontDue() && script_.front().due < until) {
        until = script_.front().due;
    }
    now_ = until;
}

bool HeadlessBackend::pump(Keyboard& kb, int waitMillis) {
    const bool arrived = deliverTypeAhead(kb);
    if (waitMillis < 0) return arrived;  // a look during long work
    if (!kb.empty()) {
        emptyLooks_ = 0;
        return arrived;
    }
    // With busyLooks at 64, the first 64 empty looks return at once and the 65th counts as
    // waiting. The count stays up until a key arrives, so the looks after it count as waiting too.
    if (waitMillis == 0 && ++emptyLooks_ <= options_.busyLooks) return false;

    // The program waits for input.
    if (takeSteps(kb)) {
        emptyLooks_ = 0;
        return true;
    }
    // However long the program would wait, the clock moves on a look's worth
    // at a time, so a program that looks at its own clock between looks sees
    // the time pass as it would.
    wait((waitMillis > 0 ? std::min(waitMillis, kIdleWaitMillis) : kIdleWaitMillis) / 1000.0);
    if (takeSteps(kb)) {
        emptyLooks_ = 0;
        return true;
    }
    // Measured from the last step taken, calls included, not from the start of the run.
    if (script_.empty() && now_ - lastStepAt_ >= options_.exhaustedSeconds) {
        throw ScriptExhausted(now_);
    }
    return false;
}

void HeadlessBackend::sleepMillis(int ms) {
    if (ms > 0) now_ += ms / 1000.0;
}

double HeadlessBackend::secondsSinceMidnight() {
    return std::fmod(options_.startTimeOfDay + now_, 86400.0);
}

CalendarDate HeadlessBackend::today() {
    namespace chr = std::chrono;
    // Uses the same sum as secondsSinceMidnight, so date and time turn over together: a start at
    // 32400 with 54000 seconds elapsed gives 86400, which is day 1 at time 0.
    const auto days = static_cast<int>(std::floor((options_.startTimeOfDay + now_) / 86400.0));
    const chr::year_month_day start{chr::year{options_.startDate.year},
                                    chr::month{static_cast<unsigned>(options_.startDate.month)},
                                    chr::day{static_cast<unsigned>(options_.startDate.day)}};
    const chr::year_month_day date{chr::sys_days{start} + chr::days{days}};
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day()))};
}

// ---------------------------------------------------------------------------
// Output

void HeadlessBackend::suspend(std::string_view title, bool cleared) {
    ++suspends_;
    if (cleared) ++clearedSuspends_;
    suspended_ = true;
    suspendTitle_ = title;
}

void HeadlessBackend::resume() {
    ++resumes_;
    suspended_ = false;
}

// While a child has the terminal, nothing is shown (as on a terminal).
void HeadlessBackend::present(const TextScreen& screen) {
    // The screen is dropped, not kept for later: resume shows nothing by itself, so the program
    // has to present again.
    if (suspended_) return;
    ++presentCount_;
    const uint8_t* page = screen.bytes() + screen.activePage() * kPageBytes;
    std::memcpy(shown_.data(), page, shown_.size());
    shownCursor_ = screen.cursor();
}

namespace {
size_t ShownOffset(int row, int col) {
    // Two bytes a cell, the character and then its attribute: with 80 columns, row 2, column 3 is
    // at (80 + 2) * 2 = 164.
    return (static_cast<size_t>(row - 1) * kColumns + (col - 1)) * 2;
}
bool Valid(int row, int col) { return row >= 1 && row <= kRows && col >= 1 && col <= kColumns; }
}  // namespace

uint8_t HeadlessBackend::shownChar(int row, int col) const {
    return Valid(row, col) ? shown_[ShownOffset(row, col)] : 0;
}

uint8_t HeadlessBackend::shownAttr(int row, int col) const {
    return Valid(row, col) ? shown_[ShownOffset(row, col) + 1] : 0;
}

std::string RowText(const TextScreen& screen, int page, int row) {
    return TextAt(screen, page, row, 1, kColumns);
}

std::string TextAt(const TextScreen& screen, int page, int row, int col, int length) {
    std::string out;
    // Cut off at the right edge, not wrapped: with 80 columns, 5 characters from column 78 give
    // only 3.
    for (int c = col; c < col + length && c <= kColumns; ++c) {
        out += static_cast<char>(screen.ch(page, row - 1, c - 1));
    }
    return out;
}

}  // namespace host
