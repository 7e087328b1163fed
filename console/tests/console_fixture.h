// The machine of the console tests: the headless backend (a key script on a
// virtual clock, recorded sounds), no files, no printer.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "console/painter.h"
#include "host/cp437.h"
#include "host/dos_fs.h"
#include "host/headless.h"
#include "host/machine.h"
#include "host/printer.h"

namespace console {

// The headless backend, keeping a copy of page 0 at every present when asked.
class ConsoleBackend : public host::HeadlessBackend {
  public:
    explicit ConsoleBackend(Options options) : HeadlessBackend(options) {}

    bool captureFrames = false;
    std::vector<std::vector<uint8_t>> frames;  // character, attribute pairs

    void present(const host::TextScreen& screen) override {
        HeadlessBackend::present(screen);
        if (captureFrames)
            frames.emplace_back(screen.bytes(), screen.bytes() + host::kRows * host::kColumns * 2);
    }
};

// The cells a drop shadow covers for an image: two columns right of every row
// but the first, and the row below shifted by two columns; none when the
// image leaves no free row below or fewer than two free columns to its right.
inline std::set<std::pair<int, int>> ShadowCells(int top, int left, int bottom, int right) {
    std::set<std::pair<int, int>> cells;
    if (bottom >= host::kRows || right + 2 > host::kColumns) return cells;
    for (int row = top + 1; row <= bottom; ++row) {
        cells.insert({row, right + 1});
        cells.insert({row, right + 2});
    }
    for (int col = left + 2; col <= right + 2; ++col) cells.insert({bottom + 1, col});
    return cells;
}

class ConsoleTest : public testing::Test {
  protected:
    void SetUp() override { MakeMachine(host::Adapter::ColourEga); }

    // Every scripted key and then() must have been used by the end of the
    // test, or a check inside a then() that never ran would go unnoticed.
    void TearDown() override {
        if (leftoverAllowed_ || backend_->scriptDone()) return;
        ADD_FAILURE() << "the test ended with " << backend_->stepsLeft()
                      << " scripted steps not taken: " << backend_->describeStepsLeft();
    }

    // For a test that leaves scripted steps on purpose (say why at the call).
    void AllowUnusedScript() { leftoverAllowed_ = true; }

    void MakeMachine(host::Adapter adapter) {
        host::HeadlessBackend::Options options;
        options.adapter = adapter;
        auto backend = std::make_unique<ConsoleBackend>(options);
        backend_ = backend.get();
        machine_ = std::make_unique<host::Machine>(std::move(backend), nullptr, nullptr);
        painter = Painter{};
    }

    host::Machine& machine() { return *machine_; }
    ConsoleBackend& backend() { return *backend_; }

    // Page 0 of the screen, 1-based.
    uint8_t Char(int row, int col) const { return machine_->screen().ch(0, row - 1, col - 1); }
    uint8_t Attr(int row, int col) const { return machine_->screen().attr(0, row - 1, col - 1); }
    // The characters of columns left..right of a row as UTF-8.
    std::string Text(int row, int left, int right) const {
        std::string cp437;
        for (int col = left; col <= right; ++col) cp437 += static_cast<char>(Char(row, col));
        return host::Cp437TextToUtf8(cp437);
    }
    void Fill(uint8_t ch, uint8_t attr) {
        for (int row = 0; row < host::kRows; ++row)
            for (int col = 0; col < host::kColumns; ++col)
                machine_->screen().put(0, row, col, ch, attr);
    }
    int CountChanged(uint8_t ch, uint8_t attr) const {
        int n = 0;
        for (int row = 1; row <= host::kRows; ++row)
            for (int col = 1; col <= host::kColumns; ++col)
                n += Char(row, col) != ch || Attr(row, col) != attr;
        return n;
    }

    Painter painter;

  private:
    bool leftoverAllowed_ = false;
    std::unique_ptr<host::Machine> machine_;
    ConsoleBackend* backend_ = nullptr;
};

}  // namespace console
