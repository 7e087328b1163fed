#include "host/machine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "host/dos_fs.h"
#include "host/exit.h"
#include "host/printer.h"

namespace host {

// ---------------------------------------------------------------------------
// Calendar

CalendarDate HostLocalDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// ---------------------------------------------------------------------------
// Text screen

namespace {
constexpr uint8_t kBlank = ' ';
constexpr uint8_t kNormal = 0x07;

bool OnScreen(int page, int row, int col) {
    return page >= 0 && page < kPages && row >= 0 && row < kRows && col >= 0 && col < kColumns;
}
size_t CellOffset(int page, int row, int col) {
    return page * kPageBytes + (static_cast<size_t>(row) * kColumns + col) * 2;
}
}  // namespace

// Video memory after a mode set: blanks in light grey on black.
TextScreen::TextScreen() {
    for (size_t i = 0; i < vram_.size(); i += 2) {
        vram_[i] = kBlank;
        vram_[i + 1] = kNormal;
    }
}

uint8_t TextScreen::ch(int page, int row, int col) const {
    return OnScreen(page, row, col) ? vram_[CellOffset(page, row, col)] : 0;
}

uint8_t TextScreen::attr(int page, int row, int col) const {
    return OnScreen(page, row, col) ? vram_[CellOffset(page, row, col) + 1] : 0;
}

void TextScreen::put(int page, int row, int col, uint8_t c, uint8_t a) {
    if (!OnScreen(page, row, col)) return;
    const size_t at = CellOffset(page, row, col);
    vram_[at] = c;
    vram_[at + 1] = a;
    touch();
}

// ---------------------------------------------------------------------------
// Keyboard

Key Keyboard::pop() {
    if (buffer_.empty()) return Key{};
    const Key k = buffer_.front();
    buffer_.pop_front();
    return k;
}

void Keyboard::push(Key k) { buffer_.push_back(k); }

// ---------------------------------------------------------------------------
// The machine

namespace {
// Blocks live in conventional memory between these segments.
constexpr uint32_t kFirstBlockSegment = 0x2000;
constexpr uint32_t kEndBlockSegment = 0xA000;

constexpr uint32_t kDataSegmentBytes = 0x10000;

// During long work the backend is looked at every this many checks, at most
// this often, and the screen is shown at most about 30 times a second.
constexpr uint32_t kWorkChecksPerLook = 256;
constexpr double kWorkLookSeconds = 0.005;
constexpr double kWorkPresentSeconds = 1.0 / 30;

// Whether [start, start + len) lies inside [base, base + size).
bool Inside(uint64_t start, size_t len, uint64_t base, uint64_t size) {
    return start >= base && start + len <= base + size;
}
}  // namespace

Machine::Machine(std::unique_ptr<Backend> backend, std::unique_ptr<DosFs> fs,
                 std::unique_ptr<Printer> printer)
    : backend_(std::move(backend)), fs_(std::move(fs)), printer_(std::move(printer)) {}

Machine::~Machine() = default;

uint16_t Machine::videoSegment() const {
    return adapter() == Adapter::Mono ? kMonoSegment : kColourSegment;
}

uint16_t Machine::equipmentWord() const {
    // Bits 4-5: initial video mode, 11b monochrome 80 x 25, 10b colour 80 x 25.
    return adapter() == Adapter::Mono ? 0x0030 : 0x0020;
}

uint16_t Machine::crtBasePort() const { return adapter() == Adapter::Mono ? 0x3B4 : 0x3D4; }

uint8_t* Machine::memory(uint16_t segment, uint32_t offset, size_t len) {
    if (segment == kDataSegment) {
        if (!Inside(offset, len, 0, kDataSegmentBytes)) return nullptr;
        if (dataSegment_.empty()) dataSegment_.assign(kDataSegmentBytes, 0);
        return dataSegment_.data() + offset;
    }
    // Real-mode addresses: the same byte has many segment:offset names.
    const uint64_t linear = static_cast<uint64_t>(segment) * 16 + offset;
    const uint64_t video = static_cast<uint64_t>(videoSegment()) * 16;
    if (Inside(linear, len, video, TextScreen::size())) {
        screen_.touch();  // the caller may write through the pointer
        return screen_.bytes() + (linear - video);
    }
    for (Block& b : blocks_) {
        const uint64_t base = static_cast<uint64_t>(b.segment) * 16;
        if (Inside(linear, len, base, b.bytes.size())) return b.bytes.data() + (linear - base);
    }
    return nullptr;
}

// First fit in the gaps between the blocks.
uint16_t Machine::allocateSegment(size_t bytes) {
    const uint64_t paragraphs = std::max<uint64_t>(1, (static_cast<uint64_t>(bytes) + 15) / 16);
    uint64_t candidate = kFirstBlockSegment;
    auto it = blocks_.begin();
    for (; it != blocks_.end(); ++it) {
        if (candidate + paragraphs <= it->segment) break;
        candidate = it->segment + it->bytes.size() / 16;
    }
    if (candidate + paragraphs > kEndBlockSegment) return 0;
    const auto segment = static_cast<uint16_t>(candidate);
    blocks_.insert(it, Block{segment, std::vector<uint8_t>(paragraphs * 16, 0)});
    return segment;
}

void Machine::releaseSegment(uint16_t segment) {
    std::erase_if(blocks_, [segment](const Block& b) { return b.segment == segment; });
}

void Machine::present() { backend_->present(screen_); }

void Machine::endIfSignalled() const {
    if (const int sig = endingSignal(); sig != 0) {
        throw EndProgram{ExitAfterSignal(sig), std::string("TALLY stopped by signal ") +
                                                   std::to_string(sig) + " (" + ::strsignal(sig) +
                                                   ")."};
    }
}

bool Machine::keyWaiting() {
    endIfSignalled();
    if (frameHolds_ == 0) present();
    if (!keyboard_.empty()) return true;
    backend_->pump(keyboard_, 0);
    return !keyboard_.empty();
}

bool Machine::pollIdle(double deadline) {
    endIfSignalled();
    present();
    if (!keyboard_.empty()) return true;
    int wait = kUntilInput;
    if (deadline != kNoDeadline) {
        // At least a millisecond: a wait of 0 would be a look that does not wait.
        const double millis = std::ceil((deadline - backend_->monotonicSeconds()) * 1000.0);
        wait = static_cast<int>(std::clamp(millis, 1.0, static_cast<double>(kUntilInput - 1)));
    }
    backend_->pump(keyboard_, wait);
    return !keyboard_.empty();
}

// Counts calls, so that most of them cost a comparison; only every 256th
// reads the clock, and only then may the screen be shown or the backend asked.
bool Machine::keyWaitingDuringWork() {
    if (!keyboard_.empty()) return true;
    if (++workCounter_ < kWorkChecksPerLook) return false;
    workCounter_ = 0;
    const double now = backend_->monotonicSeconds();
    if (now - lastWorkPresent_ >= kWorkPresentSeconds || now < lastWorkPresent_) {
        present();
        lastWorkPresent_ = now;
    }
    // A clock that stands still (the virtual clock of tests) does not hold the
    // look back.
    if (now - lastWorkPump_ >= kWorkLookSeconds || now <= lastWorkPump_) {
        backend_->pump(keyboard_, kWorkCheck);
        lastWorkPump_ = now;
    }
    return !keyboard_.empty();
}

}  // namespace host
