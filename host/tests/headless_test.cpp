#include "host/headless.h"

#include <gtest/gtest.h>

#include <memory>

#include "host/dos_fs.h"
#include "host/printer.h"

namespace host {
namespace {

// A machine on the headless backend; files and printer are not needed here.
struct Fixture : ::testing::Test {
    explicit Fixture(HeadlessBackend::Options options = {}) {
        auto b = std::make_unique<HeadlessBackend>(options);
        backend = b.get();
        machine = std::make_unique<Machine>(std::move(b), nullptr, nullptr);
    }
    HeadlessBackend* backend;
    std::unique_ptr<Machine> machine;

    // What a key loop of the program does: poll with idle waits until a key.
    Key waitKey() {
        while (!machine->pollIdle()) {
        }
        return machine->keyboard().pop();
    }
    // A timed wait as WAITASEC makes it: a key, or nothing after `seconds`.
    bool waitFor(double seconds, Key& key) {
        const double start = machine->monotonicSeconds();
        while (machine->monotonicSeconds() - start <= seconds) {
            if (machine->pollIdle()) {
                key = machine->keyboard().pop();
                return true;
            }
        }
        return false;
    }
};

using Headless = Fixture;

TEST_F(Headless, KeysComeOneAtATimeWhenTheProgramWaits) {
    backend->key("a").key("F10").type("Hi");
    EXPECT_EQ(waitKey(), (Key{0x1E, 'a'}));
    EXPECT_EQ(waitKey(), (Key{0x44, 0}));
    EXPECT_EQ(waitKey(), (Key{0x23, 'H'}));
    EXPECT_EQ(waitKey(), (Key{0x17, 'i'}));
    EXPECT_TRUE(backend->scriptDone());
}

// A flush of the buffer, or an Esc check between lines, looks a few times
// without waiting: the next scripted key is not taken by it.
TEST_F(Headless, AFewLooksWithoutWaitingTakeNoKey) {
    backend->key("Esc");
    for (int i = 0; i < 30; ++i) EXPECT_FALSE(machine->keyWaiting());
    EXPECT_EQ(backend->stepsLeft(), 1u);
    EXPECT_EQ(waitKey(), (Key{0x01, 0x1B}));
}

// A loop that only looks (never waits) still gets its key, and time passes.
TEST_F(Headless, ABusyPollingLoopCountsAsWaiting) {
    backend->after(500).key("Enter");
    int looks = 0;
    while (!machine->keyWaiting()) ++looks;
    EXPECT_GT(looks, 64);
    EXPECT_EQ(machine->keyboard().pop(), (Key{0x1C, 0x0D}));
    EXPECT_NEAR(backend->elapsed(), 0.5, 0.011);
}

TEST_F(Headless, TimedWaitsTakeVirtualTime) {
    Key k;
    const double before = machine->secondsSinceMidnight();
    EXPECT_FALSE(waitFor(2.0, k));
    EXPECT_GE(backend->elapsed(), 2.0);
    EXPECT_LT(backend->elapsed(), 2.05);
    EXPECT_NEAR(machine->secondsSinceMidnight() - before, backend->elapsed(), 1e-9);

    // A key one second into a two-second wait ends it then.
    backend->after(1000).key("x");
    const double start = backend->elapsed();
    ASSERT_TRUE(waitFor(2.0, k));
    EXPECT_EQ(k.ch, 'x');
    EXPECT_NEAR(backend->elapsed() - start, 1.0, 1e-6);

    machine->sleepMillis(250);
    EXPECT_NEAR(backend->elapsed() - start, 1.25, 1e-6);
}

TEST_F(Headless, TypeAheadIsThereAtTheNextLookEvenDuringWork) {
    backend->typeAhead("Esc").key("y");
    bool seen = false;
    for (int line = 0; line < 1000 && !seen; ++line) seen = machine->keyWaitingDuringWork();
    ASSERT_TRUE(seen);
    EXPECT_EQ(machine->keyboard().pop(), (Key{0x01, 0x1B}));
    // An ordinary key is not taken by the checks of long work.
    for (int line = 0; line < 100000; ++line) ASSERT_FALSE(machine->keyWaitingDuringWork());
    EXPECT_EQ(waitKey().ch, 'y');
}

TEST_F(Headless, StepsRunInOrderWithTheKeys) {
    std::vector<std::string> log;
    backend->then([&] { log.push_back("first look"); })
        .key("1")
        .then([&] {
            log.push_back("after 1: " + std::string(1, char(machine->screen().ch(0, 0, 0))));
        })
        .key("2");
    EXPECT_EQ(waitKey().ch, '1');
    machine->screen().put(0, 0, 0, 'S', 0x07);
    EXPECT_EQ(waitKey().ch, '2');
    EXPECT_EQ(log, (std::vector<std::string>{"first look", "after 1: S"}));
}

TEST_F(Headless, WaitingPastTheScriptThrows) {
    backend->key("a");
    EXPECT_EQ(waitKey().ch, 'a');
    try {
        waitKey();
        FAIL() << "no exception";
    } catch (const ScriptExhausted& e) {
        EXPECT_GE(e.virtualSeconds(), 3600.0);
    }
}

TEST_F(Headless, BusyWaitingPastTheScriptThrowsToo) {
    EXPECT_THROW(
        {
            while (!machine->keyWaiting()) {
            }
        },
        ScriptExhausted);
}

TEST_F(Headless, RecordsSoundsAndShowsTheActivePage) {
    machine->tone(896, 40);
    machine->beep();
    EXPECT_EQ(backend->sounds(), (std::vector<Sound>{{Sound::Tone, 896, 40}, {Sound::Beep, 0, 0}}));

    machine->screen().put(2, 4, 9, 'P', 0x1E);
    machine->screen().setActivePage(2);
    machine->screen().cursor().row = 4;
    machine->present();
    EXPECT_EQ(backend->shownChar(5, 10), 'P');
    EXPECT_EQ(backend->shownAttr(5, 10), 0x1E);
    EXPECT_EQ(backend->shownCursor().row, 4);
    EXPECT_EQ(TextAt(machine->screen(), 2, 5, 9, 3), " P ");
}

TEST_F(Headless, UnknownKeyNamesAreRefused) {
    EXPECT_THROW(backend->key("F13"), std::invalid_argument);
    EXPECT_THROW(backend->keyText("abc"), std::invalid_argument);
}

// The calendar moves on with the virtual clock: a day at each midnight,
// across the end of a month and of a year.
struct LateOnNewYearsEve : Fixture {
    static HeadlessBackend::Options Options() {
        HeadlessBackend::Options o;
        o.startTimeOfDay = 23 * 3600.0 + 59 * 60.0;
        o.startDate = {1999, 12, 31};
        return o;
    }
    LateOnNewYearsEve() : Fixture(Options()) {}
};

TEST_F(LateOnNewYearsEve, TheDateMovesOnAtMidnight) {
    EXPECT_EQ(machine->today(), (CalendarDate{1999, 12, 31}));
    machine->sleepMillis(59 * 1000);
    EXPECT_EQ(machine->today(), (CalendarDate{1999, 12, 31}));
    machine->sleepMillis(2 * 1000);
    EXPECT_EQ(machine->today(), (CalendarDate{2000, 1, 1}));
    for (int day = 0; day < 31; ++day) machine->sleepMillis(86400 * 1000);
    EXPECT_EQ(machine->today(), (CalendarDate{2000, 2, 1}));
}

struct MonoHeadless : Fixture {
    MonoHeadless() : Fixture(HeadlessBackend::Options{Adapter::Mono}) {}
};

TEST_F(MonoHeadless, AdapterAsConfigured) {
    EXPECT_EQ(machine->adapter(), Adapter::Mono);
    EXPECT_EQ(machine->videoSegment(), kMonoSegment);
}

}  // namespace
}  // namespace host
