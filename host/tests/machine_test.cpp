/*
 * Drives a Machine over a backend that only counts and records, so that what the machine does can
 * be read from numbers and not from a real screen. The fixture builds both and keeps a bare
 * pointer to the backend; a test calls the machine, then compares its answers with the backend's
 * counters. The clock moves only when a test moves it, which makes waits and rates exact. The
 * first tests cover screen and memory addressing, the later ones when the machine shows the
 * screen, waits and reads keys.
 */
#include "host/machine.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "host/dos_fs.h"
#include "host/headless.h"
#include "host/printer.h"

namespace host {
namespace {

// A backend that counts what the machine asks of it, on a clock the test sets.
class CountingBackend : public Backend {
  public:
    explicit CountingBackend(Adapter a) : adapter_(a) {}
    void present(const TextScreen&) override { ++presents; }
    bool pump(Keyboard& kb, int waitMillis) override {
        ++pumps;
        lastWait = waitMillis;
        if (pendingKey) {
            kb.push(*pendingKey);
            pendingKey.reset();
            return true;
        }
        return false;
    }
    void sound(const Sound&) override {}
    Adapter adapter() const override { return adapter_; }
    double secondsSinceMidnight() override { return clock; }
    double monotonicSeconds() override {
        ++clockReads;
        return clock;
    }
    void sleepMillis(int) override {}

    Adapter adapter_;
    // lastWait starts at 99 and not 0, so the check for a wait of 0 fails if pump was not called
    // at all.
    int presents = 0, pumps = 0, clockReads = 0, lastWait = 99;
    double clock = 100;
    std::optional<Key> pendingKey;
};

struct MachineTest : ::testing::Test {
    // The machine owns the backend; this pointer is good until the next make() or the end of the
    // test.
    CountingBackend* backend = nullptr;
    std::unique_ptr<Machine> machine;
    void make(Adapter a = Adapter::ColourEga) {
        auto b = std::make_unique<CountingBackend>(a);
        backend = b.get();
        machine = std::make_unique<Machine>(std::move(b), nullptr, nullptr);
    }
    void SetUp() override { make(); }
};

TEST_F(MachineTest, ScreenStartsBlankInLightGrey) {
    const TextScreen& s = machine->screen();
    for (int page = 0; page < kPages; ++page) {
        EXPECT_EQ(s.ch(page, 24, 79), ' ');
        EXPECT_EQ(s.attr(page, 0, 0), 0x07);
    }
    const uint64_t g = s.generation();
    // Rows run from 0 to 24. A put that is ignored must leave the generation alone too, since
    // nothing changed.
    machine->screen().put(0, 25, 0, 'X', 0x07);  // off the screen: ignored
    machine->screen().put(4, 0, 0, 'X', 0x07);
    EXPECT_EQ(s.generation(), g);
}

TEST_F(MachineTest, VideoMemoryAtTheAdaptersSegment) {
    uint8_t* p = machine->memory(kColourSegment, 0, 4000);
    ASSERT_EQ(p, machine->screen().bytes());
    // Page 1 under two names of the same address.
    EXPECT_EQ(machine->memory(kColourSegment, kPageBytes, 2),
              machine->screen().bytes() + kPageBytes);
    // A segment counts 16 bytes, so 0x100 segments on is 4096 bytes, the start of page 1.
    EXPECT_EQ(machine->memory(kColourSegment + 0x100, 0, 2),
              machine->screen().bytes() + kPageBytes);
    // Two bytes a cell, the character first, and 160 a row: 2 * 160 + 2 * 5 = 330 is row 2, column
    // 5.
    machine->memory(kColourSegment, 2 * 160 + 2 * 5, 2)[0] = 'Q';
    EXPECT_EQ(machine->screen().ch(0, 2, 5), 'Q');

    EXPECT_EQ(machine->memory(kColourSegment, TextScreen::size() - 2, 2),
              machine->screen().bytes() + TextScreen::size() - 2);
    // Four bytes from two before the end would run two past it, so the whole range is refused.
    EXPECT_EQ(machine->memory(kColourSegment, TextScreen::size() - 2, 4), nullptr);
    EXPECT_EQ(machine->memory(kMonoSegment, 0, 2), nullptr) << "no mono buffer on colour";
    EXPECT_EQ(machine->videoSegment(), kColourSegment);
    EXPECT_EQ(machine->equipmentWord() & 0x30, 0x20);
    EXPECT_EQ(machine->crtBasePort(), 0x3D4);

    // The old machine is destroyed here, so p must not be used below.
    make(Adapter::Mono);
    EXPECT_EQ(machine->memory(kMonoSegment, 0, 2), machine->screen().bytes());
    EXPECT_EQ(machine->memory(kColourSegment, 0, 2), nullptr);
    EXPECT_EQ(machine->videoSegment(), kMonoSegment);
    EXPECT_EQ(machine->equipmentWord() & 0x30, 0x30);
    EXPECT_EQ(machine->crtBasePort(), 0x3B4);
}

TEST_F(MachineTest, AllocatedBlocksAreSeparateAndReused) {
    const uint16_t a = machine->allocateSegment(4000);
    const uint16_t b = machine->allocateSegment(4000);
    ASSERT_NE(a, 0);
    ASSERT_NE(b, 0);
    uint8_t* pa = machine->memory(a, 0, 4000);
    uint8_t* pb = machine->memory(b, 0, 4000);
    ASSERT_TRUE(pa && pb);
    EXPECT_EQ(pa[3999], 0);
    EXPECT_TRUE(pa + 4000 <= pb || pb + 4000 <= pa);
    // 4000 bytes are 250 segments of 16. If b lies right behind a, then a:4000 is b's first byte;
    // otherwise it belongs to no block.
    EXPECT_EQ(machine->memory(a, 4000, 1), (b == a + 250) ? pb : nullptr);
    EXPECT_EQ(machine->memory(a, 0, 4001), nullptr) << "a range may not run over a block's end";

    machine->releaseSegment(a);
    EXPECT_EQ(machine->memory(a, 0, 1), nullptr);
    EXPECT_EQ(machine->allocateSegment(1000), a) << "the gap is used again";

    // 700 KB is over the 640 KB of conventional memory; failure is segment 0.
    EXPECT_EQ(machine->allocateSegment(700 * 1024), 0) << "more than conventional memory";
}

TEST_F(MachineTest, DataSegment) {
    uint8_t* p = machine->memory(kDataSegment, 0x100, 16);
    ASSERT_NE(p, nullptr);
    p[0] = 7;
    EXPECT_EQ(machine->memory(kDataSegment, 0x100, 1)[0], 7);
    // 0xFFF0 + 16 is 0x10000, exactly the end of the segment; one byte more does not wrap to its
    // start.
    EXPECT_NE(machine->memory(kDataSegment, 0xFFF0, 16), nullptr);
    EXPECT_EQ(machine->memory(kDataSegment, 0xFFF0, 17), nullptr);
}

TEST_F(MachineTest, LookingForKeysShowsTheScreenFirst) {
    EXPECT_FALSE(machine->keyWaiting());
    EXPECT_EQ(backend->presents, 1);
    EXPECT_EQ(backend->lastWait, 0);
    EXPECT_FALSE(machine->pollIdle());
    EXPECT_EQ(backend->presents, 2);
    EXPECT_EQ(backend->lastWait, kUntilInput) << "no deadline: the backend sleeps until input";
    // A deadline is the time to it, rounded up; one that has passed still
    // lets the backend wait (a wait of 0 would be a look).
    for (const auto& [deadline, wait] :
         {std::pair{100.25, 250}, std::pair{100.0004, 1}, std::pair{99.0, 1}}) {
        // The clock stands at 100: 100.25 is 250 ms away, 100.0004 is 0.4 ms away and becomes 1,
        // and 99.0 has passed and becomes 1.
        EXPECT_FALSE(machine->pollIdle(deadline));
        EXPECT_EQ(backend->lastWait, wait) << "deadline " << deadline;
    }
    backend->pendingKey = Key{0x1C, 0x0D};
    EXPECT_TRUE(machine->pollIdle());
    const int pumps = backend->pumps;
    EXPECT_TRUE(machine->keyWaiting()) << "a key in the buffer needs no backend";
    EXPECT_EQ(backend->pumps, pumps);
    EXPECT_EQ(machine->keyboard().pop(), (Key{0x1C, 0x0D}));
    EXPECT_EQ(machine->keyboard().pop(), Key{}) << "an empty buffer pops nothing";
}

TEST_F(MachineTest, AHeldFrameIsShownOnlyByAWait) {
    {
        const HeldFrame held(*machine);
        const int presents = backend->presents;
        EXPECT_FALSE(machine->keyWaiting());
        EXPECT_EQ(backend->presents, presents) << "a look leaves a held frame unshown";
        EXPECT_FALSE(machine->pollIdle());
        EXPECT_EQ(backend->presents, presents + 1) << "a wait shows it";
    }
    const int presents = backend->presents;
    EXPECT_FALSE(machine->keyWaiting());
    EXPECT_EQ(backend->presents, presents + 1) << "released, a look shows the screen again";
}

TEST_F(MachineTest, TheWorkCheckIsCheap) {
    // 100,000 checks while 0.1 s passes: a look at the backend only every few
    // milliseconds, the screen about 30 times a second, the clock read
    // only every 256 checks.
    for (int i = 0; i < 100000; ++i) {
        backend->clock += 1e-6;
        ASSERT_FALSE(machine->keyWaitingDuringWork());
    }
    EXPECT_LE(backend->clockReads, 100000 / 256 + 1);
    // 21 looks in 100 ms are one about every 5 ms, 10 are one every 10 ms.
    EXPECT_LE(backend->pumps, 21);
    EXPECT_GE(backend->pumps, 10);
    // 0.1 s at 30 a second is 3, and one more for the first.
    EXPECT_LE(backend->presents, 4);
    EXPECT_EQ(backend->lastWait, kWorkCheck);

    backend->pendingKey = Key{0x01, 0x1B};
    bool seen = false;
    for (int i = 0; i < 20000 && !seen; ++i) {
        backend->clock += 1e-6;
        seen = machine->keyWaitingDuringWork();
    }
    EXPECT_TRUE(seen);
    // The key was only seen, not popped, so it is still in the buffer.
    EXPECT_TRUE(machine->keyWaitingDuringWork()) << "a key in the buffer is seen at once";
}

}  // namespace
}  // namespace host
